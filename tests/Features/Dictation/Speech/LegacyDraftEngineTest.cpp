/*
 * Pins down how the legacy draft engine picks a locale, feeds samples to a recogniser and settles
 * on a text with word timings. Most cases go through a fixture that prepares the engine, starts a
 * draft on a feed, pushes samples and calls finish, while a scripted decoder plays the
 * recogniser's answers. Each transcription here covers the whole utterance and replaces the one
 * before. Time comes from the rig's fake clock, so waits on a cap end only when the test moves the
 * clock. A draft must be prepared before it is started, and finished or cancelled before the next.
 */
#include "Features/Dictation/Speech/LegacyDraftEngine.h"

#include "SpeechTestSupport.h"

#include <gtest/gtest.h>

using namespace Velto;
using namespace Velto::Testing;
using Platform::SpeechResult;
using Platform::SpeechRun;
using namespace std::chrono_literals;

namespace {

// Builds a transcription of the whole utterance: one timed run per word, in seconds, and a text
// made of the same words joined by single spaces, so text and runs cannot disagree.
SpeechResult transcription(const QList<std::tuple<QString, double, double>> &segments, bool isFinal = false)
{
    SpeechResult r;
    r.isFinal = isFinal;
    QStringList words;
    for (const auto &[word, start, end] : segments) {
        words.append(word);
        r.runs.append(SpeechRun{word, true, start, end});
    }
    r.text = words.join(QLatin1Char(' '));
    return r;
}

class LegacyEngine : public ::testing::Test {
protected:
    SpeechRig rig;
    // Declared after the rig because it is built from the rig's recogniser, clock and log, and so
    // is also destroyed before them.
    LegacyDraftEngine engine{rig.recognizer, rig.clock, rig.dictationLog};

    void prepare(const QString &locale = QStringLiteral("en_US"), const QStringList &terms = {})
    {
        runTask(engine.prepare(locale, terms));
    }
    // The decoder built last. It exists only after a prepare that found a model, so call prepare
    // first.
    Platform::Sim::ScriptedDecoder &decoder() { return *rig.recognizer.lastDecoder; }
    void start(Feed &feed) { runTask(engine.start(feed.stream())); }
};

} // namespace

// Seconds become whole milliseconds with halves rounded up: 0.0125 s is 12.5 ms and gives 13. An
// end before its start is raised to the start, so "back" from 0.5 to 0.4 becomes 500 to 500 and no
// word gets a negative length.
TEST(LegacyTimings, OneTimingPerSegmentRoundedHalvesAway)
{
    const QList<SpeechRun> segments = {{QStringLiteral("go"), true, 0.0125, 0.2},
                                       {QStringLiteral("on"), true, 0.3, 0.3},
                                       {QStringLiteral("back"), true, 0.5, 0.4}};
    EXPECT_EQ(LegacyDraftEngine::timings(segments), (QList<WordTiming>{{QStringLiteral("go"), 13, 200},
                                                                       {QStringLiteral("on"), 300, 300},
                                                                       {QStringLiteral("back"), 500, 500}}));
}

// A locale that is listed but not on the device counts as absent, even when it is the one asked
// for. For en_GB the answer is en_AU although en_US stands earlier in the list, so the first is
// not meant in the list's order; en_AU is the first by name. French has a single entry, which does
// not run here, so fr_CA finds nothing.
TEST_F(LegacyEngine, ResolvesTheWantedLocaleElseTheFirstOfItsLanguageThatRunsHere)
{
    rig.recognizer.locales = {QStringLiteral("en_US"), QStringLiteral("en_GB"), QStringLiteral("en_AU"),
                              QStringLiteral("fr_FR")};
    rig.recognizer.notOnDevice = {QStringLiteral("en_GB"), QStringLiteral("fr_FR")};
    EXPECT_EQ(LegacyDraftEngine::resolve(rig.recognizer, QStringLiteral("en_US")), QStringLiteral("en_US"));
    EXPECT_EQ(LegacyDraftEngine::resolve(rig.recognizer, QStringLiteral("en_GB")), QStringLiteral("en_AU"));
    EXPECT_EQ(LegacyDraftEngine::resolve(rig.recognizer, QStringLiteral("fr_CA")), std::nullopt);
    EXPECT_EQ(LegacyDraftEngine::resolve(rig.recognizer, QStringLiteral("de_DE")), std::nullopt);
}

