#pragma once

// The focus probe's reading steps, as plain functions over one
// accessibility reader. They block on the reader's calls; the probe runs
// them on its worker (other applications) or on the main thread (this
// process's own windows).

#include "Features/Dictation/Foundation/DictationPlan.h"
#include "Platform/Accessibility/Accessibility.h"

#include <QtCore/QUrl>

#include <functional>
#include <optional>
#include <utility>

namespace Velto {

/// One reading of a field: the text before the caret and where the caret is.
struct FieldRead {
    QString before;   ///< at most 4000 UTF-16 code units
    qint64 caret = 0; ///< in UTF-16 code units
    bool operator==(const FieldRead &) const = default;
};

namespace FocusReading {

using Reader = Platform::Accessibility::Reader;
using ElementRef = Platform::Accessibility::ElementRef;

/// Limits in UTF-16 code units, as accessibility ranges count.
constexpr qint64 beforeLimit = 300;
constexpr qint64 fieldReadLimit = 4000;
constexpr qint64 selectedLimit = 1000;
constexpr qint64 afterLimit = 200;
/// The largest field whose whole value is read when a range read fails.
constexpr qint64 wholeValueLimit = 50000;
constexpr int webAreaDepth = 12;
constexpr int paneChainLength = 3;

/// The probe's text roles (the editor panes keep a smaller set).
const QSet<QString> &textRoles();

/// Called when the focus can't be seen at first, or the application is
/// Chromium-like: (pid, electron).
using Wake = std::function<void(qint32, bool)>;

ElementRef refOf(const AccessibleElement &element);
AccessibleElement elementOf(const ElementRef &ref);

/// Up to `limit` units before `caret`; the whole value stands in when the
/// range read fails and the field is small enough.
std::optional<QString> textBefore(Reader &reader, const ElementRef &element, qint64 caret, qint64 limit,
                                  std::optional<qint64> count);
/// (selected text, text after the selection).
std::pair<std::optional<QString>, std::optional<QString>>
textAround(Reader &reader, const ElementRef &element, qint64 location, qint64 length, std::optional<qint64> count);
std::optional<ElementRef> webArea(Reader &reader, const ElementRef &element);
/// Scheme, host and path of an http(s) page; nothing else.
std::optional<QUrl> pageUrl(const QString &address);
std::optional<QUrl> pageUrlOf(Reader &reader, const ElementRef &webArea);
PaneSignals paneSignals(Reader &reader, const ElementRef &element, const std::optional<QString> &windowTitle);

/// The part of a read after the front application is known: fills `target`
/// from the application's focused element.
FocusTarget inspect(Reader &reader, const Platform::Accessibility::Frontmost &frontmost, std::optional<AppClass> known,
                    FocusTarget target, const Wake &wake);

std::optional<FieldRead> readField(Reader &reader, const FocusTarget &target);
std::optional<QString> readValue(Reader &reader, const FocusTarget &target);
std::optional<PaneSignals> readPaneSignals(Reader &reader, const FocusTarget &target);

} // namespace FocusReading
} // namespace Velto
