#pragma once

// A dictation whose cloud pass runs over loopback: the session's stream on
// a real socket to the stand-in's speech peer (its cues make the stream
// late, lagging, slow or dropped), the second hearing and the clean-up on
// the stand-in's routes; the controller's waits run on the fake clock.

#include "SessionTestSupport.h"

#include "Features/Dictation/Cloud/StreamOpener.h"
#include "Platform/WebSocket/WebSocket.h"
#include "SpeechPeer.h"

namespace Velto::Testing {

class LoopbackSpeechFixture : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        peer = std::make_unique<Standin::SpeechPeer>(
            [svc = service](const QString &token) { return svc->isSpeechToken(token); });
        ASSERT_NE(peer->start(), 0);
        signIn();
        settings->setDictationOutput(Settings::DictationOutput::accurate);
    }
    /// The controller with its stream, kept audio and race on the real seams.
    DictationController &makeStreaming(std::function<void(DictationController::Deps &)> adjust = {})
    {
        auto &c = make([&](DictationController::Deps &d) {
            d.streams = std::make_shared<Cloud::SocketStreams>(std::make_shared<Platform::SystemWebSockets>(), *clock,
                                                               peer->url(),
                                                               [log = log.get()](const QString &l) { log->append(l); });
            if (adjust)
                adjust(d);
        });
        return c;
    }

    /// Says `text` for `audioMs` of loud audio while the key is held, waits
    /// until the peer has this session's connection and (unless `begun` is
    /// false: frames wait for "Begin") every frame of the audio, lets go and runs the fake clock until
    /// the session has concluded (or `ended` holds). The clock stands still
    /// while a second hearing is out at the stand-in and creeps while a
    /// clean-up is, so their real round trips never eat the controller's
    /// virtual deadlines.
    void speak(const QString &text, int audioMs, bool begun = true,
               std::chrono::milliseconds limit = std::chrono::seconds(30), std::function<bool()> ended = {})
    {
        words = text;
        const int transcribed = service->transcribeCalls();
        const qsizetype polishes = server.requests("POST", polishPath()).size();
        const qsizetype connections = peer->connections().size();
        press();
        at(clock->uptimeMs() - t0 + 250);
        // The microphone's audio in 100 ms pieces, as a sound server gives it.
        for (int sent = 0; sent < audioMs; sent += 100) {
            capture.engine()->pushSamples(loud(1600));
            clock->advance(std::chrono::milliseconds(100));
            settle();
        }
        const auto s = controller->session();
        ASSERT_TRUE(waitUntil([&] {
            clock->advance(std::chrono::milliseconds(10));
            return text.isEmpty() || !s->liveText.isEmpty();
        })) << s->liveText.toStdString();
        // The peer has the connection, and with a begun stream the audio.
        ASSERT_TRUE(waitUntil(
            [&] {
                if (peer->connections().size() <= connections)
                    return false;
                const auto &conn = peer->connections().last();
                return !begun || conn.ended || conn.frames.size() >= audioMs / 100;
            },
            std::chrono::seconds(10)))
            << "frames at the peer: "
            << (peer->connections().size() <= connections ? -1 : int(peer->connections().last().frames.size()));
        release();
        ASSERT_TRUE(waitUntil(
            [&] {
                const bool hearingOut = s->race && s->race->trigger && !s->race->deepgramDone
                                        && service->transcribeCalls() > transcribed;
                const bool polishOut = !s->polish && server.requests("POST", polishPath()).size() > polishes;
                if (ended && ended())
                    return true;
                if (!hearingOut)
                    clock->advance(std::chrono::milliseconds(polishOut ? 1 : 10));
                return s->concluded;
            },
            limit))
            << hud.join(u',').toStdString() << "\n"
            << lines().join(u'\n').toStdString();
    }

    static QString polishPath() { return QStringLiteral("/v1/operator/dictation-polish"); }

    std::unique_ptr<Standin::SpeechPeer> peer;
};

} // namespace Velto::Testing