// A missing model does not make prepare throw. It shows in isReady, in the reason for the user and
// in the log, and only start turns it into an error.
TEST_F(LegacyEngine, NoModelForTheLanguageSaysSo)
{
    prepare(QStringLiteral("de_DE"));
    EXPECT_FALSE(engine.isReady());
    EXPECT_EQ(engine.unavailableReason(),
              QStringLiteral("To dictate on this computer, install an on-device speech model for your language. "
                             "Until then the words come from the cloud."));
    EXPECT_TRUE(rig.log().contains(QStringLiteral(" draft: no on-device model for de_DE (legacy recognizer)\n")));
    Feed feed;
    EXPECT_THROW(start(feed), DraftError);
}

// New terms do not rebuild anything: the count of builds stays at 1, and the terms reach the
// decoder as its context when a draft starts. Of the 150 terms only the first 100 are passed on.
TEST_F(LegacyEngine, PreparingTheSameLocaleKeepsTheRecogniserAndTermsApplyFromTheNextStart)
{
    prepare(QStringLiteral("en_GB"));
    QStringList terms;
    for (int i = 0; i < 150; ++i)
        terms.append(QStringLiteral("term%1").arg(i));
    prepare(QStringLiteral("en_GB"), terms);
    EXPECT_EQ(engine.builds(), 1);
    Feed feed;
    start(feed);
    EXPECT_EQ(decoder().contexts.last(), terms.mid(0, 100));
    EXPECT_EQ(decoder().shapes.last(), Platform::SpeechShape::transcription);
    // While running, new terms wait for the next draft.
    prepare(QStringLiteral("en_GB"), {QStringLiteral("Velto")});
    // The running draft has to end before the terms given during it can be seen in a context, as
    // they are read at the next start.
    feed.end();
    runTask(engine.finish());
    Feed next;
    start(next);
    EXPECT_EQ(decoder().contexts.last(), QStringList{QStringLiteral("Velto")});
    EXPECT_EQ(rig.recognizer.builds, 1);
}

// Samples are 16-bit and are divided by 32768, so -32768 gives -1.0 and 16384 gives 0.5. A stray
// byte is dropped and not carried into the next push: the pushes of one and seven bytes would make
// four samples if joined, but three are fed.
TEST_F(LegacyEngine, FeedsSamplesOverThirtyTwoThousandSevenHundredSixtyEightAndSkipsOddBytes)
{
    prepare();
    Feed feed;
    start(feed);
    feed.push(QByteArray(1, '\x01'));
    feed.push(pcm({-32768, 16384, 0}) + QByteArray(1, '\x05'));
    ASSERT_TRUE(waitUntil([&] { return decoder().fed.size() == 3; }));
    EXPECT_EQ(decoder().fed, (QList<float>{-1.0f, 0.5f, 0.0f}));
    feed.end();
    runTask(engine.finish());
    // At 16 kHz, 4800 samples make up the 300 ms.
    EXPECT_EQ(decoder().fed.size(), 3 + 4800); // then 300 ms of silence
}

// The last transcription wins as a whole, with its words. The draft said "hello" until 350 ms and
// then "world"; the final says "hello" until 300 ms and then "word", and nothing of the earlier
// version is left in text or timings.
TEST_F(LegacyEngine, KeepsTheLatestTranscriptionAndItsWordsTogether)
{
    rig.recognizer.setUp = [](Platform::Sim::ScriptedDecoder &d) {
        d.script = {{1, transcription({{QStringLiteral("hello"), 0.0, 0.4}})},
                    {2, transcription({{QStringLiteral("hello"), 0.0, 0.35}, {QStringLiteral("world"), 0.35, 0.8}})}};
        d.atEnd = {transcription({{QStringLiteral("hello"), 0.0, 0.3}, {QStringLiteral("word"), 0.3, 0.8}}, true)};
    };
    prepare();
    Stream<QString> live = engine.live().subscribe(10);
    Feed feed;
    start(feed);
    feed.push(pcm({1, 2}));
    // One push of two samples sets off both scripted results, and both must have gone out live
    // before the feed ends.
    ASSERT_TRUE(waitUntil([&] { return live.pending() == 2; }));
    feed.end();
    const DraftResult result = runTask(engine.finish());
    EXPECT_EQ(result.text, QStringLiteral("hello word"));
    EXPECT_EQ(result.words, (QList<WordTiming>{{QStringLiteral("hello"), 0, 300}, {QStringLiteral("word"), 300, 800}}));
    // Without a draft, finish gives the last one again and changes nothing.
    EXPECT_EQ(runTask(engine.finish()), result);
    EXPECT_FALSE(rig.log().contains(QStringLiteral("1.5 seconds")));
}

