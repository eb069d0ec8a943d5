/*
 * Pins down the on-device draft engine: choosing a locale, building and rebuilding, feeding
 * samples, joining results and giving up at time limits. Results come in two kinds: a volatile one
 * replaces the volatile one before it, while a final is settled and added to the text so far, with
 * its word timings. A scripted decoder plays the recogniser, and the fake clock moves only when a
 * test advances it. Drafts need a finished prepare, run one at a time, and carry utterance numbers
 * by which late answers are told apart.
 */
#include "Features/Dictation/Speech/LocalDraftEngine.h"

#include "Platform/Speech/SpeechStretches.h"
#include "SpeechTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Velto;
using namespace Velto::Testing;
using Platform::SpeechResult;
using Platform::SpeechRun;
using Platform::Sim::ScriptedResult;
using Platform::Sim::stretchResult;
using namespace std::chrono_literals;

namespace {

// Stands for a start or end the recogniser gives as no number at all.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A result that is still open to change: not final, with text only, no runs and no range. It can
// therefore add to a draft's text but never to its word timings.
SpeechResult volatileResult(const QString &text)
{
    SpeechResult r;
    r.text = text;
    return r;
}

class AnalyserEngine : public ::testing::Test {
protected:
    SpeechRig rig;
    // Built from the rig's recogniser, clock and log, so it has to be declared after the rig.
    LocalDraftEngine engine{rig.recognizer, rig.clock, rig.dictationLog};

    // Returns once the prepare task is through, which is not the same as success: a failed build
    // or a missing locale shows in isReady and does not throw.
    void prepare(const QString &locale = QStringLiteral("en_US"), const QStringList &terms = {})
    {
        runTask(engine.prepare(locale, terms));
    }
    // The decoder built last; there is none before the first successful prepare.
    Platform::Sim::ScriptedDecoder &decoder() { return *rig.recognizer.lastDecoder; }
    // Starts a draft on `feed`; rethrows what start throws.
    void start(Feed &feed) { runTask(engine.start(feed.stream())); }
    // Ends the feed before finishing. With a feed left open, finish would wait for the feeder
    // until its cap on a clock that no one moves here.
    DraftResult finish(Feed &feed)
    {
        feed.end();
        return runTask(engine.finish());
    }
};

} // namespace

