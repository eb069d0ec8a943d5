// What a recording costs with the main window shown: 60 s from a private
// PulseAudio through the app's own recording hardware, as CPU per second of
// audio and wake-ups (voluntary context switches) a second, beside
// `ffmpeg -f pulse` recording the same two sources into fragmented MP4 over
// the same minute. Frames are counted per window.
// Run by hand (offscreen, or QT_QPA_PLATFORM=xcb on Xvfb):
//   build/tests/App/bench/velto_recording_cost_bench
// VELTO_BENCH_SECONDS shortens the minute for a quick look.

#include "App/AppModel.h"
#include "Auth/SessionStore.h"
#include "Backend/Backend.h"
#include "ChildProcess.h"
#include "Features/Capture/CaptureStore.h"
#include "Features/Capture/RecordingHardware.h"
#include "Platform/Clock.h"
#include "Platform/Graphics/RenderLoop.h"
#include "Platform/Sim/MemoryKeychain.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/Sim/SimNotifications.h"
#include "Platform/Sim/SimServices.h"
#include "Platform/UserDefaults.h"
#include "PulseTestServer.h"
#include "StandinServer.h"
#include "Support/RunTask.h"
#include "Support/ServiceAddress.h"

#include <benchmark/benchmark.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>
#include <QtWidgets/QApplication>

#include <VeltoQmlPlugins.h>

#include <memory>

#include <sys/resource.h>
#include <unistd.h>

using namespace Velto;
using namespace Velto::Testing;

namespace {

// Running totals, not rates: a reading means something only as the difference from an earlier one
// of the same process.
struct Usage {
    double cpuSeconds = 0;
    qint64 wakeups = 0;
};

// Covers all threads of this process but not its children, so ffmpeg's cost doesn't end up in the
// app's figures. User and system time are added: 1.25 s and 0.5 s give 1.75.
Usage selfUsage()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return {double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6,
            qint64(ru.ru_nvcsw)};
}

// Another process's CPU time (its stat's utime and stime) and the sum of its
// threads' voluntary switches.
Usage processUsage(pid_t pid)
{
    // Stays at zero for whatever can't be read, for example when the process is gone.
    Usage u;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        // The command name stands in brackets and may itself contain spaces or brackets, so the
        // fields are counted from the last closing one. After "42 (a b) S 1" is cut there, f[0] is
        // "S", the third field of the line; f[11] and f[12] are then the 14th and 15th, utime and
        // stime.
        const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // Both times are in clock ticks: at 100 ticks a second, 150 and 50 make 2 s.
        if (f.size() > 12)
            u.cpuSeconds = double(f[11].toLongLong() + f[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
    }
    // A thread's status file counts that thread's switches alone, so they are summed over the
    // threads alive at this moment.
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task) + QStringLiteral("/status"));
        // A thread can end between the listing and the opening.
        if (!status.open(QIODevice::ReadOnly))
            continue;
        // The label is 24 characters long and the number follows it after white space. Matching
        // from the start of the line leaves out the nonvoluntary count.
        for (const QByteArray &l : status.readAll().split('\n'))
            if (l.startsWith("voluntary_ctxt_switches:"))
                u.wakeups += l.mid(24).trimmed().toLongLong();
    }
    return u;
}

