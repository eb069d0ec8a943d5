// The whole dictation self-test as a user starts it: `velto
// --dictation-selftest --quit-after` on a private desktop (Xvfb, a session
// bus with the accessibility bus switched off, a keyring holding the
// sign-in), a private PulseAudio server and the stand-in hearing the
// self-test's sentences. The app ends by itself; its self-test log, its
// dictation log and the editor's document then tell what happened.

#include "DesktopSession.h"
#include "Platform/Accessibility/AtspiDesktop.h"
#include "Platform/Audio/PulseTestServer.h"
#include "Platform/Keychain/SecretServiceKeychain.h"
#include "Support/DesktopProcesses.h"
#include "Support/FileLines.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>

#include <iostream>

using namespace Velto;
using Velto::Testing::linesOf;
using namespace std::chrono_literals;

namespace {

using Child = Testing::EndedProcess;

class DictationSelfTestRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!session.failure().isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE(session.failure().toStdString());
        if (const QString why = pulse.start(); !why.isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
        if (const QString why = startKeyring(); !why.isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
        ASSERT_TRUE(home.isValid());
        for (const char *folder : {".config/Velto", ".local/share", ".local/state", ".cache"})
            ASSERT_TRUE(QDir(home.path()).mkpath(QLatin1String(folder)));
        // Signed in, past the first run.
        QFile defaults(home.filePath(".config/Velto/defaults.json"));
        ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
        defaults.write("{\n    \"onboardingDone\": {\"bool\": true}\n}\n");
        defaults.close();
        Platform::SecretServiceKeychain keychain;
        ASSERT_TRUE(Testing::runTask(keychain.saveToken(QStringLiteral("standin_selftest")), 20s));
        startStandin();
    }

    void TearDown() override
    {
        // A failed run keeps its logs and the app's output for a look.
        if (HasFailure()) {
            home.setAutoRemove(false);
            std::cout << "the run's home is kept in " << home.path().toStdString() << std::endl;
        }
    }

    // A keyring on the session's bus, for the app's sign-in.
    QString startKeyring()
    {
        const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (keyring.isEmpty())
            return QStringLiteral("gnome-keyring-daemon is not installed");
        session.enter();
        QProcessEnvironment env = session.environment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
        return Testing::startSessionKeyring(keyringProcess.process, keyring, env, session.busAddress(), "selftest",
                                            QStringLiteral("selftest-probe"));
    }

    void startStandin()
    {
        standin.process.setProcessChannelMode(QProcess::SeparateChannels);
        standin.process.start(QStringLiteral(VELTO_STANDIN),
                              {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--speech-port"),
                               QStringLiteral("0"), QStringLiteral("--dictation-selftest"),
                               QStringLiteral("--ephemeral"), QStringLiteral("--token"),
                               QStringLiteral("standin_selftest")});
        ASSERT_TRUE(standin.process.waitForStarted(5000));
        const Testing::StandinAddresses addresses = Testing::readStandinAddresses(standin.process);
        apiUrl = addresses.api;
        speechUrl = addresses.speech;
        ASSERT_FALSE(apiUrl.isEmpty()) << addresses.output.toStdString();
        ASSERT_FALSE(speechUrl.isEmpty()) << addresses.output.toStdString();
    }

    QProcessEnvironment appEnvironment() const
    {
        QProcessEnvironment env = session.environment();
        Testing::placeHome(env, home);
        env.insert(QStringLiteral("PULSE_SERVER"), pulse.address());
        env.insert(QStringLiteral("VELTO_API_URL"), apiUrl);
        env.insert(QStringLiteral("VELTO_WEB_URL"), apiUrl);
        env.insert(QStringLiteral("VELTO_SPEECH_URL"), speechUrl);
        env.insert(QStringLiteral("BROWSER"), QStringLiteral("true"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        return env;
    }

    /// The texts the editor's windows show, read over accessibility.
    QString editorTexts() const
    {
        Platform::Accessibility::AtspiDesktop desktop;
        QString all;
        for (const Platform::Accessibility::DesktopWindow &window : desktop.windows())
            if (const auto pieces = desktop.texts(window))
                for (const Platform::Accessibility::TextPiece &piece : *pieces)
                    all += piece.text + u'\n';
        return all;
    }

    Testing::DesktopSession session;
    Testing::PulseTestServer pulse;
    QTemporaryDir home;
    Child keyringProcess;
    Child standin;
    QString apiUrl;
    QString speechUrl;
};

TEST_F(DictationSelfTestRun, RunsEveryPhaseToItsResultAndQuitsByItself)
{
    Child app;
    app.process.setProcessEnvironment(appEnvironment());
    app.process.setProcessChannelMode(QProcess::MergedChannels);
    app.process.setStandardOutputFile(home.filePath("app.out"));
    QElapsedTimer took;
    took.start();
    app.process.start(QStringLiteral(VELTO_BINARY),
                      {QStringLiteral("--dictation-selftest"), QStringLiteral("--quit-after")});
    ASSERT_TRUE(app.process.waitForStarted(10000));
    const bool ended = app.process.waitForFinished(int(std::chrono::milliseconds(20min).count()));
    std::cout << "the dictation self-test ran " << took.elapsed() / 1000 << " s and ";
    if (!ended)
        std::cout << "was still running" << std::endl;
    else
        std::cout << (app.process.exitStatus() == QProcess::CrashExit ? "crashed" : "exited") << " with code "
                  << app.process.exitCode() << std::endl;

    const QString logs = home.filePath(".local/state/Velto/logs/");
    const QStringList selfTest = linesOf(logs + "dictation-selftest.log");
    const QStringList dictation = linesOf(logs + "dictation.log");
    const std::string shown = selfTest.join(u'\n').toStdString();
    ASSERT_TRUE(ended) << shown;
    ASSERT_FALSE(selfTest.isEmpty()) << linesOf(home.filePath("app.out")).join(u'\n').toStdString();

    // Its lines: "<time> <text>"; the verdicts of every phase, the result last.
    QStringList texts;
    for (const QString &line : selfTest)
        texts << line.section(u' ', 1);
    // What the run finds wrong in the app today, each outside the script:
    // the words of the dictation without Accessibility are not copied (the
    // front window is the app's own, which refuses them). Any other FAIL, or
    // this one going away, shows here.
    const QStringList knownFaults{
        "and they are on the clipboard",
    };
    QStringList failed;
    for (const QString &text : texts)
        if (text.startsWith(QLatin1String("FAIL ")))
            failed << text.mid(5).section(QStringLiteral("  ["), 0, 0);
    EXPECT_EQ(failed.join(u'\n').toStdString(), knownFaults.join(u'\n').toStdString()) << shown;
    EXPECT_TRUE(texts.last().startsWith(QLatin1String("RESULT ")));
    EXPECT_TRUE(texts.last().endsWith(QStringLiteral(" passed, %1 failed").arg(knownFaults.size()))) << shown;
    for (const char *verdict : {
             "PASS words come back without Accessibility (onboarding fallback)", // phase 2
             "PASS accessibility granted",                                       // 3
             "PASS the test editor is the target",                               // 5
             "PASS first sentence landed",                                       // 6
             "PASS an emoji insert landed whole",                                // 7
             "PASS a picture arrived in the document",                           // 8
             "PASS a plain text document is the target",                         // 9
             "PASS no field: typed, not copied",                                 // 10
         })
        EXPECT_EQ(texts.filter(QRegularExpression(u'^' + QRegularExpression::escape(QLatin1String(verdict)))).size(), 1)
            << verdict << "\n"
            << shown;
    // The model is waited for in phase 2 and again in phase 4.
    EXPECT_EQ(texts.filter(QRegularExpression(QStringLiteral("^PASS on-device model ready"))).size(), 2) << shown;

    // The dictation log holds the copies, and no draft words once the run ended.
    const qsizetype result = dictation.lastIndexOf(QRegularExpression(QStringLiteral(".* selftest: RESULT .*")));
    ASSERT_GE(result, 0);
    EXPECT_GE(dictation.filter(QStringLiteral("selftest: ")).size(), texts.size());
    for (qsizetype i = result + 1; i < dictation.size(); ++i)
        EXPECT_FALSE(dictation[i].contains(QLatin1String("text=\""))) << dictation[i].toStdString();

    // The editor's rich document holds the dictated sentences and the pictures.
    const QString document = editorTexts();
    for (const char *sentence : {"Send the notes after the call.", "I will review it tonight."})
        EXPECT_TRUE(document.contains(QLatin1String(sentence))) << sentence << "\n" << document.toStdString();
    EXPECT_GE(document.count(QChar(0xFFFC)), 2) << document.toStdString();
}

} // namespace