// A run may hold several words but has only one start and one end, so its time is divided among
// the words by their number of letters, spaces not counted. In "a bb cccccc" nine letters share
// 900 ms, 100 each, which puts the borders at 100 and 300.
TEST(AnalyserTimings, WordsShareTheirRunByLength)
{
    struct Case {
        const char *name;
        QList<SpeechRun> runs;
        QList<WordTiming> expected;
    };
    // The odd cases with their numbers: "x" starts at 12.5 ms, rounded to 13, and its end of 1.5
    // ms is raised to 13. In "aa b" over 1 ms the first word takes two thirds, rounded to 1, so
    // the second is left with 1 to 1 and does not run past the end. A start that is not a number
    // counts as 0, and such an end takes the start's value.
    const QList<Case> cases = {
        {"proportional",
         {{QStringLiteral("a bb cccccc"), true, 0.0, 0.9}},
         {{QStringLiteral("a"), 0, 100}, {QStringLiteral("bb"), 100, 300}, {QStringLiteral("cccccc"), 300, 900}}},
        {"end not numeric gives zero-length words at the start",
         {{QStringLiteral("one two"), true, 0.5, kNaN}},
         {{QStringLiteral("one"), 500, 500}, {QStringLiteral("two"), 500, 500}}},
        {"start not numeric counts from zero",
         {{QStringLiteral("go"), true, kNaN, 0.2}},
         {{QStringLiteral("go"), 0, 200}}},
        {"halves round away from zero, the end never before the start",
         {{QStringLiteral("x"), true, 0.0125, 0.0015}},
         {{QStringLiteral("x"), 13, 13}}},
        {"untimed and empty runs give nothing",
         {{QStringLiteral("tail"), false, 0, 1},
          {QStringLiteral("  "), true, 0, 1},
          {QStringLiteral("b"), true, 1.0, 1.1}},
         {{QStringLiteral("b"), 1000, 1100}}},
        {"rounded shares never pass the end",
         {{QStringLiteral("aa b"), true, 0.0, 0.001}},
         {{QStringLiteral("aa"), 0, 1}, {QStringLiteral("b"), 1, 1}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LocalDraftEngine::timings(c.runs), c.expected) << c.name;
}

// Hyphen and underscore make no difference, so en-AU finds en_AU. With no equal locale the first
// of the language in the recogniser's own order is taken: en_US for en_GB, since it is listed
// before en_AU. Another language is never substituted.
TEST_F(AnalyserEngine, ResolvesAnEqualLocaleElseTheFirstOfItsLanguage)
{
    rig.recognizer.locales = {QStringLiteral("fr_CA"), QStringLiteral("en_US"), QStringLiteral("en_AU")};
    EXPECT_EQ(LocalDraftEngine::resolve(rig.recognizer, QStringLiteral("en-AU")), QStringLiteral("en_AU"));
    EXPECT_EQ(LocalDraftEngine::resolve(rig.recognizer, QStringLiteral("en_GB")), QStringLiteral("en_US"));
    EXPECT_EQ(LocalDraftEngine::resolve(rig.recognizer, QStringLiteral("de_DE")), std::nullopt);
}

// The terms are compared as a list, order included, so swapping two of them counts as a change
// while repeating the same call does nothing.
TEST_F(AnalyserEngine, BuildsOnceForTheSameLocaleAndTermsAndAgainWhenTheirOrderChanges)
{
    const QStringList terms{QStringLiteral("Velto"), QStringLiteral("Kubernetes")};
    prepare(QStringLiteral("en_GB"), terms);
    EXPECT_TRUE(engine.isReady());
    prepare(QStringLiteral("en_GB"), terms);
    EXPECT_EQ(engine.builds(), 1);
    prepare(QStringLiteral("en_GB"), {terms[1], terms[0]});
    EXPECT_EQ(engine.builds(), 2);
    EXPECT_TRUE(engine.isReady());
    // The loaded recogniser is kept; only its context changes.
    EXPECT_EQ(rig.recognizer.builds, 1);
    EXPECT_EQ(decoder().contexts.last(), (QStringList{terms[1], terms[0]}));
    // The reservation is for the resolved locale, en_US, and not for the en_GB that was asked for.
    // It is there once, though the engine was built twice.
    EXPECT_EQ(rig.recognizer.reserved, QStringList{QStringLiteral("en_US")});
}

// The user's message names the language in words and points to the cloud, while the log keeps the
// raw identifier that was asked for.
TEST_F(AnalyserEngine, NoLocaleSaysSoAndLogsIt)
{
    prepare(QStringLiteral("de_DE"));
    EXPECT_FALSE(engine.isReady());
    EXPECT_EQ(engine.unavailableReason(),
              QStringLiteral("No on-device model for German (Germany). The cloud pass still works."));
    EXPECT_TRUE(rig.log().contains(QStringLiteral(" draft: no on-device locale for de_DE\n")));
}

// Each stage of a build can fail: the asset check, the install, the build itself and the setting
// of the context. In all four prepare returns normally, the download flag is off again, the user
// gets the same general message and the actual error goes to the log only.
TEST_F(AnalyserEngine, AFailedBuildLeavesItNotReady)
{
    struct Case {
        const char *name;
        std::function<void(Platform::Sim::ScriptedRecognizer &)> setUp;
        QString error;
    };
    const QList<Case> cases = {
        {"asset check", [](auto &r) { r.assetsCheckFails = QStringLiteral("inventory offline"); },
         QStringLiteral("inventory offline")},
        {"install",
         [](auto &r) {
             // An install is attempted only when assets are missing, so both values are needed to
             // reach this failure.
             r.missingAssets = {QStringLiteral("en_US")};
             r.installFails = QStringLiteral("disk full");
         },
         QStringLiteral("disk full")},
        {"build", [](auto &r) { r.buildFails = QStringLiteral("model broken"); }, QStringLiteral("model broken")},
        {"context", [](auto &r) { r.setUp = [](Platform::Sim::ScriptedDecoder &d) { d.refuseContext = true; }; },
         QStringLiteral("the context was refused")},
    };
    for (const Case &c : cases) {
        // Each case has its own rig, so that an error in the log can only come from the case being
        // checked.
        SpeechRig local;
        c.setUp(local.recognizer);
        LocalDraftEngine e(local.recognizer, local.clock, local.dictationLog);
        // A term is passed along so that every case goes through prepare with a context to set.
        runTask(e.prepare(QStringLiteral("en_US"), {QStringLiteral("Velto")}));
        EXPECT_FALSE(e.isReady()) << c.name;
        EXPECT_FALSE(e.downloading()) << c.name;
        EXPECT_EQ(e.unavailableReason(), QStringLiteral("Speech on this computer is not ready yet.")) << c.name;
        EXPECT_TRUE(
            local.log().contains(QStringLiteral(" draft: prepare failed for en_US: ") + c.error + QLatin1Char('\n')))
            << c.name << local.log().toStdString();
    }
}

// The install takes 500 ms of fake time, so prepare is launched and not run to its end; otherwise
// the test would wait on a clock that only it can move. The download flag has to be seen in
// between, on while installing and off afterwards.
TEST_F(AnalyserEngine, InstallsMissingAssetsWhileSayingItDownloads)
{
    rig.recognizer.missingAssets = {QStringLiteral("en_US")};
    rig.recognizer.installTakes = 500ms;
    auto prepared = launch(engine.prepare(QStringLiteral("en_US"), {}));
    rig.settle();
    EXPECT_TRUE(engine.downloading());
    // Moves the clock only once something is waiting on it; advancing too early would let the
    // install start its 500 ms after the jump.
    rig.advanceWhenWaited(500ms);
    ASSERT_TRUE(waitUntil([&] { return prepared->done; }));
    EXPECT_FALSE(engine.downloading());
    EXPECT_TRUE(engine.isReady());
    const QString log = rig.log();
    EXPECT_LT(log.indexOf(QStringLiteral("draft: installing assets for en_US")),
              log.indexOf(QStringLiteral("draft: assets installed for en_US")));
}

// The two refusals differ in kind: notReady without a build, busy while a draft is running.
// Callers can tell them apart by kind and show the description.
TEST_F(AnalyserEngine, StartFailsWhenBusyOrNotReady)
{
    Feed unready;
    try {
        start(unready);
        FAIL() << "started without a build";
    } catch (const DraftError &e) {
        EXPECT_EQ(e.kind(), DraftError::Kind::notReady);
        EXPECT_EQ(e.description(), QStringLiteral("Speech on this computer is not ready yet."));
    }
    prepare();
    Feed first;
    start(first);
    Feed second;
    try {
        start(second);
        FAIL() << "a second draft started";
    } catch (const DraftError &e) {
        EXPECT_EQ(e.kind(), DraftError::Kind::busy);
        EXPECT_EQ(e.description(), QStringLiteral("The draft is already running."));
    }
    // The refused second start must leave the first draft as it was. It is still running, and
    // samples pushed to its feed still reach the decoder.
    EXPECT_TRUE(engine.isRunning());
    first.push(pcm({1, 2}));
    ASSERT_TRUE(waitUntil([&] { return decoder().fed.size() == 2; }));
}

// A start that comes during a build is neither refused nor lost; it suspends until the build is
// through. The build takes 2000 ms, so at 1999 the start is still pending and the last millisecond
// lets both tasks end.
TEST_F(AnalyserEngine, StartDuringABuildWaitsForIt)
{
    rig.recognizer.buildTakes = 2000ms;
    auto prepared = launch(engine.prepare(QStringLiteral("en_US"), {}));
    Feed feed;
    auto started = launch(engine.start(feed.stream()));
    rig.advanceWhenWaited(1999ms);
    EXPECT_FALSE(started->done);
    rig.clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return started->done && prepared->done; }));
    EXPECT_FALSE(started->error);
    EXPECT_TRUE(engine.isRunning());

    // A build that fails leaves the waiting start with notReady.
    SpeechRig other;
    other.recognizer.buildTakes = 100ms;
    other.recognizer.buildFails = QStringLiteral("no");
    LocalDraftEngine failing(other.recognizer, other.clock, other.dictationLog);
    auto preparing = launch(failing.prepare(QStringLiteral("en_US"), {}));
    Feed f2;
    // This start waits as well, but its build fails. The exception stays in the launched task, so
    // it is rethrown below to look at its kind.
    auto refused = launch(failing.start(f2.stream()));
    other.advanceWhenWaited(100ms);
    ASSERT_TRUE(waitUntil([&] { return refused->done; }));
    ASSERT_TRUE(refused->error);
    try {
        std::rethrow_exception(refused->error);
    } catch (const DraftError &e) {
        EXPECT_EQ(e.kind(), DraftError::Kind::notReady);
    }
}

