// The gesture machine's transitions, driven as scripted presses.

#include "Features/Dictation/Keys/GestureMachine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace Velto;
using Out = GestureOutput;
using Phase = GestureMachine::Phase;

namespace {

// Runs the gesture machine through a table of scripted presses and compares the outputs of each
// step, then the final phase and the remembered short tap. The machine has no clock of its own
// here: time enters through the numbers passed to down, up and advance, so a script can hit a
// limit to the millisecond. Steps of one script share one machine, so their order and times
// matter. Two further tests call the machine directly, for the next deadline and for copying and
// comparing its state.
struct Step {
    char op; // d down, u up, a advance, i interrupt, e escape, t a desktop shortcut's press
    // Milliseconds on the script's own time line, rising from step to step; not a delay since the
    // previous step.
    qint64 at;
    // The complete output of this step in order; an empty list demands silence, so an extra output
    // fails too.
    std::vector<Out> expected;
};

struct Script {
    const char *name;
    // Governs locking by two key taps only: the shortcut scripts lock with it off.
    bool handsFree;
    // Added to both hold points. With 200, prepare moves from 150 to 350 and trigger from 250 to
    // 450, so a release at 349 is still a silent tap.
    qint64 guard;
    std::vector<Step> steps;
    Phase finalPhase;
    // Release time of the last short tap, kept for pairing with the next one. It is empty after a
    // lock, a full hold or a cancelled press.
    std::optional<qint64> lastShortTap;
};

// Comparing joined text instead of lists makes a failure show the outputs by name; no outputs give
// "[]".
std::string describe(const QList<Out> &outs)
{
    std::string s;
    for (Out o : outs)
        s += std::string(s.empty() ? "" : ",") + toString(o);
    return "[" + s + "]";
}

// Interrupt, escape and toggle take no time, so the times in their steps only serve the reader and
// the failure message. An unknown letter yields no outputs and would pass as a silent step, so a
// new operation needs its case here.
QList<Out> run(GestureMachine &m, const Step &step)
{
    switch (step.op) {
    case 'd': return m.down(step.at);
    case 'u': return m.up(step.at);
    case 'a': return m.advance(step.at);
    case 'i': return m.interrupt();
    case 'e': return m.escape();
    case 't': return m.toggle();
    }
    return {};
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Script;
// without it a failure would print raw bytes.
void PrintTo(const Script &script, std::ostream *os)
{
    *os << script.name;
}

class GestureScripts : public ::testing::TestWithParam<Script> {};

TEST_P(GestureScripts, GiveTheirOutputsInOrder)
{
    const Script &script = GetParam();
    GestureMachine m;
    // Both settings have to be in place before the first step, since they decide how the presses
    // are judged.
    m.handsFreeEnabled = script.handsFree;
    m.holdGuardMs = script.guard;
    for (size_t i = 0; i < script.steps.size(); ++i) {
        const Step &step = script.steps[i];
        const QList<Out> got = run(m, step);
        const QList<Out> want(step.expected.begin(), step.expected.end());
        // EXPECT lets the script run on after a mismatch, so later steps may fail only because an
        // earlier one did; read the first failure first.
        EXPECT_EQ(describe(got), describe(want)) << "step " << i << " '" << step.op << "' at " << step.at;
    }
    EXPECT_EQ(m.phase, script.finalPhase);
    EXPECT_EQ(m.lastShortTapAt, script.lastShortTap);
}

// With no guard, prepare is due 150 ms after the press and trigger at 250; a release before 250 is
// a short tap. A late call catches up: a release at 300 gives prepare, trigger and commit at once.
// With hands-free on, two taps lock if their releases are under 500 ms apart: 100 and 599 lock,
// 100 and 600 do not, and 600 is then remembered. While locked, the release of a new press stops,
// a stray release does nothing, escape stops and interrupt cancels.
const Script scripts[] = {
    {"HoldToTalk",
     false,
     0,
     {{'d', 0, {}},
      {'a', 149, {}},
      {'a', 150, {Out::prepare}},
      {'a', 200, {}},
      {'a', 250, {Out::trigger}},
      {'a', 900, {}},
      {'d', 950, {}},
      {'u', 2000, {Out::commit}}},
     Phase::idle,
     std::nullopt},
    {"ShortTapsWithHandsFreeLock",
     true,
     0,
     {{'d', 0, {}},
      {'u', 100, {}},
      {'d', 300, {}},
      {'u', 400, {Out::prepare, Out::lock}},
      {'a', 900, {}},
      {'u', 950, {}},
      {'d', 5000, {}},
      {'u', 5100, {Out::lockStop}}},
     Phase::idle,
     std::nullopt},
    {"ShortTapsWithHandsFreeOff",
     false,
     0,
     {{'d', 0, {}}, {'u', 100, {}}, {'d', 300, {}}, {'u', 400, {}}},
     Phase::idle,
     400},
    {"TapsTooFarApart", true, 0, {{'d', 0, {}}, {'u', 100, {}}, {'d', 700, {}}, {'u', 800, {}}}, Phase::idle, 800},
    {"GapOf499Locks",
     true,
     0,
     {{'d', 0, {}}, {'u', 100, {}}, {'d', 550, {}}, {'u', 599, {Out::prepare, Out::lock}}},
     Phase::locked,
     std::nullopt},
    {"GapOf500DoesNotLock", true, 0, {{'d', 0, {}}, {'u', 100, {}}, {'d', 550, {}}, {'u', 600, {}}}, Phase::idle, 600},
    {"LateReleaseAfterPreparePoint",
     false,
     0,
     {{'d', 0, {}}, {'u', 200, {Out::prepare, Out::abort}}},
     Phase::idle,
     200},
    {"LateReleaseAfterTriggerPoint",
     false,
     0,
     {{'d', 0, {}}, {'u', 300, {Out::prepare, Out::trigger, Out::commit}}},
     Phase::idle,
     std::nullopt},
    {"OneLateAdvanceGivesBoth",
     false,
     0,
     {{'d', 0, {}}, {'a', 400, {Out::prepare, Out::trigger}}},
     Phase::listening,
     std::nullopt},
    {"HoldGuardShiftsBothPoints",
     false,
     200,
     {{'d', 0, {}}, {'a', 349, {}}, {'a', 350, {Out::prepare}}, {'a', 449, {}}, {'a', 450, {Out::trigger}}},
     Phase::listening,
     std::nullopt},
    {"HoldGuardMakesLongerPressesTaps", false, 200, {{'d', 0, {}}, {'u', 349, {}}}, Phase::idle, 349},
    {"HoldGuardPreparedTapAborts",
     false,
     200,
     {{'d', 0, {}}, {'u', 449, {Out::prepare, Out::abort}}},
     Phase::idle,
     449},
    {"PreparedSecondTapLocksWithoutSecondPrepare",
     true,
     0,
     {{'d', 0, {}}, {'u', 100, {}}, {'d', 300, {}}, {'a', 450, {Out::prepare}}, {'u', 500, {Out::lock}}},
     Phase::locked,
     std::nullopt},
    {"EscapeEndsHandsFreeWithTyping",
     true,
     0,
     {{'d', 0, {}}, {'u', 100, {}}, {'d', 200, {}}, {'u', 300, {Out::prepare, Out::lock}}, {'e', 900, {Out::lockStop}}},
     Phase::idle,
     std::nullopt},
    {"InterruptWhileHandsFreeKeyIsHeldAgainCancels",
     true,
     0,
     {{'d', 0, {}},
      {'u', 100, {}},
      {'d', 200, {}},
      {'u', 300, {Out::prepare, Out::lock}},
      {'d', 800, {}},
      {'a', 1500, {}},
      {'i', 1600, {Out::cancel}}},
     Phase::idle,
     std::nullopt},
    {"EscapeWhileHandsFreeKeyIsHeldAgainStops",
     true,
     0,
     {{'d', 0, {}},
      {'u', 100, {}},
      {'d', 200, {}},
      {'u', 300, {Out::prepare, Out::lock}},
      {'d', 800, {}},
      {'e', 850, {Out::lockStop}}},
     Phase::idle,
     std::nullopt},
    {"InterruptWhileHandsFreeCancels",
     true,
     0,
     {{'d', 0, {}}, {'u', 100, {}}, {'d', 200, {}}, {'u', 300, {Out::prepare, Out::lock}}, {'i', 900, {Out::cancel}}},
     Phase::idle,
     std::nullopt},
    {"InterruptWhileListeningCancels",
     false,
     0,
     {{'d', 0, {}}, {'a', 250, {Out::prepare, Out::trigger}}, {'i', 300, {Out::cancel}}, {'u', 400, {}}},
     Phase::idle,
     std::nullopt},
    {"EscapeWhileListeningCancels",
     false,
     0,
     {{'d', 0, {}}, {'a', 250, {Out::prepare, Out::trigger}}, {'e', 300, {Out::cancel}}},
     Phase::idle,
     std::nullopt},
    {"InterruptAfterPrepareAborts",
     false,
     0,
     {{'d', 0, {}}, {'a', 150, {Out::prepare}}, {'i', 160, {Out::abort}}, {'u', 170, {}}},
     Phase::idle,
     std::nullopt},
    {"EscapeBeforePrepareIsSilent",
     false,
     0,
     {{'d', 0, {}}, {'e', 100, {}}, {'a', 400, {}}},
     Phase::idle,
     std::nullopt},
    {"EscapeAfterPrepareAborts",
     false,
     0,
     {{'d', 0, {}}, {'a', 200, {Out::prepare}}, {'e', 210, {Out::abort}}},
     Phase::idle,
     std::nullopt},
    {"IdleKeepsTheShortTapOnInterruptAndEscape",
     true,
     0,
     {{'d', 0, {}}, {'u', 100, {}}, {'i', 150, {}}, {'e', 160, {}}, {'a', 170, {}}, {'u', 180, {}}},
     Phase::idle,
     100},
    {"SecondDownWhilePressedChangesNothing",
     false,
     0,
     {{'d', 0, {}}, {'d', 100, {}}, {'a', 150, {Out::prepare}}, {'a', 250, {Out::trigger}}},
     Phase::listening,
     std::nullopt},
    {"LockedIgnoresUpAndAdvance",
     true,
     0,
     {{'d', 0, {}},
      {'u', 100, {}},
      {'d', 200, {}},
      {'u', 300, {Out::prepare, Out::lock}},
      {'u', 400, {}},
      {'a', 5000, {}}},
     Phase::locked,
     std::nullopt},
    // A desktop shortcut reports presses only: one starts hands-free, the next finishes.
    {"ShortcutPressesStartAndFinishHandsFree",
     false,
     0,
     {{'t', 0, {Out::prepare, Out::lock}},
      {'a', 5000, {}},
      {'t', 6000, {Out::lockStop}},
      {'t', 7000, {Out::prepare, Out::lock}}},
     Phase::locked,
     std::nullopt},
    {"ShortcutAfterATapForgetsTheTap",
     true,
     0,
     {{'d', 0, {}},
      {'u', 100, {}},
      {'t', 200, {Out::prepare, Out::lock}},
      {'t', 300, {Out::lockStop}},
      {'d', 350, {}},
      {'u', 400, {}}},
     Phase::idle,
     400},
    {"EscapeEndsAShortcutsHandsFree",
     false,
     0,
     {{'t', 0, {Out::prepare, Out::lock}}, {'e', 900, {Out::lockStop}}},
     Phase::idle,
     std::nullopt},
    {"ShortcutWhileAKeyIsHeldDoesNothing",
     false,
     0,
     {{'d', 0, {}},
      {'t', 100, {}},
      {'a', 250, {Out::prepare, Out::trigger}},
      {'t', 300, {}},
      {'u', 400, {Out::commit}}},
     Phase::idle,
     std::nullopt},
};

// Script names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, GestureScripts, ::testing::ValuesIn(scripts),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(GestureMachine, NextDeadlineFollowsThePressedPhase)
{
    GestureMachine m;
    m.holdGuardMs = 200;
    EXPECT_EQ(m.nextDeadline(), std::nullopt);
    m.down(1000);
    // 1000 + 150 + the guard of 200; once prepare is given the deadline moves on to 1000 + 250 +
    // 200 = 1450.
    EXPECT_EQ(m.nextDeadline(), 1350);
    m.advance(1350);
    EXPECT_EQ(m.nextDeadline(), 1450);
    m.advance(1450);
    // After trigger nothing more depends on time, so there is no deadline to wake up for.
    EXPECT_EQ(m.nextDeadline(), std::nullopt);
}

TEST(GestureMachine, LockedPressKeepsItsTimeAndPreparedFlag)
{
    GestureMachine m;
    m.handsFreeEnabled = true;
    m.down(0);
    m.up(100);
    m.down(200);
    // The releases at 100 and 300 are 200 ms apart, so the machine is locked from here on.
    m.up(300);
    m.down(900);
    EXPECT_EQ(m.phase, Phase::lockedPressed);
    EXPECT_EQ(m.downAt, 900);
    // A press made while locked only serves to stop, so it starts unprepared although the lock
    // itself gave prepare.
    EXPECT_FALSE(m.prepared);
    GestureMachine copy = m;
    EXPECT_EQ(copy, m);
    // Moves only the copy on; the two must then differ, which shows that they share no state.
    copy.up(1000);
    EXPECT_NE(copy, m);
}

} // namespace
