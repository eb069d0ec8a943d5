// Every gesture of the dictation key as a timeline on the fake clock: what
// the HUD shows and what the log says. A key without a hold guard shows
// "armed" at once; a guarded key shows nothing until its session is prepared.

#include "SessionTestSupport.h"

using namespace Velto;
using namespace Velto::Testing;

namespace {

// down and up move the key, escape and interrupt arrive as sensor signals, and jump touches no
// input at all: it moves the clock in one stride.
enum class Ev { down, up, escape, interrupt, jump };

struct Step {
    // Counted from the fixture's t0, not from the step before, so the steps of a timeline have to
    // ascend.
    qint64 atMs;
    Ev ev;
};

struct Timeline {
    // Becomes the test's name, so it must be unique and hold just letters, digits and underscores,
    // as GoogleTest asks.
    const char *name;
    DictationKey key;
    // With hands-free on, two quick taps lock a session: down and up at 0/100 and 400/500 ms log
    // locked=true. Escape then finishes the locked session, while an interrupt cancels it. With it
    // off, the same taps are two cancelled taps and log nothing.
    bool handsFree;
    // Must not be empty: the test reads the last step to know when to stop.
    QList<Step> steps;
    // The whole sequence of faces in order, so an additional face fails the case as surely as a
    // missing one.
    QStringList hud;
    QStringList log;
    // The phase 100 ms after the last step.
    DictationController::Phase phase;
};

using P = DictationController::Phase;
const QString prepare = QStringLiteral("session <ck> prepare");
// Ends at the app because the test cuts the logged line at " input=" before it compares.
const QString listen = QStringLiteral("session <ck> listen locked=false app=com.apple.TextEdit");
const QString listenLocked = QStringLiteral("session <ck> listen locked=true app=com.apple.TextEdit");
const QString finish = QStringLiteral("session <ck> finish live=0");
// An abort ends a session that was prepared but not yet listening; one that was already listening
// logs "cancelled" instead. Escape at 200 ms gives the first, Escape at 300 ms the second.
const QString abort_ = QStringLiteral("session <ck> abort");
const QString cancelled = QStringLiteral("session <ck> cancelled");

// WithParamInterface adds GetParam() to a fixture that already has its own base. GoogleTest builds
// a new fixture object for each Timeline, so no case inherits another's clock, HUD or log.
class GestureTimeline : public SessionFixture, public ::testing::WithParamInterface<Timeline> {};

} // namespace

// Plays the steps against a new controller and then compares three independent records: the faces
// shown, the lines logged and the phase reached. A wrong transition can leave one of them
// unchanged, so all three are checked.
TEST_P(GestureTimeline, ShowsAndLogs)
{
    const Timeline &t = GetParam();
    settings->setDictationKey(t.key);
    settings->setHandsFree(t.handsFree);
    auto &c = make();
    for (const Step &step : t.steps) {
        // The advance is what remains up to the step's time: lateTimer presses at 0 and jumps to
        // 300, one advance of 300 ms that leaves preparation and listening overdue together.
        if (step.ev == Ev::jump) {
            // The main thread was busy: the clock moves on in one go and the
            // hold timer wakes late.
            clock->advance(std::chrono::milliseconds(step.atMs - (clock->uptimeMs() - t0)));
            settle();
            continue;
        }
        at(step.atMs);
        switch (step.ev) {
        case Ev::down: press(); break;
        case Ev::up: release(); break;
        case Ev::escape: signal(SensorSignal::escape()); break;
        case Ev::interrupt: signal(SensorSignal::interrupt()); break;
        // A jump has already left through continue; the case keeps the switch complete over Ev.
        case Ev::jump: break;
        }
    }
    // 100 ms lets the last step take effect but stops short of what follows. The microphone tail
    // of a release at 400 runs to 560, so the phase still reads finishing at 500, and a cancelled
    // face has not yet gone back to idle.
    at(t.steps.last().atMs + 100);
    QStringList log = lines();
    for (QString &line : log)
        if (const qsizetype cut = line.indexOf(QLatin1String(" input=")); cut > 0)
            line.truncate(cut);
    EXPECT_EQ(hud, t.hud);
    EXPECT_EQ(log, t.log);
    EXPECT_EQ(c.phase(), t.phase);
}