// A prepare during a draft only leaves a request: it returns at once, the count of builds stays at
// 1 and the draft runs on undisturbed. The rebuild follows when the draft is finished.
TEST_F(AnalyserEngine, PrepareWhileRunningBuildsRightAfterTheDraft)
{
    prepare();
    Feed feed;
    start(feed);
    prepare(QStringLiteral("en_US"), {QStringLiteral("Velto")});
    EXPECT_EQ(engine.builds(), 1);
    EXPECT_TRUE(engine.isRunning());
    finish(feed);
    // The rebuild goes on after finish has returned, so both the count and the ready state have to
    // be waited for before the new context is checked.
    ASSERT_TRUE(waitUntil([&] { return engine.builds() == 2 && engine.isReady(); }));
    EXPECT_EQ(decoder().contexts.last(), QStringList{QStringLiteral("Velto")});
    // A second draft runs on the rebuilt engine, as a fresh utterance.
    Feed again;
    start(again);
    // The same decoder serves both drafts, and each gets the next utterance number. Late answers
    // are sorted out by that number.
    EXPECT_EQ(decoder().begun, (QList<quint64>{1, 2}));
    EXPECT_EQ(decoder().shapes.last(), Platform::SpeechShape::stretches);
}

// An odd byte at the end of a push is dropped and not kept for the next one. The pushes hold one,
// three and four bytes, eight in all, which would be four samples if joined; three arrive. Samples
// are divided by 32768, so 32767 stays just under 1.0.
TEST_F(AnalyserEngine, FeedsWholeSamplesAsFloatsAndAPauseAtTheEnd)
{
    prepare();
    Feed feed;
    start(feed);
    feed.push(QByteArray(1, '\x7f'));              // no whole sample
    feed.push(pcm({-32768}) + QByteArray(1, 'x')); // three bytes: one sample
    feed.push(pcm({32767, 16384}));
    ASSERT_TRUE(waitUntil([&] { return decoder().fed.size() == 3; }));
    EXPECT_EQ(decoder().fed, (QList<float>{-1.0f, 32767.0f / 32768.0f, 0.5f}));
    finish(feed);
    // 350 ms of silence follow, so the last word ends in a pause.
    EXPECT_EQ(decoder().fed.size(), 3 + 5600);
    EXPECT_EQ(decoder().fed.last(), 0.0f);
}

