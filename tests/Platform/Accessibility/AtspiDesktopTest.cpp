// The real accessibility backend against real applications: a private X
// display and session bus, a Qt Widgets window and a GTK 3 entry.

#include "DesktopSession.h"

#include "Features/Dictation/Focus/AccessibilityWake.h"
#include "Features/Dictation/Focus/FocusProbe.h"
#include "Platform/Accessibility/AtspiDesktop.h"
#include "Platform/Sim/FakeClock.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

using namespace Velto;
using namespace std::chrono_literals;
using Platform::Accessibility::AtspiDesktop;
using Platform::Accessibility::StatusSwitches;

namespace {

class AtspiDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!session.failure().isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE(session.failure().toStdString());
        session.enter();
        qt = session.startQtFixture();
        if (!qt || !qt->ok())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("the Qt fixture did not start on the private display");
        QString why;
        gtk = session.startGtkFixture(&why);
        if (!gtk)
            VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
        desktop = std::make_unique<AtspiDesktop>();
        if (!desktop->busAnswers())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("the accessibility bus did not answer");
        wake = std::make_unique<AccessibilityWake>(switches, clock, desktop->ownPid());
        probe = std::make_unique<FocusProbe>(*desktop, wake.get());
    }

    // Reads until the focus shows what the fixture was told (events and
    // the window's activation arrive on their own time).
    template <typename Pred>
    FocusTarget readUntil(Pred pred)
    {
        FocusTarget last;
        Testing::waitUntil([&] {
            last = Testing::runTask(probe->read());
            return pred(last);
        });
        return last;
    }

    Testing::DesktopSession session;
    std::unique_ptr<Testing::FixtureApp> qt;
    std::unique_ptr<Testing::FixtureApp> gtk;
    std::unique_ptr<AtspiDesktop> desktop;
    StatusSwitches switches;
    Platform::Sim::FakeClock clock;
    std::unique_ptr<AccessibilityWake> wake;
    std::unique_ptr<FocusProbe> probe;
};

} // namespace

TEST_F(AtspiDesktopTest, ReadsQtAndGtkFields)
{
    // "ab😀|cd" then a line: the caret right behind the emoji, in UTF-16 units.
    ASSERT_TRUE(qt->command(QStringLiteral("text multi ab\\U0001F600cd\\nsecond line")));
    ASSERT_TRUE(qt->command(QStringLiteral("focus multi")));
    ASSERT_TRUE(qt->command(QStringLiteral("select multi 4 4")));
    const qint32 qtPid = qint32(qt->pid());
    FocusTarget t = readUntil([&](const FocusTarget &t) {
        return t.app.pid == qtPid && t.role == QLatin1String("AXTextArea")
               && t.before == QStringLiteral("ab\U0001F600");
    });
    EXPECT_EQ(t.app.pid, qtPid);
    EXPECT_EQ(t.app.appId, QStringLiteral("com.apple.TextEdit")) << t.app.appId.toStdString(); // "gedit"
    EXPECT_FALSE(t.app.name.isEmpty());
    EXPECT_EQ(t.role, QStringLiteral("AXTextArea"));
    EXPECT_EQ(t.before, QStringLiteral("ab\U0001F600"));
    EXPECT_EQ(t.charBefore, QStringLiteral("\U0001F600"));
    EXPECT_EQ(t.after, QStringLiteral("cd\nsecond line"));
    EXPECT_EQ(t.windowTitle, QStringLiteral("Focus fixture"));
    EXPECT_TRUE(t.hasField);
    EXPECT_TRUE(t.readable);
    EXPECT_FALSE(t.secure);

    const auto field = Testing::runTask(probe->readField(t));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->before, QStringLiteral("ab\U0001F600"));
    EXPECT_EQ(field->caret, 4);
    EXPECT_EQ(Testing::runTask(probe->readValue(t)), QStringLiteral("ab\U0001F600cd\nsecond line"));
    EXPECT_TRUE(Testing::runTask(probe->sameTarget(t)));

    // A selection in the one-line field.
    ASSERT_TRUE(qt->command(QStringLiteral("text one hello world")));
    ASSERT_TRUE(qt->command(QStringLiteral("focus one")));
    ASSERT_TRUE(qt->command(QStringLiteral("select one 6 11")));
    t = readUntil([](const FocusTarget &t) { return t.selected == QLatin1String("world"); });
    EXPECT_EQ(t.role, QStringLiteral("AXTextField"));
    EXPECT_EQ(t.selected, QStringLiteral("world"));
    EXPECT_EQ(t.before, QStringLiteral("hello "));
    EXPECT_EQ(t.after, std::nullopt);

    // The password field is secure and its text stays in it.
    ASSERT_TRUE(qt->command(QStringLiteral("text password Hunter2Secret")));
    ASSERT_TRUE(qt->command(QStringLiteral("focus password")));
    t = readUntil([](const FocusTarget &t) { return t.secure; });
    EXPECT_TRUE(t.secure);
    EXPECT_EQ(t.role, QStringLiteral("AXSecureTextField"));
    EXPECT_EQ(t.before, std::nullopt);
    EXPECT_EQ(t.after, std::nullopt);
    EXPECT_EQ(Testing::runTask(probe->readValue(t)), std::nullopt);
    const FocusTarget qtTarget = t;

    // The focus moves to the GTK entry: the old target is gone.
    ASSERT_TRUE(gtk->command(QStringLiteral("text gtk text")));
    ASSERT_TRUE(gtk->command(QStringLiteral("activate")));
    const qint32 gtkPid = qint32(gtk->pid());
    EXPECT_TRUE(Testing::waitUntil([&] { return !Testing::runTask(probe->sameTarget(qtTarget)); }));
    t = readUntil([&](const FocusTarget &t) { return t.app.pid == gtkPid && t.before == QLatin1String("gtk text"); });
    EXPECT_EQ(t.app.pid, gtkPid);
    EXPECT_EQ(t.app.appId, QStringLiteral("Gtk-entry-fixture")) << t.app.appId.toStdString();
    EXPECT_EQ(t.role, QStringLiteral("AXTextField"));
    EXPECT_EQ(t.before, QStringLiteral("gtk text"));
    EXPECT_TRUE(t.hasField);
    EXPECT_TRUE(t.rangeSettable);
    EXPECT_EQ(t.appClass, AppClass::native);
}

TEST_F(AtspiDesktopTest, WakeSwitchesThePrivateBusAndRestPutsItBack)
{
    // The bus launcher answers a switch within a quarter of a second or the
    // call gives up waiting, and it applies the switch on its own time
    // (through its settings): read back until it shows, not once.
    const auto shows = [&](bool on) { return Testing::waitUntil([&] { return switches.isEnabled() == on; }); };
    switches.setEnabled(false);
    ASSERT_TRUE(shows(false));
    wake->wake(qint32(gtk->pid()), /*electron=*/false);
    EXPECT_TRUE(shows(true));
    wake->restLater();
    clock.advance(AccessibilityWake::restDelay);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shows(false));
}