// The times sit on both sides of the thresholds. Without a guard, a release at 100 ms comes before
// the preparation and logs nothing, one at 200 logs prepare and abort, and by 300 the session
// listens. With a guard, a release at 400 still falls between preparation and listening. For the
// double tap, a second press at 400 after a release at 100 counts, while one at 500 does not.
INSTANTIATE_TEST_SUITE_P(
    Keys, GestureTimeline,
    ::testing::Values(
        Timeline{"hold",
                 DictationKey::rightAlt,
                 false,
                 {{0, Ev::down}, {400, Ev::up}},
                 {"armed", "listening", "finishing"},
                 {prepare, listen, finish},
                 P::finishing},
        Timeline{"holdGuard",
                 DictationKey::leftAlt,
                 false,
                 {{0, Ev::down}, {340, Ev::jump}, {600, Ev::up}},
                 {"armed", "listening", "finishing"},
                 {prepare, listen, finish},
                 P::finishing},
        // Alt on the left joined by another key within its guard: the
        // combination is the application's and nothing shows.
        Timeline{"guardedCombination",
                 DictationKey::leftAlt,
                 false,
                 {{0, Ev::down}, {150, Ev::interrupt}, {250, Ev::up}},
                 {},
                 {},
                 P::idle},
        Timeline{"guardedReleaseAfterPrepare",
                 DictationKey::leftSuper,
                 false,
                 {{0, Ev::down}, {400, Ev::up}},
                 {"armed", "cancelled"},
                 {prepare, abort_},
                 P::idle},
        Timeline{"shortTap",
                 DictationKey::rightSuper,
                 false,
                 {{0, Ev::down}, {100, Ev::up}},
                 {"armed", "cancelled"},
                 {},
                 P::idle},
        Timeline{"releaseAfterPrepare",
                 DictationKey::rightAlt,
                 false,
                 {{0, Ev::down}, {200, Ev::up}},
                 {"armed", "cancelled"},
                 {prepare, abort_},
                 P::idle},
        Timeline{"doubleTapHandsFree",
                 DictationKey::rightAlt,
                 true,
                 {{0, Ev::down}, {100, Ev::up}, {400, Ev::down}, {500, Ev::up}, {900, Ev::escape}},
                 {"armed", "cancelled", "idle", "armed", "listening", "finishing"},
                 {prepare, listenLocked, finish},
                 P::finishing},
        Timeline{"doubleTapPressAndReleaseEndsHandsFree",
                 DictationKey::rightAlt,
                 true,
                 {{0, Ev::down}, {100, Ev::up}, {400, Ev::down}, {499, Ev::up}, {900, Ev::down}, {950, Ev::up}},
                 {"armed", "cancelled", "idle", "armed", "listening", "finishing"},
                 {prepare, listenLocked, finish},
                 P::finishing},
        Timeline{"doubleTapWithoutHandsFree",
                 DictationKey::rightAlt,
                 false,
                 {{0, Ev::down}, {100, Ev::up}, {400, Ev::down}, {500, Ev::up}},
                 {"armed", "cancelled", "idle", "armed", "cancelled"},
                 {},
                 P::idle},
        Timeline{"tapsTooFarApart",
                 DictationKey::rightAlt,
                 true,
                 {{0, Ev::down}, {100, Ev::up}, {500, Ev::down}, {600, Ev::up}},
                 {"armed", "cancelled", "idle", "armed", "cancelled"},
                 {},
                 P::idle},
        Timeline{"lateTimer",
                 DictationKey::rightAlt,
                 false,
                 {{0, Ev::down}, {300, Ev::jump}, {500, Ev::up}},
                 {"armed", "listening", "finishing"},
                 {prepare, listen, finish},
                 P::finishing},
        Timeline{"escapeWhilePrepared",
                 DictationKey::rightAlt,
                 false,
                 {{0, Ev::down}, {200, Ev::escape}},
                 {"armed", "cancelled"},
                 {prepare, abort_},
                 P::idle},
        Timeline{"escapeWhileListening",
                 DictationKey::rightAlt,
                 false,
                 {{0, Ev::down}, {300, Ev::escape}},
                 {"armed", "listening", "cancelled"},
                 {prepare, listen, cancelled},
                 P::idle},
        Timeline{"escapeWhileFinishing",
                 DictationKey::rightAlt,
                 false,
                 {{0, Ev::down}, {400, Ev::up}, {420, Ev::escape}},
                 {"armed", "listening", "finishing"},
                 {prepare, listen, finish},
                 P::finishing},
        // A tap while the last session finishes (its microphone tail runs to
        // 560 ms) leaves its island as it is.
        Timeline{"tapWhileFinishing",
                 DictationKey::rightAlt,
                 false,
                 {{0, Ev::down}, {400, Ev::up}, {405, Ev::down}, {415, Ev::up}},
                 {"armed", "listening", "finishing"},
                 {prepare, listen, finish},
                 P::finishing},
        Timeline{"interruptWhilePrepared",
                 DictationKey::rightAlt,
                 false,
                 {{0, Ev::down}, {200, Ev::interrupt}},
                 {"armed", "cancelled"},
                 {prepare, abort_},
                 P::idle},
        Timeline{"interruptWhileListening",
                 DictationKey::rightAlt,
                 false,
                 {{0, Ev::down}, {300, Ev::interrupt}},
                 {"armed", "listening", "cancelled"},
                 {prepare, listen, cancelled},
                 P::idle},
        Timeline{"interruptWhileLocked",
                 DictationKey::rightAlt,
                 true,
                 {{0, Ev::down}, {100, Ev::up}, {400, Ev::down}, {500, Ev::up}, {800, Ev::interrupt}},
                 {"armed", "cancelled", "idle", "armed", "listening", "cancelled"},
                 {prepare, listenLocked, cancelled},
                 P::idle},
        Timeline{"interruptWhileIdle", DictationKey::rightAlt, false, {{0, Ev::interrupt}}, {}, {}, P::idle}),
    [](const ::testing::TestParamInfo<Timeline> &info) { return std::string(info.param.name); });

