// Spotter's own hearing for real: the dictation microphone's kind of engine
// and the output's monitor on a private PulseAudio server (a null sink per
// side, each playing its own tone), the stand-in's token route and its
// speech peer playing scripted turns on each side's socket. Real time.

#include "Backend/APIClient.h"
#include "Backend/Backend.h"
#include "DictationService.h"
#include "Features/Capture/CaptureStore.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Spotter/SpotterController.h"
#include "Features/Spotter/SpotterEars.h"
#include "Platform/Audio/MicPermission.h"
#include "Platform/Audio/PulseCapture.h"
#include "Platform/Audio/PulseTestServer.h"
#include "Platform/Audio/SystemAudio.h"
#include "Platform/Clock.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/UserDefaults.h"
#include "Platform/WebSocket/WebSocket.h"
#include "SpeechPeer.h"
#include "StandinServer.h"
#include "ChatService.h"
#include "NotesBook.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

using namespace Velto;
using namespace Velto::Testing;
using Velto::Standin::SpeechPeer;
using PeerAction = SpeechPeer::Action;
using PeerStep = SpeechPeer::Step;

namespace {

class SpotterEarsPulse : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const QString why = server.start(); !why.isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
        ASSERT_NE(http.start(), 0);
        dictation = Standin::installDictation(http, Standin::bearerToken("session"));
        peer = std::make_unique<SpeechPeer>([this](const QString &t) { return dictation->isSpeechToken(t); });
        ASSERT_NE(peer->start(), 0);

        // The ears come last, because their dependencies read the HTTP server's base URL and the
        // speech peer's URL, which are taken once both have started. A failed ASSERT above leaves
        // SetUp early, and gtest then skips the test body.
        ears = std::make_unique<SpotterEars>(&capture, earsDeps());
    }

    APIClient api() const
    {
        // The method is const while the client wants a transport it may change, hence the cast.
        // The token "session" matches the bearer the dictation routes were installed with.
        return APIClient(Backend::BaseUrls::at(http.baseUrl()), const_cast<Platform::QtHttpTransport *>(&transport),
                         nullptr)
            .withToken(QStringLiteral("session"));
    }
    SpotterEars::Deps earsDeps()
    {
        SpotterEars::Deps deps;
        deps.mic = &mic;
        deps.system = &system;
        deps.permission = &permission;
        deps.clock = &clock;
        deps.words.token = LiveWords::tokenFrom(api());
        deps.words.sockets = &sockets;
        deps.words.speechBase = peer->url();
        return deps;
    }
    /// Each side's tone, and the peer's turns: the microphone's socket opens
    /// first, the system audio's after it.
    void converse()
    {
        // Two tones far apart let the test tell later which side's audio reached which socket. The
        // players are kept in members so that their handles outlive this helper.
        mine = server.playTone(440, 20);
        theirs = server.playTone(1000, 20, PulseTestServer::othersSinkName);
        ASSERT_TRUE(mine && theirs);
        // Scripts are matched to sockets in the order these connect. Both texts of a script carry
        // turn number 0, so the second completes the first instead of opening another turn. Frames
        // hold 100 ms each, so the microphone's words arrive after roughly 0.3 s and 0.6 s of its
        // audio, the other side's after 0.4 s and 0.8 s.
        peer->setScripts({
            {PeerStep::onConnect({PeerAction::text(SpeechPeer::begin())}),
             PeerStep::onFrame(3, {PeerAction::text(SpeechPeer::turn(0, "I think we", false, false))}),
             PeerStep::onFrame(6, {PeerAction::text(SpeechPeer::turn(0, "I think we ship Friday.", true, true))})},
            {PeerStep::onConnect({PeerAction::text(SpeechPeer::begin())}),
             PeerStep::onFrame(4, {PeerAction::text(SpeechPeer::turn(0, "When can", false, false))}),
             PeerStep::onFrame(8, {PeerAction::text(SpeechPeer::turn(0, "When can you ship it?", true, true))})},
        });
    }

    /// The 16 kHz samples a connection received.
    std::vector<qint16> heard(int connection) const
    {
        // Frames are joined as raw 16-bit samples, two bytes each. The connection must exist, as
        // the index is not checked: 0 is the microphone's, 1 the system audio's.
        std::vector<qint16> out;
        for (const QByteArray &f : peer->connections()[connection].frames) {
            const auto *s = reinterpret_cast<const qint16 *>(f.constData());
            out.insert(out.end(), s, s + f.size() / 2);
        }
        return out;
    }

    PulseTestServer server;
    Standin::StandinServer http;
    std::shared_ptr<Standin::DictationService> dictation;
    std::unique_ptr<SpeechPeer> peer;
    Platform::QtHttpTransport transport;
    Platform::SystemWebSockets sockets;
    Platform::PulseCaptureBackend mic;
    Platform::PulseSystemAudioBackend system;
    Platform::DesktopMicPermission permission;
    Platform::SystemClock clock;
    CaptureStore capture;
    // Declared after everything its dependencies point to, so the ears are destroyed before the
    // backends, sockets and clock they use.
    std::unique_ptr<SpotterEars> ears;
    std::unique_ptr<ChildProcess> mine;
    std::unique_ptr<ChildProcess> theirs;
};

