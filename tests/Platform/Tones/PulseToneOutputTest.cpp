// Tones on the real sound server: a private PulseAudio server whose default
// sink is a null sink; what the HUD plays there must be heard on its monitor.

#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/HUD/WidgetSounds.h"
#include "Features/Dictation/Mic/DictationMic.h"
#include "Platform/Audio/PulseCapture.h"
#include "Platform/Audio/PulseTestServer.h"
#include "Platform/Clock.h"
#include "Platform/Sim/SimAudio.h"
#include "Platform/Tones/PulseToneOutput.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

using namespace Velto;
using namespace Velto::Testing;

TEST(PulseToneOutput, TheSealIsHeardOnTheDefaultSinksMonitorAndTheSinkStopsAfterTwoSeconds)
{
    PulseTestServer server;
    if (const QString why = server.start(); !why.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
    // Listen to what the computer plays: the default sink's monitor.
    ASSERT_TRUE(server.pactl({QStringLiteral("set-default-source"),
                              QLatin1String(PulseTestServer::othersSinkName) + QStringLiteral(".monitor")}));
    QTemporaryDir dir;
    DictationLog log(DictationFiles(Platform::Paths::under(dir.path())).log());

    Platform::PulseCaptureBackend capture;
    Platform::PulseInputReader reader;
    Platform::DesktopMicPermission permission;
    Platform::Sim::SimSleepWatch sleepWatch;
    Platform::SystemClock clock;
    DictationMic mic({&capture, &reader, &permission, &sleepWatch, &clock}, log);
    runTask(mic.warm(0));
    auto frames = runTask(mic.open());

    Platform::PulseToneOutput output;
    WidgetSounds sounds(output, clock);
    QByteArray audio;
    auto drain = [&] {
        while (auto c = frames.tryNext())
            audio += *c;
    };
    // Three seals, each once the one before has gone out.
    for (int i = 0; i < 3; ++i) {
        sounds.play(WidgetSounds::Tone::seal);
        ASSERT_TRUE(output.isRunning()) << "the sink started";
        ASSERT_TRUE(waitUntil(
            [&] {
                drain();
                return !output.isPlaying();
            },
            std::chrono::seconds(5)));
    }
    const qsizetype before = audio.size();
    ASSERT_TRUE(waitUntil(
        [&] {
            drain();
            return audio.size() >= before + 3200 * 5;
        },
        std::chrono::seconds(5)));
    runTask(mic.closeTail(0));
    mic.cool();

    const auto *s = reinterpret_cast<const qint16 *>(audio.constData());
    const qsizetype n = audio.size() / 2;
    const double tones = tonePower(s, n, 660) + tonePower(s, n, 880);
    EXPECT_GT(tones, 1e-6) << "the seal reached the monitor";
    EXPECT_GT(tones, 20 * (tonePower(s, n, 2000) + tonePower(s, n, 3000)));

    // Two seconds after the last tone the sink is let go.
    EXPECT_TRUE(waitUntil([&] { return !output.isRunning(); }, std::chrono::seconds(4)));
}
