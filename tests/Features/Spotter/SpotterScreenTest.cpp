/*
 * Drives SpotterScreen over a FakeDesktop, so window choice, reading order and the outcome of a
 * read are checked without a real display. Each read test hands the fake a list of windows, front
 * one first, lets SpotterScreen pick one that isn't its own process's, and runs the asynchronous
 * read to its end. The order tests skip the desktop and pass text pieces straight to the static
 * ordering function. The fake also records the calls made to it, which shows what was not read and
 * on which thread reading happened.
 */
#include "Features/Spotter/SpotterScreen.h"

#include "Platform/Sim/FakeDesktop.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Velto;
using Platform::Accessibility::DesktopWindow;
using Platform::Accessibility::TextPiece;
using Platform::Sim::FakeDesktop;

namespace {

// Must differ from the pids 0, 7 and 8 that the tests give to other windows; the same value goes
// to SpotterScreen and to the windows meant as its own.
constexpr qint32 ownPid = 100;

// The application's name is derived from the pid, app7 for pid 7, so a wrong pick shows up in the
// name too. The position is fixed, since the cases vary only process, size and kind.
DesktopWindow window(quint32 id, qint32 pid, int width, int height, bool ordinary = true)
{
    return DesktopWindow{id, pid, QStringLiteral("app%1").arg(pid), QString(), QRect(10, 20, width, height), ordinary};
}

// A larger y is higher up: the order tests expect a piece at 0.8 before one at 0.7. The width is
// the same for each piece, so only x, y and height can influence an order.
TextPiece piece(double x, double y, double h, const char *text)
{
    return TextPiece{QRectF(x, y, 0.2, h), QString::fromUtf8(text)};
}

// Keeps the pids in call order, so one comparison tells both how often a wake was asked for and
// for which process.
struct CountingWaker : Platform::Accessibility::Waker {
    QList<qint32> woken;
    void wake(qint32 pid, bool) override { woken << pid; }
};

} // namespace

struct ChoiceCase {
    const char *name;
    // Listed from front to back; the order is part of the case, as the first window that qualifies
    // wins.
    QList<DesktopWindow> windows;
    // The id of the window to be chosen, or nullopt when none may be.
    std::optional<quint32> expected;
};

class SpotterWindowChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(SpotterWindowChoice, TakesTheFrontmostOrdinaryWindowOfAnotherProcess)
{
    FakeDesktop desktop;
    QList<FakeDesktop::Window> windows;
    // The choice rests on the window's own data, so each gets no text and is not marked
    // unreadable.
    for (const DesktopWindow &w : GetParam().windows)
        windows << FakeDesktop::Window{w, {}, false};
    desktop.setWindows(windows);
    SpotterScreen screen(desktop, ownPid, nullptr);
    const auto front = screen.frontWindow();
    // Must stop the test on a mismatch: the expected id is dereferenced below on the strength of
    // front alone, and dereferencing an empty optional is undefined.
    ASSERT_EQ(front.has_value(), GetParam().expected.has_value());
    if (front) {
        EXPECT_EQ(front->id(), *GetParam().expected);
        EXPECT_EQ(front->app(), QStringLiteral("app%1").arg(front->window.pid));
    }
}