TEST_F(SpotterEarsPulse, BothSidesStreamTheirOwnAudioAndTheirTurnsComeBackAsMeAndThem)
{
    converse();
    // Partials vanish once their turn is complete, so they are collected as they change. An entry
    // is kept once per id and text, however often the signal repeats it.
    QStringList partials;
    QObject::connect(ears.get(), &SpotterEars::partialsChanged, [&] {
        for (const Turn &t : ears->partials())
            if (!partials.contains(t.id + ": " + t.text))
                partials << t.id + ": " + t.text;
    });

    runTask(ears->start(), std::chrono::seconds(15));
    ASSERT_TRUE(ears->ownsAudio()) << ears->errorText().toStdString();
    ASSERT_EQ(ears->error(), std::nullopt);
    // Describes both sides for the failure message. gtest evaluates what is streamed after an
    // assertion only when it fails, so the lambda is not called in a passing run.
    const auto why = [&] {
        QStringList out;
        for (const SpeechPeer::Record &r : peer->connections())
            out << QStringLiteral("%1 frames, %2 texts").arg(r.frames.size()).arg(r.texts.size());
        out << ears->me()->offReason() << ears->them()->offReason();
        return out.join(QStringLiteral("; ")).toStdString();
    };
    ASSERT_TRUE(waitUntil([&] { return ears->turns().size() == 2; }, std::chrono::seconds(20))) << why();

    QList<Turn> turns = ears->turns();
    // Both sides run in real time, so either turn may be first in the list. Moving the user's to
    // the front lets the checks below use fixed places.
    if (turns[0].who != Turn::Who::you)
        std::swap(turns[0], turns[1]);
    EXPECT_EQ(turns[0].text, "I think we ship Friday.");
    EXPECT_EQ(turns[1].who, Turn::Who::other);
    EXPECT_EQ(turns[1].name, "Them");
    EXPECT_EQ(turns[1].text, "When can you ship it?");
    for (const Turn &t : turns)
        EXPECT_GE(t.atMs, 0);
    EXPECT_TRUE(partials.contains("me-partial: I think we")) << partials.join(" | ").toStdString();
    EXPECT_TRUE(partials.contains("them-partial: When can")) << partials.join(" | ").toStdString();
    EXPECT_TRUE(ears->partials().isEmpty());

    ASSERT_EQ(peer->connections().size(), 2);
    for (int side = 0; side < 2; ++side) {
        const SpeechPeer::Record &r = peer->connections()[side];
        EXPECT_EQ(r.item("min_turn_silence"), "400") << "the conversation's turn settings";
        EXPECT_EQ(r.item("max_turn_silence"), "1100");
        // 3200 bytes are 1600 samples of two bytes, which is 100 ms at 16 kHz.
        for (const QByteArray &f : r.frames)
            ASSERT_EQ(f.size(), 3200);
    }
    // Each socket carries its own side's tone.
    const std::vector<qint16> me = heard(0);
    const std::vector<qint16> them = heard(1);
    // Each side must carry its own tone at more than ten times the power of the other's. Swapped
    // sockets or an even mix of both sides would miss that margin.
    EXPECT_GT(tonePower(me.data(), qsizetype(me.size()), 440), 10 * tonePower(me.data(), qsizetype(me.size()), 1000));
    EXPECT_GT(tonePower(them.data(), qsizetype(them.size()), 1000),
              10 * tonePower(them.data(), qsizetype(them.size()), 440));

    runTask(ears->stop());
    EXPECT_FALSE(ears->ownsAudio());
    // The peer notices the end on its own side of the socket, so this is waited for rather than
    // read right after the stop.
    ASSERT_TRUE(waitUntil([&] { return peer->connections()[0].ended && peer->connections()[1].ended; }));
    for (const SpeechPeer::Record &r : peer->connections())
        EXPECT_TRUE(r.texts.contains(R"({"type":"Terminate"})"));
    EXPECT_EQ(ears->turns().size(), 2) << "what was heard stays after a stop";
}

