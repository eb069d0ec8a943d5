#pragma once

// Writing into other applications' fields: the counterpart of Reader.

#include "Platform/Accessibility/Accessibility.h"

#include <chrono>

namespace Velto::Platform::Accessibility {

/// Writes to the elements of one kind of application (other applications
/// from one worker thread at a time; this process's own on the main
/// thread). Every call is bounded; a failed or timed-out call is false.
class Writer {
public:
    virtual ~Writer() = default;
    /// Replaces the selection (or inserts at the caret) with `text` and
    /// leaves the caret right after it, where a reading of the text before
    /// the caret will find it.
    virtual bool setSelectedText(const ElementRef &element, const QString &text) = 0;
    /// Selects `range` (UTF-16 units; an empty range places the caret) and
    /// confirms it by reading it back.
    virtual bool setSelectedRange(const ElementRef &element, TextRange range) = 0;
    /// The selection (the caret as an empty one), in UTF-16 units, read
    /// on the writer's own connection.
    virtual std::optional<TextRange> selectedRange(const ElementRef &element) = 0;
    /// Presses the menu-bar item of the application `pid` whose key binding
    /// is Ctrl+V alone, searching at most four levels deep; each call is
    /// capped at 100 ms and the whole search ends at `deadline` from now.
    virtual bool pressPasteMenuItem(qint32 pid, std::chrono::milliseconds deadline) = 0;
};

} // namespace Velto::Platform::Accessibility