// Builds the whole app around a private sound server, starts a recording, lets ffmpeg record the
// same sources beside it, and only then measures. A set-up step that fails reports its reason and
// returns before the measured loop.
void RecordingWithTheMainWindowShown(benchmark::State &state)
{
    // Unset, zero, negative or unreadable values all give the full 60 seconds.
    const int seconds = qEnvironmentVariableIntValue("VELTO_BENCH_SECONDS") > 0
                            ? qEnvironmentVariableIntValue("VELTO_BENCH_SECONDS")
                            : 60;
    PulseTestServer pulse;
    if (const QString why = pulse.start(); !why.isEmpty()) {
        state.SkipWithError(why.toStdString().c_str());
        return;
    }
    // The tones run 30 s longer than the measurement, so 90 s for a full run. That leaves room for
    // the two waits below, which may take up to 10 s each, and both sources still sound at the
    // end.
    auto mine = pulse.playTone(440, seconds + 30);
    auto theirs = pulse.playTone(1000, seconds + 30, PulseTestServer::othersSinkName);

    Standin::StandinServer server;
    if (server.start() == 0) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    QTemporaryDir dir;
    Platform::Services services = Platform::Sim::makeServices(dir.path());
    Testing::serveFrom(services, server.baseUrl());
    // Has to be replaced before AppModel is built from these services.
    services.clock = std::make_unique<Platform::SystemClock>(); // the writer ticks on real time
    services.defaults->set(QStringLiteral("onboardingDone"), true);
    Platform::Sim::SimNotifications notifications;
    Platform::Sim::SimAutostart autostart;
    // Like the services and simulated parts above, declared before the model that is given it, and
    // so destroyed after it.
    RecordingHardware hardware;
    AppModel model(services, notifications, autostart, &hardware);

    server.on("GET", QStringLiteral("/v1/users/me"),
              Standin::Reply::json(QJsonObject{{QStringLiteral("id"), QStringLiteral("ada")},
                                               {QStringLiteral("email"), QStringLiteral("ada@example.com")},
                                               {QStringLiteral("name"), QStringLiteral("Ada Lovelace")},
                                               {QStringLiteral("onboarded"), true}}));
    // With a token stored, restore asks for the user, and the reply set above signs Ada in.
    Platform::Sim::memoryKeychain(services)->item = QByteArray("token-ada");
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Velto/App/Main.qml")));
    // The model is set as an initial property, so the first evaluation of the bindings already
    // finds it. A component that failed, or whose root isn't a window, leaves the pointer null.
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(
        component.createWithInitialProperties({{QStringLiteral("app"), QVariant::fromValue<QObject *>(&model)}})));
    if (!window) {
        state.SkipWithError(component.errorString().toStdString().c_str());
        return;
    }
    window->show();
    runTask(model.session()->restore());
    runTask(model.capture()->start(QStringLiteral("Bench"), std::nullopt, std::nullopt));
    // Starting can end without a recording; the store's state tells, and its error says why.
    if (model.capture()->state() != CaptureStore::State::recording) {
        state.SkipWithError(("no recording: " + model.capture()->error()).toStdString().c_str());
        return;
    }
    // Settled: the button has faded in and the edge panel is placed.
    waitUntil([&] { return model.capture()->elapsedMs() >= 2000; }, std::chrono::seconds(10));

    ChildProcess ffmpeg;
    const QString out = dir.filePath(QStringLiteral("ffmpeg.m4a"));
    // False when ffmpeg can't be started: the run goes on and simply reports no ffmpeg counters.
    // Its arguments mix the monitors of both sinks into one AAC stream. The wait below ends when
    // the file has its first bytes, when the process ends, or after 10 s.
    const bool floor = ffmpeg.start(QStringLiteral("ffmpeg"),
                                    {QStringLiteral("-nostdin"),
                                     QStringLiteral("-loglevel"),
                                     QStringLiteral("error"),
                                     QStringLiteral("-f"),
                                     QStringLiteral("pulse"),
                                     QStringLiteral("-i"),
                                     QLatin1String(PulseTestServer::sinkName) + QStringLiteral(".monitor"),
                                     QStringLiteral("-f"),
                                     QStringLiteral("pulse"),
                                     QStringLiteral("-i"),
                                     QLatin1String(PulseTestServer::othersSinkName) + QStringLiteral(".monitor"),
                                     QStringLiteral("-filter_complex"),
                                     QStringLiteral("amerge=inputs=2"),
                                     QStringLiteral("-c:a"),
                                     QStringLiteral("aac"),
                                     QStringLiteral("-b:a"),
                                     QStringLiteral("128k"),
                                     QStringLiteral("-movflags"),
                                     QStringLiteral("+frag_keyframe+empty_moov"),
                                     QStringLiteral("-f"),
                                     QStringLiteral("mp4"),
                                     out});
    // ffmpeg's start-up is not the minute's cost.
    if (floor)
        waitUntil([&] { return QFile(out).size() > 0 || !ffmpeg.running(); }, std::chrono::seconds(10));

    // Never reset, which fits a benchmark of exactly one iteration.
    int frames = 0;
    QList<QMetaObject::Connection> links;
    // Links the windows that exist by now, which is why the recording was started and settled
    // first.
    for (QWindow *w : QGuiApplication::topLevelWindows())
        if (auto *quick = qobject_cast<QQuickWindow *>(w))
            links << QObject::connect(quick, &QQuickWindow::frameSwapped, [&frames] { ++frames; });

    for (auto _ : state) {
        const Usage before = selfUsage();
        const Usage ffBefore = floor ? processUsage(ffmpeg.pid()) : Usage{};
        const qint64 audioBefore = model.capture()->elapsedMs();
        // The app's timers and drawing need this thread's event loop; sleeping here would stall
        // what is being measured.
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        const Usage after = selfUsage();
        const Usage ffAfter = floor ? processUsage(ffmpeg.pid()) : Usage{};
        // Taken from the recording's own clock, which can differ a little from the time waited.
        const double audio = double(model.capture()->elapsedMs() - audioBefore) / 1000.0;
        state.SetIterationTime(seconds);
        state.counters["audio_s"] = audio;
        // CPU seconds per 100 seconds of audio: 3 s of CPU over 60 s of audio give 5. For ffmpeg
        // the time waited is the divisor, as its audio isn't measured.
        state.counters["cpu_pct"] = 100 * (after.cpuSeconds - before.cpuSeconds) / audio;
        state.counters["wakeups_per_s"] = double(after.wakeups - before.wakeups) / seconds;
        state.counters["frames_per_s"] = double(frames) / seconds;
        if (floor) {
            state.counters["ffmpeg_cpu_pct"] = 100 * (ffAfter.cpuSeconds - ffBefore.cpuSeconds) / seconds;
            state.counters["ffmpeg_wakeups_per_s"] = double(ffAfter.wakeups - ffBefore.wakeups) / seconds;
        }
    }
    // The connected function refers to the local frame count, which is destroyed before the window
    // that could still draw.
    for (const auto &link : links)
        QObject::disconnect(link);
    ffmpeg.stop();
    // The recording is ended while the window and the sound server still exist.
    runTask(model.capture()->stop(CaptureStore::StopReason::you));
    window.reset();
}
// A second iteration would need the tones to last longer. The reported time is the one set by hand
// in the loop.
BENCHMARK(RecordingWithTheMainWindowShown)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    // The platform is chosen when QApplication is constructed, so this comes before it. A value
    // that is already set, such as xcb, is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VELTO_UNDER_TEST", "1");
    QApplication app(argc, argv);
    Velto::Platform::chooseRenderLoop(); // as the app does
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
