// One self-test dictation on a fake clock, against a scripted controller,
// microphone, speech and key poster.

#include "Core/Async/Tasks.h"
#include "Features/Dictation/Keys/GestureMachine.h"
#include "Features/Dictation/SelfTest/DictationSelfTest.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/ScriptedSpeechSynth.h"
#include "Platform/Sim/SimScreens.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

using namespace Velto;
using Platform::Keys::PostKey;
using Platform::Sim::FakeClock;
namespace Keysym = Platform::Keys::Keysym;

namespace {

// One whole chunk of zero bytes, the size chunks() cuts to; the timings in these tests count a
// chunk as 100 ms. speechChunks() and heardShape() compare against it byte for byte, so a chunk of
// zeros with another length would count as words.
const QByteArray silence(3200, '\0');

// A controller and microphone that follow a script: a key-down starts
// listening, a key-up (or Escape) finishes, and `doneAfterMs` later the
// dictation is done with a history line; hands-free locks on a second tap.
// With `gestures` the key edges go through a real gesture machine instead,
// which listens only once a press is held, as the app's controller does.
class ScriptedRig final : public SelfTestRig {
public:
    // The clock is kept by reference and must outlive the rig. `root` has to be the directory the
    // self-test gets as dictationRoot, because finishLater() appends to history.jsonl there.
    ScriptedRig(FakeClock &clock, QString root) : m_clock(clock), m_root(std::move(root)) {}

    /// Back to the start of the script.
    void reset()
    {
        // `hold` goes back to true and the gesture machine is replaced, so a test sets its own
        // options after reset(), not before. `watched`, the feed and the history file are left as
        // they are.
        phaseNow = QStringLiteral("idle");
        hold = true;
        state = WidgetState::Idle{};
        doneAfterMs = 600;
        endAfterChunks.reset();
        handled.clear();
        heard.clear();
        attaches = detaches = 0;
        taps = 0;
        gestures = false;
        machine = GestureMachine{};
        outputs.clear();
        sensorHeld = false;
    }

    QString phaseNow = QStringLiteral("idle");
    bool hold = true;
    // The same key that SensorPoster reports. With another one here the posted strokes would be
    // recorded but would not reach handle().
    std::optional<DictationKey> watched = DictationKey::rightAlt;
    WidgetState state = WidgetState::Idle{};
    /// Time from the end of listening to done; none: it never settles.
    std::optional<qint64> doneAfterMs = 600;
    /// Hands-free: listening ends by itself once this many chunks were heard.
    std::optional<int> endAfterChunks;
    QList<SensorSignal> handled;
    // Mutable, as is the feed, because the const phase() and speechChunks() drain the feed through
    // pump().
    mutable QList<QByteArray> heard;
    int attaches = 0, detaches = 0;
    bool gestures = false;
    GestureMachine machine;
    QList<GestureOutput> outputs;
    /// What the sensor last reported of the key: pressed.
    bool sensorHeld = false;

