// A dictation on a private desktop (Xvfb, session bus, accessibility bus)
// whose stream runs over loopback to the stand-in's speech peer and is too
// slow with its final: the second hearing wins, its words are cleaned up by
// the stand-in's polish route and typed once into the Qt fixture's field by
// the app's inserter, and the trace line tells the story.

#include "DesktopTyping.h"
#include "LoopbackSpeech.h"

#include "Features/Dictation/Records/DictationTrace.h"

using namespace Velto;
using namespace Velto::Testing;

namespace {

// Joins the loopback speech peer with the desktop set-up and adds nothing of its own; the separate
// name gives the test its suite.
class SecondHearingOnDesktop : public OnDesktop<LoopbackSpeechFixture> {};

} // namespace

TEST_F(SecondHearingOnDesktop, ASlowFinalLosesToTheSecondHearingWhosePolishedWordsLand)
{
    // The polish route is wanted here, so the output must be "polished"; the final checks on its
    // reply depend on that.
    settings->setDictationOutput(Settings::DictationOutput::polished);
    peer->setCues(Standin::SpeechPeer::Cues{0, 0, 60'000, std::nullopt});
    service->setTranscribeScript([](const QJsonObject &) {
        return Standin::DictationService::transcript(QStringLiteral("um the second hearing heard it"), 0, 30);
    });
    // Answers just for a text that holds the second hearing's words. The polished sentence can
    // therefore reach the field only if that transcript was what went to the clean-up.
    service->setPolishScript([](const QJsonObject &body) -> std::optional<Standin::Reply> {
        if (!body.value(QStringLiteral("text")).toString().contains(QLatin1String("second hearing")))
            return std::nullopt;
        // Differs from the transcript in its capital, its full stop and the missing "um", so the
        // later comparison tells polished words from raw ones.
        return Standin::Reply::json(
            QJsonObject{{QStringLiteral("text"), QStringLiteral("The second hearing heard it.")},
                        {QStringLiteral("polished"), true},
                        {QStringLiteral("model"), QStringLiteral("standin-polish")},
                        {QStringLiteral("ms"), 40},
                        {QStringLiteral("markup"), false},
                        {QStringLiteral("reason"), QStringLiteral("ok")}});
    });
    auto &ctl = makeStreaming([this](DictationController::Deps &deps) { typeOnDesktop(deps); });
    speak(QStringLiteral("hello desktop"), 600, true, std::chrono::seconds(60));
    ASSERT_FALSE(HasFatalFailure());
    const auto s = ctl.session();

    ASSERT_EQ(peer->connections().size(), 1);
    // Shows that the stream was told to finish, so it lost by answering late and not for want of
    // being asked.
    EXPECT_TRUE(peer->connections().first().texts.contains(QStringLiteral(R"({"type":"ForceEndpoint"})")));
    ASSERT_TRUE(s->race);
    EXPECT_EQ(s->race->trigger, SttRace::Trigger::SlowFinal) << lines().join(u'\n').toStdString();
    EXPECT_EQ(s->path, DictationPath::typeOnce);
    ASSERT_TRUE(s->typed) << hud.join(u',').toStdString();
    // Trimmed because typed text may carry a space after the sentence; the fixture's field is
    // compared below with the untrimmed text.
    EXPECT_EQ(s->typed->trimmed(), QStringLiteral("The second hearing heard it."));
    EXPECT_EQ(s->target->app.pid, desk.fixture->pid());
    EXPECT_TRUE(desk.fixture->commandServing(QStringLiteral("value multi ") + *s->typed)) << "the fixture's own text";
    const auto polishes = server.requests("POST", polishPath());
    ASSERT_EQ(polishes.size(), 1);
    const QJsonObject sent = QJsonDocument::fromJson(polishes.first().body).object();
    EXPECT_EQ(sent.value(QStringLiteral("stt")).toObject().value(QStringLiteral("winner")).toString(), "deepgram")
        << "the race facts go with the clean-up";

    QList<QJsonObject> trace;
    // The trace file is read again on each try, since its line may be written a little after the
    // session has concluded.
    ASSERT_TRUE(waitUntil([&] {
        trace = jsonLines(ctl.trace()->path());
        return !trace.isEmpty();
    }));
    ASSERT_EQ(trace.size(), 1);
    const QJsonObject line = trace.first();
    EXPECT_EQ(line.value(QStringLiteral("path")).toString(), "typeOnce");
    const QJsonObject stt = line.value(QStringLiteral("stt")).toObject();
    EXPECT_EQ(stt.value(QStringLiteral("winner")).toString(), "deepgram") << QJsonDocument(line).toJson().toStdString();
    EXPECT_EQ(stt.value(QStringLiteral("trigger")).toString(), "slow_final");
    // The two fallbacks differ on purpose: with the time missing on both sides, -1 against -2
    // still fails.
    EXPECT_EQ(stt.value(QStringLiteral("deepgramMs")).toInteger(-1), s->race->deepgramAt.value_or(-2));
    EXPECT_FALSE(stt.contains(QStringLiteral("assemblyMs"))) << "the stream gave no words";
    const QJsonObject timings = line.value(QStringLiteral("timings")).toObject();
    EXPECT_TRUE(timings.contains(QStringLiteral("polish"))) << QJsonDocument(line).toJson().toStdString();
    // The 40 is the "ms" of the scripted polish reply, carried through to the trace.
    EXPECT_EQ(timings.value(QStringLiteral("polishServer")).toInteger(-1), 40);
    EXPECT_EQ(line.value(QStringLiteral("polishOutcome")).toString(), "ok");
}
