// The Linux installer against the stand-in: every failure sentence, and a
// successful attempt's steps, files and hand-over.

#include "Features/Update/LinuxUpdateInstaller.h"
#include "Features/Update/UpdateReceipt.h"

#include "Platform/Http/QtHttpTransport.h"
#include "StandinServer.h"
#include "Support/RunTask.h"
#include "Support/TarWriter.h"

#include <gtest/gtest.h>

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMutex>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <sodium.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>

using namespace Velto;
using Velto::Standin::Reply;
using Velto::Testing::runTask;
using Velto::Testing::TarEntry;
using Step = UpdateInstaller::Step;

namespace {

// A file that can't be opened reads as empty, the same as an empty file. A check that the content
// contains something therefore fails on a missing file, but a check that it lacks something
// passes, so pair the two kinds where the file must exist.
QByteArray readAllOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// "device:inode" of what is at `path` (a link's own), as `stat -c %d:%i` says it.
QString identityOf(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    // Both numbers are printed in decimal with a colon between them, because the tests compare
    // this text directly with the value after `--identity`. A path with nothing at it gives an
    // empty string instead.
    return QString::number(quint64(st.st_dev)) + u':' + QString::number(quint64(st.st_ino));
}

const QString kPath = QStringLiteral("/downloads/linux/velto-2.5.0.tar.gz");

QByteArray appJson(const QString &id, const QString &version, qint64 build)
{
    return QJsonDocument(QJsonObject{{"id", id}, {"version", version}, {"build", build}}).toJson();
}

// One installation to try. Left untouched it describes an archive that installs, so a case changes
// just the one thing it is about and a failure can be traced to that change.
struct Attempt {
    // The order matters: `removeLast()` in the failure table drops the executable, and
    // ScriptHandOver writes its stub into `entries[2]`. The executable is packed as 0644 on
    // purpose, so that a runnable file after unpacking shows the installer set the bit itself.
    QList<TarEntry> entries{
        {"Velto/", TarEntry::folder, {}, 0755},
        {"Velto/app.json", TarEntry::file, appJson("app.velto.Velto", "2.5.0", 812)},
        {"Velto/bin/velto", TarEntry::file, "#!/bin/sh\n", 0644},
    };
    // Runs after the digest and signature have been computed from the real archive, so an edit
    // here makes the release disagree with the bytes served. Nothing is signed again afterwards.
    std::function<void(UpdateFeed::Release &)> editRelease;
    // Runs on a finished 200 answer that already carries the archive, just before it is
    // registered. An edit can cut the body, split it into pieces or put another answer in its
    // place.
    std::function<void(Reply &)> editReply;
    bool signWithStranger = false;
};

class LinuxInstaller : public ::testing::Test {
public:
    // Public: the failure table's cases set the fixture up through it.
    void SetUp() override
    {
        // libsodium returns 0 on its first initialisation, 1 when it was already done and -1 on
        // failure. Later tests in the same process get 1, so a check for exactly 0 would fail
        // them.
        ASSERT_GE(sodium_init(), 0);
        ASSERT_NE(server.start(), 0);
        crypto_sign_keypair(reinterpret_cast<unsigned char *>(publicKey.data()),
                            reinterpret_cast<unsigned char *>(secretKey.data()));
        // The install sits one level down, in `opt`, because the work folder is made beside it.
        // With this root it becomes `opt/.velto-update-812`, still inside the temporary folder and
        // removed with it.
        root = base.filePath("opt/velto");
        ASSERT_TRUE(QDir().mkpath(root + "/bin"));
        ASSERT_TRUE(QDir().mkpath(root + "/share/velto"));
        // The installed copy is 2.4.0 (800) and the offered one 2.5.0 (812), so reading `app.json`
        // afterwards tells which of the two is in place.
        writeFile(root + "/app.json", appJson("app.velto.Velto", "2.4.0", 800));
        writeFile(root + "/bin/velto", "#!/bin/sh\n");
        // These are the real scripts from the dist folder. The installer refuses to run when one
        // is missing, and ScriptHandOver goes on to execute `install-update.sh` from here.
        for (const char *script : {"install-update.sh", "reset-linux.sh"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(VELTO_DIST_DIR "/") + script, root + "/share/velto/" + script));
    }
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Makes a detached signature: the 64 raw bytes alone, without the message. `key` must be a
    // full secret key, since libsodium reads a fixed number of bytes from it whatever the array's
    // size. The length output is null because a detached signature has a fixed size.
    QByteArray sign(const QByteArray &bytes, const QByteArray &key)
    {
        QByteArray signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size(),
                             reinterpret_cast<const unsigned char *>(key.constData()));
        return signature;
    }

    /// Serves the attempt's archive and runs one installation; the failure's
    /// sentence, or empty on success.
    QString run(const Attempt &attempt)
    {
        const QString tar = base.filePath("archive.tar.gz");
        // EXPECT is used here rather than ASSERT because a fatal assertion returns without a
        // value, which a function that returns a QString can't do.
        EXPECT_TRUE(Testing::writeTar(tar, attempt.entries));
        QFile f(tar);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // A valid key pair that the config never lists. Its signature is well formed and matches
        // the bytes, so only the choice of key can make the installer refuse it.
        QByteArray strangerPublic(crypto_sign_PUBLICKEYBYTES, '\0'), strangerSecret(crypto_sign_SECRETKEYBYTES, '\0');
        crypto_sign_keypair(reinterpret_cast<unsigned char *>(strangerPublic.data()),
                            reinterpret_cast<unsigned char *>(strangerSecret.data()));

        UpdateFeed::Release release;
        release.version = QStringLiteral("2.5.0");
        release.build = 812;
        release.url = server.baseUrl().resolved(QUrl(kPath));
        release.bytes = bytes.size();
        // The digest is in upper case here and in lower case in ScriptHandOver::runWith(). Both
        // have to install, so together they pin down that the comparison ignores case.
        release.sha256 =
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toUpper());
        release.signature =
            QString::fromLatin1(sign(bytes, attempt.signWithStranger ? strangerSecret : secretKey).toBase64());
        // The edit has to come after the digest and signature are filled in, or those lines would
        // overwrite what a case had changed or cleared.
        if (attempt.editRelease)
            attempt.editRelease(release);
        Reply reply = Reply::raw(200, bytes, "application/gzip");
        if (attempt.editReply)
            attempt.editReply(reply);
        // The failure table calls run() many times on one server, so each registration has to take
        // the place of the one before it for the same path.
        server.on("GET", kPath, reply);

