// "velto --live-words-selftest --quit-after" as a user starts it: the app
// signed in (its token in a private keyring) against the stand-in and its
// speech peer on ephemeral ports, speaking each case with espeak-ng. The
// peer can't recognise speech: its live-words seed commits each case's
// words once speech arrives after the silence.

#include "DictationService.h"
#include "LiveWordsSeed.h"
#include "Platform/Keychain/SecretServiceKeychain.h"
#include "Seed.h"
#include "SpeechPeer.h"
#include "StandinServer.h"
#include "Support/FileLines.h"
#include "Support/PrivateKeyring.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

using namespace Velto;
using Velto::Testing::linesOf;
using namespace std::chrono_literals;
using Testing::runTask;
using Testing::waitUntil;

TEST(LiveWordsSelfTestRun, EndsByItselfWithAPassingResultAndEveryCasesCommittedAndFinalWords)
{
    if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("espeak-ng is not installed");
    // Locals are destroyed in reverse order, so the keyring and both servers outlive the app's
    // process, which is declared further down.
    Testing::PrivateKeyring keyring;
    if (const QString why = keyring.start(); !why.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());

    Standin::StandinServer server;
    const Standin::Seeded seeded = Standin::seed(server);
    ASSERT_NE(server.start(), 0);
    // The peer asks the seeded dictation service about each token, so a made-up one opens no
    // socket. The lambda keeps its own copy of the pointer.
    Standin::SpeechPeer peer(
        [dictation = seeded.dictation](const QString &token) { return dictation && dictation->isSpeechToken(token); });
    ASSERT_NE(peer.start(), 0);
    Standin::LiveWordsSeed::install(peer, seeded.dictation.get(), Standin::LiveWordsSeed::Mode::words);

    // Signed in as a browser sign-in leaves it: the token in the keyring.
    Platform::SecretServiceKeychain keychain;
    const QString token = QStringLiteral("standin_live_words_run");
    seeded.accounts->admit(token);
    // Save and read are retried as a pair for up to ten seconds. The read only runs after a save
    // that succeeded, and it must give back this very token.
    ASSERT_TRUE(
        waitUntil([&] { return runTask(keychain.saveToken(token)) && runTask(keychain.readToken()) == token; }, 10s))
        << "the keyring keeps the token";

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString runtime = home.filePath(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    // The XDG rules want the runtime folder to be open to its owner alone, which is mode 0700.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The home and XDG folders lie in the temporary home, so the run leaves the real profile
    // alone. PULSE_SERVER names a socket that is not created here, and BROWSER is the command
    // "true", which exits at once without opening a page.
    const QList<std::pair<QString, QString>> vars{
        {"HOME", home.filePath("home")},
        {"XDG_CONFIG_HOME", home.filePath("config")},
        {"XDG_DATA_HOME", home.filePath("data")},
        {"XDG_STATE_HOME", home.filePath("state")},
        {"XDG_CACHE_HOME", home.filePath("cache")},
        {"XDG_RUNTIME_DIR", runtime},
        {"DBUS_SESSION_BUS_ADDRESS", keyring.address()},
        {"PULSE_SERVER", "unix:" + home.filePath("no-sound-server")},
        {"QT_QPA_PLATFORM", "offscreen"},
        {"LC_ALL", "C.UTF-8"},
        {"BROWSER", "true"},
        {"VELTO_API_URL", server.baseUrl().toString()},
        {"VELTO_WEB_URL", server.baseUrl().toString()},
        {"VELTO_SPEECH_URL", peer.url().toString()},
    };
    for (const auto &[name, value] : vars)
        env.insert(name, value);
    // The child's environment began as a copy of this process's, so a real display would otherwise
    // be passed on to it.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));

    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(VELTO_BINARY), {QStringLiteral("--live-words-selftest"), QStringLiteral("--quit-after")});
    ASSERT_TRUE(app.waitForStarted(10000));
    const QString logs = home.filePath(QStringLiteral("state/Velto/logs"));
    const bool ended = waitUntil([&] { return app.state() == QProcess::NotRunning; }, 150s);
    // Read whether or not the app ended, so that a timeout can still show how far the run got.
    const QStringList lines = linesOf(logs + QStringLiteral("/live-words-selftest.log"));
    // The kill has to come before the assertion, because a failed ASSERT_TRUE leaves the test at
    // once.
    if (!ended) {
        app.kill();
        app.waitForFinished(5000);
    }
    ASSERT_TRUE(ended) << "the app quits after its result line; log so far:\n"
                       << lines.join(u'\n').toStdString() << "\napp output:\n"
                       << app.readAll().toStdString();

    ASSERT_FALSE(lines.isEmpty());
    // Ten is one check for the sign-in plus three for each of the three cases: the socket listens,
    // a line was committed while talking, the words are right.
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" RESULT PASS: 10 passed, 0 failed")))
        << lines.join(u'\n').toStdString();
    const QStringList labels{QStringLiteral("Hindi"), QStringLiteral("Hinglish"), QStringLiteral("English")};
    const QList<Standin::LiveWordsSeed::Heard> heard = Standin::LiveWordsSeed::cases(false);
    for (int i = 0; i < 3; ++i) {
        // The final text repeats the committed line and goes on with the rest, as in committed="A"
        // final="A B".
        const QString line = labels[i] + QStringLiteral(": committed=\"") + heard[i].first
                             + QStringLiteral("\" final=\"") + heard[i].first + u' ' + heard[i].rest + u'"';
        // Only the end of a line is compared, since each line opens with its time of day. The
        // space in front makes the label match as a whole word.
        EXPECT_TRUE(
            std::any_of(lines.cbegin(), lines.cend(), [&](const QString &l) { return l.endsWith(u' ' + line); }))
            << line.toStdString() << "\n"
            << lines.join(u'\n').toStdString();
    }
    // Three sockets, each opened with a token of the token route.
    ASSERT_EQ(peer.connections().size(), 3);
    for (const Standin::SpeechPeer::Record &r : peer.connections())
        EXPECT_FALSE(r.refused);
    // Every line went into the dictation log too, after its prefix.
    const QStringList dictation = linesOf(logs + QStringLiteral("/dictation.log"));
    EXPECT_TRUE(std::any_of(dictation.cbegin(), dictation.cend(), [](const QString &l) {
        return l.endsWith(QStringLiteral("live selftest: RESULT PASS: 10 passed, 0 failed"));
    }));
}
