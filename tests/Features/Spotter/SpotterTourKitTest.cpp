// The guided tour's motion kit and demo models on a fake clock: the
// typewriter's pace, restarts and reduced motion, staggered entrances, the
// permission rows over a scripted probe and the step boxes the card asks for.

#include "Features/Permissions/Permissions.h"
#include "Features/Spotter/SpotterDemoKit.h"
#include "Features/Spotter/SpotterEntrance.h"
#include "Features/Spotter/SpotterLearnLook.h"
#include "Features/Spotter/SpotterPermissionsDemoModel.h"
#include "Features/Spotter/SpotterTypewriterModel.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/ScriptedPermissionProbe.h"
#include "Platform/UserDefaults.h"
#include "Support/ModelRoles.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QSignalBlocker>

using namespace Velto;
using namespace std::chrono_literals;
using Platform::Sim::FakeClock;
using Platform::Sim::ScriptedPermissionProbe;

namespace {

// The kit keeps the address of the clock, so the clock is declared first and destroyed last. The
// second dependency, the factory for the permissions holder, is left empty here, and
// PermissionsDemoTest sets its own.
struct KitFixture : ::testing::Test {
    KitFixture() { kit.setDeps({&clock, {}}); }
    FakeClock clock;
    SpotterDemoKit kit;
};

using TypewriterTest = KitFixture;

// What shows after each 28 ms step, until the task ends.
QStringList typed(SpotterTypewriterModel &typewriter, FakeClock &clock)
{
    // The first sample is taken before the clock moves, because the first three characters show at
    // once. "Launch is" has nine characters, so it reads three at 0 ms, six at 28 and nine at 56.
    // The typewriter still counts as typing until 84 ms, which adds a fourth, repeated sample.
    QStringList out{typewriter.shownText()};
    // The limit of 20 steps ends the loop when a typewriter does not stop, so the comparison fails
    // instead of the test hanging.
    for (int i = 0; i < 20 && typewriter.typing(); ++i) {
        clock.advance(28ms);
        out << typewriter.shownText();
    }
    return out;
}

TEST_F(TypewriterTest, TypesThreeCharactersEvery28MsAndEndsOneWaitAfterTheLast)
{
    struct Case {
        QString text;
        QStringList steps; // at 0, 28, 56 ... ms; the last repeats as the task's final wait ends
    };
    // Steps are counted in characters as the reader sees them, not in UTF-16 units. Two flags and
    // the accented e are 4 + 4 + 2 = 10 units but three characters, so they come in together, and
    // a step cannot split a flag.
    const QString flag = QStringLiteral("🇫🇷");        // one character of four UTF-16 units
    const QString accent = QStringLiteral("e\u0301"); // e and a combining accent: one character
    const Case cases[] = {
        {QStringLiteral("Launch is"), {"Lau", "Launch", "Launch is", "Launch is"}},
        {QStringLiteral("May 4."), {"May", "May 4.", "May 4."}},
        {QStringLiteral("ab"), {"ab", "ab"}},
        {flag + flag + accent + QStringLiteral("xy"),
         {flag + flag + accent, flag + flag + accent + QStringLiteral("xy"),
          flag + flag + accent + QStringLiteral("xy")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        SpotterTypewriterModel typewriter;
        typewriter.setKit(&kit);
        // Without a classBegin call before it, setting the text starts the typing right away. The
        // kit has to be set first, since the typing waits on its clock.
        typewriter.setText(c.text);
        EXPECT_EQ(typed(typewriter, clock), c.steps);
        EXPECT_FALSE(typewriter.typing());
        // No sleeper left on the clock means the typing task has really ended, not just that the
        // text is complete.
        EXPECT_EQ(clock.pendingSleeps(), 0);
    }
}

TEST_F(TypewriterTest, ANewTextStartsOverFromItsFirstCharacter)
{
    SpotterTypewriterModel typewriter;
    typewriter.setKit(&kit);
    typewriter.setText(QStringLiteral("Thanks for joining."));
    // Two steps in one move: 3 + 2 × 3 = 9 characters, and the space counts as one of them.
    clock.advance(56ms);
    EXPECT_EQ(typewriter.shownText(), QStringLiteral("Thanks fo"));

    typewriter.setText(QStringLiteral("Sure. When?"));
    EXPECT_EQ(typewriter.shownText(), QStringLiteral("Sur"));
    // The cut-short wait of the old text ends without showing anything.
    QCoreApplication::processEvents();
    EXPECT_EQ(typewriter.shownText(), QStringLiteral("Sur"));
    // The eleven characters come as 3, 6, 9 and 11, and the last sample repeats for the closing
    // wait. The first sample is the text already showing, so the new text's pace is counted from
    // its own start.
    EXPECT_EQ(typed(typewriter, clock), (QStringList{"Sur", "Sure. ", "Sure. Whe", "Sure. When?", "Sure. When?"}));
}

TEST_F(TypewriterTest, AnEmptyTextShowsNothingAndReducedMotionShowsTheWholeText)
{
    SpotterTypewriterModel empty;
    empty.setKit(&kit);
    // The test plays the QML engine's part: classBegin before the properties are set,
    // componentComplete after.
    empty.classBegin();
    empty.componentComplete();
    EXPECT_EQ(empty.shown(), 0);
    EXPECT_FALSE(empty.typing());
    EXPECT_EQ(clock.pendingSleeps(), 0);

    SpotterTypewriterModel still;
    // Between classBegin and componentComplete the setters just store their values, so the order
    // in which a view assigns its properties does not matter.
    still.classBegin();
    still.setKit(&kit);
    still.setReduceMotion(true);
    still.setText(QStringLiteral("Launch is set for May 4."));
    EXPECT_EQ(still.shown(), 0) << "nothing before the view is complete";
    still.componentComplete();
    EXPECT_EQ(still.shownText(), QStringLiteral("Launch is set for May 4."));
    EXPECT_FALSE(still.typing());
    // Once complete, a new text under reduced motion also shows whole in the same call, with no
    // wait put on the clock.
    still.setText(QStringLiteral("Offer the beta list."));
    EXPECT_EQ(still.shownText(), QStringLiteral("Offer the beta list."));
    EXPECT_EQ(clock.pendingSleeps(), 0);
}

using EntranceTest = KitFixture;

TEST_F(EntranceTest, ItemsComeInAfterTheirDelayOrAtOnceWithReducedMotion)
{
    struct Case {
        int index;
        bool reduce;
        int delayMs;
    };
    // The delay is 80 ms plus 120 ms for each place in the row: item 2 waits 80 + 2 × 120 = 320
    // ms. With reduced motion the same item needs no clock step at all.
    const Case cases[] = {{0, false, 80}, {1, false, 200}, {2, false, 320}, {2, true, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        SpotterEntrance entrance;
        entrance.classBegin();
        entrance.setKit(&kit);
        entrance.setIndex(c.index);
        entrance.setReduceMotion(c.reduce);
        entrance.componentComplete();
        if (c.delayMs > 0) {
            // Stopping 1 ms short and then adding that millisecond pins the delay exactly, where a
            // single longer step would also accept a shorter delay.
            clock.advance(std::chrono::milliseconds(c.delayMs - 1));
            EXPECT_FALSE(entrance.on());
            clock.advance(1ms);
        }
        EXPECT_TRUE(entrance.on());
    }

    // Motion switched off while an item waits brings it in at once.
    SpotterEntrance waiting;
    waiting.setKit(&kit);
    waiting.setIndex(3);
    waiting.componentComplete();
    EXPECT_FALSE(waiting.on());
    // The clock has not moved since the item began to wait, so the item can only have come in
    // through the setter.
    waiting.setReduceMotion(true);
    EXPECT_TRUE(waiting.on());
}

// Replaces the base fixture's dependencies with a factory that makes a holder over the scripted
// probe and counts how often it is asked.
struct PermissionsDemoTest : KitFixture {
    PermissionsDemoTest()
    {
        kit.setDeps({&clock, [this] {
                         made++;
                         // The caller owns each holder, while the probe and the defaults stay with
                         // the fixture. A test can therefore change the probe after the holder is
                         // made.
                         return std::make_unique<Permissions>(&probe, Permissions::SystemAudio{&defaults, {}});
                     }});
    }
    // Reads the check marks through the model's role, as a view would. The rows come in the order
    // screen, microphone, this computer's sound, so {false, true, false} means the microphone
    // alone is granted.
    QList<bool> granted(SpotterPermissionsDemoModel &demo) const
    {
        QList<bool> out;
        for (int row = 0; row < demo.rowsModel()->rowCount(); ++row)
            out << Testing::role(*demo.rowsModel(), row, "granted").toBool();
        return out;
    }
    ScriptedPermissionProbe probe;
    Platform::UserDefaults defaults;
    int made = 0;
};

TEST_F(PermissionsDemoTest, RowsShowEachRealStateAndPollEverySecondWhileShown)
{
    SpotterPermissionsDemoModel demo;
    demo.classBegin();
    demo.setKit(&kit);
    demo.setActive(true);
    EXPECT_EQ(made, 0) << "nothing is made before the demo shows";
    // Set before the holder exists, so the first read already finds the microphone granted and no
    // tick is needed.
    probe.set({.microphone = true});
    demo.componentComplete();
    ASSERT_TRUE(demo.permissions());
    EXPECT_TRUE(demo.watching());
    EXPECT_EQ(granted(demo), (QList<bool>{false, true, false}));

    // States are read again on every tick, without the probe announcing them.
    struct Case {
        ScriptedPermissionProbe::States states;
        QList<bool> rows;
    };
    // Each state replaces the one before it completely. The last, empty case shows that a
    // permission taken back also loses its check mark.
    const Case cases[] = {
        {{.screenRecording = true}, {true, false, false}},
        {{.systemAudio = true}, {false, false, true}},
        {{.microphone = true, .screenRecording = true, .systemAudio = true}, {true, true, true}},
        {{}, {false, false, false}},
    };
    for (const Case &c : cases) {
        // With the probe's signals blocked, the new state can reach the rows only through the
        // one-second poll.
        QSignalBlocker blocker(&probe);
        probe.set(c.states);
        clock.advance(1s);
        EXPECT_EQ(granted(demo), c.rows);
    }

    // Leaving the step stops the polling.
    demo.setActive(false);
    EXPECT_FALSE(demo.watching());
    // The cancelled poll may need the event loop to run before its wait leaves the clock, so this
    // waits rather than checking once.
    EXPECT_TRUE(Testing::waitUntil([&] { return clock.pendingSleeps() == 0; }));
    // One holder served the whole visit; the polls read it again instead of making a new one.
    EXPECT_EQ(made, 1);
}

TEST_F(PermissionsDemoTest, AllowAsksForEachPermissionAndTheSoundRowKeepsTheRealState)
{
    SpotterPermissionsDemoModel demo;
    demo.setKit(&kit);
    demo.setActive(true);
    ASSERT_TRUE(demo.permissions());

    // The microphone refused earlier: the settings open instead of a prompt.
    demo.allow(SpotterPermissionsDemoModel::microphone);
    // The order counts: the probe is asked first, and the settings open after that.
    EXPECT_EQ(probe.requests, (QStringList{"microphone", "open:microphone"}));

    // Asking for this computer's sound remembers the question, but the row
    // shows a check mark only once a monitor can be captured.
    demo.allow(SpotterPermissionsDemoModel::systemAudio);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("systemAudioGrant")).value_or(QString()), QStringLiteral("asked"));
    EXPECT_EQ(granted(demo), (QList<bool>{false, false, false}));
    // The clock stands still and the signals are not blocked here, so the row follows the probe's
    // announcement without waiting for a poll.
    probe.set({.systemAudio = true});
    EXPECT_EQ(granted(demo), (QList<bool>{false, false, true}));

    // Screen grabs cannot be allowed from here: the demo says what to do.
    demo.allow(SpotterPermissionsDemoModel::screen);
    EXPECT_TRUE(demo.help().contains(QStringLiteral("X11")));
    // The sound is set again along with the screen because set replaces the whole state. With the
    // screen granted, asking again clears the help text.
    probe.set({.screenRecording = true, .systemAudio = true});
    demo.allow(SpotterPermissionsDemoModel::screen);
    EXPECT_TRUE(demo.help().isEmpty());
}

TEST(SpotterLearnLookBoxes, TheStepBoxesTickOffWithThePhaseAndTheMoves)
{
    using Step = SpotterLearnFlow::Step;
    using Phase = SpotterLearnFlow::Phase;
    struct Case {
        Step step;
        Phase phase;
        int moves;
        QStringList boxes;
        // How many of the boxes are ticked off.
        int done;
    };
    const QStringList hideShow{QStringLiteral("Hide"), QStringLiteral("Show")};
    const QStringList move{QStringLiteral("Move"), QStringLiteral("Move again")};
    // With the moves left at 0, the hide-and-show boxes follow the phase alone: start 0, middle 1,
    // done 2. Steps without such boxes give an empty list and a count of 0, even when their phase
    // is done.
    const Case cases[] = {
        {Step::showHide, Phase::start, 0, hideShow, 0}, {Step::showHide, Phase::middle, 0, hideShow, 1},
        {Step::showHide, Phase::done, 0, hideShow, 2},  {Step::move, Phase::start, 0, move, 0},
        {Step::move, Phase::middle, 1, move, 1},        {Step::move, Phase::done, 2, move, 2},
        {Step::welcome, Phase::start, 0, {}, 0},        {Step::ask, Phase::done, 0, {}, 0},
    };
    for (const Case &c : cases) {
        // The flow is filled in by hand, so the look can be tested for a step without playing the
        // tour up to it.
        SpotterLearnFlow flow;
        flow.step = c.step;
        flow.phase = c.phase;
        flow.moves = c.moves;
        const SpotterLearnLook look = SpotterLearnLook::of(flow, {});
        EXPECT_EQ(look.boxes, c.boxes) << int(c.step) << " " << int(c.phase);
        EXPECT_EQ(look.boxesDone, c.done) << int(c.step) << " " << int(c.phase);
    }
}

} // namespace