// Follows the live text through both kinds of result. "hello world" comes first as volatile and
// then as final, so it is shown twice but stands in the text once; the volatile " how are" is then
// shown behind the settled words. Runs of spaces and the line break come out as single spaces.
TEST_F(AnalyserEngine, VolatileResultsReplaceEachOtherAndFinalsAppend)
{
    rig.recognizer.setUp = [](Platform::Sim::ScriptedDecoder &d) {
        d.script = {
            {1, volatileResult(QStringLiteral("hello  wor"))},
            {2, volatileResult(QStringLiteral("hello world"))},
            {3, stretchResult({{QStringLiteral("hello"), 0, 400}, {QStringLiteral("world"), 400, 900}})},
            {4, volatileResult(QStringLiteral(" how\nare"))},
        };
        // The runs hold bare words, so the text is set by hand to begin with a space. That space
        // is what separates "how" from "world", and the next final goes without one on purpose.
        SpeechResult last = stretchResult({{QStringLiteral("how"), 1200, 1400}, {QStringLiteral("are"), 1400, 1500}});
        last.text = QStringLiteral(" how are");
        SpeechResult joined = stretchResult({{QStringLiteral("you"), 1500, 1700}});
        d.atEnd = {last, joined};
    };
    prepare();
    Stream<QString> live = engine.live().subscribe(20);
    Feed feed;
    start(feed);
    // One sample per push brings the scripted results out one after another, in the order of their
    // numbers.
    for (int i = 0; i < 4; ++i)
        feed.push(pcm({0}));
    QStringList seen;
    // Values are drained as they come in and collected over several polls, as the four need not be
    // there at the first look.
    ASSERT_TRUE(waitUntil([&] {
        while (auto v = live.tryNext())
            seen.append(*v);
        return seen.size() == 4;
    }));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("hello wor"), QStringLiteral("hello world"),
                                 QStringLiteral("hello world"), QStringLiteral("hello world how are")}));
    // Both end results are finals. They take the place of the volatile " how are", which would
    // otherwise be in the text twice.
    const DraftResult result = finish(feed);
    // A final text without a leading space is joined to the one before.
    EXPECT_EQ(result.text, QStringLiteral("hello world how areyou"));
    EXPECT_EQ(result.words, (QList<WordTiming>{{QStringLiteral("hello"), 0, 400},
                                               {QStringLiteral("world"), 400, 900},
                                               {QStringLiteral("how"), 1200, 1400},
                                               {QStringLiteral("are"), 1400, 1500},
                                               {QStringLiteral("you"), 1500, 1700}}));
    // Finished: the same result again, nothing rebuilt for it.
    const int builds = engine.builds();
    EXPECT_EQ(runTask(engine.finish()), result);
    EXPECT_EQ(engine.builds(), builds);
}

