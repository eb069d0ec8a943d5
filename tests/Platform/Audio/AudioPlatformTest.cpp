/*
 * Exercises the audio platform layer from plain property mapping up to live capture, process
 * sensing and sleep signals. The mapping tests need no service; the capture and sensor tests talk
 * to a private PulseAudio server, to a socket path where nothing listens, or to a listener that
 * hangs up; the sleep test plays logind on a private D-Bus daemon. Capture callbacks only record
 * what they see in atomics or under a mutex, and the test body polls that with waitUntil() before
 * it judges. PULSE_SERVER is process-wide and picks the server, so it must be set before a client
 * object connects.
 */
#include "Platform/Audio/InputDevice.h"
#include "Platform/Audio/MeetingSensors.h"
#include "Platform/Audio/SystemAudio.h"
#include "Platform/Audio/PulseCapture.h"
#include "Platform/Audio/SleepWatch.h"
#include "Platform/Audio/PulseTestServer.h"
#include "Support/RunTask.h"

#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>
#include <QtCore/QTimer>
#include <QtDBus/QDBusMessage>
#include <QtTest/QSignalSpy>

#include <atomic>
#include <mutex>
#include <thread>

using namespace Velto;
using namespace Velto::Platform;
using namespace Velto::Testing;

TEST(InputTransport, SourcePropertiesMapToTransports)
{
    struct Row {
        QMap<QString, QString> props;
        InputTransport expected;
    };
    const auto p = [](std::initializer_list<std::pair<const char *, const char *>> kv) {
        QMap<QString, QString> m;
        for (const auto &[k, v] : kv)
            m.insert(QString::fromLatin1(k), QString::fromLatin1(v));
        return m;
    };
    // Several rows pin which property wins. A "filter" class makes a source virtual even on the
    // pci bus, a webcam on usb is still usb, firewire is counted as usb, and bluez5 is enough for
    // bluetooth without a bus. An unlisted bus such as hdmi, or no properties at all, ends as
    // other.
    const Row rows[] = {
        {p({{"device.api", "alsa"}, {"device.bus", "pci"}, {"device.form_factor", "internal"}}),
         InputTransport::builtIn},
        {p({{"device.api", "alsa"}, {"device.form_factor", "internal"}}), InputTransport::builtIn},
        {p({{"device.api", "alsa"}, {"device.bus", "usb"}, {"device.form_factor", "webcam"}}), InputTransport::usb},
        {p({{"device.api", "alsa"}, {"device.bus", "firewire"}}), InputTransport::usb},
        {p({{"device.api", "bluez"}, {"device.bus", "bluetooth"}}), InputTransport::bluetooth},
        {p({{"device.api", "bluez5"}}), InputTransport::bluetooth},
        {p({{"device.class", "monitor"}}), InputTransport::virtual_},
        {p({{"device.class", "filter"}, {"device.bus", "pci"}}), InputTransport::virtual_},
        {p({{"device.api", "alsa"}, {"device.bus", "hdmi"}}), InputTransport::other},
        {p({}), InputTransport::other},
    };
    for (const Row &row : rows)
        EXPECT_EQ(transportFromProperties(row.props), row.expected) << row.props.values().join(u',').toStdString();
}

TEST(InputDevice, LineAndRawWords)
{
    const InputDevice d{QStringLiteral("x"), QStringLiteral("Built-in Microphone"), 48000, InputTransport::builtIn};
    EXPECT_EQ(d.line(), QStringLiteral("Built-in Microphone (builtIn, 48000 Hz)"));
    EXPECT_EQ(transportName(InputTransport::virtual_), QStringLiteral("virtual"));
    EXPECT_EQ(transportFromName(QStringLiteral("airPlay")), InputTransport::airPlay);
    // An unknown word gives nullopt rather than other, and a capital letter is enough to make a
    // word unknown.
    EXPECT_EQ(transportFromName(QStringLiteral("Bluetooth")), std::nullopt);
}

