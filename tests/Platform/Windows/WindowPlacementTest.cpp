// The main window's place kept across launches: written as the window moves
// and resizes, read back by the next launch, and brought back onto a screen
// when the one it was on is gone.

#include "Platform/UserDefaults.h"
#include "Platform/Windows/WindowPlacement.h"
#include "Platform/Windows/WindowingChoice.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtTest/QTest>

using namespace Velto::Platform;

namespace {
// Checks how a window's place travels as one text value in UserDefaults: parsed and formatted,
// written while a live window changes, then restored onto a new window and clamped to a screen.
// The tests that use a WindowPlacement build the store first, the window second and the placement
// last, so the placement is destroyed while both objects it was given still exist. The last two
// tests cover a separate matter, the Qt platform picked from a session's variables and how it is
// withdrawn before child processes start.
const QString kKey = QStringLiteral("mainWindowFrame");
}

TEST(WindowPlacement, ReadsOnlyWhatItWrites)
{
    // The accepted range is pinned from both sides: corners of -1000000 and 1000000 and a size of
    // 1000000 are read, while 1000001 and -1000001 are refused, as is a zero width. Without a
    // bound, 2147483647 + 2147483647 would overflow the int a QRect works its far edge out with.
    const std::pair<const char *, std::optional<WindowPlacement::Place>> cases[] = {
        {"30 40 700 500", WindowPlacement::Place{QRect(30, 40, 700, 500), false}},
        {"-1200 0 900 640 maximized", WindowPlacement::Place{QRect(-1200, 0, 900, 640), true}},
        {"", std::nullopt},
        {"30 40 700", std::nullopt},
        {"30 40 0 500", std::nullopt},
        {"30 40 700 500 fullscreen", std::nullopt},
        {"a b c d", std::nullopt},
        // Numbers a corner and a size can't be added up from.
        {"2147483647 0 2147483647 100", std::nullopt},
        {"-2147483648 -2147483648 2147483647 2147483647", std::nullopt},
        {"0 0 1000001 600", std::nullopt},
        {"-1000001 0 800 600", std::nullopt},
        {"-1000000 1000000 1000000 1000000", WindowPlacement::Place{QRect(-1000000, 1000000, 1000000, 1000000), false}},
    };
    for (const auto &[text, place] : cases) {
        const auto read = WindowPlacement::parse(QString::fromLatin1(text));
        // Stops the test on a mismatch, so the dereferences below only happen when both optionals
        // hold a place.
        ASSERT_EQ(read.has_value(), place.has_value()) << text;
        if (!place)
            continue;
        EXPECT_EQ(read->frame, place->frame) << text;
        EXPECT_EQ(read->maximized, place->maximized) << text;
        // The round trip must give back the same characters, so an accepted row has to be spelled
        // exactly as format() writes it.
        EXPECT_EQ(WindowPlacement::format(*read), QString::fromLatin1(text));
    }
}

TEST(WindowPlacement, TheNextLaunchOpensWhereTheLastOneWasLeft)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    const QRect left(30, 40, 700, 500);
    {
        // The inner scope stands for the first launch. Its end destroys placement, window and
        // store in that order, before the second store opens the same path.
        UserDefaults defaults(path);
        QWindow window;
        // Differs from the 700 by 500 expected later, so a restore that changed nothing could not
        // pass.
        window.resize(1200, 800);
        WindowPlacement placement(&window, &defaults, kKey);
        EXPECT_FALSE(placement.restore()) << "nothing kept yet";
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The corner is that of the frame, but resize() sets the size without the window manager's
        // decorations. The stored four numbers combine the two, and the checks at the end read
        // them back the same way.
        window.setFramePosition(left.topLeft());
        window.resize(left.size());
        // Move and resize are two steps, so the store may briefly hold a place with only one of
        // them applied; polling waits for the final text.
        ASSERT_TRUE(QTest::qWaitFor([&] { return defaults.stringValue(kKey) == QStringLiteral("30 40 700 500"); }))
            << defaults.stringValue(kKey).value_or(QStringLiteral("(none)")).toStdString();
        // Quitting writes what waits.
    }
    UserDefaults defaults(path);
    QWindow window;
    window.resize(1200, 800);
    WindowPlacement placement(&window, &defaults, kKey);
    ASSERT_TRUE(placement.restore());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.framePosition(), left.topLeft());
    EXPECT_EQ(window.size(), left.size());
}