// When the final for the last words does not come in time, their provisional text is still better
// than nothing and is kept. Timings come from finals only, so "two" is in the text but not among
// the words, and the two can differ in length.
TEST_F(AnalyserEngine, AProvisionalTailHasTextButNoTimings)
{
    rig.recognizer.setUp = [](Platform::Sim::ScriptedDecoder &d) {
        d.script = {{1, stretchResult({{QStringLiteral("one"), 0, 300}})}, {2, volatileResult(QStringLiteral(" two"))}};
        d.finaliseAfter.reset();
    };
    prepare();
    Feed feed;
    start(feed);
    feed.push(pcm({0, 0}));
    ASSERT_TRUE(waitUntil([&] { return decoder().fed.size() == 2; }));
    // With the feed ended and the work settled, the feeder is already through. Only the
    // finaliser's cap is left to wait for, so the clock is advanced once.
    feed.end();
    rig.settle();
    auto finished = launch(engine.finish());
    rig.advanceWhenWaited(LocalDraftEngine::finaliseCap);
    ASSERT_TRUE(waitUntil([&] { return finished->done; }));
    EXPECT_EQ(finished->value->text, QStringLiteral("one two"));
    EXPECT_EQ(finished->value->words, (QList<WordTiming>{{QStringLiteral("one"), 0, 300}}));
}

// The two limits run one after the other: 120 ms for the feeder and then 250 ms for the final
// text, 370 in all. Each leaves its own line in the log, and finish returns the last volatile text
// without an error.
TEST_F(AnalyserEngine, StuckFeederAndFinaliserAreAbandonedAtTheirCaps)
{
    rig.recognizer.setUp = [](Platform::Sim::ScriptedDecoder &d) {
        d.script = {{1, volatileResult(QStringLiteral("best so far"))}};
        d.finaliseAfter.reset(); // never
    };
    prepare();
    Feed feed; // never ends: the microphone did not close it
    start(feed);
    feed.push(pcm({5}));
    ASSERT_TRUE(waitUntil([&] { return !decoder().fed.isEmpty(); }));
    // Outstanding work is settled first, so that the elapsed time counts from finish and nothing
    // before it.
    rig.settle();
    const qint64 began = rig.clock.uptimeMs();
    auto finished = launch(engine.finish());
    rig.advanceWhenWaited(LocalDraftEngine::feederCap);
    // After the first cap finish must go on to ask for the final text and not give up with the
    // feeder.
    EXPECT_FALSE(finished->done);
    rig.advanceWhenWaited(LocalDraftEngine::finaliseCap);
    ASSERT_TRUE(waitUntil([&] { return finished->done; }));
    EXPECT_EQ(rig.clock.uptimeMs() - began, 370);
    EXPECT_EQ(finished->value->text, QStringLiteral("best so far"));
    const QString log = rig.log();
    EXPECT_TRUE(
        log.contains(QStringLiteral(" draft: the frame feeder did not finish in 120 ms, taking what it fed\n")));
    EXPECT_TRUE(log.contains(QStringLiteral(" draft: finish hit the 250 ms cap, taking the best text so far\n")));

    // The abandoned draft's late words reach neither its result nor the next draft.
    ASSERT_TRUE(waitUntil([&] { return engine.isReady(); }));
    // Sent with the number of the first utterance while no draft is running; the stored result
    // must stay as it is.
    decoder().emitLate(1, stretchResult({{QStringLiteral("late"), 0, 100}}));
    rig.settle();
    EXPECT_EQ(runTask(engine.finish()).text, QStringLiteral("best so far"));
    Feed next;
    start(next);
    // The same late words again, now during the second draft, whose number is different. They must
    // not turn up in its text.
    decoder().emitLate(1, stretchResult({{QStringLiteral("late"), 0, 100}}));
    next.end();
    rig.settle();
    auto second = launch(engine.finish());
    // The decoder still never finalises, so the second draft also ends at the cap, and its empty
    // text shows that nothing was carried over.
    rig.advanceWhenWaited(LocalDraftEngine::finaliseCap);
    ASSERT_TRUE(waitUntil([&] { return second->done; }));
    EXPECT_EQ(second->value->text, QString());
}

