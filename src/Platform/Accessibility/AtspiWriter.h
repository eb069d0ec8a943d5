#pragma once

#include "Platform/Accessibility/Writer.h"

#include <memory>

namespace Velto::Platform::Accessibility {

/// Writes into other applications over AT-SPI, on a connection of its own
/// to the accessibility bus (opened on first use, again after a failure).
/// A text write is not atomic there: the selection is deleted, the text
/// inserted at the caret, then the caret moved behind it, since toolkits
/// differ in where they leave it. Offsets travel as code points. Each call
/// waits at most 250 ms (the menu search less). Any thread, one at a time.
class AtspiWriter final : public Writer {
public:
    AtspiWriter();
    ~AtspiWriter() override;

    bool setSelectedText(const ElementRef &element, const QString &text) override;
    bool setSelectedRange(const ElementRef &element, TextRange range) override;
    std::optional<TextRange> selectedRange(const ElementRef &element) override;
    bool pressPasteMenuItem(qint32 pid, std::chrono::milliseconds deadline) override;

    /// Whether a key binding as toolkits spell it ("<Control>v", "Ctrl+V")
    /// is Ctrl+V with no other modifier.
    static bool isCtrlV(const QString &binding);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

/// Writes into this process's own windows through QAccessible; main
/// thread only.
class OwnWriter final : public Writer {
public:
    bool setSelectedText(const ElementRef &element, const QString &text) override;
    bool setSelectedRange(const ElementRef &element, TextRange range) override;
    std::optional<TextRange> selectedRange(const ElementRef &element) override;
    bool pressPasteMenuItem(qint32 pid, std::chrono::milliseconds deadline) override;
};

} // namespace Velto::Platform::Accessibility