TEST(InputDevice, SourceWithoutNameOrDescriptionGetsFallbacks)
{
    const QMap<QString, QString> usb{{QStringLiteral("device.bus"), QStringLiteral("usb")}};
    // The index only matters when the source has no name: 7 becomes the uid "device-7". In the
    // second call the name is given and the same 7 leaves no trace.
    EXPECT_EQ(inputDeviceFromSource({}, {}, 7, 44100, usb),
              (InputDevice{QStringLiteral("device-7"), QStringLiteral("Microphone"), 44100, InputTransport::usb}));
    EXPECT_EQ(inputDeviceFromSource(QStringLiteral("alsa_input.usb-Mic"), QStringLiteral("USB Mic"), 7, 48000, usb),
              (InputDevice{QStringLiteral("alsa_input.usb-Mic"), QStringLiteral("USB Mic"), 48000,
                           InputTransport::usb}));
}

TEST(PulseInputReader, WithoutAServerThereIsNoInput)
{
    QTemporaryDir dir;
    const QByteArray old = qgetenv("PULSE_SERVER");
    // The socket path lies in a new, empty folder, so connecting must fail even on a machine where
    // a real server runs.
    qputenv("PULSE_SERVER", ("unix:" + dir.path() + "/none").toUtf8());
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(PulseInputReader().currentInput(), std::nullopt);
    // Having no server must be noticed promptly: the reader may not sit out a long connection
    // timeout.
    EXPECT_LT(t.elapsed(), 1500);
    PulseCaptureEngine engine;
    EXPECT_THROW(runTask(engine.start()), CaptureError);
    qputenv("PULSE_SERVER", old);
}

// Gives each test a private server of its own. start() returns the reason it failed, or an empty
// string on success, and a reason goes to the macro that reports the service as unavailable. The
// server is a fixture member, so it outlives the engines and sensors a test body creates.
class PulseBackend : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const QString why = server.start(); !why.isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
    }
    PulseTestServer server;
};

TEST_F(PulseBackend, ReadsTheDefaultSource)
{
    const auto device = PulseInputReader().currentInput();
    ASSERT_TRUE(device);
    // The server's start() makes the monitor of its first null sink the default source. A monitor
    // counts as virtual, which is why no hardware transport is expected here.
    EXPECT_EQ(device->uid, QStringLiteral("velto_test.monitor"));
    EXPECT_EQ(device->name, QStringLiteral("Monitor of VeltoTest"));
    EXPECT_GT(device->sampleRate, 0);
    EXPECT_EQ(device->transport, InputTransport::virtual_);
}