// Cancelling takes effect at once for the caller: the engine is no longer running when cancel
// returns, and the decoder has been told once. The rebuild follows on its own and has to be waited
// for before the next start.
TEST_F(AnalyserEngine, CancelDropsTheDraftAndRebuilds)
{
    rig.recognizer.setUp = [](Platform::Sim::ScriptedDecoder &d) {
        d.script = {{1, volatileResult(QStringLiteral("never mind"))}};
    };
    prepare();
    Feed feed;
    start(feed);
    feed.push(pcm({1}));
    ASSERT_TRUE(waitUntil([&] { return !decoder().fed.isEmpty(); }));
    engine.cancel();
    EXPECT_FALSE(engine.isRunning());
    EXPECT_EQ(decoder().cancels, 1);
    ASSERT_TRUE(waitUntil([&] { return engine.isReady(); }));
    EXPECT_EQ(engine.builds(), 2);
    decoder().emitLate(1, stretchResult({{QStringLiteral("late"), 0, 100}}));
    rig.settle();
    // Without the script, the decoder has no words of its own left for the next draft, so any text
    // in the result would have to come from the cancelled one.
    decoder().script.clear();
    Feed next;
    start(next);
    EXPECT_EQ(finish(next).text, QString());
}

// The recogniser's own error passes through start unchanged and is not turned into a DraftError.
// The engine still counts as running afterwards, so the caller has to finish or cancel. That
// finish returns an empty result at once and does not wait for either cap.
TEST_F(AnalyserEngine, ARefusedStartFailsWithTheRecognisersErrorAndFinishesAtOnce)
{
    rig.recognizer.setUp = [](Platform::Sim::ScriptedDecoder &d) { d.refuseBegin = true; };
    prepare();
    Feed feed;
    EXPECT_THROW(start(feed), Platform::SpeechError);
    EXPECT_TRUE(engine.isRunning());
    EXPECT_EQ(finish(feed), DraftResult{});
    EXPECT_FALSE(rig.log().contains(QStringLiteral("cap")));
}

// The range is cut to whole milliseconds and not rounded: 0.1209 s is written as 120. The settled
// text is empty on both lines, as a volatile result settles nothing and the final's line shows
// what was settled before it.
TEST_F(AnalyserEngine, VerboseWritesOneLinePerResult)
{
    rig.recognizer.setUp = [](Platform::Sim::ScriptedDecoder &d) {
        SpeechResult r = stretchResult({{QStringLiteral("hi"), 120, 450}});
        // The range is set apart from the word's own times, with fractions that rounding would
        // turn into 121.
        r.rangeStartSeconds = 0.1209;
        r.rangeEndSeconds = 0.4501;
        d.script = {{1, volatileResult(QStringLiteral("h"))}, {1, r}};
    };
    engine.setVerbose(true);
    prepare();
    Feed feed;
    start(feed);
    feed.push(pcm({1}));
    finish(feed);
    const QString log = rig.log();
    EXPECT_TRUE(log.contains(QStringLiteral(" draft result final=false range=0-0 settled=\"\" text=\"h\"\n")));
    EXPECT_TRUE(log.contains(QStringLiteral(" draft result final=true range=120-450 settled=\"\" text=\"hi\"\n")));
}

namespace {

/// A stretch's final as Moonshine gives it: its words in one run over its
/// sound, the space before it when a stretch came before.
SpeechResult stretchFinal(const QString &text, qint64 fromMs, qint64 toMs)
{
    SpeechResult r;
    r.isFinal = true;
    r.text = text;
    // The run holds the words without the leading space, while the text keeps it, because joining
    // reads that space as the sign that a new word begins.
    r.runs = {SpeechRun{text.trimmed(), true, fromMs / 1000.0, toMs / 1000.0}};
    r.rangeStartSeconds = fromMs / 1000.0;
    r.rangeEndSeconds = toMs / 1000.0;
    return r;
}

} // namespace