    QString phase() const override
    {
        // Polling the phase is what moves the script on: queued chunks are taken in and due
        // gesture steps carried out first, so the phase returned is the one valid at the clock's
        // present time.
        pump();
        return phaseNow;
    }
    void handle(const SensorSignal &signal) override
    {
        handled << signal;
        // Only key edges reach the machine here; an Escape is recorded in `handled` and goes no
        // further. What follows from a press by the passing of time comes later, when pump()
        // advances the machine.
        if (gestures) {
            if (signal == SensorSignal::key(KeyEdge::down))
                machine.down(m_clock.uptimeMs());
            else if (signal == SensorSignal::key(KeyEdge::up))
                act(machine.up(m_clock.uptimeMs()));
            return;
        }
        taps += signal == SensorSignal::key(KeyEdge::down) ? 1 : 0;
        // A key-down while already listening changes nothing, so the second tap of a double tap
        // keeps the same dictation going. With `endAfterChunks` set, a key-up after a counted tap
        // is ignored as well and pump() ends listening by the chunk count; Escape still ends it at
        // once.
        if (signal == SensorSignal::key(KeyEdge::down) && phaseNow != "listening") {
            phaseNow = "listening";
            state = WidgetState::Listening{};
        } else if ((signal == SensorSignal::key(KeyEdge::up) && !(endAfterChunks && taps >= 1))
                   || signal == SensorSignal::escape()) {
            // Without this guard the key-up that follows an Escape would start a second
            // finishLater() and add a second history line.
            if (phaseNow == "listening")
                stopListening();
        }
    }
    bool holdMode() const override { return hold; }
    std::optional<DictationKey> key() const override { return watched; }
    bool keyHeld() const override { return sensorHeld; }
    WidgetState widget() const override { return state; }
    void attach(Stream<QByteArray> feed) override
    {
        ++attaches;
        m_feed = std::move(feed);
    }
    void detach() override
    {
        ++detaches;
        // Chunks still queued have to be taken in before the feed is dropped, or they would be
        // missing from `heard`.
        pump();
        m_feed = {};
    }
    // What the microphone has been fed so far.
    void pump() const
    {
        while (auto chunk = m_feed.tryNext())
            heard << *chunk;
        // The gesture step comes before the chunk count, so a press that turns into listening on
        // this very poll is already seen by the check below. The casts are allowed because the rig
        // object itself is not const; only the calls are.
        if (gestures)
            const_cast<ScriptedRig *>(this)->advanceGestures();
        if (endAfterChunks && phaseNow == "listening" && heard.size() >= *endAfterChunks)
            const_cast<ScriptedRig *>(this)->stopListening();
    }
    int speechChunks() const
    {
        pump();
        return int(std::count_if(heard.cbegin(), heard.cend(), [](const QByteArray &c) { return c != silence; }));
    }

private:
    void advanceGestures() { act(machine.advance(m_clock.uptimeMs())); }
    void act(const QList<GestureOutput> &out)
    {
        // Prepare, trigger, lock and abort set the phase directly. Other outputs, such as commit,
        // end listening, and only if it is running; in any other phase they are just recorded.
        for (const GestureOutput o : out) {
            outputs << o;
            if (o == GestureOutput::prepare)
                phaseNow = "armed";
            else if (o == GestureOutput::trigger || o == GestureOutput::lock)
                phaseNow = "listening";
            else if (o == GestureOutput::abort)
                phaseNow = "idle";
            else if (phaseNow == "listening")
                stopListening();
        }
    }
    void stopListening()
    {
        phaseNow = "finishing";
        state = WidgetState::Finishing{{}, 0};
        // With `doneAfterMs` empty nothing is spawned, and the rig stays in "finishing" until
        // reset().
        if (doneAfterMs)
            spawn(finishLater(*doneAfterMs));
    }
    QCoro::Task<> finishLater(qint64 ms)
    {
        co_await m_clock.sleep(std::chrono::milliseconds(ms));
        // The history line is on disk and the file closed before the phase turns to "done", so
        // whoever sees "done" can already find the "k-new" entry. Lines are appended, so several
        // dictations in one test leave several lines.
        QFile history(m_root + "/history.jsonl");
        history.open(QIODevice::Append);
        history.write(
            R"({"ts":1,"kind":"inserted","clientKey":"k-new","chars":11,"words":2,"durationMs":900,"captures":0,"correctedChars":0})"
            "\n");
        history.close();
        DoneInfo done;
        done.words = 2;
        state = WidgetState::Done{done};
        phaseNow = "done";
    }

    FakeClock &m_clock;
    QString m_root;
    mutable Stream<QByteArray> m_feed;
    int taps = 0;
};

// Keys posted as the user's reach a sensor that reports the dictation key
// (Right Alt) to the rig, when `reports` is on; pointer moves are recorded.
class SensorPoster final : public Platform::Keys::KeyPoster {
public:
    explicit SensorPoster(ScriptedRig &rig) : m_rig(rig) {}
    bool reports = true;
    QList<std::pair<PostKey, bool>> strokes;
    QList<QPoint> moves;
    int speechAtFirstMove = -1;
    QPoint pointer{5, 7};

