// The front window's text read for real: a private X display, session bus
// and accessibility bus, a Qt window of labels in two columns, and a window
// of this process above it.

#include "DesktopSession.h"

#include "Features/Dictation/Focus/AccessibilityWake.h"
#include "Features/Spotter/SpotterScreen.h"
#include "Platform/Accessibility/AtspiDesktop.h"
#include "Platform/Sim/FakeClock.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <QtGui/QWindow>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

using namespace Velto;
using namespace std::chrono_literals;
using Platform::Accessibility::AtspiDesktop;
using Platform::Accessibility::StatusSwitches;

TEST(SpotterScreenDesktop, ReadsTheWindowBelowOursRowByRowWithItsApplicationsName)
{
    if (!Testing::privateDesktop)
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("no private desktop (Xvfb, dbus-daemon, at-spi2-core)");
    auto fixture = Testing::privateDesktop->startQtFixture({QStringLiteral("--columns")});
    if (!fixture || !fixture->ok())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("the Qt fixture did not start on the private display");
    AtspiDesktop desktop;
    if (!desktop.busAnswers())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("the accessibility bus did not answer");
    StatusSwitches switches;
    switches.setEnabled(false);
    Platform::Sim::FakeClock clock;
    AccessibilityWake wake(switches, clock, desktop.ownPid());

    // This application's own window lies over the fixture's.
    QLabel own(QStringLiteral("Velto panel"));
    own.resize(500, 300);
    own.show();
    ASSERT_TRUE(Testing::waitUntil([&] { return own.windowHandle() && own.windowHandle()->isExposed(); }));

    SpotterScreen screen(desktop, desktop.ownPid(), &wake);
    std::optional<SpotterScreen::Front> front;
    ASSERT_TRUE(
        Testing::waitUntil([&] { return (front = screen.frontWindow()) && front->window.pid == fixture->pid(); }, 10s));
    const auto windows = desktop.windows();
    const auto firstOrdinary = std::find_if(windows.begin(), windows.end(), [](const auto &w) { return w.ordinary; });
    ASSERT_NE(firstOrdinary, windows.end());
    EXPECT_EQ(firstOrdinary->pid, desktop.ownPid());

    // The labels are listed column by column; they read row by row.
    // Accessibility is off: the first read asks for it and gives nothing.
    EXPECT_FALSE(Testing::runTask(screen.readFrontWindow()));
    EXPECT_TRUE(wake.record(qint32(fixture->pid())));
    EXPECT_EQ(switches.isEnabled(), true);

    std::optional<SpotterScreen::Read> read;
    const QString expected = QStringLiteral("Quarterly plan\nOwner: Ada\nShip the beta\nDue: Friday\n"
                                            "Hire two engineers\nBudget: open");
    Testing::waitUntil(
        [&] {
            read = Testing::runTask(screen.readFrontWindow());
            return read && read->text == expected;
        },
        15s);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text, expected); // no hidden label, no password
    EXPECT_EQ(read->app, QStringLiteral("gedit"));
}
