// A per-user install of this build is offered the next build by the
// stand-in, which packs and signs a real archive of it; the app's own store,
// installer and script replace it, and the new copy runs. A failing script
// leaves the old copy running; a tampered archive or a stranger's signature
// leave the install untouched.

#include "Features/Settings/Store/Settings.h"
#include "Features/Update/LinuxUpdateInstaller.h"
#include "Features/Update/UpdateReceipt.h"
#include "Features/Update/UpdateStore.h"

#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/UserDefaults.h"
#include "StandinServer.h"
#include "Support/RunTask.h"
#include "UpdateFeedRoute.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

using namespace Velto;
using namespace std::chrono_literals;
using Kind = UpdateStore::Phase::Kind;
using Velto::Standin::Reply;
using Velto::Testing::runTask;
using Velto::Testing::waitUntil;

namespace {

// A missing or unreadable file gives the same empty array as an empty one, so the waits below can
// poll a path before it exists.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A short write counts as failure, so a truncated script is not taken for a working one. The
// owner's execute bit is what lets a PATH lookup run the script.
bool writeProgram(const QString &path, const QByteArray &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        return false;
    // Closing flushes the buffered bytes and drops the write handle; Linux refuses to execute a
    // file that is still open for writing.
    f.close();
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

/// What `program --version` prints, trimmed; empty when it did not run.
QString versionOf(const QString &program)
{
    QProcess p;
    p.start(program, {QStringLiteral("--version")});
    // The wait also returns false when the program could not be started, so a missing binary, a
    // run past 60 s and a non-zero exit all end in the empty string.
    if (!p.waitForFinished(60'000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The build is installed once, and each test works on its own copy under `base`, so replacing or
// breaking that copy does not reach the next test. A store from makeStore points at the fixture's
// settings, clock, transport and installer; the tests hold it in a local variable, so it dies
// before they do.
class UpdateEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // This build, installed per user once for every case (stripped, as
        // a release would ship it).
        s_built = new QTemporaryDir;
        QProcess install;
        install.start(QStringLiteral(VELTO_CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(VELTO_BUILD_DIR), QStringLiteral("--prefix"),
                       s_built->filePath(QStringLiteral("velto")), QStringLiteral("--strip")});
        // QProcess waits only 30 s by default, so the longer limit has to be given.
        install.waitForFinished(300'000);
        s_installError = install.exitCode() == 0 ? QString() : QString::fromUtf8(install.readAllStandardError());
    }
    static void TearDownTestSuite()
    {
        delete s_built;
        s_built = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_installError.isEmpty()) << s_installError.toStdString();
        QString error;
        const auto key = Standin::UpdateKey::built(&error);
        ASSERT_TRUE(key) << error.toStdString();
        standinKey = key->publicKey;
        root = base.filePath(QStringLiteral("opt/velto"));
        ASSERT_TRUE(QDir().mkpath(base.filePath(QStringLiteral("opt"))));
        QProcess copy;
        // `-a` keeps modes and symbolic links. Only the parent `opt` was made above: if `root`
        // already existed, cp would put the copy inside it, as `velto/velto`.
        copy.start(QStringLiteral("cp"), {QStringLiteral("-a"), s_built->filePath(QStringLiteral("velto")), root});
        ASSERT_TRUE(copy.waitForFinished(60'000) && copy.exitCode() == 0);
        // Kept as the baseline that the failure tests compare the install and the restarted
        // program with.
        oldVersion = versionOf(root + QStringLiteral("/bin/velto"));
        ASSERT_EQ(oldVersion, QStringLiteral("Velto 0.1.0 (1)")) << "build N as installed";

        ASSERT_NE(server.start(), 0);
        route = Standin::installUpdateFeedRoute(server);
        ASSERT_TRUE(route->serveArchivesOf(root, *key, &error)) << error.toStdString();

        // The script swaps the copy, then starts it through `setsid`: this
        // one asks the copy it is handed which version it is, and notes it.
        launches = base.filePath(QStringLiteral("launches"));
        tools = base.filePath(QStringLiteral("tools"));
        ASSERT_TRUE(QDir().mkpath(tools));
        // Appending gives one line per launch, so a repeated launch adds a second line instead of
        // hiding behind the first. The closing newline is what the tests wait for.
        ASSERT_TRUE(writeProgram(tools + QStringLiteral("/setsid"),
                                 "#!/bin/sh\n\"$1\" --version >> '" + launches.toUtf8() + "'\n"));
        // The app the script waits for: a child the store's quit ends.
        running.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        // The process id is valid only once the child has started, and makeStore hands that id to
        // the installer.
        ASSERT_TRUE(running.waitForStarted());
    }
    void TearDown() override
    {
        // Harmless when the store's quit has already ended the child. The wait reaps it before the
        // QProcess is destroyed.
        running.kill();
        running.waitForFinished();
    }

    /// The store and installer as the app makes them, on this install.
    std::unique_ptr<UpdateStore> makeStore(QList<QByteArray> keys)
    {
        LinuxUpdateInstaller::Config config;
        config.installRoot = root;
        config.appId = LinuxUpdateInstaller::installedAppId(root);
        config.publicKeys = std::move(keys);
        config.webHost = server.baseUrl().host();
        config.dataDir = base.filePath(QStringLiteral("data/Velto"));
        config.pid = running.processId();
        // Putting `tools` first makes the fake `setsid`, and in one test a fake `mv`, win over the
        // system's; the rest of PATH stays so that the script finds its other commands.
        const QString path = tools + u':' + qEnvironmentVariable("PATH");
        // This destroys the installer of an earlier call, so the store that used it must be gone
        // by then. The loop in the last test meets this by dropping its store at the end of each
        // pass. The launcher captures `path` by value because it outlives this call.
        installer = std::make_unique<LinuxUpdateInstaller>(
            config, &transport,
            [path](const QString &program, const QStringList &args, const QStringList &env, const QString &output) {
                return LinuxUpdateInstaller::startDetachedProcess(program, args,
                                                                  env + QStringList{QStringLiteral("PATH=") + path},
                                                                  output);
            });
        UpdateStore::Deps deps;
        deps.settings = &settings;
        deps.defaults = &defaults;
        deps.clock = &clock;
        deps.client = APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport,
                                []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        // Reads the file on each call, so the answer follows what is on disk at that moment.
        deps.version = [this] { return std::optional<QByteArray>(fileBytes(root + QStringLiteral("/app.json"))); };
        deps.installer = installer.get();
        deps.recordingRuns = [] { return false; };
        deps.quit = [this]() -> QCoro::Task<bool> {
            quitAsked = true;
            running.kill();
            co_return true;
        };
        return std::make_unique<UpdateStore>(std::move(deps));
    }

    /// Offers the stand-in's release and presses Update; the phase it ends in.
    Kind offerAndUpdate(UpdateStore &store)
    {
        // With automatic updates off the check is expected to stop at `available`, which leaves
        // the download to the install() call below.
        settings.setAutoUpdate(false);
        runTask(store.check(true), 60s);
        EXPECT_EQ(store.phase().kind, Kind::available);
        EXPECT_TRUE(store.installsItself());
        store.install();
        // install() returns before the work is done. Waiting for either end phase lets a failure
        // come back at once instead of using up the 120 s.
        EXPECT_TRUE(waitUntil(
            [&] { return store.phase().kind == Kind::restarting || store.phase().kind == Kind::failed; }, 120s));
        if (store.phase().kind != Kind::restarting)
            return store.phase().kind;
        // The store quits the app 0.7 s after the hand-over, on its clock.
        EXPECT_TRUE(waitUntil([&] {
            // The clock moves only when told to, so it is advanced on every poll; a quit timer
            // armed after the first poll is still reached.
            clock.advance(UpdateStore::quitAfter);
            return quitAsked;
        }));
        return store.phase().kind;
    }
    QString log() const
    {
        // The 2 matches the build number of the offered release, 0.2.0 (2). Without a log the
        // result is empty.
        return QString::fromUtf8(fileBytes(LinuxUpdateInstaller::workFolder(root, 2) + QStringLiteral("/install.log")));
    }
    QString launched() const { return QString::fromUtf8(fileBytes(launches)).trimmed(); }

    static inline QTemporaryDir *s_built = nullptr;
    static inline QString s_installError;

    QTemporaryDir base;
    QString root;
    QString tools;
    QString launches;
    QString oldVersion;
    QByteArray standinKey;
    Standin::StandinServer server;
    std::shared_ptr<Standin::UpdateFeedRoute> route;
    Platform::QtHttpTransport transport;
    Platform::Sim::FakeClock clock;
    Platform::UserDefaults defaults;
    Settings settings{&defaults, nullptr};
    std::unique_ptr<LinuxUpdateInstaller> installer;
    QProcess running;
    // GoogleTest builds a new fixture object for each test, so this starts out false every time.
    bool quitAsked = false;
};

} // namespace

TEST_F(UpdateEndToEnd, BuildNIsReplacedByTheOfferedBuildWhichThenRuns)
{
    auto store = makeStore({standinKey});
    ASSERT_EQ(offerAndUpdate(*store), Kind::restarting) << store->phase().sentence.toStdString();
    // The shell creates the file when it opens the redirection, before the program has printed
    // anything, so the test waits for the newline and not for the file.
    ASSERT_TRUE(waitUntil([&] { return fileBytes(launches).endsWith('\n'); }, 60s)) << log().toStdString();
    EXPECT_EQ(launched(), QStringLiteral("Velto 0.2.0 (2)")) << "the new copy was started";
    EXPECT_EQ(versionOf(root + QStringLiteral("/bin/velto")), QStringLiteral("Velto 0.2.0 (2)"));
    EXPECT_EQ(UpdateReceipt::take(UpdateReceipt::file(base.filePath(QStringLiteral("data/Velto")))),
              QStringLiteral("0.2.0"));
}

// The fake `mv` fails only when its second argument ends in `/new/Velto`. Other moves go on to the
// real one, named by its full path so that the fake does not find itself through PATH.
TEST_F(UpdateEndToEnd, AScriptThatFailsMidwayLeavesTheOldCopyRunning)
{
    // Moving the new copy in fails, as a full disk or a busy folder would.
    ASSERT_TRUE(writeProgram(tools + QStringLiteral("/mv"), R"(#!/bin/sh
case "$2" in */new/Velto) echo "mv: cannot move '$2': No space left on device" >&2; exit 1 ;; esac
exec /bin/mv "$@"
)"));
    auto store = makeStore({standinKey});
    // The phase is still `restarting`, because the move fails in the script, after the hand-over.
    ASSERT_EQ(offerAndUpdate(*store), Kind::restarting) << store->phase().sentence.toStdString();
    ASSERT_TRUE(waitUntil([&] { return fileBytes(launches).endsWith('\n'); }, 60s)) << log().toStdString();
    EXPECT_EQ(launched(), oldVersion) << "the old copy was started again";
    EXPECT_EQ(versionOf(root + QStringLiteral("/bin/velto")), oldVersion);
    // Ties the fallback to the staged failure; another error in the script could also have brought
    // the old copy back.
    EXPECT_TRUE(log().contains(QStringLiteral("No space left on device"))) << log().toStdString();
}

TEST_F(UpdateEndToEnd, ATamperedArchiveOrAStrangersSignatureLeaveTheInstallUntouched)
{
    const QByteArray before = fileBytes(root + QStringLiteral("/app.json"));
    const struct {
        const char *name;
        bool tamper;
        QString sentence;
    } cases[] = {
        {"another key", false, QStringLiteral("This build is not signed by Velto. Nothing was installed.")},
        {"tampered", true,
         QStringLiteral("The download does not match what 127.0.0.1 published. Nothing was installed. Try again.")},
    };
    for (const auto &c : cases) {
        QList<QByteArray> keys{standinKey};
        if (!c.tamper)
            keys = {QByteArray(32, 'x')}; // this copy trusts another key
        auto store = makeStore(keys);
        settings.setAutoUpdate(false);
        // offerAndUpdate is not used here, because the archive has to be swapped between the check
        // and the install.
        runTask(store->check(true), 60s);
        ASSERT_EQ(store->phase().kind, Kind::available) << c.name;
        if (c.tamper) {
            // Someone between the host and us changes one byte of the archive.
            const QString path = QUrl(route->offered().value(QStringLiteral("url")).toString()).path();
            QByteArray bytes = route->archiveAt(path);
            // XOR with a non-zero value is sure to change the byte. The length stays the same, so
            // a size check alone would not notice.
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5a);
            // The altered reply stays on the server for the rest of the test, so the tampered case
            // has to come last in the table.
            server.on("GET", path, Reply::raw(200, bytes, "application/gzip"));
        }
        store->install();
        ASSERT_TRUE(waitUntil([&] { return store->phase().kind == Kind::failed; }, 120s)) << c.name;
        // Both cases end in `failed`; only the sentence shows which check turned the archive down.
        EXPECT_EQ(store->phase().sentence, c.sentence) << c.name;
        EXPECT_EQ(fileBytes(root + QStringLiteral("/app.json")), before) << c.name;
        EXPECT_EQ(versionOf(root + QStringLiteral("/bin/velto")), oldVersion) << c.name;
        EXPECT_EQ(running.state(), QProcess::Running) << c.name << ": the app was never asked to quit";
        EXPECT_TRUE(launched().isEmpty()) << c.name;
    }
}