TEST_F(PulseBackend, EngineHandsSixteenKilohertzBuffersToItsTapAndReportsNewInputs)
{
    PulseCaptureEngine engine;
    EXPECT_EQ(engine.outputFormat(), (AudioFormat{16000, 1, SampleType::Int16}));
    std::mutex lock;
    std::vector<int> sizes;
    std::atomic<int> buffers{0};
    // The size is stored before the counter goes up, so once buffers reads 4 at least four sizes
    // are in the vector. The counter is atomic because waitUntil() polls it without taking the
    // lock.
    engine.installTap(1024, [&](const AudioBuffer &b) {
        std::lock_guard g(lock);
        sizes.push_back(b.frames);
        ++buffers;
    });
    runTask(engine.start());
    // Without a sink argument the tone goes to the sink whose monitor is the default source. Keep
    // the returned process in a variable: dropping it stops the tone. Four buffers of 1024 frames
    // at 16 kHz are about 256 ms of sound.
    auto tone = server.playTone(440, 1);
    ASSERT_TRUE(waitUntil([&] { return buffers.load() >= 4; }, std::chrono::seconds(5)));
    {
        std::lock_guard g(lock);
        for (int n : sizes)
            EXPECT_EQ(n, 1024);
    }

    // The spy has to exist before the module is loaded, or the signal could pass unseen. A new
    // null sink also brings a monitor source, and that is the new input the engine should report.
    QSignalSpy changed(&engine, &CaptureEngine::configurationChanged);
    ASSERT_TRUE(server.pactl(
        {QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=second")}));
    EXPECT_TRUE(waitUntil([&] { return changed.count() > 0; }));

    engine.removeTap();
    // Read right after removeTap(), so the later comparison also fails if the old tap is still
    // called once removeTap() has returned.
    const int before = buffers.load();
    // Capture goes on (a new tap sees buffers); none reach the removed one.
    std::atomic<int> later{0};
    engine.installTap(1024, [&](const AudioBuffer &) { ++later; });
    ASSERT_TRUE(waitUntil([&] { return later.load() >= 2; }, std::chrono::seconds(5)));
    EXPECT_EQ(buffers.load(), before);
    engine.stop();
}

TEST_F(PulseBackend, ARecordingTakesTheDefaultSourceAsItIsInFloat)
{
    PulseCaptureEngine engine(PulseCaptureEngine::Mode::native);
    // In native mode the format comes from the source itself, so there is no rate to tell until
    // prepare() has asked the server.
    EXPECT_EQ(engine.outputFormat().sampleRate, 0) << "unknown before prepare()";
    runTask(engine.prepare());
    const AudioFormat f = engine.outputFormat();
    EXPECT_GT(f.sampleRate, 0);
    EXPECT_EQ(f.channels, 2);
    EXPECT_EQ(f.type, SampleType::Float32);
    std::atomic<int> buffers{0};
    // The callback only lowers this flag on a mismatch in length or format; the verdict is given
    // by the test body after three buffers have come in.
    std::atomic<bool> formatsAgree{true};
    engine.installTap(2048, [&](const AudioBuffer &b) {
        if (b.frames != 2048 || !(b.format == f))
            formatsAgree = false;
        ++buffers;
    });
    runTask(engine.start());
    EXPECT_TRUE(engine.isRunning());
    ASSERT_TRUE(waitUntil([&] { return buffers.load() >= 3; }, std::chrono::seconds(5)));
    EXPECT_TRUE(formatsAgree.load());
    engine.stop();
    EXPECT_FALSE(engine.isRunning());
}

TEST_F(PulseBackend, ASourceAtARateAacCannotCarryIsRecordedAt48Kilohertz)
{
    // 50000 Hz is not among AAC's sampling rates, so prepare() must fall back to 48000. The sink
    // is loaded before its monitor, named after it as "odd.monitor", can be made the default
    // source.
    ASSERT_TRUE(server.pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                              QStringLiteral("sink_name=odd"), QStringLiteral("rate=50000")}));
    ASSERT_TRUE(server.pactl({QStringLiteral("set-default-source"), QStringLiteral("odd.monitor")}));
    PulseCaptureEngine engine(PulseCaptureEngine::Mode::native);
    runTask(engine.prepare());
    EXPECT_EQ(engine.outputFormat().sampleRate, 48000);

    ASSERT_TRUE(server.pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                              QStringLiteral("sink_name=cd"), QStringLiteral("rate=44100")}));
    ASSERT_TRUE(server.pactl({QStringLiteral("set-default-source"), QStringLiteral("cd.monitor")}));
    // The same engine is prepared a second time, so it must ask for the default source again and
    // replace the 48000 it found before.
    runTask(engine.prepare());
    EXPECT_EQ(engine.outputFormat().sampleRate, 44100) << "a rate AAC takes is kept";
}

TEST_F(PulseBackend, SystemAudioIsTheDefaultOutputsMonitorInSmallCycles)
{
    // Played into the sink that is the default output, not the one the microphone hears. Its
    // samples swing to half scale, 16384 of 32768 or about 0.5, so a peak above 0.3 shows that the
    // tone arrived and not silence.
    auto tone = server.playTone(1000, 3, PulseTestServer::othersSinkName);
    ASSERT_TRUE(tone);
    PulseSystemAudioBackend backend;
    auto stream = backend.freshStream();
    std::mutex lock;
    std::vector<qsizetype> sizes;
    float peak = 0;
    const SystemAudioLayout layout = stream->start([&](const std::vector<SystemAudioBuffer> &buffers) {
        std::lock_guard g(lock);
        for (const auto &b : buffers) {
            sizes.push_back(b.data.size());
            const auto *s = reinterpret_cast<const float *>(b.data.constData());
            for (qsizetype i = 0; i < b.data.size() / 4; ++i)
                peak = std::max(peak, std::abs(s[i]));
        }
    });
    EXPECT_EQ(layout.sampleRate, 48000) << "the output's own rate";
    EXPECT_EQ(layout.channelsPerFrame, 2);
    EXPECT_TRUE(layout.isFloat && layout.linearPcm && !layout.nonInterleaved);
    ASSERT_TRUE(waitUntil(
        [&] {
            std::lock_guard g(lock);
            // Waiting for at least 20 sizes also keeps the begin() + 5 below inside the vector.
            return sizes.size() >= 20 && peak > 0.3f;
        },
        std::chrono::seconds(5)));
    stream->stop();
    std::lock_guard g(lock);
    // 48000 frames a second times 2 channels times 4 bytes, divided by 50, is 7680 bytes. The
    // limit of three cycles is thus 23040 bytes or 60 ms, and the first five buffers are exempt
    // from it.
    const qsizetype cycle = 48000 * 2 * 4 / 50; // 20 ms
    EXPECT_LE(*std::max_element(sizes.begin() + 5, sizes.end()), 3 * cycle) << "no backlogs of seconds";
}

