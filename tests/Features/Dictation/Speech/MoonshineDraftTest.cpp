// Both draft engines over the real recogniser (Moonshine through
// sherpa-onnx), drafting a recorded phrase.

#include "Features/Dictation/Speech/LocalDraft.h"

#include "Platform/Sim/FakeClock.h"
#include "Platform/Speech/MoonshineRecognizer.h"
#include "SpeechTestSupport.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>

using namespace Velto;
using namespace Velto::Testing;
using namespace std::chrono_literals;

namespace {

// "Go forward ten meters", 16 kHz 16-bit mono, from pocketsphinx-testdata.
const QString kPhrase = QStringLiteral("/usr/share/pocketsphinx/test/data/goforward.raw");

class MoonshineDraft : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (!recognizer.modelInstalled())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("the speech models are not installed (scripts/common.sh)");
        QFile f(kPhrase);
        if (!f.open(QIODevice::ReadOnly))
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("pocketsphinx-testdata is not installed");
        audio = f.readAll();
    }

    // Feeds the phrase and a second's pause in 100 ms chunks at the
    // microphone's pace, then finishes as key-up does; gives the draft and
    // how long finish took. (The pause gives a busy machine time to catch
    // up, as a speaker's pause before key-up does.)
    std::pair<DraftResult, qint64> draftPhrase(LocalDraft &draft)
    {
        Feed feed;
        runTask(draft.start(feed.stream()));
        QElapsedTimer pace;
        pace.start();
        int chunk = 0;
        const QByteArray spoken = audio + QByteArray(32000, '\0');
        for (qsizetype at = 0; at < spoken.size(); at += 3200, ++chunk) {
            feed.push(spoken.mid(at, 3200));
            waitUntil([&] { return pace.elapsed() >= (chunk + 1) * 100; }, 1s);
        }
        feed.end();
        QElapsedTimer finishing;
        finishing.start();
        // The models load at the first phrase, and loading and decoding are
        // CPU-bound: on two busy cores they took longer than the usual ten
        // seconds. The limit only guards against a finish that never ends.
        DraftResult result = runTask(draft.finish(), 60s);
        return {result, finishing.elapsed()};
    }

    void expectSound(const DraftResult &result)
    {
        const qint64 audioMs = audio.size() / 32;
        EXPECT_FALSE(result.text.isEmpty());
        ASSERT_FALSE(result.words.isEmpty()) << result.text.toStdString();
        QStringList words;
        qint64 last = 0;
        for (const WordTiming &w : result.words) {
            words.append(w.word);
            EXPECT_GE(w.startMs, last) << w.word.toStdString();
            EXPECT_GE(w.endMs, w.startMs) << w.word.toStdString();
            EXPECT_LE(w.endMs, audioMs + 400) << w.word.toStdString();
            last = w.startMs;
        }
        // The words are the text's, in its order, punctuation kept.
        EXPECT_EQ(words.join(QLatin1Char(' ')), result.text);
    }

    QTemporaryDir dir;
    DictationLog log{dir.path() + QStringLiteral("/dictation.log")};
    Platform::MoonshineRecognizer recognizer{{{}, Platform::MoonshineRecognizer::Model::base}};
    Platform::SystemClock clock;
    /// A clock that never moves: the caps that wait on it never end a wait.
    Platform::Sim::FakeClock still;
    QByteArray audio;
};

} // namespace

TEST_P(MoonshineDraft, DraftsARecordedPhraseTwiceToItsFinalWords)
{
    const bool legacy = GetParam();
    // The finish caps wait on a clock that doesn't move, so key-up always
    // waits for the final decode, however busy the machine is, and its words
    // are what this checks. (On the real clock a loaded machine hit the cap
    // and took the live text; the caps have tests of their own.)
    LocalDraft draft(&recognizer, still, log, {legacy, [] { return QStringLiteral("en_GB"); }});
    EXPECT_EQ(runTask(draft.supportedLocale(QStringLiteral("English"))), QStringLiteral("en_US"));
    runTask(draft.prepare(QStringLiteral("en_GB"), {QStringLiteral("forward"), QStringLiteral("Veltoish")}), 30s);
    ASSERT_TRUE(draft.isReady()) << draft.unavailableReason().value_or(QString()).toStdString();
    EXPECT_FALSE(draft.downloading());

    Stream<QString> live = draft.volatileText();
    const auto first = draftPhrase(draft).first;
    expectSound(first);
    const auto shown = live.tryNext();
    EXPECT_TRUE(shown && !shown->isEmpty());

    // The engine is ready again for the next press, and drafts it as well.
    ASSERT_TRUE(waitUntil([&] { return draft.isReady(); }, 10s));
    const auto second = draftPhrase(draft).first;
    expectSound(second);
    if (!legacy) {
        // Key-up waited for the final decode (no cap was hit), so the words
        // are the final model's, cased and punctuated.
        EXPECT_EQ(first.text, QStringLiteral("Go forward ten meters."));
        EXPECT_EQ(second.text, QStringLiteral("Go forward ten meters."));
        log.flush();
        QFile file(log.file());
        // (No file: nothing was logged at all.)
        EXPECT_FALSE(file.open(QIODevice::ReadOnly) && file.readAll().contains("finish hit the"));
    }
}

TEST_P(MoonshineDraft, GermanHasNoModel)
{
    const bool legacy = GetParam();
    LocalDraft draft(&recognizer, clock, log, {legacy, [] { return QStringLiteral("de_DE"); }});
    EXPECT_EQ(draft.wanted(QStringLiteral("German")), QStringLiteral("de_DE"));
    EXPECT_EQ(runTask(draft.supportedLocale(QStringLiteral("German"))), std::nullopt);
    runTask(draft.prepare(QStringLiteral("de_DE"), {}));
    EXPECT_FALSE(draft.isReady());
    EXPECT_EQ(draft.unavailableReason(),
              legacy
                  ? QStringLiteral("To dictate on this computer, install an on-device speech model for your language. "
                                   "Until then the words come from the cloud.")
                  : QStringLiteral("No on-device model for German (Germany). The cloud pass still works."));
}

INSTANTIATE_TEST_SUITE_P(Engines, MoonshineDraft, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? std::string("Legacy") : std::string("Analyser"); });