// The size limits are exclusive and are tested from both sides: 120 wide or 80 high is skipped,
// while 121x81 is taken. A skipped window doesn't end the search, so the one behind it gets its
// turn.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpotterWindowChoice,
    ::testing::Values(
        ChoiceCase{"TheFrontOne", {window(1, 7, 800, 600), window(2, 8, 800, 600)}, 1},
        ChoiceCase{"OwnWindowsAreSkipped",
                   {window(1, ownPid, 440, 52), window(2, ownPid, 800, 600), window(3, 7, 800, 600)},
                   3},
        ChoiceCase{"ExactlyOneHundredTwentyWideIsTooSmall", {window(1, 7, 120, 600), window(2, 8, 121, 81)}, 2},
        ChoiceCase{"ExactlyEightyHighIsTooSmall", {window(1, 7, 800, 80), window(2, 8, 800, 600)}, 2},
        ChoiceCase{"DocksMenusAndHiddenWindowsAreSkipped", {window(1, 7, 800, 600, false), window(2, 8, 800, 600)}, 2},
        ChoiceCase{"AWindowNamingNoProcessIsSkipped", {window(1, 0, 800, 600), window(2, 8, 800, 600)}, 2},
        ChoiceCase{"NoneQualifies", {window(1, ownPid, 800, 600), window(2, 7, 100, 600)}, std::nullopt},
        ChoiceCase{"AnEmptyDesktop", {}, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SpotterReadingOrder, GoesRowByRowTopDownThenLeftToRight)
{
    // Two columns: each row's left text first, rows from the top, whatever
    // order the application listed them in.
    const QList<TextPiece> lines{piece(0.6, 0.50, 0.04, "right 2"), piece(0.1, 0.80, 0.04, "left 1"),
                                 piece(0.6, 0.81, 0.04, "right 1"), piece(0.1, 0.51, 0.04, "left 2"),
                                 piece(0.0, 0.10, 0.04, "footer")};
    // "right 1" at 0.81 is slightly higher than "left 1" at 0.80, yet with heights of 0.04 they
    // count as one row, and x decides: 0.1 before 0.6. The footer at 0.10 comes last although it
    // starts furthest left.
    EXPECT_EQ(SpotterScreen::order(lines), (QStringList{"left 1", "right 1", "left 2", "right 2", "footer"}));
    // A line clearly lower comes after, however far left it starts.
    EXPECT_EQ(SpotterScreen::order({piece(0.5, 0.8, 0.04, "upper"), piece(0.0, 0.7, 0.04, "lower")}),
              (QStringList{"upper", "lower"}));
    // Ties keep the application's order.
    EXPECT_EQ(SpotterScreen::order({piece(0.1, 0.5, 0.04, "first"), piece(0.1, 0.5, 0.04, "second")}),
              (QStringList{"first", "second"}));
}

TEST(SpotterReadingOrder, AChainOfNearRowsGivesOneAnswerWhateverTheListOrder)
{
    // a is within tolerance of b and b of c, but a is not of c: no ordering
    // a sort could follow. Every listing must still come out the same.
    QList<TextPiece> lines{piece(0.7, 0.490, 0.02, "a"), piece(0.4, 0.499, 0.02, "b"), piece(0.1, 0.508, 0.02, "c"),
                           piece(0.5, 0.20, 0.02, "d")};
    // next_permutation reaches every order only when it starts from the sorted one, and with the
    // same comparison. Four different texts give 24 listings: this one and 23 in the loop.
    std::sort(lines.begin(), lines.end(), [](const TextPiece &x, const TextPiece &y) { return x.text < y.text; });
    const QStringList first = SpotterScreen::order(lines);
    // The neighbours in y are 0.009 apart, a and c 0.018. The chain is read as a single row from
    // left to right, so x gives c (0.1), b (0.4), a (0.7), and d follows from far below.
    EXPECT_EQ(first, (QStringList{"c", "b", "a", "d"}));
    while (std::next_permutation(lines.begin(), lines.end(),
                                 [](const TextPiece &x, const TextPiece &y) { return x.text < y.text; }))
        EXPECT_EQ(SpotterScreen::order(lines), first);
}

TEST(SpotterScreenRead, GivesTheTidyTextInReadingOrderWithTheApplicationsName)
{
    FakeDesktop desktop;
    FakeDesktop::Window own{window(1, ownPid, 800, 600), {piece(0.1, 0.9, 0.05, "Velto panel")}, false};
    // Each piece tests one step of the tidying: the double space shrinks to one, the second Inbox
    // is dropped although another line stands between the two, and the blank piece leaves no empty
    // line.
    FakeDesktop::Window mail{window(2, 7, 800, 600),
                             {piece(0.6, 0.8, 0.05, "Subject:  Lunch"), piece(0.1, 0.8, 0.05, "Inbox"),
                              piece(0.1, 0.5, 0.05, "Inbox"), piece(0.1, 0.3, 0.05, "  ")},
                             false};
    desktop.setWindows({own, mail});
    SpotterScreen screen(desktop, ownPid, nullptr);
    const auto read = Testing::runTask(screen.readFrontWindow());
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, (SpotterScreen::Read{QStringLiteral("app7"), QStringLiteral("Inbox\nSubject: Lunch")}));
    // The text objects were read off the main thread.
    const auto calls = desktop.calls();
    const auto texts = std::find_if(calls.begin(), calls.end(), [](const auto &c) { return c.what == "texts"; });
    ASSERT_NE(texts, calls.end());
    // The fake names a window's element by its id. The first text call being for 2 shows that the
    // application's own window 1 was passed over before anything was read.
    EXPECT_EQ(texts->element, QStringLiteral("2"));
    EXPECT_FALSE(texts->mainThread);
}

TEST(SpotterScreenRead, GivesNothingForAWindowThatCantBeReadOrShowsNoText)
{
    FakeDesktop desktop;
    SpotterScreen screen(desktop, ownPid, nullptr);
    // The last flag makes the window unreadable, so its "x" must not come through. The same screen
    // object is used for all three reads, so each has to look at the desktop afresh.
    desktop.setWindows({FakeDesktop::Window{window(2, 7, 800, 600), {piece(0.1, 0.5, 0.1, "x")}, true}});
    EXPECT_FALSE(Testing::runTask(screen.readFrontWindow()));
    desktop.setWindows({FakeDesktop::Window{window(2, 7, 800, 600), {piece(0.1, 0.5, 0.1, " \n ")}, false}});
    EXPECT_FALSE(Testing::runTask(screen.readFrontWindow()));
    desktop.setWindows({});
    EXPECT_FALSE(Testing::runTask(screen.readFrontWindow()));
}