TEST_F(PulseBackend, AudioProcessesAreTheServersPlayingClientsByPid)
{
    PulseMeetingSensors sensors;
    auto tone = server.playTone(440, 3, PulseTestServer::othersSinkName);
    ASSERT_TRUE(tone);
    std::vector<SensedProcess> now;
    // The player is a separate process that needs time to connect, so the list is read again until
    // an output shows. The last reading stays in now, and the search after the wait relies on it
    // holding a playing process.
    ASSERT_TRUE(waitUntil([&] {
        now = sensors.audioProcesses();
        return std::any_of(now.begin(), now.end(), [](const SensedProcess &p) { return p.output; });
    }));
    const auto playing = std::find_if(now.begin(), now.end(), [](const SensedProcess &p) { return p.output; });
    EXPECT_GT(playing->pid, 0);
    EXPECT_NE(playing->pid, qint32(getpid()));
    EXPECT_FALSE(playing->input);
    EXPECT_FALSE(playing->appId.isEmpty());

    // Dropping the process ends the player, and its entry must then lose its output or leave the
    // list.
    tone.reset();
    EXPECT_TRUE(waitUntil([&] {
        now = sensors.audioProcesses();
        return std::none_of(now.begin(), now.end(), [](const SensedProcess &p) { return p.output; });
    }));
}

TEST_F(PulseBackend, AReadingIsAtHandUntilTheServerAnnouncesAChange)
{
    PulseMeetingSensors sensors;
    // A kept reading exists only after reading() has been called; asking for one at hand does not
    // itself take a reading.
    EXPECT_FALSE(sensors.readingAtHand()) << "nothing was read yet";
    const auto first = sensors.reading();
    const auto kept = sensors.readingAtHand();
    ASSERT_TRUE(kept) << "nothing changed since the reading";
    EXPECT_EQ(kept->processes, first.processes);

    auto tone = server.playTone(440, 3, PulseTestServer::othersSinkName);
    ASSERT_TRUE(tone);
    // The change is announced by the server some time after the player starts, so the old reading
    // may stay valid for a moment and has to be polled.
    ASSERT_TRUE(waitUntil([&] { return !sensors.readingAtHand(); })) << "a new stream makes the kept reading stale";
    const auto playing = [](const std::vector<SensedProcess> &all) {
        return std::any_of(all.begin(), all.end(), [](const SensedProcess &p) { return p.output; });
    };
    // The first new reading may be taken before the tone is listed as playing, so readings are
    // repeated until it is. The kept copy must then show the tone as well.
    ASSERT_TRUE(waitUntil([&] { return playing(sensors.reading().processes); }));
    const auto again = sensors.readingAtHand();
    ASSERT_TRUE(again);
    EXPECT_TRUE(playing(again->processes));
}

TEST(PulseMeetingSensors, WithoutAServerThereAreNoProcesses)
{
    QTemporaryDir dir;
    const QByteArray old = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", ("unix:" + dir.path() + "/none").toUtf8());
    // The two classes answer a missing server differently: the sensors give an empty list, while
    // starting system audio throws with the stage and a status other than zero.
    EXPECT_TRUE(PulseMeetingSensors().audioProcesses().empty());
    try {
        PulseSystemAudioBackend().freshStream()->start([](const std::vector<SystemAudioBuffer> &) {});
        ADD_FAILURE() << "started without a server";
    } catch (const SystemAudioFailure &e) {
        EXPECT_EQ(e.stage, SystemAudioFailure::Stage::capture);
        EXPECT_NE(e.status, 0);
    }
    qputenv("PULSE_SERVER", old);
}

