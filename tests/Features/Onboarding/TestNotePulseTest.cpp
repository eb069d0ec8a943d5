// The test recording end to end: the step drives the real capture store on
// a private PulseAudio server that hears spoken words, the real upload queue
// sends the recording to the stand-in, and the notes store follows the note
// the stand-in writes from it through each status to ready.

#include "Features/Onboarding/TestNoteStep.h"

#include "Backend/APIClient.h"
#include "Backend/Backend.h"
#include "Features/Capture/CaptureStore.h"
#include "Features/Uploads/LiveUploadTransport.h"
#include "Features/Uploads/UploadCenter.h"
#include "Features/Uploads/UploadGate.h"
#include "Features/Capture/MeetingLog.h"
#include "Features/Notes/NotesStore.h"
#include "Platform/Audio/AudioFiles.h"
#include "Platform/Audio/PulseCapture.h"
#include "Platform/Audio/PulseTestServer.h"
#include "Platform/Audio/SystemAudio.h"
#include "Platform/Clock.h"
#include "Platform/Sim/MemoryKeychain.h"
#include "Platform/Sim/SimServices.h"
#include "Seed.h"
#include "StandinServer.h"
#include "Support/RunTask.h"
#include "Support/Spoken.h"
#include "Support/SystemTest.h"
#include "UploadService.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

using namespace Velto;
using namespace Velto::Testing;
using namespace std::chrono_literals;
using Kind = TestNotePhase::Kind;

