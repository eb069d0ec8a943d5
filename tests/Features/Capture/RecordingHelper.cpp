// Records from the sound server into the folder given, printing "ms <n>"
// for every tick, until it is killed. The crash test kills it with SIGKILL.

#include "Features/Capture/RecordingEngine.h"
#include "Platform/Audio/AudioFiles.h"
#include "Platform/Audio/PulseCapture.h"
#include "Platform/Audio/SystemAudio.h"
#include "Platform/Clock.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#include <cstdio>

using namespace Velto;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    Platform::PulseCaptureEngine mic(Platform::PulseCaptureEngine::Mode::native);
    Platform::PulseSystemAudioBackend system;
    Platform::FfmpegAudioFiles files;
    Platform::SystemClock clock;
    RecordingEngine engine({&mic, &system, &files, &clock, nullptr});
    std::optional<RecordingEngine::Started> started;
    auto body = [&]() -> QCoro::Task<> {
        try {
            started = co_await engine.start(QString::fromLocal8Bit(argv[1]), [](const WriterTick &t) {
                std::printf("ms %lld\n", static_cast<long long>(t.ms));
                std::fflush(stdout);
            });
        } catch (const std::exception &e) {
            std::printf("failed %s\n", e.what());
            std::fflush(stdout);
            QCoreApplication::exit(1);
        }
    };
    auto run = body();
    return app.exec();
}