        // Stands in for the launch: the program and its arguments go into one list, with the
        // program at index 0. The returned value is the launch error, and an empty optional means
        // it started. The call is recorded even when an error is returned.
        LinuxUpdateInstaller installer(config, &transport,
                                       [this](const QString &program, const QStringList &args, const QStringList &env,
                                              const QString &output) {
                                           started << (QStringList{program} + args);
                                           environment = env;
                                           startedOutput = output;
                                           return startError;
                                       });
        // Only the steps are cleared for each run. `started` keeps growing, so a test that runs
        // twice and counts hand-overs has to clear it in between, as the failure table does.
        steps.clear();
        try {
            runTask(installer.install(
                        release, true,
                        [this](Step s) {
                            // The hook runs inside the installer's own report, before the step is
                            // stored and without the lock. The installer waits for it to return,
                            // which lets a test change the disk at an exact point of the attempt.
                            if (onStep)
                                onStep(s);
                            // The lock covers the appends only. Tests read `steps` without it, so
                            // they must do so after run() has returned.
                            QMutexLocker lock(&stepsLock);
                            steps << s;
                        },
                        [this] { return recording; }),
                    std::chrono::seconds(30));
            return QString();
        } catch (const UpdateInstaller::Failure &e) {
            // A Failure gives its plain sentence. Another exception gets the prefix "other: ", so
            // that it can't pass for an expected sentence even if its text happens to be the same.
            return e.description();
        } catch (const std::exception &e) {
            return QStringLiteral("other: ") + QString::fromUtf8(e.what());
        }
    }
    // The build number must equal `release.build` in run(), as the folder's name is made from it.
    // With another number the checks would look into a folder the installer never used.
    QString work() const { return LinuxUpdateInstaller::workFolder(root, 812); }
    QStringList leftInWork() const
    {
        // Sorted by name and with hidden entries included, so the result can be compared with a
        // fixed list and a leftover dot file would show. A folder that doesn't exist gives an
        // empty list.
        return QDir(work()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir base;
    QString root;
    Standin::StandinServer server;
    Platform::QtHttpTransport transport;
    // Both arrays are given their full size up front because libsodium writes the keys straight
    // into their memory and doesn't grow them.
    QByteArray publicKey{crypto_sign_PUBLICKEYBYTES, '\0'};
    QByteArray secretKey{crypto_sign_SECRETKEYBYTES, '\0'};
    // The root and the key list start out empty, and an installer with either one empty refuses to
    // update. The last two values return in the successful hand-over, as
    // `VELTO_DATA_DIR=/data/Velto` and `--pid 4242`.
    LinuxUpdateInstaller::Config config{QString(),
                                        QStringLiteral("app.velto.Velto"),
                                        {},
                                        QStringLiteral("velto.example"),
                                        QStringLiteral("/data/Velto"),
                                        4242};
    QList<QStringList> started;
    QStringList environment;
    QString startedOutput;
    // What the recording start function returns. Left empty it means the script was started; with
    // a text, the installer has to fail and quote it.
    std::optional<QString> startError;
    bool recording = false;
    QMutex stepsLock;
    QList<Step> steps;
    std::function<void(Step)> onStep;
};

} // namespace