TEST_F(SpotterEarsPulse, WhatSpotterHeardGoesWithItsNextQuestion)
{
    const auto chat = Standin::installChat(http, std::make_shared<Standin::NotesBook>(),
                                           Standin::bearerOwner("session", QStringLiteral("usr_ada")));
    chat->chunkMs = 2;
    Platform::UserDefaults defaults;
    Platform::Sim::SimAutostart autostart;
    Settings settings(&defaults, &autostart);
    // The controller gets its own ears from the same dependencies. The fixture's ears are not
    // started in this test, so connections 0 and 1 of the peer belong to the controller's.
    SpotterController spotter(&settings, &capture, api(), &defaults);
    spotter.setEars(earsDeps());
    ASSERT_TRUE(spotter.canListen());
    converse();

    runTask(spotter.toggleListening(), std::chrono::seconds(15));
    ASSERT_TRUE(spotter.listening()) << spotter.ears()->errorText().toStdString();
    // The question takes its context from the turns heard so far, so asking before both are there
    // would send a conversation with lines missing.
    ASSERT_TRUE(waitUntil([&] { return spotter.store()->turns().size() == 2; }, std::chrono::seconds(20)));

    spotter.ask();
    ASSERT_TRUE(waitUntil([&] { return !spotter.store()->busy(); }, std::chrono::seconds(10)));
    const auto asked = http.requests("POST", QStringLiteral("/v1/chat"));
    ASSERT_EQ(asked.size(), 1);
    const QString context = QJsonDocument::fromJson(asked.first().body).object().value("context").toString();
    EXPECT_TRUE(context.contains(QStringLiteral("Me: I think we ship Friday."))) << context.toStdString();
    EXPECT_TRUE(context.contains(QStringLiteral("Them: When can you ship it?"))) << context.toStdString();
    // The answer's count of two lines shows that both turns were read by the chat service and not
    // merely sent.
    EXPECT_TRUE(spotter.store()->answer().contains(QStringLiteral("I heard 2 lines")))
        << spotter.store()->answer().toStdString();
    EXPECT_TRUE(spotter.store()->usedMeeting());

    runTask(spotter.toggleListening(), std::chrono::seconds(10));
    EXPECT_FALSE(spotter.listening());
    ASSERT_TRUE(waitUntil([&] { return peer->connections()[0].ended && peer->connections()[1].ended; }));
}

} // namespace