TEST(WindowPlacement, APlaceNoScreenShowsIsCentredOnThePrimaryScreenAtASizeThatFits)
{
    QScreen *primary = QGuiApplication::primaryScreen();
    ASSERT_TRUE(primary);
    const QRect area = primary->availableGeometry();
    struct Case {
        QRect kept;
        QRect expected;
    };
    const QSize small(area.width() / 2, area.height() / 2);
    // Built with moveCenter() rather than by halving by hand, so odd sizes round as QRect rounds
    // them.
    QRect centred(QPoint(), small);
    centred.moveCenter(area.center());
    QRect whole(QPoint(), area.size());
    whole.moveCenter(area.center());
    // QRect::right() is the last column inside, so starting at right() - 20 leaves 21 columns
    // showing, which counts as lost. In the last row, on an area 800 high at the origin, a height
    // of 1600 is cut to 800 and the top moves from 10 to 0, while the left edge stays at 10
    // because the width already fits.
    const Case cases[] = {
        // On the screen: left alone.
        {QRect(area.topLeft() + QPoint(10, 10), small), QRect(area.topLeft() + QPoint(10, 10), small)},
        // On a screen that was unplugged.
        {QRect(area.right() + 2000, area.top(), small.width(), small.height()), centred},
        // Only a sliver shows: not enough to grab.
        {QRect(area.right() - 20, area.top(), small.width(), small.height()), centred},
        // Larger than any screen now: made to fit.
        {QRect(area.right() + 2000, 0, area.width() * 3, area.height() * 3), whole},
        // Larger than the screen it shows on: made to fit there.
        {QRect(area.topLeft() - QPoint(500, 500), QSize(900'000, 900'000)), QRect(area.topLeft(), area.size())},
        {QRect(area.topLeft() + QPoint(10, 10), QSize(small.width(), area.height() * 2)),
         QRect(area.left() + 10, area.top(), small.width(), area.height())},
    };
    for (const Case &c : cases) {
        const QRect placed = WindowPlacement::onScreen(c.kept, primary);
        EXPECT_EQ(placed, c.expected);
    }
}

TEST(WindowPlacement, AMaximisedWindowOpensMaximisedAndKeepsItsSizeToGoBackTo)
{
    UserDefaults defaults;
    defaults.set(kKey, QStringLiteral("20 30 640 480 maximized"));
    QWindow window;
    window.resize(1200, 800);
    WindowPlacement placement(&window, &defaults, kKey);
    ASSERT_TRUE(placement.restore());
    // It will map maximised (the offscreen platform maps no state).
    EXPECT_TRUE(window.windowStates() & Qt::WindowMaximized);
    // The window carries the maximised state and the normal size together, so leaving that state
    // has 640 by 480 to return to.
    EXPECT_EQ(window.size(), QSize(640, 480)) << "the size to go back to";
    // The store still holds the size to go back to.
    EXPECT_EQ(defaults.stringValue(kKey), QStringLiteral("20 30 640 480 maximized"));
    // Leaving the maximised state must reach the store too, dropping the suffix from the text.
    window.setWindowState(Qt::WindowNoState);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !defaults.stringValue(kKey)->endsWith(QStringLiteral("maximized")); }));
}

// What a hostile or broken defaults file holds never hides the window: it is
// refused, or brought onto the screen at a size that fits.
TEST(WindowPlacement, NoStoredPlaceKeepsTheWindowOffEveryScreen)
{
    QScreen *primary = QGuiApplication::primaryScreen();
    ASSERT_TRUE(primary);
    const QRect area = primary->availableGeometry();
    // The first two texts are refused by parse(), so the window keeps its own size. The other two
    // parse and have to be moved: -999999 with a width of 1000000 ends at column 0, and 900000
    // lies far to the right.
    for (const char *kept : {"-2147483648 -2147483648 2147483647 2147483647", "2147483647 0 2147483647 100",
                             "-999999 -999999 1000000 1000000", "900000 900000 640 480"}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        {
            // Written by one store and read by another, so the text passes through the file as it
            // would between launches.
            UserDefaults defaults(path);
            defaults.set(kKey, QString::fromLatin1(kept));
        }
        UserDefaults defaults(path);
        QWindow window;
        window.resize(640, 480);
        WindowPlacement placement(&window, &defaults, kKey);
        // The result is ignored because refusing the text and correcting it are both acceptable;
        // only where the window ends up matters.
        placement.restore();
        const QRect placed(window.framePosition(), window.size());
        const QRect shown = placed.intersected(area);
        EXPECT_TRUE(shown.width() >= 64 && shown.height() >= 64) << kept;
        EXPECT_LE(window.width(), area.width()) << kept;
        EXPECT_LE(window.height(), area.height()) << kept;
        const std::optional<QString> written = defaults.stringValue(kKey);
        // Rewriting the stored text is optional, but a replacement must parse and touch the
        // screen, or the next launch would start from a bad place again.
        if (written && *written != QString::fromLatin1(kept)) {
            const auto again = WindowPlacement::parse(*written);
            ASSERT_TRUE(again) << kept;
            EXPECT_TRUE(again->frame.intersects(area)) << kept << " wrote " << written->toStdString();
        }
    }
}