TEST_F(LinuxInstaller, EachFailureEndsTheAttemptWithItsSentenceAndLeavesNoArchive)
{
    // Shared by three cases: no key, no install root and a missing script. The user can do the
    // same thing about each, so an attempt words them alike, while cannotInstall() gives a
    // separate reason for each.
    const QString scripts =
        QStringLiteral("This copy of Velto cannot update itself. Download the latest Velto from velto.example.");
    const QString notVelto = QStringLiteral("The download is not Velto. Nothing was installed.");
    const QString noApp = QStringLiteral("The download did not contain Velto. Nothing was installed.");
    const QString unsignedBuild = QStringLiteral("This build is not signed by Velto. Nothing was installed.");
    // Replaces the default entry that has the same path and keeps the others in order. A path that
    // matches none leaves a valid archive, so a misspelt one would show up as an install that
    // succeeds.
    const auto entriesWith = [](TarEntry replaced) {
        Attempt a;
        for (TarEntry &e : a.entries)
            if (e.path == replaced.path)
                e = replaced;
        return a.entries;
    };
    // `sentence` is compared as a prefix, which lets a case stop before a part that varies, such
    // as a network error's own words or a computed size limit.
    struct Case {
        const char *name;
        std::function<void(Attempt &, LinuxInstaller &)> setUp;
        QString sentence;
    };
    const QList<Case> cases{
        {"no key", [](Attempt &, LinuxInstaller &t) { t.config.publicKeys.clear(); }, scripts},
        {"a build tree", [](Attempt &, LinuxInstaller &t) { t.config.installRoot.clear(); }, scripts},
        {"a folder that can't be written",
         [](Attempt &, LinuxInstaller &t) { t.config.installRoot = t.base.filePath("missing/velto"); },
         QStringLiteral("Velto can't replace itself in ") + base.filePath("missing")
             + QStringLiteral(". Install Velto in a folder of your own, then try again.")},
        {"404", [](Attempt &a, LinuxInstaller &) { a.editReply = [](Reply &r) { r = Reply::raw(404, ""); }; },
         QStringLiteral("velto.example answered 404 for the download. Try again later.")},
        {"a cut body", [](Attempt &a, LinuxInstaller &) { a.editReply = [](Reply &r) { r.cutAfterBytes = 20; }; },
         QStringLiteral("The download stopped: ")},
        {"another digest",
         [](Attempt &a, LinuxInstaller &) {
             // Sixty-four hex digits are the right length for SHA-256, so this value is well
             // formed and it is the comparison with the downloaded bytes that refuses it.
             a.editRelease = [](UpdateFeed::Release &r) { r.sha256 = QString(64, u'0'); };
         },
         QStringLiteral("The download does not match what velto.example published. Nothing was installed. Try again.")},
        {"a stranger's signature", [](Attempt &a, LinuxInstaller &) { a.signWithStranger = true; }, unsignedBuild},
        {"no signature",
         [](Attempt &a, LinuxInstaller &) { a.editRelease = [](UpdateFeed::Release &r) { r.signature.reset(); }; },
         unsignedBuild},
        {"a signature that is not base64",
         [](Attempt &a, LinuxInstaller &) { a.editRelease = [](UpdateFeed::Release &r) { r.signature = "%%%"; }; },
         unsignedBuild},
        {"a path outside",
         [](Attempt &a, LinuxInstaller &) {
             a.entries << TarEntry{"../escaped", TarEntry::file, "x"};
         },
         QStringLiteral("Velto could not unpack the update. The archive holds a path outside its folder: ../escaped")},
        {"an absolute path",
         [](Attempt &a, LinuxInstaller &) {
             a.entries.prepend(TarEntry{"/tmp/velto-escaped", TarEntry::file, "x"});
         },
         QStringLiteral(
             "Velto could not unpack the update. The archive holds a path outside its folder: /tmp/velto-escaped")},
        {"an outward link",
         [](Attempt &a, LinuxInstaller &) {
             // The link lies in `Velto/`, so its first `..` reaches the folder being unpacked into
             // and the second one leaves it. The target's text alone is enough to see that.
             a.entries << TarEntry{"Velto/out", TarEntry::symlink, "../../escaped"};
         },
         QStringLiteral("Velto could not unpack the update. The archive holds a link outside its folder: Velto/out")},
        {"a chain of links that leads out",
         [](Attempt &a, LinuxInstaller &) {
             // Read as text, `up/..` cancels out and stays inside `Velto`. On disk `up` leads to
             // the unpack folder, and `..` from there leaves it. Finding this needs the earlier
             // link to be followed, and the sentence differs from the plain outward link's.
             a.entries << TarEntry{"Velto/up", TarEntry::symlink, ".."}
                       << TarEntry{"Velto/out", TarEntry::symlink, "up/.."};
         },
         QStringLiteral(
             "Velto could not unpack the update. The archive holds a link that leads outside its folder: Velto/out")},
        {"a top-level link to another copy",
         [](Attempt &a, LinuxInstaller &) {
             // From `opt/.velto-update-812/new` the three `..` lead to the temporary folder, and
             // `opt/velto` from there is the installed copy. Followed, the link would offer a
             // complete application that didn't come from the archive.
             a.entries = {{"Velto", TarEntry::symlink, "../../../opt/velto"}};
         },
         QStringLiteral("Velto could not unpack the update. The archive holds a link at its top: Velto")},
        {"plain http to another host",
         [](Attempt &a, LinuxInstaller &) {
             a.editRelease = [](UpdateFeed::Release &r) {
                 r.url = QUrl("http://downloads.velto.example/velto.tar.gz");
             };
         },
         QStringLiteral("velto.example offered the update at an address that is not https (downloads.velto.example), "
                        "so Velto did not download it. Nothing was installed.")},
        {"a redirect to plain http on another host",
         [](Attempt &a, LinuxInstaller &) {
             a.editReply = [](Reply &r) { r = Reply::redirect(QUrl("http://downloads.velto.example/velto.tar.gz")); };
         },
         QStringLiteral("The download stopped: refused a redirect to plain http")},
        {"a redirect to a file",
         [](Attempt &a, LinuxInstaller &) {
             // The address in the feed is fine in this case and only the answer points elsewhere,
             // so the rule has to be applied to each redirect and not just to the first address.
             a.editReply = [](Reply &r) { r = Reply::redirect(QUrl("file:///etc/passwd"), 301); };
         },
         QStringLiteral("The download stopped: refused a redirect to an address that is not http or https")},
        {"https without a host",
         [](Attempt &a, LinuxInstaller &) {
             // With a single slash QUrl reads `https` as the scheme and the rest as a path,
             // leaving the host empty. The address would therefore pass a check of the scheme
             // alone.
             a.editRelease = [](UpdateFeed::Release &r) { r.url = QUrl("https:/downloads/velto.tar.gz"); };
         },
         QStringLiteral("velto.example offered the update at an address without a host, so Velto did not download "
                        "it. Nothing was installed.")},
        {"an archive that unpacks to far more than it weighs",
         [](Attempt &a, LinuxInstaller &) {
             // Four MiB of zero bytes shrink to a few KiB under gzip, so the download stays small
             // and only counting the unpacked bytes shows the size. The expected text ends before
             // the limit, which isn't fixed here.
             a.entries << TarEntry{"Velto/zeros", TarEntry::file, QByteArray(4 << 20, '\0')};
         },
         QStringLiteral("Velto could not unpack the update. The archive would unpack to more than ")},
        {"a body longer than its announced length",
         [](Attempt &a, LinuxInstaller &) { a.editRelease = [](UpdateFeed::Release &r) { r.bytes = 100; }; },
         QStringLiteral(
             "The download was larger than velto.example announced, so Velto stopped it. Nothing was installed.")},
        {"an unannounced body longer than the feed's size",
         [](Attempt &a, LinuxInstaller &) {
             a.editRelease = [](UpdateFeed::Release &r) { r.bytes = 100; };
             a.editReply = [](Reply &r) {
                 // The first 60 bytes fit into the feed's 100 and the next piece goes past them,
                 // so the refusal has to come from counting while the body arrives. The pieces are
                 // taken before `body` is cleared, as they are cut from it.
                 r.stream = {{r.body.left(60)}, {r.body.mid(60)}};
                 r.body.clear();
             };
         },
         QStringLiteral(
             "The download was larger than velto.example announced, so Velto stopped it. Nothing was installed.")},
        {"a download past its deadline",
         [](Attempt &a, LinuxInstaller &t) {
             t.config.downloadDeadline = std::chrono::seconds(1);
             a.editReply = [](Reply &r) {
                 // Ten bytes arrive and the rest is held back, so the one-second deadline passes
                 // with a download that has begun but can't finish. Holding the connection open
                 // keeps the case from turning into a cut body.
                 r.stream = {{r.body.left(10)}, {r.body.mid(10), 60'000}};
                 r.body.clear();
                 r.holdOpen = true;
             };
         },
         QStringLiteral("The download took longer than 1 second, so Velto stopped it.")},
        {"no application",
         [](Attempt &a, LinuxInstaller &) {
             a.entries = {{"README", TarEntry::file, "hi"}};
         },
         noApp},
        {"no executable", [](Attempt &a, LinuxInstaller &) { a.entries.removeLast(); }, noApp},
        {"another identifier",
         [entriesWith](Attempt &a, LinuxInstaller &) {
             // run() signs whatever archive it is given, so this one and the two below pass both
             // the digest and the signature. They are refused for what `app.json` says.
             a.entries = entriesWith({"Velto/app.json", TarEntry::file, appJson("org.other.App", "2.5.0", 812)});
         },
         notVelto},
        {"an app.json that is no JSON",
         [entriesWith](Attempt &a, LinuxInstaller &) {
             a.entries = entriesWith({"Velto/app.json", TarEntry::file, "{"});
         },
         notVelto},
        {"another build",
         [entriesWith](Attempt &a, LinuxInstaller &) {
             // The version is the same and only the build differs, 811 against the offered 812,
             // which shows that matching versions are not enough.
             a.entries = entriesWith({"Velto/app.json", TarEntry::file, appJson("app.velto.Velto", "2.5.0", 811)});
         },
         QStringLiteral("velto.example offered 2.5.0 (812) and sent 2.5.0 (811). Nothing was installed.")},
        {"missing scripts", [](Attempt &, LinuxInstaller &t) { QFile::remove(t.root + "/share/velto/reset-linux.sh"); },
         scripts},
        {"a recording", [](Attempt &, LinuxInstaller &t) { t.recording = true; }, UpdateInstaller::notWhileRecording},
        {"bash that won't start", [](Attempt &, LinuxInstaller &t) { t.startError = QStringLiteral("No such file"); },
         QStringLiteral("Velto could not start the installer: No such file")},
    };
    for (const Case &c : cases) {
        // The cases change the fixture itself, so everything they touch is put back before the
        // next one. A new case that changes another member needs that member reset here too.
        config.downloadDeadline = std::chrono::minutes(30);
        config.installRoot = root;
        config.publicKeys = {publicKey};
        recording = false;
        startError.reset();
        started.clear();
        Attempt attempt;
        c.setUp(attempt, *this);
        const QString sentence = run(attempt);
        // Every string starts with an empty one, so a case whose sentence was left empty would
        // match anything. The second condition rules that out.
        EXPECT_TRUE(sentence.startsWith(c.sentence) && !c.sentence.isEmpty())
            << c.name << ": " << sentence.toStdString();
        // Each case has a `setUp`, so the expected count is 1 when it set `startError` and 0
        // otherwise. In that one case the hand-over is reached and recorded, and then reports its
        // error.
        EXPECT_EQ(started.size(), c.setUp ? int(bool(startError)) : 0)
            << c.name << ": handed over only when it got that far";
        EXPECT_TRUE(leftInWork().filter(QStringLiteral("download")).isEmpty()) << c.name << ": the archive is gone";
        EXPECT_FALSE(QFile::exists(base.filePath("escaped")) || QFile::exists(QStringLiteral("/tmp/velto-escaped")))
            << c.name;
        // Limited to the refusals made during or after unpacking, where a `new` folder could have
        // been created and must have been removed again.
        if (sentence.startsWith(QStringLiteral("Velto could not unpack")) || sentence == notVelto || sentence == noApp
            || sentence.contains(QStringLiteral(" and sent "))) {
            EXPECT_FALSE(leftInWork().contains(QStringLiteral("new")))
                << c.name << ": a refused archive leaves nothing";
        }
        // Puts back the script that the "missing scripts" case deletes. QFile::copy doesn't
        // overwrite, so after the other cases this fails and changes nothing, which is why its
        // result isn't checked.
        QFile::copy(QStringLiteral(VELTO_DIST_DIR "/reset-linux.sh"), root + "/share/velto/reset-linux.sh");
    }
}

TEST_F(LinuxInstaller, AnAnswerThatIsNotHttpIsStatusZero)
{
    // A peer that speaks another protocol on the download's port.
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost));
    // The peer lives on the test's own thread, so its greeting is sent only while that thread's
    // event loop is turning, which happens while run() waits for the installer.
    QObject::connect(&peer, &QTcpServer::newConnection, &peer, [&peer] {
        QTcpSocket *socket = peer.nextPendingConnection();
        // It greets in its own tongue and waits for an answer of that kind.
        socket->write("SSH-2.0-OpenSSH_9.2\r\nProtocol mismatch.\r\n");
    });
    config.installRoot = root;
    config.publicKeys = {publicKey};
    Attempt attempt;
    attempt.editRelease = [&peer](UpdateFeed::Release &r) {
        r.url = QUrl(QStringLiteral("http://127.0.0.1:%1/velto.tar.gz").arg(peer.serverPort()));
    };
    // No HTTP status line ever arrives, so there is no status to quote and 0 is given. The attempt
    // has to end with the ordinary sentence for a bad answer rather than hang or report an unknown
    // error.
    EXPECT_EQ(run(attempt).toStdString(), "velto.example answered 0 for the download. Try again later.");
}