    bool canPost() override { return true; }
    // Ordinary posting and typing are refused, so a stroke gets through only by postAsUser(),
    // where it is recorded.
    bool post(PostKey, bool) override { return false; }
    bool typeScalar(char32_t) override { return false; }
    void releaseSpares() override {}
    bool postAsUser(PostKey key, bool press) override
    {
        strokes.append({key, press});
        // Like a sensor, this reports changes only: a second press in a row is recorded as a
        // stroke but not handed to the rig. `sensorHeld` is set first, so keyHeld() already agrees
        // with the edge while handle() runs.
        if (reports && key == PostKey::sym(Keysym::altR) && m_rig.sensorHeld != press) {
            m_rig.sensorHeld = press;
            m_rig.handle(SensorSignal::key(press ? KeyEdge::down : KeyEdge::up));
        }
        return true;
    }
    bool warpPointer(QPoint at) override
    {
        pointer = at;
        return true;
    }
    bool postMotion(QPoint at) override
    {
        // speechChunks() pumps the feed, so the count includes chunks queued up to this move.
        // Moves leave `pointer` alone; only warpPointer() sets it.
        if (moves.isEmpty())
            speechAtFirstMove = m_rig.speechChunks();
        moves << at;
        return true;
    }
    std::optional<QPoint> pointerPosition() override { return pointer; }

private:
    ScriptedRig &m_rig;
};

// Ties the self-test to the scripted parts: its strokes go to the poster, the poster reports them
// to the rig, and the rig's phase and history line come back as the outcome. Nothing waits on real
// time; dictate() steps the shared fake clock.
class DictateTest : public ::testing::Test {
protected:
    DictateTest()
    {
        Platform::ScreenInfo screen;
        screen.frame = QRectF(0, 0, 1600, 1000);
        screens.list = {screen};
        DictationSelfTest::Deps deps;
        deps.log = &log;
        deps.clock = &clock;
        deps.dictationRoot = dir.path();
        deps.speech = &speech;
        deps.keys = &poster;
        deps.screens = &screens;
        test = std::make_unique<DictationSelfTest>(std::move(deps));
    }

    DictationSelfTest::Outcome dictate(const QString &sentence, std::optional<qint64> escapeAfterMs = std::nullopt,
                                       bool handsFree = false, int circles = 0)
    {
        std::optional<DictationSelfTest::Outcome> outcome;
        // The lambda needs a name that lives on: the coroutine reads its captures after each
        // suspension, and a temporary lambda would be gone by then.
        auto run = [&]() -> QCoro::Task<> {
            outcome = co_await test->dictate(rig, sentence, "case", escapeAfterMs, handsFree, circles);
        };
        start = clock.uptimeMs();
        spawn(run());
        // At most 10000 steps of 10 ms, that is 100 s of fake time, so a dictation that hangs
        // fails the test instead of blocking it. The step is also the precision of the times
        // measured here.
        for (int i = 0; i < 10000 && !outcome; ++i)
            clock.advance(std::chrono::milliseconds(10));
        // ASSERT_TRUE can't be used in a function that returns a value, so a run without an
        // outcome is recorded as a failure and an empty Outcome is returned.
        EXPECT_TRUE(outcome.has_value());
        return outcome.value_or(DictationSelfTest::Outcome{});
    }

    QStringList texts() const
    {
        QFile file(log.file());
        file.open(QIODevice::ReadOnly);
        QStringList out;
        // The log's time is fixed at 10:00:00, so each stamp is as wide as `stamp`; that width and
        // one separator are cut off. The log is not cleared between dictations, so a second one in
        // a test adds to these lines.
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
            out << line.mid(stamp.size() + 1);
        return out;
    }