// Which Qt platform the app runs on, chosen before Qt starts.
TEST(WindowingChoice, AWaylandSessionWithAnXDisplayRunsOnXUnlessTheUserChose)
{
    using Velto::Platform::WindowingSession;
    struct Case {
        const char *name;
        WindowingSession session;
        std::optional<QByteArray> platform;
    };
    // Unset and empty are different inputs here: none is an absent variable, "" one that is
    // present but blank.
    const std::optional<QString> none;
    // A platform is returned only when the user's choice is unset or empty, both displays are
    // named and the session type is wayland or missing. Qt tries the names in "xcb;wayland" from
    // left to right, so Wayland remains the fallback if X fails to load.
    const Case cases[] = {
        {"GNOME or Plasma on Wayland, with XWayland", {none, "wayland", "wayland-0", ":0"}, QByteArray("xcb;wayland")},
        {"no session type, Wayland and X displays", {none, none, "wayland-0", ":1"}, QByteArray("xcb;wayland")},
        {"the user chose Wayland", {"wayland", "wayland", "wayland-0", ":0"}, std::nullopt},
        {"the user chose offscreen", {"offscreen", "wayland", "wayland-0", ":0"}, std::nullopt},
        {"an empty choice is none", {"", "wayland", "wayland-0", ":0"}, QByteArray("xcb;wayland")},
        {"Wayland without XWayland", {none, "wayland", "wayland-0", none}, std::nullopt},
        {"Wayland, DISPLAY empty", {none, "wayland", "wayland-0", ""}, std::nullopt},
        {"X11 session", {none, "x11", none, ":0"}, std::nullopt},
        {"X11 session, nested compositor", {none, "x11", "wayland-1", ":0"}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Velto::Platform::chosenQtPlatform(c.session), c.platform) << c.name;
}

// The choice is Velto's own: a program it starts (the browser, xdg-open)
// sees the session's environment, not Velto's platform; a user's own
// choice is the user's and stays.
TEST(WindowingChoice, ProgramsVeltoStartsDoNotInheritItsPlatform)
{
    using Velto::Platform::WindowingSession;
    const QByteArray before = qgetenv("QT_QPA_PLATFORM");
    // qgetenv() returns an empty array for both an unset and an empty variable, so this flag is
    // needed to put back the right one.
    const bool wasSet = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    const auto childSees = [] {
        QProcess child;
        // QProcess passes on this process's environment as it is at start. The shell form without
        // a colon prints "unset" only for an absent variable; a present but empty one would print
        // a blank line.
        child.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), QStringLiteral("echo \"${QT_QPA_PLATFORM-unset}\"")});
        EXPECT_TRUE(child.waitForFinished(30000));
        return QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    };
    const std::optional<QString> none;

    qunsetenv("QT_QPA_PLATFORM");
    ASSERT_TRUE(Velto::Platform::applyQtPlatform(WindowingSession{none, "wayland", "wayland-0", ":0"}));
    // Checked between apply and forget, the span in which Qt would read the variable.
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "xcb;wayland") << "for this process's Qt";
    Velto::Platform::forgetQtPlatform();
    EXPECT_EQ(childSees(), "unset");

    // Now the variable is the user's: applying must report false and leave the value for children
    // to see.
    qputenv("QT_QPA_PLATFORM", "wayland");
    EXPECT_FALSE(Velto::Platform::applyQtPlatform(WindowingSession::current()));
    EXPECT_EQ(childSees(), "wayland");

    // The environment belongs to the whole process, so it is put back for whatever runs next.
    if (wasSet)
        qputenv("QT_QPA_PLATFORM", before);
    else
        qunsetenv("QT_QPA_PLATFORM");
}
