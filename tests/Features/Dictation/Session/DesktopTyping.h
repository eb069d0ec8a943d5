#pragma once

// The app's real typing stack on the private desktop, aimed at the Qt
// fixture's multi-line field: the desktop dictation tests type through it,
// on a fixture that starts it first.

#include "DesktopSession.h"

#include "Features/Dictation/Focus/FocusProbe.h"
#include "Features/Dictation/Session/DictationTyping.h"
#include "Platform/Clock.h"
#include "Platform/Keys/PostedKeys.h"
#include "Platform/Keys/X11KeyPoster.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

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
    /// What the session's accessibility rest waits on (the test's fake clock).
    Platform::Clock *restClock = nullptr;
    /// The dictation log the inserter writes (the test's own).
    DictationLog *log = nullptr;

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
        poster = std::make_unique<Platform::Keys::X11KeyPoster>(posted, Platform::Keys::X11KeyPoster::Options{
                                                                            desktop.display()});
        if (!poster->canPost())
            return QStringLiteral("XTest is missing on the private display");
        typing = std::make_unique<DictationTyping>(*poster, clock, *log, restClock);
        const bool focused = waitUntil([&] {
            const FocusTarget t = runTask(typing->probe()->read());
            return t.app.pid == fixture->pid() && t.hasField && t.readable;
        });
        return focused ? QString() : QStringLiteral("the fixture's field never had the focus");
    }
};

/// A dictation fixture (`Base`: SessionFixture or one made from it) whose
/// tests run on the private desktop with the Qt fixture's field focused; a
/// test is skipped, or failed where system tests are required, when the
/// desktop or the field does not come up.
template <typename Base>
class OnDesktop : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped())
            return;
        if (!privateDesktop)
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("no private desktop (Xvfb, dbus-daemon, at-spi2-core)");
        desk.restClock = this->clock;
        desk.log = this->log.get();
        if (const QString why = desk.start(*privateDesktop); !why.isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
    }

    /// The controller reads the focus and types through the desktop.
    void typeOnDesktop(DictationController::Deps &deps)
    {
        deps.focus = nullptr;
        desk.typing->wire(deps);
    }

    DesktopTyping desk;
};

} // namespace Velto::Testing