    // What the microphone heard: s for silence, w for words.
    QString heardShape() const
    {
        rig.pump();
        QString out;
        for (const QByteArray &c : rig.heard)
            out += c == silence ? u's' : u'w';
        return out;
    }

    // The order of the members matters: the log and the rig take their paths from `dir`, the rig
    // and the screens need the clock, and the poster needs the rig. `test` points at them and,
    // declared after them, is destroyed first.
    QTemporaryDir dir;
    FakeClock clock;
    SelfTestLog log{dir.filePath("dictation-selftest.log"), nullptr, {}, [] { return QTime(10, 0, 0); }};
    QString stamp = SelfTestLog::timeOfDay(QTime(10, 0, 0));
    Platform::Sim::ScriptedSpeechSynth speech;
    ScriptedRig rig{clock, dir.path()};
    SensorPoster poster{rig};
    Platform::Sim::SimScreenSource screens{clock};
    std::unique_ptr<DictationSelfTest> test;
    qint64 start = 0;
};

TEST_F(DictateTest, AHeldDictationFeedsSilenceWordsSilenceAndLogsEachStep)
{
    const auto outcome = dictate("hello there friend");
    EXPECT_EQ(outcome,
              (DictationSelfTest::Outcome{"k-new", "done", "done(2 words, onDevice false, corrected false)", 0}));
    EXPECT_EQ(texts(), (QStringList{
                           "--- case: \"hello there friend\"",
                           "listening after 0 ms, phase=listening",
                           "ended: phase=done widget=done(2 words, onDevice false, corrected false) captures=0 "
                           "history=[\"inserted\"]",
                       }));
    // Three chunks of silence lead in, the scripted speech gives one chunk for each of the three
    // words, and four chunks of silence follow.
    EXPECT_EQ(heardShape(), "ssswwwssss");
    // The tap reported both edges: nothing was handed over directly.
    EXPECT_EQ(rig.handled, (QList<SensorSignal>{SensorSignal::key(KeyEdge::down), SensorSignal::key(KeyEdge::up)}));
    EXPECT_EQ(poster.strokes, (QList<std::pair<PostKey, bool>>{{PostKey::sym(Keysym::altR), true},
                                                               {PostKey::sym(Keysym::altR), false}}));
    EXPECT_EQ(rig.attaches, 1);
    EXPECT_EQ(rig.detaches, 1);
    EXPECT_TRUE(poster.moves.isEmpty());
}

TEST_F(DictateTest, AnUnreportedKeyIsDrivenDirectlyAndTheTapOffPostsNothing)
{
    // The strokes still go out, but the rig doesn't hear of them, so both edges in `handled` can
    // only come from the direct route.
    poster.reports = false;
    dictate("one two");
    EXPECT_TRUE(texts().contains("tap did not report the fn edge; driving the controller directly"));
    EXPECT_EQ(rig.handled, (QList<SensorSignal>{SensorSignal::key(KeyEdge::down), SensorSignal::key(KeyEdge::up)}));
    EXPECT_EQ(poster.strokes.size(), 2);

    poster.strokes.clear();
    // reset() turns `hold` back on and clears the counters, so it runs before `hold` is switched
    // off; the single detach below belongs to the second dictation alone.
    rig.reset();
    rig.hold = false;
    dictate("one two");
    EXPECT_TRUE(poster.strokes.isEmpty());
    EXPECT_EQ(rig.handled, (QList<SensorSignal>{SensorSignal::key(KeyEdge::down), SensorSignal::key(KeyEdge::up)}));
    EXPECT_EQ(rig.detaches, 1);
}

TEST_F(DictateTest, EscapeCutsTheWordsShortAndTheKeyIsStillLetGo)
{
    struct Case {
        bool hold;
        qint64 escapeAfterMs;
        QString shape;
        bool escaped;
    };
    // The delay counts from the first chunk of words: 100 ms lets one of the four through, 200 ms
    // two, and 5000 ms is past all 400 ms of them. The closing silence is fed in full in each
    // case.
    const Case cases[] = {
        {true, 100,
         "sssw"
         "ssss",
         true},
        {false, 200,
         "sssww"
         "ssss",
         true},
        {true, 5000,
         "ssswwww"
         "ssss",
         false}, // beyond the words: never pressed
    };
    for (const Case &c : cases) {
        rig.reset();
        rig.hold = c.hold;
        poster.strokes.clear();
        dictate("a b c d", c.escapeAfterMs);
        EXPECT_EQ(heardShape(), c.shape) << c.escapeAfterMs;
        // Both edges are required, so an Escape that was pressed and never released would not
        // count as posted.
        const bool posted = poster.strokes.contains({PostKey::sym(Keysym::escape), true})
                            && poster.strokes.contains({PostKey::sym(Keysym::escape), false});
        EXPECT_EQ(posted, c.escaped);
        // With the tap off the controller hears Escape directly as well.
        EXPECT_EQ(rig.handled.contains(SensorSignal::escape()), c.escaped && !c.hold);
        // Without hands-free the key is let go all the same.
        EXPECT_EQ(rig.handled.last(), SensorSignal::key(KeyEdge::up));
        EXPECT_EQ(rig.detaches, 1);
    }
}

TEST_F(DictateTest, CirclesStartAfterTheFourthChunkOfWordsAndThePointerComesBack)
{
    // Three words give three chunks, one short of the fourth that sets the circles off, so none
    // are drawn although two were asked for.
    dictate("one two three", std::nullopt, false, 2);
    EXPECT_TRUE(poster.moves.isEmpty());

    rig.reset();
    dictate("one two three four five six", std::nullopt, false, 2);
    clock.advance(std::chrono::seconds(5)); // the circles run on after the dictation
    EXPECT_EQ(poster.speechAtFirstMove, 4);
    ASSERT_EQ(poster.moves.size(), 90);
    // Two circles of radius 90 around points 130 left and right of the
    // screen's centre (800, 500), each from its right, anticlockwise.
    EXPECT_EQ(poster.moves[0], QPoint(760, 500));
    // The left circle's centre is (670, 500). Ten moves make a quarter turn, up to its top at y =
    // 500 - 90 = 410, since y grows downwards.
    EXPECT_EQ(poster.moves[10], QPoint(670, 410));
    // The second circle begins halfway through the 90 moves, at the right edge of the one centred
    // on (930, 500): 930 + 90 = 1020.
    EXPECT_EQ(poster.moves[45], QPoint(1020, 500));
    EXPECT_EQ(poster.pointer, QPoint(5, 7));
}

TEST_F(DictateTest, HandsFreeEndsOnSilenceWithoutAKeyUp)
{
    rig.hold = false;
    // Three chunks of lead-in, two words, the usual four of silence and three more. The logged
    // time counts only what follows the usual four: 3 x 100 ms = 300 ms.
    rig.endAfterChunks = 3 + 2 + 4 + 3;
    dictate("hands free", std::nullopt, true);
    EXPECT_TRUE(texts().contains("hands-free ended after 300 ms of silence, phase=finishing"))
        << texts().join('\n').toStdString();
    const auto down = SensorSignal::key(KeyEdge::down), up = SensorSignal::key(KeyEdge::up);
    // A double tap and nothing after it: a fifth edge here would mean the key was used to end the
    // dictation.
    EXPECT_EQ(rig.handled, (QList<SensorSignal>{down, up, down, up}));

    // Ended before the trailing silence was over: 0 ms.
    rig.reset();
    rig.hold = false;
    rig.endAfterChunks = 3 + 2 + 1;
    dictate("hands free", std::nullopt, true);
    EXPECT_TRUE(texts().contains("hands-free ended after 0 ms of silence, phase=finishing"))
        << texts().join('\n').toStdString();
    EXPECT_EQ(rig.detaches, 1);
}

TEST_F(DictateTest, ReportedKeysMakeTheGestureTheyStandFor)
{
    struct Case {
        bool handsFree;
        std::string outputs;
    };
    const Case cases[] = {
        {false, "prepare trigger commit"},
        // Each tap of the double tap is let go well before a hold would listen.
        {true, "prepare lock"},
    };
    for (const Case &c : cases) {
        rig.reset();
        // Set after reset(), which switches gestures off and replaces the machine. Hands-free is
        // enabled for both rows, so the plain hold has to come out as trigger and commit even
        // where a double tap could lock.
        rig.gestures = true;
        rig.machine.handsFreeEnabled = true;
        if (c.handsFree)
            rig.endAfterChunks = 3 + 2 + 4 + 3;
        dictate("one two", std::nullopt, c.handsFree);
        std::string outputs;
        for (const GestureOutput o : rig.outputs)
            outputs += (outputs.empty() ? "" : " ") + std::string(toString(o));
        // The locked row has no commit because the rig ends listening itself on the chunk count,
        // without going through the machine.
        EXPECT_EQ(outputs, c.outputs) << c.handsFree;
        EXPECT_FALSE(texts().contains("tap did not report the fn edge; driving the controller directly"));
        // The log holds the lines of both rows, so the last "listening after" line is the one of
        // this row.
        EXPECT_TRUE(texts().filter("listening after ").last().endsWith("phase=listening")) << c.handsFree;
    }
}

TEST_F(DictateTest, ADictationThatNeverSettlesEndsAfterFifteenSeconds)
{
    rig.doneAfterMs.reset();
    const auto outcome = dictate("stuck here");
    // No history line was written, so the first field, the new entry's key, stays empty; the phase
    // and the widget are reported as they stood when the wait ran out.
    EXPECT_EQ(outcome, (DictationSelfTest::Outcome{"", "finishing", "finishing", 0}));
    EXPECT_EQ(texts().last(), "ended: phase=finishing widget=finishing captures=0 history=[]");
    // Key down, 300 + 200 ms of sound, 400 ms of silence, the key's 30 ms,
    // 15 s of settling and 400 ms after the feed ends.
    EXPECT_GE(clock.uptimeMs() - start, 30 + 300 + 200 + 400 + 30 + 15000 + 400);
    // The sum is 16360 ms; the extra 10 ms allow for one step of dictate()'s clock.
    EXPECT_LE(clock.uptimeMs() - start, 30 + 300 + 200 + 400 + 30 + 15000 + 400 + 10);
    EXPECT_EQ(rig.detaches, 1);
}

TEST_F(DictateTest, ASentenceThatCannotBeSpokenTouchesNothing)
{
    // Speech is rendered before the microphone is attached or a key is pressed, so a failure
    // leaves nothing to undo. The log has no "ended" line either, and the outcome shows the
    // untouched idle state.
    speech.failing << "silent";
    const auto outcome = dictate("silent");
    EXPECT_EQ(outcome, (DictationSelfTest::Outcome{"", "idle", "idle", 0}));
    EXPECT_EQ(texts(), (QStringList{"--- case: \"silent\"", "could not render speech for \"silent\""}));
    EXPECT_EQ(rig.attaches, 0);
    EXPECT_TRUE(poster.strokes.isEmpty());
    EXPECT_TRUE(rig.handled.isEmpty());
}

TEST(SelfTestChunks, AreWholeAndTheLastIsPaddedWithSilence)
{
    EXPECT_TRUE(DictationSelfTest::chunks({}).isEmpty());
    // Exactly one chunk's worth must not bring an empty or all-silent second chunk with it. The
    // bytes are non-zero so that padding would show.
    const QList<QByteArray> one = DictationSelfTest::chunks(QByteArray(3200, '\x7'));
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0], QByteArray(3200, '\x7'));
    // Two bytes over: the second chunk holds those 2 and 3198 zeros, 3200 again.
    const QList<QByteArray> two = DictationSelfTest::chunks(QByteArray(3202, '\x7'));
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[1], QByteArray(2, '\x7') + QByteArray(3198, '\0'));
}

} // namespace
