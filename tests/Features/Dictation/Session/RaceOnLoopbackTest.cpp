// Whole dictations whose stream runs over loopback to the stand-in's speech
// peer, cued to misbehave: each way the stream can fail its final asks the
// second hearing for its own reason, and the second hearing's words are
// typed once.

#include "LoopbackSpeech.h"

#include "Features/Dictation/Records/DictationTrace.h"

namespace Velto::Testing {
namespace {

using Cues = Standin::SpeechPeer::Cues;

// Runs complete dictations through the controller and checks what the session, the log and the
// trace hold afterwards. Each run sets the peer's cues and the service's scripts first, builds a
// controller with makeStreaming(), speaks, and then reads the session back. The peer and the
// server outlive a single dictation, so their connection counts are compared with a figure taken
// beforehand.
class RaceOnLoopback : public LoopbackSpeechFixture {};

TEST_F(RaceOnLoopback, EachTroubleOfTheStreamAsksTheSecondHearingForItsReason)
{
    struct Case {
        const char *name;
        Cues cues;
        int audioMs;
        // Handed to speak(); false only where the 60 s wait for Begin far outlasts the 600 ms of
        // audio.
        bool begun;
        SttRace::Trigger trigger;
    };
    const Case cases[] = {
        {"a Begin that comes too late", Cues{60'000, 0, 0, std::nullopt}, 600, false, SttRace::Trigger::NoBegin},
        // Late with its final too, so the second hearing's words are used.
        {"a stream 3 s behind the audio", Cues{0, 3'000, 60'000, std::nullopt}, 2'000, true, SttRace::Trigger::Lag},
        {"a final that comes long after the forced end", Cues{0, 0, 60'000, std::nullopt}, 600, true,
         SttRace::Trigger::SlowFinal},
        {"a connection dropped mid-turn", Cues{0, 0, 0, 3}, 600, true, SttRace::Trigger::SocketFailed},
    };
    // One script serves all the cases. Its words have no capital and no full stop, so the later
    // match with "Heard a second time." also shows that formatting ran.
    service->setTranscribeScript([](const QJsonObject &) {
        return Standin::DictationService::transcript(QStringLiteral("heard a second time"), 0, 30);
    });
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Log lines left by an earlier case must not count for this one.
        QFile::remove(logFile);
        peer->setCues(k.cues);
        // Earlier cases leave their connections in this list, so only the growth counts: with one
        // per case, the third starts at 2 and must end at 3.
        const int connections = int(peer->connections().size());
        makeStreaming();
        speak(QStringLiteral("hello desktop"), k.audioMs, k.begun);
        // A fatal assertion inside a helper returns only from that helper, so the failure has to
        // be checked here to stop the test.
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(peer->connections().size(), connections + 1) << "one stream to the peer";
        const auto s = controller->session();
        ASSERT_TRUE(s->race);
        EXPECT_EQ(s->race->trigger, k.trigger) << lines().join(u'\n').toStdString();
        EXPECT_EQ(s->path, DictationPath::typeOnce);
        ASSERT_TRUE(s->stt);
        EXPECT_EQ(s->stt->winner, QStringLiteral("deepgram"));
        EXPECT_EQ(s->stt->trigger, SttRace::rawValue(k.trigger));
        ASSERT_TRUE(s->typed);
        EXPECT_EQ(s->typed->trimmed(), QStringLiteral("Heard a second time."))
            << "the second hearing's words, formatted";
        // The moment of firing varies from run to run, so the expected line is built from the
        // session's own figure. A missing time becomes -1 instead of an invalid read.
        const QString asked = QStringLiteral("second hearing asked at %1 ms: %2")
                                  .arg(s->race->firedAt.value_or(-1))
                                  .arg(SttRace::rawValue(k.trigger));
        EXPECT_TRUE(lines().contains(QStringLiteral("session <ck> ") + asked)) << lines().join(u'\n').toStdString();
        QJsonObject traced;
        // The trace line may not be written yet, so the file is read again until a line with this
        // session's key turns up. Matching by key keeps out the lines of other sessions.
        ASSERT_TRUE(waitUntil([&] {
            for (const QJsonObject &line : jsonLines(controller->trace()->path()))
                if (line.value(QStringLiteral("clientKey")).toString() == s->clientKey)
                    traced = line;
            return !traced.isEmpty();
        }));
        EXPECT_EQ(SttInfo::fromJson(traced.value(QStringLiteral("stt")).toObject()), *s->stt)
            << "the trace has the race";
        controller.reset();
        settle();
    }
}

// The final clean-up belongs to its session: when the session is dismissed
// while the clean-up is out, its request is aborted (the stand-in sees the
// connection go before its slow answer), nothing of it is typed, and the
// next dictation lands its own words alone.
TEST_F(RaceOnLoopback, ADismissedSessionAbortsItsCleanUpAndTheNextDictationLandsAlone)
{
    // The second request, the clean-up, is what this test interrupts, so polished output is chosen
    // before the controller is built.
    settings->setDictationOutput(Settings::DictationOutput::polished);
    peer->setCues(Cues{0, 0, 60'000, std::nullopt});
    service->setTranscribeScript([](const QJsonObject &) {
        return Standin::DictationService::transcript(QStringLiteral("heard a second time"), 0, 30);
    });
    int polishes = 0;
    service->setPolishScript([&polishes](const QJsonObject &) -> std::optional<Standin::Reply> {
        // The count rises before the comparison: the first request sees 1 and gets the slow "Never
        // typed.", the second sees 2 and gets "The new words." at once.
        const bool first = ++polishes == 1;
        Standin::Reply reply = Standin::Reply::json(QJsonObject{
            {QStringLiteral("text"), first ? QStringLiteral("Never typed.") : QStringLiteral("The new words.")},
            {QStringLiteral("polished"), true},
            {QStringLiteral("reason"), QStringLiteral("ok")}});
        if (first)
            reply.delayMs = 1500; // the answer nobody waits for any more
        return reply;
    });
    QStringList typed;
    makeStreaming([this, &typed](DictationController::Deps &) {
        // Every insertion is recorded and reported as landed, so text from either session would
        // show up in the list.
        typing.onInsert = [&typed](QString text, FocusTarget target,
                                   std::optional<RichPaste>) -> QCoro::Task<InsertResult> {
            typed << text;
            co_return InsertResult{InsertOutcome::Landed{InsertMethod::accessible, true}, target, text};
        };
    });

    const int abandoned = server.abandonedConnections();
    // The condition hands control back once the clean-up request has reached the server, while its
    // answer is still held for 1500 ms. That gap is when the session can be dismissed.
    speak(QStringLiteral("hello desktop"), 600, true, std::chrono::seconds(30),
          [&] { return !server.requests("POST", polishPath()).isEmpty(); });
    ASSERT_FALSE(HasFatalFailure());
    const auto dismissed = controller->session();
    ASSERT_FALSE(dismissed->concluded) << "the clean-up is out while the session waits for it";
    ASSERT_EQ(controller->phase(), DictationController::Phase::awaitingCloud);
    controller->island()->cancelFromIsland();
    settle();
    ASSERT_TRUE(dismissed->concluded);
    ASSERT_TRUE(waitUntil([&] { return server.abandonedConnections() == abandoned + 1; }, 5s))
        << "the clean-up's request was aborted";
    EXPECT_FALSE(dismissed->polish) << "nothing of the aborted clean-up is kept";
    EXPECT_FALSE(dismissed->typed);

    speak(QStringLiteral("hello again"), 600);
    ASSERT_FALSE(HasFatalFailure());
    const auto next = controller->session();
    // Without a new session, the checks below would read the dismissed one again.
    ASSERT_NE(next, dismissed);
    ASSERT_TRUE(next->typed) << hud.join(u',').toStdString();
    EXPECT_EQ(next->typed->trimmed(), QStringLiteral("The new words."));
    ASSERT_TRUE(next->polish);
    EXPECT_EQ(next->polish->outcome, PolishOutcome::ok);
    // Comparing the whole list catches an extra insertion as well as a wrong one.
    EXPECT_EQ(typed, QStringList{*next->typed}) << "the dismissed session typed nothing";
    // Checked again because the second dictation gave a late answer time to reach the old session.
    EXPECT_FALSE(dismissed->typed);
    // One request per dictation: the aborted one was not sent again.
    EXPECT_EQ(polishes, 2);
}

} // namespace
} // namespace Velto::Testing