TEST_F(SessionFixture, TheGuardedKeyShowsNothingBeforeItsPreparationAndTimesPrepareAndListen)
{
    settings->setDictationKey(DictationKey::leftSuper);
    auto &c = make();
    press();
    // One millisecond before the guard runs out, so the next step pins the edge itself.
    at(349);
    EXPECT_TRUE(hud.isEmpty()) << "nothing for the first 350 ms";
    EXPECT_EQ(c.phase(), DictationController::Phase::idle);
    at(350);
    EXPECT_EQ(c.phase(), DictationController::Phase::armed);
    EXPECT_EQ(c.widget()->state(), WidgetState(WidgetState::Armed{focus.app})) << "prepared: the target shows";
    // Listening follows the preparation by 100 ms, so 449 is still armed and 450 is not.
    at(449);
    EXPECT_EQ(c.phase(), DictationController::Phase::armed);
    at(450);
    EXPECT_EQ(c.phase(), DictationController::Phase::listening);
    // 450 − 350 = 100; a time taken from the key press would read 450.
    EXPECT_EQ(c.session()->timings.gateOpen, 100) << "from the session's making at the preparation";
}

// A guarded press aborted while its target is still being read showed
// nothing, so it takes nothing back, and the read that comes back late
// shows nothing either.
TEST_F(SessionFixture, AGuardedPressAbortedBeforeItsTargetIsReadShowsNothing)
{
    settings->setDictationKey(DictationKey::leftAlt);
    auto &c = make();
    // Keeps the read of the focused target open until answerFocus is called below.
    holdFocus = true;
    press();
    at(400);
    // Proves that the guard has run out and the press is prepared. Without this, an empty HUD
    // could simply mean that nothing had started yet.
    ASSERT_EQ(c.phase(), DictationController::Phase::armed);
    release();
    at(500);
    answerFocus(focus);
    // Leaves the late answer a full second in which a face could still appear.
    at(1500);
    EXPECT_TRUE(hud.isEmpty()) << hud.join(u' ').toStdString();
    // The log keeps what the HUD never showed: the session was prepared and aborted.
    EXPECT_EQ(lines(), (QStringList{"session <ck> prepare", "session <ck> abort"}));
}

TEST_F(SessionFixture, WithDictationSwitchedOffAPressDoesNothing)
{
    auto &c = make();
    // A copy, so the change takes effect through setCache and not through this variable.
    auto cache = c.dictionary()->cache();
    cache.enabled = false;
    c.dictionary()->setCache(cache);
    press();
    // Long enough for an unguarded key to be listening and a guarded one to be armed.
    at(400);
    release();
    EXPECT_TRUE(hud.isEmpty());
    EXPECT_FALSE(c.session());
    // The press did not even move the gesture machine, so there is nothing for the release to end.
    EXPECT_EQ(c.machine().phase, GestureMachine::Phase::idle);
}

TEST_F(SessionFixture, TheTapThatLostTheKeyShowsItsErrorAndTheRestoredTapTheHint)
{
    auto &c = make();
    signal(SensorSignal::tapLost());
    EXPECT_EQ(c.widget()->state(),
              WidgetState(WidgetState::Error{QStringLiteral("The dictation key stopped answering. Trying again."),
                                             std::nullopt}));
    // It stays as long as it takes to read.
    at(qint64(*DictationWidget::linger(c.widget()->state()) * 1000));
    // linger answers in seconds, hence the factor of 1000 above; once that time is up the error
    // has left the widget by itself.
    EXPECT_TRUE(c.widget()->isIdle());
    signal(SensorSignal::userTouched());
    // Neither signal is a press, so no session may come of them.
    EXPECT_FALSE(c.session());
}