TEST_F(LinuxInstaller, TheWorkFolderIsNeverReachedThroughALink)
{
    config.installRoot = root;
    config.publicKeys = {publicKey};
    // Someone else's folder, and a link to it where the work folder goes.
    const QString elsewhere = base.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    writeFile(elsewhere + "/precious", "keep me");
    // `work()` is the link's own path and `elsewhere` its target. An installer that only asked
    // whether the folder exists would follow it and put its files into the other folder.
    ASSERT_TRUE(QFile::link(elsewhere, work()));
    EXPECT_EQ(run(Attempt()), QStringLiteral("Velto found a link at ") + work()
                                  + QStringLiteral(" where it keeps its update files and left it alone. Remove that "
                                                   "link, then try again."));
    EXPECT_EQ(readAllOf(elsewhere + "/precious"), "keep me");
    EXPECT_TRUE(started.isEmpty());

    // A stale work folder holding a link: the link goes, its target stays.
    ASSERT_TRUE(QFile::remove(work()));
    ASSERT_TRUE(QDir().mkpath(work() + "/new"));
    // The link takes the very name the archive's top folder will have. Clearing the old folder
    // through it would delete `precious`, and unpacking through it would write into `elsewhere`.
    ASSERT_TRUE(QFile::link(elsewhere, work() + "/new/Velto"));
    ASSERT_EQ(run(Attempt()), QString());
    EXPECT_EQ(readAllOf(elsewhere + "/precious"), "keep me");
    EXPECT_FALSE(QFileInfo(work() + "/new/Velto").isSymLink());
}

