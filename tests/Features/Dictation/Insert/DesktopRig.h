#pragma once

// The real typing stack on the private desktop of DesktopTestMain: the
// AT-SPI desktop and focus probe, the XTest key poster, the system clipboard
// and the inserter over them, its log lines kept.

#include "DesktopSession.h"
#include "Features/Dictation/Focus/FocusProbe.h"
#include "Features/Dictation/Insert/Inserter.h"
#include "Platform/Accessibility/AtspiDesktop.h"
#include "Platform/Accessibility/AtspiWriter.h"
#include "Platform/Clipboard/SystemClipboard.h"
#include "Platform/Clock.h"
#include "Platform/Keys/PostedKeys.h"
#include "Platform/Keys/X11KeyPoster.h"
#include "Support/RunTask.h"

#include <QtCore/QStringList>

#include <chrono>
#include <optional>

namespace Velto::Testing {

struct DesktopRig {
    Platform::Accessibility::AtspiDesktop desktop;
    FocusProbe probe{desktop, nullptr};
    Platform::SystemClock clock;
    Platform::Keys::PostedKeys posted{clock};
    Platform::Keys::X11KeyPoster keys{posted, {privateDesktop->display()}};
    Platform::SystemClipboard clipboard;
    Platform::Accessibility::AtspiWriter writer;
    Platform::Accessibility::OwnWriter own;
    QStringList lines;
    Inserter inserter{{probe, desktop, writer, own, keys, clipboard, clock, QStringLiteral("org.velto.Velto"),
                       [this](const QString &line) { lines << line; }}};

    // The focus as the probe reads it, once it shows a readable field of
    // `pid` (whose text before the caret is `before`, when given).
    std::optional<FocusTarget> focusOf(qint64 pid, const std::optional<QString> &before = std::nullopt)
    {
        std::optional<FocusTarget> found;
        waitUntil(
            [&] {
                FocusTarget t = runTask(probe.read());
                if (t.app.pid == pid && t.hasField && t.readable && (!before || t.before == *before))
                    found = t;
                return found.has_value();
            },
            std::chrono::seconds(10));
        return found;
    }
};

} // namespace Velto::Testing