TEST(SpotterScreenRead, AsksForAccessibilityOncePerLaunchAndReadsNothingWithoutIt)
{
    FakeDesktop desktop;
    desktop.setWindows({FakeDesktop::Window{window(2, 7, 800, 600), {piece(0.1, 0.5, 0.1, "secret")}, false}});
    desktop.setAccessibilityOn(false);
    CountingWaker waker;
    SpotterScreen screen(desktop, ownPid, &waker);
    EXPECT_FALSE(Testing::runTask(screen.readFrontWindow()));
    // The second read finds accessibility still off but must not ask again; the waker's list below
    // would otherwise hold 7 twice.
    EXPECT_FALSE(Testing::runTask(screen.readFrontWindow()));
    EXPECT_EQ(waker.woken, QList<qint32>{7});
    EXPECT_TRUE(screen.requested());
    EXPECT_EQ(desktop.callCount(QStringLiteral("texts")), 0);

    // The same object starts reading once accessibility is on, with no new wake: having asked
    // before must not block later reads.
    desktop.setAccessibilityOn(true);
    const auto read = Testing::runTask(screen.readFrontWindow());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text, QStringLiteral("secret"));
    EXPECT_EQ(waker.woken.size(), 1);
}

// A reading that gives nothing says why, so the answer can say it too.
TEST(SpotterScreenRead, SaysWhyItReadNothing)
{
    FakeDesktop desktop;
    SpotterScreen screen(desktop, ownPid, nullptr);
    const struct {
        const char *name;
        bool bus;
        bool on;
        QList<FakeDesktop::Window> windows;
        // Empty means that the read succeeds, so this one field gives both the expected result and
        // the expected reason.
        QString miss;
    } rows[] = {
        {"no accessibility bus",
         false,
         false,
         {FakeDesktop::Window{window(2, 7, 800, 600), {}, false}},
         QStringLiteral("this desktop runs no accessibility bus, so Velto can't read other applications' windows")},
        {"accessibility off",
         true,
         false,
         {FakeDesktop::Window{window(2, 7, 800, 600), {}, false}},
         QStringLiteral("accessibility is off on this desktop, so Velto can't read other applications' windows")},
        {"no window", true, true, {}, QStringLiteral("no window of another application is in front")},
        {"no text",
         true,
         true,
         {FakeDesktop::Window{window(2, 7, 800, 600), {piece(0.1, 0.5, 0.1, " ")}, false}},
         QStringLiteral("the window in front shows no text Velto can read")},
        {"unreadable",
         true,
         true,
         {FakeDesktop::Window{window(2, 7, 800, 600), {piece(0.1, 0.5, 0.1, "x")}, true}},
         QStringLiteral("the window in front shows no text Velto can read")},
        {"read",
         true,
         true,
         {FakeDesktop::Window{window(2, 7, 800, 600), {piece(0.1, 0.5, 0.1, "x")}, false}},
         QString()},
    };
    // All rows share one screen object, and the successful one comes last, right after a failure:
    // it also proves that a good read clears the earlier reason.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        desktop.setBusAnswers(row.bus);
        desktop.setAccessibilityOn(row.on);
        desktop.setWindows(row.windows);
        const auto read = Testing::runTask(screen.readFrontWindow());
        EXPECT_EQ(read.has_value(), row.miss.isEmpty());
        EXPECT_EQ(screen.lastMiss(), row.miss);
    }
}

TEST(SpotterScreenRead, KeepsSixThousandCharacters)
{
    FakeDesktop desktop;
    QList<TextPiece> rows;
    // Rows run downwards from y 0.991 to 0.1, each 0.008 high at a spacing of 0.009, so they don't
    // overlap. The number in front makes every line different, or they would be dropped as
    // repeats.
    for (int i = 0; i < 100; ++i)
        rows << TextPiece{QRectF(0, 1.0 - (i + 1) * 0.009, 0.9, 0.008),
                          QStringLiteral("%1 ").arg(i, 3, 10, QChar(u'0')) + QString(96, u'x')};
    desktop.setWindows({FakeDesktop::Window{window(2, 7, 800, 600), rows, false}});
    SpotterScreen screen(desktop, ownPid, nullptr);
    const auto read = Testing::runTask(screen.readFrontWindow());
    ASSERT_TRUE(read);
    EXPECT_LE(read->text.size(), 6000);
    EXPECT_TRUE(read->text.startsWith(QStringLiteral("000 ")));
    // The text is cut at whole lines: 100 + 58 * 101 = 5958 characters for 59 lines, and a 60th
    // would make 6059.
    EXPECT_EQ(read->text.count(u'\n') + 1, 59); // 100 + 1 each, the first without
}
