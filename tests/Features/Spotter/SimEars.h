#pragma once

// What Spotter's ears run on in a test: a scripted 16 kHz microphone and
// system audio, a permission that can refuse, and the socket double behind
// a token source that always answers.

#include "Features/Spotter/SpotterEars.h"
#include "Platform/Sim/SimAudio.h"
#include "Platform/Sim/SimSystemAudio.h"
#include "Platform/Sim/SimWebSocket.h"

namespace Velto::Testing {

struct SimEars {
    SimEars()
    {
        mic.script.output = mic.script.input = Platform::AudioFormat{16000, 1, Platform::SampleType::Float32};
        system.layout = Platform::SystemAudioLayout{true, true, false, 32, 1, 16000};
    }
    /// Without a clock the streams end without their wait after Terminate.
    SpotterEars::Deps deps()
    {
        SpotterEars::Deps out;
        out.mic = &mic;
        out.system = &system;
        out.permission = &permission;
        out.words.token = []() -> QCoro::Task<SttToken> { co_return SttToken{QStringLiteral("token")}; };
        out.words.sockets = &sockets;
        out.words.speechBase = QUrl(QStringLiteral("ws://127.0.0.1:9"));
        return out;
    }

    Platform::Sim::SimCaptureBackend mic;
    Platform::Sim::SimSystemAudioBackend system;
    Platform::Sim::SimMicPermission permission;
    Platform::Sim::SimWebSockets sockets;
};

} // namespace Velto::Testing
