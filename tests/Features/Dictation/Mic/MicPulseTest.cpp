// The microphone on the real sound server: a private PulseAudio server plays
// a known tone into a null sink whose monitor is the default input, and the
// frames the microphone delivers must carry it.

#include "MicTestSupport.h"

#include "Platform/Audio/PulseCapture.h"
#include "Platform/Audio/PulseTestServer.h"
#include "Platform/Clock.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

using namespace Velto;
using namespace Velto::Testing;

TEST(MicOnPulseAudio, DeliversTheToneThatIsPlaying)
{
    PulseTestServer server;
    if (const QString why = server.start(); !why.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
    QTemporaryDir dir;
    DictationLog log(DictationFiles(Platform::Paths::under(dir.path())).log());

    Platform::PulseCaptureBackend capture;
    Platform::PulseInputReader reader;
    Platform::DesktopMicPermission permission;
    Platform::Sim::SimSleepWatch sleepWatch;
    Platform::SystemClock clock;
    DictationMic mic({&capture, &reader, &permission, &sleepWatch, &clock}, log);

    auto tone = server.playTone(440, 4);
    ASSERT_TRUE(tone);
    runTask(mic.warm(0));
    ASSERT_TRUE(mic.isWarm());
    ASSERT_TRUE(mic.device());
    EXPECT_EQ(mic.device()->transport, Platform::InputTransport::virtual_);
    auto level = mic.levelStream();
    auto frames = runTask(mic.open());

    QByteArray audio;
    ASSERT_TRUE(waitUntil(
        [&] {
            while (auto c = frames.tryNext()) {
                EXPECT_EQ(c->size(), 3200);
                audio += *c;
            }
            return audio.size() >= 3200 * 15;
        },
        std::chrono::seconds(8)));
    runTask(mic.closeTail(0));
    mic.cool();

    // Skip the first chunks, which may hold the start of playback.
    const auto *s = reinterpret_cast<const qint16 *>(audio.constData()) + 1600 * 5;
    const qsizetype n = audio.size() / 2 - 1600 * 5;
    const double at440 = tonePower(s, n, 440);
    EXPECT_GT(at440, 0.01);
    EXPECT_GT(at440, 100 * tonePower(s, n, 1000));
    EXPECT_GT(at440, 100 * tonePower(s, n, 220));
    double lastLevel = -1;
    while (auto v = level.tryNext())
        lastLevel = *v;
    EXPECT_EQ(lastLevel, 0.0); // cooled
    log.flush();
}