TEST_F(LinuxInstaller, ASuccessfulAttemptStagesTheCopyAndHandsOverWithElevenArguments)
{
    config.installRoot = root;
    // The first key has the right length but didn't sign the archive, so the installer has to go
    // on to the next key before it gives up.
    config.publicKeys = {QByteArray(32, 'k'), publicKey}; // the second key of a rotation
    ASSERT_EQ(run(Attempt()), QString());

    ASSERT_EQ(started.size(), 1);
    const QString w = work();
    // Index 0 is the program and the eleven arguments follow it. The last one is the device and
    // inode of the unpacked copy, by which the script can tell that folder from another one put at
    // the same path.
    EXPECT_EQ(started[0],
              (QStringList{"/bin/bash", root + "/share/velto/install-update.sh", "--new", w + "/new/Velto", "--target",
                           root, "--pid", "4242", "--reset", "none", "--identity", identityOf(w + "/new/Velto")}));
    // The output is named through an open descriptor and not by its path, so the script's log goes
    // to the file the installer opened even if the work folder has been renamed by then.
    EXPECT_TRUE(startedOutput.startsWith("/proc/self/fd/")) << startedOutput.toStdString();
    EXPECT_EQ(environment, (QStringList{"VELTO_DATA_DIR=/data/Velto",
                                        "VELTO_UPDATE_RECEIPT=" + UpdateReceipt::file("/data/Velto")}));
    EXPECT_EQ(leftInWork(), (QStringList{"install.log", "new"})) << "the archive is gone";
    EXPECT_EQ(QFileInfo(w).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0)
        << "the work folder is private";
    EXPECT_TRUE(QFileInfo(w + "/new/Velto/bin/velto").isExecutable());

    QList<Step::Kind> kinds;
    // Repeats in a row are folded into one, since downloading is reported many times. A kind that
    // came back after another would still be listed again, so a step out of order is noticed.
    for (const Step &s : steps)
        if (kinds.isEmpty() || kinds.last() != s.kind)
            kinds << s.kind;
    EXPECT_EQ(kinds, (QList<Step::Kind>{Step::Kind::downloading, Step::Kind::verifying, Step::Kind::unpacking,
                                        Step::Kind::restarting}));
    EXPECT_EQ(steps.first().fraction, 0);
    // Checks that progress never goes backwards and ends at exactly 1.0. Starting from 0 also
    // rules out a negative first report.
    double last = 0;
    for (const Step &s : steps)
        if (s.kind == Step::Kind::downloading) {
            EXPECT_GE(s.fraction, last);
            last = s.fraction;
        }
    EXPECT_EQ(last, 1.0);

    // A second attempt for the same build starts from a clean folder.
    ASSERT_EQ(run(Attempt()), QString());
    EXPECT_EQ(leftInWork(), (QStringList{"install.log", "new"}));
}

TEST_F(LinuxInstaller, ADownloadBehindRedirectsInstallsWhatTheLastAnswerCarries)
{
    config.installRoot = root;
    config.publicKeys = {publicKey};
    // As download hosts do: a permanent move, then a hand-off to a mirror.
    server.on("GET", QStringLiteral("/latest"), Reply::redirect(server.baseUrl().resolved(QUrl("/mirror")), 301));
    server.on("GET", QStringLiteral("/mirror"), Reply::redirect(server.baseUrl().resolved(QUrl(kPath)), 302));
    Attempt attempt;
    attempt.editRelease = [this](UpdateFeed::Release &r) { r.url = server.baseUrl().resolved(QUrl("/latest")); };
    ASSERT_EQ(run(attempt), QString());
    ASSERT_EQ(started.size(), 1);
    EXPECT_TRUE(readAllOf(work() + "/new/Velto/app.json").contains("2.5.0"));
    // One request means the archive was fetched once, with no separate probe before the download.
    EXPECT_EQ(server.requests("GET", kPath).size(), 1);
}

TEST_F(LinuxInstaller, AWorkFolderPutInPlaceDuringTheAttemptIsNeverUsed)
{
    config.installRoot = root;
    config.publicKeys = {publicKey};
    const QString moved = work() + ".moved";
    // Once the download is checked, the work folder is moved away and
    // another, holding an unsigned copy, takes its name.
    onStep = [&](Step s) {
        // The swap is made at the first unpacking report, when the digest and signature have
        // already been accepted. The second condition keeps it to a single swap if that step is
        // reported again.
        if (s.kind != Step::Kind::unpacking || QFile::exists(moved))
            return;
        ASSERT_TRUE(QDir().rename(work(), moved));
        ASSERT_TRUE(QDir().mkpath(work() + "/new/Velto/bin"));
        writeFile(work() + "/new/Velto/app.json", appJson("app.velto.Velto", "2.5.0", 812));
        writeFile(work() + "/new/Velto/bin/velto", "#!/bin/sh\n# not signed\n");
    };
    // The attempt still succeeds, because the installer goes on working in the folder it opened
    // and doesn't look it up again by name. The checks below find its files in `moved` and the
    // planted ones untouched.
    ASSERT_EQ(run(Attempt()), QString());
    ASSERT_EQ(started.size(), 1);
    EXPECT_TRUE(readAllOf(moved + "/new/Velto/bin/velto").startsWith("#!/bin/sh\n"));
    EXPECT_FALSE(readAllOf(moved + "/new/Velto/bin/velto").contains("not signed")) << "unpacked where it was checked";
    EXPECT_TRUE(readAllOf(work() + "/new/Velto/bin/velto").contains("not signed")) << "the other folder is untouched";
    EXPECT_TRUE(QFile::exists(moved + "/install.log"));
    const QStringList &args = started[0];
    // Looked up by its flag, so the check survives a change in the order of the arguments. Index 0
    // is the program, so a real match is above 0, and a missing flag gives -1.
    const qsizetype at = args.indexOf("--identity");
    ASSERT_GT(at, 0);
    // The `--new` path now names the planted folder, but the identity still belongs to the checked
    // one. That mismatch is what lets the script refuse the planted copy, as
    // AFolderPutInTheCheckedCopysPlaceIsNeverInstalled shows.
    EXPECT_EQ(args[at + 1], identityOf(moved + "/new/Velto")) << "the checked copy is the one handed over";
    EXPECT_NE(args[at + 1], identityOf(work() + "/new/Velto"));
}

