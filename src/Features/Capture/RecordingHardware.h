#pragma once

#include "Platform/Audio/AudioFiles.h"
#include "Platform/Audio/MeetingSensors.h"
#include "Platform/Audio/MicPermission.h"
#include "Platform/Audio/PulseCapture.h"
#include "Platform/Audio/SleepWatch.h"
#include "Platform/Audio/SystemAudio.h"

namespace Velto {

/// What a recording runs on in the app: the sound server's microphone and
/// output monitor, AAC files, the desktop's microphone answer, logind's
/// sleep notices and the sound server's clients. Made by main() and handed
/// to the root object; tests hand none, and their capture store can't record.
struct RecordingHardware {
    Platform::PulseCaptureEngine mic{Platform::PulseCaptureEngine::Mode::native};
    Platform::PulseSystemAudioBackend system;
    Platform::FfmpegAudioFiles files;
    Platform::DesktopMicPermission permission;
    Platform::LogindSleepWatch sleep;
    Platform::PulseMeetingSensors sensors;
};

} // namespace Velto