TEST(PulseMeetingSensors, AServerThatIsDownIsTriedLessAndLessOften)
{
    // A listener that hangs up on every client, as a server does that is
    // going down: each try of the sensors is one connection here.
    QTemporaryDir dir;
    QLocalServer down;
    ASSERT_TRUE(down.listen(dir.path() + QStringLiteral("/native")));
    int tries = 0;
    QObject::connect(&down, &QLocalServer::newConnection, [&] {
        // One newConnection signal can stand for several waiting clients, so the queue is emptied
        // each time. The handler runs on the thread that processes the listener's events, which is
        // why tries can be a plain int.
        while (QLocalSocket *client = down.nextPendingConnection()) {
            ++tries;
            client->abort();
            client->deleteLater();
        }
    });
    const QByteArray old = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", ("unix:" + down.fullServerName()).toUtf8());
    PulseMeetingSensors sensors;
    // Read as the meeting detector does, though many times a second: 3.5 s
    // of asking leaves room for the tries at 0, 1 and 3 s.
    std::atomic<bool> reading{true};
    std::atomic<int> reads{0};
    // The asking needs a thread of its own: the listener accepts only while the test's thread
    // processes events, so a call that waited for the server on that thread would hold up its own
    // answer.
    std::thread asker([&] {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 3500) {
            EXPECT_TRUE(sensors.audioProcesses().empty());
            ++reads;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        reading = false;
    });
    // The listener accepts on this thread.
    while (reading)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    asker.join();
    qputenv("PULSE_SERVER", old);
    // Pauses of 20 ms allow at most about 175 readings in 3.5 s. More than 20 shows that asking
    // between two tries returns quickly instead of waiting for the next one.
    EXPECT_GT(reads.load(), 20);
    EXPECT_GE(tries, 1);
    // Tries at 0, 1 and 3 s make three connections. With one for every reading the count would run
    // far past that.
    EXPECT_LE(tries, 3) << "a try per reading, not tries spaced out";
}

TEST(LogindSleepWatch, PrepareForSleepTrueMeansGoingToSleep)
{
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("dbus-daemon is not installed");
    ChildProcess bus;
    // The last argument keeps standard output, where the daemon prints its address for readLine().
    // With --nofork the daemon stays the child itself, so ending the child ends the bus.
    ASSERT_TRUE(bus.start(QStringLiteral("dbus-daemon"),
                          {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")},
                          {}, std::nullopt, true));
    const QString address = QString::fromUtf8(bus.readLine(5000)).trimmed();
    ASSERT_FALSE(address.isEmpty());
    {
        // Two connections to one bus: one belongs to the watch, the other plays logind. The block
        // around them makes the watch and these handles go away before the connections are closed
        // by name below.
        auto watched = QDBusConnection::connectToBus(address, QStringLiteral("velto-watch"));
        auto logind = QDBusConnection::connectToBus(address, QStringLiteral("velto-logind"));
        // Owning this name makes signals from this connection match a subscription to logind's
        // service.
        ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));
        LogindSleepWatch watch(watched);
        ASSERT_TRUE(watch.isWatching());
        QSignalSpy sleeping(&watch, &SleepWatch::willSleep);
        // A marker signal of the test's own follows both: the bus keeps their
        // order, so once the marker is in (it starts the timer) the watch
        // has seen the other two.
        QTimer marker;
        // The timer serves only as a flag: start() makes it active, and with an hour to run it
        // does not go inactive again before it is checked.
        marker.setInterval(std::chrono::hours(1));
        ASSERT_TRUE(watched.connect(QString(), QStringLiteral("/org/freedesktop/login1"),
                                    QStringLiteral("org.velto.Test"), QStringLiteral("Marker"), &marker,
                                    SLOT(start())));
        // False announces waking and true going to sleep. A watch that ignored the argument would
        // report two sleeps instead of the one expected.
        for (bool going : {false, true}) {
            auto signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"));
            signal << going;
            logind.send(signal);
        }
        logind.send(QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                               QStringLiteral("org.velto.Test"), QStringLiteral("Marker")));
        ASSERT_TRUE(waitUntil([&] { return marker.isActive(); }));
        EXPECT_EQ(sleeping.count(), 1);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("velto-watch"));
    QDBusConnection::disconnectFromBus(QStringLiteral("velto-logind"));
}