TEST_F(LegacyEngine, WithoutAFinalTextFinishTakesTheBestSoFarAfterOneAndAHalfSeconds)
{
    rig.recognizer.setUp = [](Platform::Sim::ScriptedDecoder &d) {
        d.script = {{1, transcription({{QStringLiteral("almost"), 0.1, 0.5}})}};
        // Without this value the decoder never gives its final answer, so finish has to run into
        // its time limit.
        d.finaliseAfter.reset();
    };
    prepare();
    Feed feed; // stuck too
    start(feed);
    feed.push(pcm({1}));
    ASSERT_TRUE(waitUntil([&] { return !decoder().fed.isEmpty(); }));
    // Lets the pending work come to rest before the start time is read, so the elapsed time below
    // is that of finish alone.
    rig.settle();
    const qint64 began = rig.clock.uptimeMs();
    auto finished = launch(engine.finish());
    // The feed was never ended, so finish first waits out the feeder's cap and only then begins
    // the 1.5 seconds for the final text. At 1499 ms it must still be waiting and one more
    // millisecond releases it: 120 + 1500 = 1620 in all.
    rig.advanceWhenWaited(LegacyDraftEngine::feederCap);
    rig.advanceWhenWaited(1499ms);
    EXPECT_FALSE(finished->done);
    rig.clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return finished->done; }));
    EXPECT_EQ(rig.clock.uptimeMs() - began, 1620);
    EXPECT_EQ(finished->value->text, QStringLiteral("almost"));
    EXPECT_EQ(finished->value->words, (QList<WordTiming>{{QStringLiteral("almost"), 100, 500}}));
    EXPECT_TRUE(rig.log().contains(QStringLiteral(
        " draft: the legacy recognizer had no final text within 1.5 seconds, taking the best so far\n")));
    EXPECT_FALSE(rig.log().contains(QStringLiteral("frame feeder")));

    // The ended draft's late answer changes neither its result nor the next draft.
    decoder().emitLate(1, transcription({{QStringLiteral("late"), 0, 1}}, true));
    // The late answer carries the number of the first utterance. It is sent once with no draft
    // running and once during the second draft, and must be ignored both times.
    rig.settle();
    EXPECT_EQ(runTask(engine.finish()).text, QStringLiteral("almost"));
    Feed next;
    start(next);
    decoder().emitLate(1, transcription({{QStringLiteral("late"), 0, 1}}, true));
    rig.settle();
    // Cancelling drops the draft's text too, so the finish after it gives an empty result and not
    // the "almost" of the draft before.
    engine.cancel();
    EXPECT_EQ(runTask(engine.finish()).text, QString());
}

TEST_F(LegacyEngine, AnErrorSettlesTheDraftWithTheTextItHas)
{
    rig.recognizer.setUp = [](Platform::Sim::ScriptedDecoder &d) {
        d.script = {{1, transcription({{QStringLiteral("partial"), 0, 0.2}})}};
        d.failAtEnd = QStringLiteral("the recogniser stopped");
    };
    prepare();
    Feed feed;
    start(feed);
    feed.push(pcm({1}));
    feed.end();
    EXPECT_EQ(runTask(engine.finish()).text, QStringLiteral("partial"));
    EXPECT_FALSE(rig.log().contains(QStringLiteral("1.5 seconds")));
    Feed busy;
    start(busy);
    Feed second;
    EXPECT_THROW(start(second), DraftError);
}
