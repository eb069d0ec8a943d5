#pragma once

// The app's real typing stack on the private desktop, aimed at the Qt
// fixture's multi-line field: the desktop dictation tests type through it.

#include "DesktopSession.h"

#include "Features/Dictation/Focus/FocusProbe.h"
#include "Features/Dictation/Session/DictationTyping.h"
#include "Platform/Clock.h"
#include "Platform/Keys/PostedKeys.h"
#include "Platform/Keys/X11KeyPoster.h"
#include "Support/RunTask.h"

#include <QtCore/QString>

#include <chrono>
#include <memory>

namespace Velto::Testing {

/// The inserter runs on the real clock (its key timing and read-backs are
/// real); the controller's own waits run on the test's fake one.
struct DesktopTyping {
    std::unique_ptr<FixtureApp> fixture;
    Platform::SystemClock clock;
    Platform::Keys::PostedKeys posted{clock};
    std::unique_ptr<Platform::Keys::X11KeyPoster> poster;
    std::unique_ptr<DictationTyping> typing;

    /// Starts the fixture with its field focused and empty but for "text
    /// multi " and waits until the focus probe reads that field; an empty
    /// answer when ready, else what did not start.
    QString start(const DesktopSession &desktop)
    {
        fixture = desktop.startQtFixture();
        if (!fixture || !fixture->ok())
            return QStringLiteral("the Qt fixture did not start");
        if (!fixture->command(QStringLiteral("text multi ")) || !fixture->command(QStringLiteral("focus multi")))
            return QStringLiteral("the Qt fixture did not take its field");
        poster = std::make_unique<Platform::Keys::X11KeyPoster>(
            posted, Platform::Keys::X11KeyPoster::Options{desktop.display()});
        if (!poster->canPost())
            return QStringLiteral("XTest is missing on the private display");
        typing = std::make_unique<DictationTyping>(*poster, clock);
        const bool focused = waitUntil(
            [&] {
                const FocusTarget t = runTask(typing->probe()->read());
                return t.app.pid == fixture->pid() && t.hasField && t.readable;
            },
            std::chrono::seconds(10));
        return focused ? QString() : QStringLiteral("the fixture's field never had the focus");
    }
};

} // namespace Velto::Testing
