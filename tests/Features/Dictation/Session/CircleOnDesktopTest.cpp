// What the app builds around a dictation, on the private desktop: a circle
// drawn with the real pointer while dictating is found by the app's trail,
// pictured by the real screen grabber and pasted after the words into the
// Qt fixture's rich field; the session's accessibility flag on the private
// accessibility bus goes on for a dictation and off three minutes after it.

#include "DesktopTyping.h"
#include "SessionTestSupport.h"

#include "Features/Dictation/Circle/CircleTrail.h"
#include "Features/Dictation/Focus/AccessibilityWake.h"
#include "Features/Dictation/Session/DictationCircles.h"
#include "Platform/Accessibility/AtspiDesktop.h"
#include "Platform/Screen/QtScreens.h"
#include "Platform/Screen/X11ScreenGrabber.h"
#include "Support/X11Desk.h"

#include <QtCore/QFileInfo>
#include <QtCore/QTimer>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cmath>
#include <numbers>

using namespace Velto;
using namespace Velto::Testing;

namespace {

/// Moves the display's real pointer, as the user's hand would.
class Pointer : public X11Desk {
public:
    using X11Desk::X11Desk;
    void move(QPoint p)
    {
        XTestFakeMotionEvent(m_dpy, -1, p.x(), p.y(), CurrentTime);
        XSync(m_dpy, False);
    }
};

class AroundTheDictation : public OnDesktop<SessionFixture> {
protected:
    /// Presses the key and holds it until the words are heard.
    void sayAndHold(const QString &text)
    {
        words = text;
        press();
        at(clock->uptimeMs() - t0 + 250);
        capture.engine()->pushSamples(loud(4800));
        ASSERT_TRUE(waitUntil([&] {
            clock->advance(std::chrono::milliseconds(10));
            return controller->session()->liveText == text;
        }));
    }
    /// Lets the key go and runs the fake clock until the session ends.
    void letGo()
    {
        release();
        const auto s = controller->session();
        ASSERT_TRUE(waitUntil(
            [&] {
                clock->advance(std::chrono::milliseconds(10));
                return s->concluded;
            },
            std::chrono::seconds(30)));
    }
};

} // namespace

TEST_F(AroundTheDictation, ACircleDrawnWhileDictatingIsPicturedAndPastedAfterTheWords)
{
    // The rich field takes pictures; the probe reads it once its focus is
    // known (the other field holds words, this one none).
    ASSERT_TRUE(desk.fixture->command(QStringLiteral("text multi elsewhere")));
    ASSERT_TRUE(desk.fixture->command(QStringLiteral("focus rich")));
    ASSERT_TRUE(waitUntil(
        [&] {
            const FocusTarget t = runTask(desk.typing->probe()->read());
            return t.app.pid == desk.fixture->pid() && t.hasField && t.readable
                   && t.before.value_or(QString()).isEmpty();
        },
        std::chrono::seconds(10)));
    Pointer pointer(privateDesktop->display());
    ASSERT_TRUE(pointer.ok());
    Platform::QtScreenSource screens;
    Platform::X11ScreenGrabber grabber(desk.clock);
    // The trail samples the pointer on the real clock; the controller's
    // waits run on the fake one.
    DictationCircles circles(screens, grabber, desk.clock, *log);
    auto &ctl = make([&](DictationController::Deps &deps) {
        typeOnDesktop(deps);
        deps.grabber = &grabber;
        circles.wire(deps);
    });

    // A loop of radius 60 over the fixture's window, one and a quarter turns.
    const QPoint centre(200, 220);
    const auto on = [centre](int i) {
        const double a = 2 * std::numbers::pi * i / 62.0;
        return QPoint(int(std::lround(centre.x() + 60 * std::cos(a))), int(std::lround(centre.y() - 60 * std::sin(a))));
    };
    pointer.move(on(0));
    sayAndHold(QStringLiteral("look at this"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(circles.trail()->listening());
    int step = 0;
    QTimer mover;
    mover.setTimerType(Qt::PreciseTimer);
    QObject::connect(&mover, &QTimer::timeout, [&] {
        if (step > 78)
            return mover.stop();
        pointer.move(on(step++));
    });
    mover.start(16);
    const auto s = ctl.session();
    ASSERT_TRUE(waitUntil([&] { return !mover.isActive() && s->captures.size() == 1; }, std::chrono::seconds(10)))
        << "circles " << circles.trail()->count() << ", pictures " << s->captures.size();
    letGo();
    ASSERT_FALSE(HasFatalFailure());

    const QString file = s->captures[0].file.toLocalFile();
    EXPECT_TRUE(file.endsWith(QStringLiteral("/capture-1.png"))) << file.toStdString();
    EXPECT_FALSE(QImage(file).isNull()) << file.toStdString();
    ASSERT_TRUE(s->typed) << hud.join(u',').toStdString();
    EXPECT_EQ(*s->typed, "Look at this");
    EXPECT_TRUE(desk.fixture->commandServing(QStringLiteral("images rich 1"))) << "the picture was pasted";
    EXPECT_TRUE(desk.fixture->commandServing(QStringLiteral("value rich Look at this\\U0000FFFC")))
        << "the words, then the picture";
}

TEST_F(AroundTheDictation, TheSessionsAccessibilityIsOnForADictationAndRestsThreeMinutesAfter)
{
    Platform::Accessibility::StatusSwitches bus;
    make([this](DictationController::Deps &deps) { typeOnDesktop(deps); });
    bus.setEnabled(false);
    ASSERT_EQ(bus.isEnabled(), false);

    sayAndHold(QStringLiteral("hello desktop"));
    ASSERT_FALSE(HasFatalFailure());
    // The focus read runs beside the live words and may land after them.
    EXPECT_TRUE(waitUntil([&] { return bus.isEnabled() == true; }))
        << "the focus read woke the session's accessibility";
    letGo();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(desk.fixture->commandServing(QStringLiteral("value multi Hello desktop")));

    clock->advance(AccessibilityWake::restDelay - std::chrono::seconds(1));
    settle();
    EXPECT_EQ(bus.isEnabled(), true);
    clock->advance(std::chrono::seconds(1));
    EXPECT_TRUE(waitUntil([&] { return bus.isEnabled() == false; }));
}