// Stretches decoded apart make one dictation: the sentence a stretch broke
// off goes on without the recogniser's full stop and capital, a real
// sentence break stays, and each stretch's words keep their own times.
TEST_F(AnalyserEngine, StretchesJoinAsOneUtteranceWithTheirOwnTimings)
{
    // The first two stretches are 0.3 s apart and the first breaks off in the middle of a
    // sentence, so its full stop goes and "Store" gets a small letter. The next follows 0.8 s
    // after "milk.", which really ends a sentence, and both marks stay. The volatile "Then we" is
    // joined by the same rules and later replaced by the final.
    rig.recognizer.setUp = [](Platform::Sim::ScriptedDecoder &d) {
        d.script = {
            {1, stretchFinal(QStringLiteral("I went to the."), 0, 1200)},
            {2, stretchFinal(QStringLiteral(" Store and bought milk."), 1500, 3000)},
            {3, volatileResult(QStringLiteral(" Then we"))},
        };
        d.atEnd = {stretchFinal(QStringLiteral(" Then we left."), 3800, 4400)};
    };
    prepare();
    Stream<QString> live = engine.live().subscribe(20);
    Feed feed;
    start(feed);
    for (int i = 0; i < 3; ++i)
        feed.push(pcm({0}));
    QStringList seen;
    ASSERT_TRUE(waitUntil([&] {
        while (auto v = live.tryNext())
            seen.append(*v);
        return seen.size() == 3;
    }));
    EXPECT_EQ(seen.last(), QStringLiteral("I went to the store and bought milk. Then we"));
    const DraftResult result = finish(feed);
    EXPECT_EQ(result.text, QStringLiteral("I went to the store and bought milk. Then we left."));
    ASSERT_EQ(result.words.size(), 11);
    // The first stretch has eleven letters and marks without spaces over 1200 ms, about 109 each,
    // so "I" ends at 109.
    EXPECT_EQ(result.words.first(), (WordTiming{QStringLiteral("I"), 0, 109}));
    // Only the text is changed by the joining. The word list keeps the recogniser's own spelling,
    // here with the capital, so words and text need not match letter for letter.
    EXPECT_EQ(result.words[4].word, QStringLiteral("Store"));
    EXPECT_EQ(result.words[4].startMs, 1500);
    EXPECT_EQ(result.words.last().endMs, 4400);
}

// The count of stretches still being decoded reaches the facade for the
// running draft only, and a new draft starts from none.
TEST_F(AnalyserEngine, TheStretchesLeftAreCountedForTheRunningDraft)
{
    prepare();
    QList<int> counts;
    QObject::connect(&engine, &DraftEngine::unfinishedChanged, [&](int n) { counts.append(n); });
    Feed feed;
    start(feed);
    // The decoder's signal names the utterance it is about, so the number of the running draft is
    // needed to imitate it.
    const quint64 running = decoder().begun.last();
    emit decoder().unfinished(running, 2);
    emit decoder().unfinished(running + 100, 5); // another utterance's
    emit decoder().unfinished(running, 1);
    EXPECT_EQ(counts, (QList<int>{2, 1}));
    finish(feed);
    Feed next;
    start(next);
    // The last count reported was 1, and a listener would keep showing it. By the time the next
    // draft has started, a 0 has been sent.
    EXPECT_EQ(counts, (QList<int>{2, 1, 0}));
    finish(next);
}

namespace {

/// A final as a sequence gives it: its text and, when timed, where its
/// sound lies.
struct Final {
    QString text;
    // Without times the final is built with no runs and no range, and no pause can be measured
    // next to it.
    std::optional<std::pair<qint64, qint64>> ms;
};

SpeechResult finalOf(const Final &f)
{
    if (f.ms)
        return stretchFinal(f.text, f.ms->first, f.ms->second);
    SpeechResult r;
    r.isFinal = true;
    r.text = f.text;
    return r;
}

/// The draft's text after `finals`, each result joined onto the whole text
/// before it.
QString joinedFromScratch(const QList<Final> &finals)
{
    // Rules are applied only at a border between words. If there is no text yet, or the new one
    // does not begin with a space, the two are put together as they are, so "hello" and "world"
    // give "helloworld".
    auto joined = [](const QString &before, const QString &after, double pause) {
        if (before.trimmed().isEmpty() || after.isEmpty() || !after.front().isSpace())
            return before + after;
        return Platform::Stretches::join(Draft::tidy(before), Draft::tidy(after), pause);
    };
    QString text;
    std::optional<double> endOfLast;
    for (const Final &f : finals) {
        // The pause runs from the end of the last timed final to the start of this one, in
        // seconds: "We need." ends at 1000 ms and " More time." starts at 1100, which gives 0.1.
        // If either time is unknown, one second is assumed.
        const double pause = endOfLast && f.ms ? f.ms->first / 1000.0 - *endOfLast : 1.0;
        text = joined(text, f.text, pause);
        // A timed final moves the end even when its text is blank. In the sequence with "Hello."
        // and "Bye." the pause before "Bye." is therefore 0.1 s, from 900 to 1000, and not the 0.5
        // s since "Hello.". An untimed final leaves the end where it was.
        if (f.ms)
            endOfLast = f.ms->second / 1000.0;
    }
    // Only the returned text is tidied as a whole. Between the steps the raw ends are kept, such
    // as the space after "hello " that parts it from a following "world".
    return Draft::tidy(text);
}

} // namespace

