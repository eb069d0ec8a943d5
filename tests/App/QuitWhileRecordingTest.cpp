// Quitting while a recording runs, through the real application delegate,
// the real question box and the capture store recording on a private
// PulseAudio server: "Keep recording" keeps it and leaves Quit working;
// "Stop and save" (or Return) saves the recording and ends the event loop.

#include "App/AppDelegate.h"

#include "Features/Capture/CaptureStore.h"
#include "Features/Capture/RecordingFiles.h"
#include "Features/Capture/MeetingLog.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Platform/Audio/AudioFiles.h"
#include "Platform/Audio/PulseCapture.h"
#include "Platform/Audio/PulseTestServer.h"
#include "Platform/Audio/SystemAudio.h"
#include "Platform/Clock.h"
#include "Platform/Lifecycle/QtApplicationHost.h"
#include "Platform/UserDefaults.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

using namespace Velto;
using namespace Velto::Testing;
using namespace std::chrono_literals;

namespace {

QMessageBox *questionBox()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            return box;
    return nullptr;
}

QAbstractButton *button(QMessageBox *box, const QString &title)
{
    for (QAbstractButton *b : box->buttons())
        if (b->text() == title)
            return b;
    return nullptr;
}

/// How long a file plays, read through to its end.
qint64 playedMs(Platform::AudioFiles &files, const QString &path)
{
    auto reader = files.open(path);
    if (!reader || reader->sampleRate() <= 0)
        return 0;
    std::vector<std::vector<float>> planes(size_t(reader->channels()), std::vector<float>(4096));
    std::vector<float *> heads;
    for (auto &p : planes)
        heads.push_back(p.data());
    qint64 frames = 0;
    while (const int n = reader->read(heads.data(), 4096))
        frames += n;
    return qint64(double(frames) * 1000 / reader->sampleRate());
}

class QuitWhileRecording : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const QString why = server.start(); !why.isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
        CaptureStore::Deps deps;
        deps.hardware = {&mic, &system, &files, &clock, &log};
        deps.root = root();
        deps.clock = &clock;
        store = std::make_unique<CaptureStore>(std::move(deps));
        guard = std::make_unique<CaptureGuard>(store.get());
        delegate.setRecording(guard.get());
        delegate.didFinishLaunching({QStringLiteral("velto")});
    }
    QString root() const { return dir.filePath(QStringLiteral("Recordings")); }

    PulseTestServer server;
    QTemporaryDir dir;
    Platform::PulseCaptureEngine mic{Platform::PulseCaptureEngine::Mode::native};
    Platform::PulseSystemAudioBackend system;
    Platform::FfmpegAudioFiles files;
    Platform::SystemClock clock;
    MeetingLog log{dir.filePath(QStringLiteral("meetings.log"))};
    std::unique_ptr<CaptureStore> store;
    std::unique_ptr<CaptureGuard> guard;
    Platform::QtApplicationHost host;
    Platform::UserDefaults defaults;
    DictationLog dictationLog{dir.filePath(QStringLiteral("dictation.log"))};
    AppDelegate delegate{&host, &defaults, &clock, dictationLog};
};

} // namespace

TEST_F(QuitWhileRecording, KeepRecordingAsksAgainLaterAndStopAndSaveSavesAndQuits)
{
    auto tone = server.playTone(440, 20);
    ASSERT_TRUE(tone);
    runTask(store->start(QStringLiteral("Recording"), std::nullopt, std::nullopt));
    ASSERT_EQ(store->state(), CaptureStore::State::recording) << store->error().toStdString();
    const QString id = store->meta()->id;
    ASSERT_TRUE(waitUntil([&] { return store->elapsedMs() >= 1500; }, 15s));

    // Quit, then "Keep recording": the recording goes on and the app stays.
    delegate.requestQuit();
    ASSERT_TRUE(waitUntil([] { return questionBox() != nullptr; }));
    QMessageBox *box = questionBox();
    EXPECT_EQ(box->text(), QStringLiteral("Velto is recording"));
    ASSERT_NE(button(box, QStringLiteral("Keep recording")), nullptr);
    button(box, QStringLiteral("Keep recording"))->click();
    ASSERT_TRUE(waitUntil([] { return questionBox() == nullptr; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(store->state(), CaptureStore::State::recording);
    const qint64 before = store->elapsedMs();
    ASSERT_TRUE(waitUntil([&] { return store->elapsedMs() > before + 500; }, 15s)) << "still recording";

    // Quit again (the tray's item and Ctrl+Q both come here): it asks
    // again, and Return answers "Stop and save", which ends the app's loop.
    bool timedOut = false;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (QMessageBox *again = questionBox()) {
            answer.stop();
            QTest::keyClick(again, Qt::Key_Return);
        }
    });
    QTimer::singleShot(0, &delegate, [&] {
        delegate.requestQuit();
        answer.start();
    });
    QTimer::singleShot(30s, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    const int code = QCoreApplication::exec();
    ASSERT_FALSE(timedOut) << "the app did not quit";
    EXPECT_EQ(code, 0);

    // What was recorded is on disk with its final metadata...
    EXPECT_EQ(store->state(), CaptureStore::State::idle);
    const QString folder = root() + QLatin1Char('/') + id;
    const auto meta = RecordingFiles::readMeta(folder);
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->stopReason, QStringLiteral("quit"));
    EXPECT_TRUE(meta->endedAt);
    ASSERT_TRUE(meta->durationMs);
    EXPECT_GE(*meta->durationMs, 2000);
    EXPECT_EQ(meta->segments, QStringList{QStringLiteral("seg-0001.m4a")});

    // ...and whole: the next launch joins it into one file, still a quit.
    CaptureStore::Deps deps;
    deps.hardware = {&mic, &system, &files, &clock, &log};
    deps.root = root();
    deps.clock = &clock;
    CaptureStore next(std::move(deps));
    runTask(next.recoverAtLaunch(), 30s);
    const auto joined = RecordingFiles::readMeta(folder);
    ASSERT_TRUE(joined && joined->finalFile);
    EXPECT_EQ(joined->stopReason, QStringLiteral("quit"));
    EXPECT_GE(playedMs(files, folder + QLatin1Char('/') + *joined->finalFile), 2000 - 200);
}
