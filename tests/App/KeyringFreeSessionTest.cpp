// A desktop without a keyring: the app's own keychain (the token held for
// the run in front of the Secret Service) on a private session bus where no
// secret service runs or can be started. The browser sign-in still signs the
// whole app in: the notes list loads and a saved recording is uploaded to
// the stand-in, and the user is told once that the next launch asks again.

#include "App/AppModel.h"

#include "Auth/SessionStore.h"
#include "Backend/Backend.h"
#include "Features/Capture/RecordingFiles.h"
#include "Features/Uploads/UploadCenter.h"
#include "Features/Notes/NotesStore.h"
#include "Models/Upload/UploadRecords.h"
#include "Platform/Http/HttpTransport.h"
#include "Platform/Keychain/HeldKeychain.h"
#include "Platform/Keychain/SecretServiceKeychain.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/Sim/SimNotifications.h"
#include "Platform/Sim/SimServices.h"
#include "Seed.h"
#include "StandinServer.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"
#include "UploadService.h"
#include "Support/ServiceAddress.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrlQuery>

using namespace Velto;
using namespace std::chrono_literals;
using Testing::runTask;
using Testing::waitUntil;

namespace {

/// A session bus that knows no services to start: the desktop's own
/// configuration would start a keyring on the first request for one.
class BareBus {
public:
    QString start()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || !m_dir.isValid())
            return QStringLiteral("dbus-daemon is not installed");
        QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return QStringLiteral("no room for the bus configuration");
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:dir="
                     + m_dir.path().toUtf8()
                     + "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        config.close();
        m_bus.start(daemon, {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                             QStringLiteral("--print-address=1")});
        if (!m_bus.waitForStarted(3000) || !m_bus.waitForReadyRead(5000))
            return QStringLiteral("dbus-daemon did not start");
        const QByteArray address = m_bus.readLine().trimmed();
        if (address.isEmpty())
            return QStringLiteral("dbus-daemon gave no address");
        // Before libsecret first connects: it keeps the bus it finds.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        return {};
    }
    ~BareBus()
    {
        m_bus.kill();
        m_bus.waitForFinished(2000);
    }

private:
    QTemporaryDir m_dir;
    QProcess m_bus;
};

const QString recordingId = QStringLiteral("2026-01-15T08-00-00-abcdef");

} // namespace

class KeyringFreeSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const QString why = bus.start(); !why.isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
        seeded = Standin::seed(server);
        ASSERT_NE(server.start(), 0);
        services = Platform::Sim::makeServices(dir.path());
        Testing::serveFrom(services, server.baseUrl());
        // What the running app uses: the token held for the run in front of
        // the Secret Service.
        services.keychain =
            std::make_unique<Platform::HeldKeychain>(std::make_unique<Platform::SecretServiceKeychain>());
        writeSavedRecording();
        model = std::make_unique<AppModel>(services, notifications, autostart);
        ASSERT_TRUE(waitUntil([&] { return model->sessionLoopRuns() >= 1; }));
    }

    void writeSavedRecording()
    {
        RecordingMeta meta;
        meta.id = recordingId;
        meta.title = QStringLiteral("Standup");
        meta.startedAt = QDateTime::currentDateTimeUtc().addSecs(-120);
        meta.endedAt = meta.startedAt.addSecs(60);
        meta.sampleRate = 48000;
        meta.segments = {QStringLiteral("seg-0001.m4a")};
        meta.finalFile = QStringLiteral("recording.m4a");
        meta.durationMs = 60'000;
        const QString folder = RecordingFiles(services.paths).root() + QLatin1Char('/') + meta.id;
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile audio(folder + QStringLiteral("/recording.m4a"));
        ASSERT_TRUE(audio.open(QIODevice::WriteOnly));
        audio.write(QByteArray(64 * 1024, 'a'));
        audio.close();
        ASSERT_TRUE(RecordingFiles::writeMeta(meta, folder));
    }

    /// The browser sign-in as the user goes through it.
    void signIn()
    {
        auto *opener = Platform::Sim::recordingOpener(services);
        const qsizetype before = opener->opened.size();
        runTask(model->session()->beginBrowserSignIn(SessionStore::Intent::SignIn));
        ASSERT_EQ(opener->opened.size(), before + 1);
        Platform::HttpRequest page;
        page.url = opener->opened.last();
        const QString html = QString::fromUtf8(runTask(services.http->send(page)).body);
        static const QRegularExpression link(QStringLiteral("href=\"(velto://auth\\?[^\"]+)\""));
        const QRegularExpressionMatch m = link.match(html);
        ASSERT_TRUE(m.hasMatch()) << html.toStdString();
        runTask(model->session()->handle(QUrl(m.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&")))));
        ASSERT_EQ(model->session()->state(), SessionStore::State::SignedIn);
    }

    UploadInfo upload() const
    {
        const auto meta =
            RecordingFiles::readMeta(RecordingFiles(services.paths).root() + QLatin1Char('/') + recordingId);
        return meta && meta->upload ? UploadInfo::fromJson(*meta->upload) : UploadInfo{};
    }

    BareBus bus;
    QTemporaryDir dir;
    Standin::StandinServer server;
    Standin::Seeded seeded;
    Platform::Services services;
    Platform::Sim::SimNotifications notifications;
    Platform::Sim::SimAutostart autostart;
    std::unique_ptr<AppModel> model;
};

TEST_F(KeyringFreeSession, ASignInHoldsForTheRunAndSaysOnceThatTheNextLaunchAsksAgain)
{
    runTask(model->session()->restore());
    ASSERT_EQ(model->session()->state(), SessionStore::State::SignedOut) << "nothing was kept from before";
    EXPECT_TRUE(model->session()->keyringNotice().isEmpty());

    signIn();
    EXPECT_EQ(model->session()->keyringNotice(), SessionStore::kNoKeyring);

    // Every request of the run carries the token: the notes list loads...
    runTask(model->notes()->refresh());
    EXPECT_TRUE(model->notes()->error().isEmpty()) << model->notes()->error().toStdString();
    EXPECT_GT(model->notes()->count(), 0);
    // ...and the saved recording goes up and becomes a note.
    ASSERT_TRUE(waitUntil([&] { return upload().state == UploadInfo::State::uploaded; }, 30s))
        << "upload state: " << rawValue(upload().state).toStdString();
    ASSERT_EQ(seeded.uploads->created().size(), 1);
    EXPECT_EQ(seeded.uploads->audioBytes(seeded.uploads->created().first()), 64 * 1024);

    // Read and dismissed, the notice stays gone: a later sign-in of the same
    // run doesn't say it again.
    model->session()->clearKeyringNotice();
    runTask(model->session()->signOut());
    ASSERT_EQ(model->session()->state(), SessionStore::State::SignedOut);
    signIn();
    EXPECT_TRUE(model->session()->keyringNotice().isEmpty());
    runTask(model->notes()->refresh());
    EXPECT_TRUE(model->notes()->error().isEmpty()) << model->notes()->error().toStdString();
}