// Each final is joined onto the text so far as it comes; the text is the
// one joining every final again from the first would give, after every
// result, over the ends of sentences and words that join handles.
TEST_F(AnalyserEngine, FinalsJoinedOneByOneGiveTheWholeJoin)
{
    using MS = std::pair<qint64, qint64>;
    // Each sequence aims at a border that is easy to get wrong: abbreviations before a name, words
    // that keep their capital such as "IPhone" and "McCarthy", pauses from 50 ms to a second,
    // blank finals, missing times, other marks than the full stop, and white space of several
    // kinds.
    const QList<QList<Final>> sequences{
        {{"I went to the.", MS{0, 1200}},
         {" Store and bought milk.", MS{1500, 3000}},
         {" Then we left.", MS{3800, 4400}}},
        {{"We need.", MS{0, 1000}}, {" More time.", MS{1100, 2000}}, {" Today.", MS{2050, 2500}}}, // short pauses
        {{"Talk to Dr.", MS{0, 900}}, {" Smith about the U.S.", MS{1100, 2200}}, {" Army.", MS{2250, 2700}}},
        {{"It failed.", MS{0, 900}},
         {" Because the disk.", MS{1900, 2500}},
         {" Call me.", MS{3500, 4000}},
         {" I will.", MS{4050, 4300}}},
        {{"Buy an.", MS{0, 500}}, {" IPhone and.", MS{900, 1500}}, {" McCarthy said so.", MS{2500, 3000}}},
        {{"hello", MS{0, 400}}, {"world", MS{400, 800}}, {" again.", MS{1500, 1900}}}, // no space: the word goes on
        {{"hello ", std::nullopt}, {"world", std::nullopt}, {" and\nthen\u2028some", std::nullopt}},
        {{"  ", std::nullopt},
         {" Hello.", MS{0, 500}},
         {"", MS{600, 700}},
         {"   ", MS{800, 900}},
         {" Bye.", MS{1000, 1100}}},
        {{"Done .", MS{0, 500}}, {" Next one.", MS{550, 900}}}, // a full stop that stands as a word
        {{".", MS{0, 100}},
         {" Next.", MS{150, 400}},
         {" First,", std::nullopt},
         {" Second;", std::nullopt},
         {" Third:", std::nullopt},
         {" Fourth", std::nullopt},
         {" Fifth.", std::nullopt}},
        {{" Leading space first.", MS{0, 800}}, {" Then\t tabs  and   runs .", MS{900, 1400}}, {"x", MS{1400, 1500}}},
    };
    for (const QList<Final> &finals : sequences) {
        // One engine and one decoder serve all sequences. The prepare comes first because there is
        // no decoder to script before it, and the end results of the sequence before have to be
        // cleared.
        prepare();
        decoder().atEnd.clear();
        for (const Final &f : finals)
            decoder().atEnd.append(finalOf(f));
        // A new subscription for each sequence, made before the start, so that the texts of
        // earlier drafts are not among those compared.
        Stream<QString> live = engine.live().subscribe(64);
        Feed feed;
        start(feed);
        const DraftResult result = finish(feed);
        QStringList seen;
        while (auto v = live.tryNext())
            seen.append(*v);
        QStringList expected;
        // The n-th live text must equal the join of the first n finals made from scratch. This
        // also fixes how many there are: each final sends exactly one live text, even a blank one
        // that changes nothing.
        for (qsizetype n = 1; n <= finals.size(); ++n)
            expected.append(joinedFromScratch(finals.first(n)));
        EXPECT_EQ(seen, expected) << qPrintable(finals.first().text);
        EXPECT_EQ(result.text, expected.last());
    }
}