TEST_F(LinuxInstaller, ADownloadWithoutALengthCountsProgressAgainstTheFeedsSize)
{
    config.installRoot = root;
    config.publicKeys = {publicKey};
    Attempt attempt;
    // No Content-Length: the body comes in three pieces and ends when the
    // connection closes.
    attempt.editReply = [](Reply &r) {
        const QByteArray body = r.body;
        const qsizetype third = body.size() / 3;
        // The last piece takes everything from `2 * third` on, so the bytes lost to integer
        // division still get sent. For 500 bytes, `third` is 166 and the pieces are 166, 166 and
        // 168.
        r.stream = {{body.left(third)}, {body.mid(third, third), 10}, {body.mid(2 * third), 10}};
        r.body.clear();
    };
    ASSERT_EQ(run(attempt), QString());
    ASSERT_EQ(started.size(), 1);
    QList<double> fractions;
    for (const Step &s : steps)
        if (s.kind == Step::Kind::downloading)
            fractions << s.fraction;
    // With a single report, the order check below would hold for any value and prove nothing.
    ASSERT_GE(fractions.size(), 2);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_GT(*std::find_if(fractions.begin(), fractions.end(), [](double f) { return f > 0; }), 0.0)
        << "the feed's size measures the download";
    EXPECT_EQ(fractions.last(), 1.0);
}

TEST_F(LinuxInstaller, ACopyThatCanNeverInstallSaysWhyBeforeAnyAttempt)
{
    struct Case {
        const char *name;
        std::function<void(LinuxInstaller &)> setUp;
        // Empty when the copy is able to install updates, otherwise the sentence that explains why
        // it never can.
        std::optional<QString> why;
    };
    const QList<Case> cases{
        {"an install with a key", [](LinuxInstaller &) {}, std::nullopt},
        {"a build tree", [](LinuxInstaller &t) { t.config.installRoot.clear(); },
         QStringLiteral("This copy of Velto runs from a build folder, not an install, so it can't replace itself.")},
        {"no key", [](LinuxInstaller &t) { t.config.publicKeys.clear(); },
         QStringLiteral("This copy of Velto was built without the key that proves an update comes from Velto, so it "
                        "can't install one.")},
        {"no scripts", [](LinuxInstaller &t) { QFile::remove(t.root + "/share/velto/install-update.sh"); },
         QStringLiteral("This copy of Velto is missing its installer scripts, so it can't replace itself.")},
        {"a folder it can't write", [](LinuxInstaller &t) { t.config.installRoot = t.base.filePath("missing/velto"); },
         QStringLiteral("Velto is installed in a folder it can't change (") + base.filePath("missing")
             + QStringLiteral("), so it can't replace itself.")},
    };
    // Only the root and the keys are reset. The "no scripts" case deletes a file that isn't put
    // back, so a case that needs both scripts must come before it. The last case's root has no
    // scripts either, yet its sentence is about the folder, so that check has to come first.
    for (const Case &c : cases) {
        config.installRoot = root;
        config.publicKeys = {publicKey};
        c.setUp(*this);
        // The start function is left empty, since asking whether a copy can install must not
        // launch anything.
        const LinuxUpdateInstaller installer(config, &transport, {});
        EXPECT_EQ(installer.cannotInstall(), c.why) << c.name;
    }
}

TEST(LinuxInstallerRules, TheResetWordFollowsTheSigningAndTheFeed)
{
    // A true first argument gives "none" whatever the others are. With false, a second argument
    // that is present decides over the third: true gives "all" and false gives "none". When it is
    // absent, a true third argument gives "keep-recordings".
    EXPECT_EQ(LinuxUpdateInstaller::resetWord(true, std::nullopt, true), "none");
    EXPECT_EQ(LinuxUpdateInstaller::resetWord(true, true, false), "none");
    EXPECT_EQ(LinuxUpdateInstaller::resetWord(false, std::nullopt, true), "keep-recordings");
    EXPECT_EQ(LinuxUpdateInstaller::resetWord(false, true, false), "all");
    EXPECT_EQ(LinuxUpdateInstaller::resetWord(false, false, false), "none");
    // The folder lies beside the install under a hidden name that carries the build. Sharing the
    // parent folder lets the new copy be moved into place by a rename, with no copying between
    // folders on different disks.
    EXPECT_EQ(LinuxUpdateInstaller::workFolder("/home/a/.local/opt/velto", 812),
              "/home/a/.local/opt/.velto-update-812");
}

namespace {

/// Reads a file whole; empty when it can't.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// The real hand-over to the real script, with a short wait for the pid
/// when `waitTenths` is set.
LinuxUpdateInstaller::StartDetached realStart(std::optional<int> waitTenths = std::nullopt)
{
    return
        [waitTenths](const QString &program, const QStringList &args, const QStringList &env, const QString &output) {
            QStringList environment = env;
            // Without a value the variable isn't passed at all, and the script keeps its own
            // waiting time.
            if (waitTenths)
                environment << QStringLiteral("VELTO_UPDATE_WAIT_TENTHS=") + QString::number(*waitTenths);
            return LinuxUpdateInstaller::startDetachedProcess(program, args, environment, output);
        };
}

} // namespace