namespace {

// SetUp puts the upload queue and the notes store on one APIClient, and kickUploads passes each
// saved recording from the capture store to the queue. The tests create the step themselves,
// because one of them needs a recording to be running before the step appears.
class TestNoteOnPulse : public ::testing::Test {
protected:
    void SetUp() override
    {
        // start() answers with the reason it failed, so an empty string means the server is up.
        if (const QString why = pulse.start(); !why.isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
        const std::vector<float> said = spoken(QStringLiteral("This is my first test of the microphone."));
        if (said.empty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("espeak-ng is not installed");
        // Six copies of the sentence with 0.4 seconds of quiet after each keep the voice going
        // while the step starts and records; one short sentence could be over before the
        // microphone is open.
        std::vector<float> looped;
        for (int i = 0; i < 6; ++i) {
            looped.insert(looped.end(), said.begin(), said.end());
            const auto gap = quiet(0.4);
            looped.insert(looped.end(), gap.begin(), gap.end());
        }
        speech = pcm16(looped);

        ASSERT_NE(server.start(), 0);
        seeded = Standin::seed(server);
        seeded.accounts->admit(QStringLiteral("standin_test"));
        // The note goes through two statuses before ready. Both belong to the phase kind writing,
        // so they add a single "writing" to the recorded phases.
        seeded.uploads->setNoteCourse(Standin::UploadService::NoteCourse{
            {QStringLiteral("transcribing"), QStringLiteral("extracting")}, 600, std::nullopt});
        services = Platform::Sim::makeServices(dir.filePath(QStringLiteral("services")));
        // A token the stand-in did not mint but that looks like its own
        // belongs to its first account.
        Platform::Sim::memoryKeychain(services)->item = QByteArray("standin_test");
        const APIClient api(Backend::BaseUrls::at(server.baseUrl()), services.http.get(), services.keychain.get());

        CaptureStore::Deps deps;
        deps.hardware = {&mic, &system, &files, &clock, &log};
        // The same folder is given to UploadCenter below. The two paths must agree, or the queue
        // would look for recordings where none are written.
        deps.root = dir.filePath(QStringLiteral("Recordings"));
        deps.clock = &clock;
        // uploads is still null here. That holds because kickUploads follows the pointer only when
        // a recording is saved, and no recording starts before SetUp has ended.
        deps.saved = &kickUploads;
        capture = std::make_unique<CaptureStore>(std::move(deps));
        uploads = std::make_unique<UploadCenter>(dir.filePath(QStringLiteral("Recordings")),
                                                 std::make_shared<LiveUploadTransport>(api, 60.0),
                                                 UploadCenter::Deps{nullptr, &clock, dir.path(), {}});
        uploads->gate().setSignedIn(true);
        runTask(uploads->launch(7));
        notes = std::make_unique<NotesStore>(api, &clock);
    }

    void TearDown() override
    {
        // The step goes first: it holds plain pointers to the stores, and its callbacks write to
        // showing, phases and left, which are declared after it and would be destroyed before it.
        // A recording still running is then stopped while uploads exists, since saving it calls
        // kick(). The null check covers a SetUp that ended before capture was made.
        step.reset();
        if (capture && capture->active())
            runTask(capture->stop(CaptureStore::StopReason::you), 30s);
    }

    QString uploadsLog() const
    {
        // A log that cannot be opened gives an empty string, so the failure message this feeds can
        // still be printed.
        QFile f(dir.filePath(QStringLiteral("uploads.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    /// Plays the spoken words into the sink the default source listens to.
    std::unique_ptr<ChildProcess> speak()
    {
        auto p = std::make_unique<ChildProcess>();
        // Raw audio has no header, so the format, rate and channel count must be spelled out and
        // must match the bytes in speech. PULSE_SERVER points the player at the private server. A
        // player that does not start gives null, which both tests assert on before they go
        // further.
        if (!p->start(
                QStringLiteral("pacat"),
                {QStringLiteral("--playback"), QStringLiteral("--raw"),
                 QStringLiteral("--device=%1").arg(QLatin1String(PulseTestServer::sinkName)),
                 QStringLiteral("--format=s16le"), QStringLiteral("--rate=16000"), QStringLiteral("--channels=1")},
                {{QStringLiteral("PULSE_SERVER"), pulse.address()}, {QStringLiteral("HOME"), dir.path()}}, speech))
            return nullptr;
        return p;
    }

    void makeStep()
    {
        TestNoteStepDeps deps;
        deps.capture = capture.get();
        deps.uploads = uploads.get();
        deps.notes = notes.get();
        deps.clock = &clock;
        deps.showing = [this](std::optional<QString> id) { showing = std::move(id); };
        deps.refreshUser = []() -> QCoro::Task<> { co_return; };
        deps.webHost = QStringLiteral("app.velto.test");
        step = std::make_unique<TestNoteStep>(std::move(deps), QStringLiteral("Talk."),
                                              [this](std::optional<QString> id) { left << id; });
        // Connected before the caller runs appear(), so the first change the step announces is
        // already recorded.
        connect();
    }
    /// Every phase the step shows, in order, once each.
    void connect()
    {
        QObject::connect(step.get(), &TestNoteStep::changed, step.get(), [this] {
            // Only a repeat of the last name is dropped: recording, recording, saving becomes
            // recording, saving. A phase that comes back later is added again.
            const QString name = step->phaseName();
            if (phases.isEmpty() || phases.last() != name)
                phases << name;
        });
    }

    PulseTestServer pulse;
    QTemporaryDir dir;
    QByteArray speech;
    Standin::StandinServer server;
    Standin::Seeded seeded;
    // APIClient gets plain pointers into services. Declared ahead of the stores, services is
    // destroyed after them.
    Platform::Services services;
    Platform::PulseCaptureEngine mic{Platform::PulseCaptureEngine::Mode::native};
    Platform::PulseSystemAudioBackend system;
    Platform::FfmpegAudioFiles files;
    Platform::SystemClock clock;
    MeetingLog log{dir.filePath(QStringLiteral("meetings.log"))};
    // A saved recording goes to the upload queue, as in the app.
    struct KickUploads final : RecordingSaved {
        // Keeps a reference to the unique_ptr and not to the UploadCenter, which does not exist
        // yet when this member is initialised.
        explicit KickUploads(std::unique_ptr<UploadCenter> &uploads) : uploads(uploads) {}
        void recordingSaved(const QString &) override { uploads->kick(); }
        std::unique_ptr<UploadCenter> &uploads;
    } kickUploads{uploads};
    std::unique_ptr<CaptureStore> capture;
    std::unique_ptr<UploadCenter> uploads;
    std::unique_ptr<NotesStore> notes;
    std::unique_ptr<TestNoteStep> step;
    std::optional<QString> showing;
    QStringList phases;
    // One entry for each time the step reports that it is left: the note's id, or nullopt when
    // there is no note to hand on.
    QList<std::optional<QString>> left;
};

} // namespace

TEST_F(TestNoteOnPulse, ASpokenTestBecomesTheFirstNote)
{
    auto voice = speak();
    ASSERT_TRUE(voice);
    makeStep();
    step->appear();
    ASSERT_TRUE(waitUntil([&] { return step->phase().kind == Kind::recording; }, 15s))
        << capture->error().toStdString();
    // At least three seconds of speech are recorded before the stop, so the upload has real
    // content.
    ASSERT_TRUE(waitUntil([&] { return capture->elapsedSeconds() >= 3; }, 20s));
    step->stop();
    ASSERT_TRUE(waitUntil([&] { return step->phase().kind == Kind::ready; }, 60s))
        << phases.join(u' ').toStdString() << "\n"
        << step->subtitle().toStdString() << "\n"
        << uploadsLog().toStdString();

    const QString noteId = *step->noteID();
    EXPECT_TRUE(seeded.uploads->created().contains(noteId));
    EXPECT_GT(seeded.uploads->audioBytes(noteId), 10'000) << "the recording reached the stand-in";
    // Saving, the queue's lines, then the note as the service writes it.
    const QStringList order{"starting", "recording", "saving", "uploading", "writing", "ready"};
    QStringList seen;
    // Names outside the expected order are skipped, and neighbours that become equal by that are
    // merged: writing, another name, writing counts as one writing.
    for (const QString &p : phases)
        if (order.contains(p) && (seen.isEmpty() || seen.last() != p))
            seen << p;
    // The comparison begins at recording, so the test does not depend on whether "starting" was
    // caught.
    EXPECT_EQ(seen.mid(seen.indexOf(QStringLiteral("recording"))), order.mid(1)) << phases.join(u' ').toStdString();
    EXPECT_EQ(showing, noteId) << "the notifier is told the screen shows this note";
    EXPECT_EQ(step->screen().cardLine, QStringLiteral("A one-minute test of the microphone."));

    step->done();
    EXPECT_EQ(left, (QList<std::optional<QString>>{noteId}));
    step->leave();
    EXPECT_EQ(showing, std::nullopt);
}

TEST_F(TestNoteOnPulse, ARecordingAlreadyRunningIsNamedAndGoesOn)
{
    auto voice = speak();
    ASSERT_TRUE(voice);
    // Started directly on the store, so the step finds a recording it did not begin.
    runTask(capture->start(QStringLiteral("Weekly call"), std::nullopt, std::nullopt), 15s);
    ASSERT_EQ(capture->state(), CaptureStore::State::recording) << capture->error().toStdString();
    const QString theirs = capture->meta()->id;
    makeStep();
    step->appear();
    ASSERT_TRUE(waitUntil([&] { return step->busy(); }));
    EXPECT_EQ(step->subtitle(), TestNoteStep::busyLine());
    // Both ways out are tried, leaving and then destroying the step; neither may stop a recording
    // that belongs to the user.
    step->leave();
    step.reset();
    // A growing clock shows that the recording still runs, and the unchanged id below shows that
    // it was not replaced by a new one.
    const int before = capture->elapsedSeconds();
    ASSERT_TRUE(waitUntil([&] { return capture->elapsedSeconds() >= before + 1; }, 10s)) << "it goes on";
    EXPECT_EQ(capture->meta()->id, theirs);
}