// Runs the real `install-update.sh` as a detached process, so no return value tells how it went.
// The tests read that from what it leaves behind: `launches`, where each started copy writes a
// line, the log in the work folder, the receipt and the installed files. A sleeping child plays
// the running app, and killing it lets the script go on.
class ScriptHandOver : public LinuxInstaller {
protected:
    void SetUp() override
    {
        // Has to come first: it creates the install that the lines below write into, and the keys
        // copied into the config.
        LinuxInstaller::SetUp();
        launches = base.filePath("launches");
        // Both copies append their own path to `launches` when started, and the old one adds the
        // word "old". They run from the same path, so that word is what tells them apart.
        const QByteArray stub = "#!/bin/sh\necho \"$0\" >> '" + launches.toUtf8() + "'\n";
        writeFile(root + "/bin/velto", "#!/bin/sh\n# the old copy\necho \"$0 old\" >> '" + launches.toUtf8() + "'\n");
        // A newly written file isn't executable, and the script must be able to start the old copy
        // again. The new copy's bit is left to the installer.
        QFile::setPermissions(root + "/bin/velto", QFile::permissions(root + "/bin/velto") | QFile::ExeOwner);
        attempt.entries[2].data = stub;
        config.installRoot = root;
        config.publicKeys = {publicKey};
        // The receipt is written under this folder, so it has to lie in the temporary one and not
        // at the fixture's fixed `/data/Velto`.
        config.dataDir = base.filePath("data/Velto");
        // The app the script waits for: a child that sleeps until the test ends it.
        sleeper.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        ASSERT_TRUE(sleeper.waitForStarted());
        // QProcess knows the id only once the child has started, so this has to follow
        // waitForStarted().
        config.pid = sleeper.processId();
    }
    void TearDown() override
    {
        sleeper.kill();
        sleeper.waitForFinished();
    }
    // Does the same work as run() for an archive with nothing wrong, but takes the start function
    // from the caller. It keeps no steps, never reports a recording, and returns the text of
    // whatever exception ended the install, or an empty string.
    QString runWith(LinuxUpdateInstaller::StartDetached start)
    {
        server.on("GET", kPath, Reply::raw(404, ""));
        const QString tar = base.filePath("archive.tar.gz");
        EXPECT_TRUE(Testing::writeTar(tar, attempt.entries));
        const QByteArray bytes = readAll(tar);
        UpdateFeed::Release release;
        release.version = QStringLiteral("2.5.0");
        release.build = 812;
        release.url = server.baseUrl().resolved(QUrl(kPath));
        release.bytes = bytes.size();
        release.sha256 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        release.signature = QString::fromLatin1(sign(bytes, secretKey).toBase64());
        server.on("GET", kPath, Reply::raw(200, bytes, "application/gzip"));
        LinuxUpdateInstaller installer(config, &transport, std::move(start));
        try {
            runTask(installer.install(
                        release, true, [](Step) {}, [] { return false; }),
                    std::chrono::seconds(30));
            return QString();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
    }
    // Finds the log by the work folder's name at each call, and gives an empty string until the
    // file exists. Once a test has moved that folder away it has to read the log from the new
    // place itself.
    QString log() const { return QString::fromUtf8(readAll(work() + "/install.log")); }

    QString launches;
    QProcess sleeper;
    Attempt attempt;
};

TEST_F(ScriptHandOver, TheScriptSwapsTheCopyOnceTheAppHasQuitWritesTheReceiptAndStartsIt)
{
    ASSERT_EQ(runWith(realStart()), QString());
    // The script runs on its own after the hand-over, so its first words in the log are awaited.
    // Without that, the next two checks could pass simply because it hadn't begun.
    ASSERT_TRUE(Testing::waitUntil([&] { return log().contains("Velto"); }, std::chrono::seconds(10)));
    EXPECT_FALSE(readAll(root + "/bin/velto").contains("new")) << "nothing moves while the app runs";
    EXPECT_TRUE(readAll(root + "/bin/velto").contains("old copy"));

    sleeper.kill();
    // Waiting also reaps the child. Until its parent does that, a killed process keeps its pid,
    // and a look at the pid could still find it.
    sleeper.waitForFinished();
    // The shell makes the file before it writes the line: wait for the line.
    ASSERT_TRUE(Testing::waitUntil([&] { return readAll(launches).endsWith('\n'); }, std::chrono::seconds(20)))
        << log().toStdString();
    // The whole file is compared, so this also proves there was a single launch and that it wasn't
    // the old copy, whose line would end in " old".
    EXPECT_EQ(QString::fromUtf8(readAll(launches)).trimmed(), root + "/bin/velto") << "the new copy was started";
    EXPECT_TRUE(readAll(root + "/app.json").contains("2.5.0"));
    EXPECT_EQ(UpdateReceipt::take(UpdateReceipt::file(config.dataDir)), QStringLiteral("2.5.0"));
    EXPECT_TRUE(log().contains("replaced " + root)) << log().toStdString();
    EXPECT_EQ(QDir(QFileInfo(root).absolutePath()).entryList({"velto.old.*"}, QDir::AllEntries | QDir::Hidden),
              QStringList())
        << "the old copy is cleared away";
}

TEST_F(ScriptHandOver, AnAppThatNeverQuitsLeavesEverythingAsItWas)
{
    // The sleeper is left alive until TearDown, so the script's shortened wait has to run out.
    ASSERT_EQ(runWith(realStart(5)), QString());
    ASSERT_TRUE(Testing::waitUntil([&] { return log().contains("nothing changed"); }, std::chrono::seconds(20)))
        << log().toStdString();
    EXPECT_TRUE(log().contains("still running")) << log().toStdString();
    EXPECT_TRUE(readAll(root + "/bin/velto").contains("old copy"));
    EXPECT_FALSE(QFile::exists(UpdateReceipt::file(config.dataDir)));
    // The old app never quit, so the script must not start a second copy of it either.
    EXPECT_FALSE(QFile::exists(launches)) << "nothing was started";
}

TEST_F(ScriptHandOver, ASwapThatFailsPutsTheOldCopyBackStartsItAndSaysWhy)
{
    // An `mv` first on the script's PATH refuses to move the new copy in, as
    // a full disk or a busy folder would.
    const QString bin = base.filePath("bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    // Only a move whose second argument ends in `/new/Velto` fails; the rest go to the real `mv`.
    // The old copy can therefore still be moved aside and back. The match depends on the script
    // passing one option before the source.
    writeFile(bin + "/mv", R"(#!/bin/sh
case "$2" in */new/Velto) echo "mv: cannot move '$2': Device or resource busy" >&2; exit 1 ;; esac
exec /bin/mv "$@"
)");
    QFile::setPermissions(bin + "/mv", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The stub's folder comes first, so a plain `mv` in the script finds it, while the usual path
    // behind it still supplies the other tools.
    const QString path = bin + u':' + qEnvironmentVariable("PATH");
    ASSERT_EQ(
        runWith([path](const QString &program, const QStringList &args, const QStringList &env, const QString &output) {
            return LinuxUpdateInstaller::startDetachedProcess(program, args, env + QStringList{"PATH=" + path}, output);
        }),
        QString());
    sleeper.kill();
    sleeper.waitForFinished();
    ASSERT_TRUE(Testing::waitUntil([&] { return readAll(launches).endsWith('\n'); }, std::chrono::seconds(20)))
        << log().toStdString();
    EXPECT_TRUE(readAll(launches).contains("old")) << "the old copy was started again";
    // The launch line alone can't show which files are in place, so the version is read as well:
    // 2.4.0 is the old copy's.
    EXPECT_TRUE(readAll(root + "/app.json").contains("2.4.0")) << "the old copy is back in place";
    EXPECT_TRUE(log().contains("could not move the new copy into " + root)) << log().toStdString();
    EXPECT_TRUE(log().contains("Device or resource busy")) << "the tool's own reason is logged";
    EXPECT_FALSE(QFile::exists(UpdateReceipt::file(config.dataDir))) << "no receipt for an update that didn't happen";
}

TEST_F(ScriptHandOver, AFolderPutInTheCheckedCopysPlaceIsNeverInstalled)
{
    struct Case {
        const char *name;
        bool swapBeforeTheScriptLooks; // else between its check and its move
    };
    // The two cases share one install, so the second relies on the first having left the old copy
    // in place, which the checks at the end of each round confirm.
    for (const Case &c : {Case{"after the hand-over", true}, Case{"during the move", false}}) {
        SCOPED_TRACE(c.name);
        QFile::remove(launches);
        QDir(work() + ".moved").removeRecursively();
        // The first round kills the sleeper, so the second needs a new one, and its new pid has to
        // reach the config before the hand-over. In the first round the one from SetUp() is still
        // running.
        if (sleeper.state() == QProcess::NotRunning) {
            sleeper.start(QStringLiteral("sleep"), {QStringLiteral("600")});
            ASSERT_TRUE(sleeper.waitForStarted());
            config.pid = sleeper.processId();
        }
        // An unsigned copy that would say so when started.
        const QByteArray impostor = "#!/bin/sh\necho \"$0 impostor\" >> '" + launches.toUtf8() + "'\n";
        const QString bin = base.filePath("bin");
        QStringList env;
        if (!c.swapBeforeTheScriptLooks) {
            // An `mv` that swaps the folder just before moving it in.
            ASSERT_TRUE(QDir().mkpath(bin));
            // When asked to move the checked copy, this stub first renames it to `.checked`,
            // builds an impostor with the same `app.json` under the old name, and then carries out
            // the move. A check made before the move has already passed by then, so the script has
            // to look again at what arrived.
            writeFile(bin + "/mv",
                      "#!/bin/sh\ncase \"$2\" in */new/Velto) /bin/mv -T \"$2\" \"$2.checked\"; "
                      "/bin/mkdir -p \"$2/bin\"; /bin/cp \"$2.checked/app.json\" \"$2/app.json\"; "
                      "printf '%s' \"$IMPOSTOR\" > \"$2/bin/velto\"; /bin/chmod +x \"$2/bin/velto\" ;; esac\n"
                      "exec /bin/mv \"$@\"\n");
            QFile::setPermissions(bin + "/mv", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            // The impostor's text travels in a variable because it contains quotes of its own,
            // which would break the stub's quoting if they were pasted into it.
            env << "PATH=" + bin + u':' + qEnvironmentVariable("PATH") << "IMPOSTOR=" + QString::fromUtf8(impostor);
        }
        ASSERT_EQ(runWith([env](const QString &program, const QStringList &args, const QStringList &e,
                                const QString &output) {
                      return LinuxUpdateInstaller::startDetachedProcess(program, args, e + env, output);
                  }),
                  QString());
        QString logFile = work() + "/install.log";
        if (c.swapBeforeTheScriptLooks) {
            // The script is still waiting for the sleeper to quit, so the swap is sure to happen
            // before it looks at the new copy. The log moves along with the folder, hence the
            // changed `logFile`.
            ASSERT_TRUE(QDir().rename(work(), work() + ".moved"));
            logFile = work() + ".moved/install.log";
            ASSERT_TRUE(QDir().mkpath(work() + "/new/Velto/bin"));
            // The same identifier, version and build as the real update, so `app.json` gives
            // nothing away and only the folder's device and inode differ.
            writeFile(work() + "/new/Velto/app.json", appJson("app.velto.Velto", "2.5.0", 812));
            writeFile(work() + "/new/Velto/bin/velto", impostor);
            QFile::setPermissions(work() + "/new/Velto/bin/velto",
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        sleeper.kill();
        sleeper.waitForFinished();
        const auto logText = [&] { return QString::fromUtf8(readAll(logFile)); };
        ASSERT_TRUE(Testing::waitUntil([&] { return readAll(launches).endsWith('\n'); }, std::chrono::seconds(20)))
            << logText().toStdString();
        EXPECT_TRUE(readAll(launches).contains("old")) << "the old copy was started again";
        EXPECT_FALSE(readAll(launches).contains("impostor"));
        EXPECT_TRUE(readAll(root + "/app.json").contains("2.4.0")) << "the old copy is in place";
        EXPECT_TRUE(logText().contains("Velto checked")) << logText().toStdString();
        EXPECT_FALSE(QFile::exists(UpdateReceipt::file(config.dataDir)));
        // The pattern needs a dot after `velto`, so it skips the install itself and the hidden
        // work folder, but catches a copy that was set aside or moved in and not cleared away.
        EXPECT_EQ(QDir(QFileInfo(root).absolutePath()).entryList({"velto.*"}, QDir::AllEntries | QDir::Hidden),
                  QStringList())
            << "nothing is left beside the copy";
    }
}

TEST_F(ScriptHandOver, AnIncompleteNewCopyKeepsTheOldOneAndStartsItAgain)
{
    ASSERT_EQ(runWith(realStart()), QString());
    // The new copy loses its executable after the hand-over.
    ASSERT_TRUE(QFile::remove(work() + "/new/Velto/bin/velto"));
    sleeper.kill();
    sleeper.waitForFinished();
    // The shell makes the file before it writes the line: wait for the line.
    ASSERT_TRUE(Testing::waitUntil([&] { return readAll(launches).endsWith('\n'); }, std::chrono::seconds(20)))
        << log().toStdString();
    EXPECT_TRUE(readAll(launches).contains("old")) << "the old copy was started again";
    // Removing a file inside `new/Velto` leaves that folder's own inode unchanged, so the identity
    // still matches. It takes a separate look for the executable to stop this copy, and the log
    // has to give that as the reason.
    EXPECT_TRUE(log().contains("incomplete")) << log().toStdString();
    EXPECT_TRUE(readAll(root + "/app.json").contains("2.4.0"));
}
