#pragma once

// The app on a desktop users have, for the tests and the benchmark of
// dictation into other applications: `velto` as a user starts it, signed
// in through the stand-in, on a private X server under openbox with a
// private sound server and keyring, with or without the accessibility bus
// and its switch. A sentence spoken by espeak-ng plays into the microphone
// while Right Alt is held through XTest, as a user's key.

#include "DesktopSession.h"
#include "Platform/Audio/PulseTestServer.h"
#include "Platform/Keychain/SecretServiceKeychain.h"
#include "Support/DesktopProcesses.h"
#include "Support/FileLines.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"
#include "XvfbDisplay.h"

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
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>

#include <xcb/xcb.h>

#include <algorithm>
#include <iostream>
#include <memory>

namespace Velto::Testing {

using namespace std::chrono_literals;

inline constexpr quint32 xkAltR = 0xffea;
inline constexpr quint32 xkReturn = 0xff0d;
inline const QString kSaid = QStringLiteral("please send the quarterly report to the whole team before friday");

// What the session says about reading other applications.
enum class Access { noBus, switchOff, switchOn };

inline std::string nameOf(Access access)
{
    switch (access) {
    case Access::noBus: return "NoAccessibilityBus";
    case Access::switchOff: return "BusWithItsSwitchOff";
    case Access::switchOn: return "SwitchOn";
    }
    return "?";
}

// A process of the test, ended with it.
using DesktopChild = EndedProcess;

/// The instance and class names (WM_CLASS) of the window the window
/// manager says is active; empty when none is.
inline QString activeWindowClass(const QByteArray &display)
{
    xcb_connection_t *c = xcb_connect(display.constData(), nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return {};
    }
    const auto atom = [c](const char *name) {
        xcb_intern_atom_reply_t *r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        return a;
    };
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_get_property_reply_t *active =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1),
                               nullptr);
    xcb_window_t window = XCB_WINDOW_NONE;
    if (active && xcb_get_property_value_length(active) == 4)
        window = *static_cast<const xcb_window_t *>(xcb_get_property_value(active));
    free(active);
    QString names;
    if (window != XCB_WINDOW_NONE) {
        xcb_get_property_reply_t *cls =
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
                                   nullptr);
        if (cls) {
            const QByteArray raw(static_cast<const char *>(xcb_get_property_value(cls)),
                                 xcb_get_property_value_length(cls));
            names = QString::fromLatin1(raw).replace(QChar(0), QChar(u' ')).trimmed();
        }
        free(cls);
    }
    xcb_disconnect(c);
    return names;
}

/// True once a window manager has claimed the screen.
inline bool managed(const QByteArray &display)
{
    xcb_connection_t *c = xcb_connect(display.constData(), nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return false;
    }
    const char *name = "WM_S0";
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    bool owned = false;
    if (r) {
        xcb_get_selection_owner_reply_t *o =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, r->atom), nullptr);
        owned = o && o->owner != XCB_WINDOW_NONE;
        free(o);
    }
    free(r);
    xcb_disconnect(c);
    return owned;
}

/// The desktop, the services and the app; a test or benchmark says which
/// accessibility its desktop has and how the words are made.
class DesktopRun : public ::testing::Test {
protected:
    virtual Access access() const = 0;
    /// The dictation output setting: "Instant" (on this computer alone) or
    /// "Accurate" (the service's pass too).
    virtual QString output() const { return QStringLiteral("Instant"); }
    /// What the user says into the microphone.
    virtual QString said() const { return kSaid; }

    void SetUp() override
    {
        for (const char *tool : {"openbox", "zenity", "xterm", "espeak-ng", "pacat", "gnome-keyring-daemon"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                VELTO_SYSTEM_SERVICE_UNAVAILABLE(std::string(tool) + " is not installed");
        session = std::make_unique<DesktopSession>(DesktopSession::Options{access() != Access::noBus});
        if (!session->failure().isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE(session->failure().toStdString());
        session->enter();
        if (const QString why = pulse.start(); !why.isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
        ASSERT_TRUE(home.isValid());
        for (const char *folder : {".config/Velto", ".local/share", ".local/state", ".cache"})
            ASSERT_TRUE(QDir(home.path()).mkpath(QLatin1String(folder)));
        if (const QString why = startKeyring(); !why.isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
        typist = std::make_unique<XClient>(session->display());
        if (!typist->ok())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("no XTest on the virtual display");

        // Signed in, past the first run, with the output asked for.
        QFile defaults(home.filePath(".config/Velto/defaults.json"));
        ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
        defaults.write("{\n    \"onboardingDone\": {\"bool\": true},\n    \"dictationOutput\": {\"string\": \""
                       + output().toUtf8() + "\"}\n}\n");
        defaults.close();
        Platform::SecretServiceKeychain keychain;
        ASSERT_TRUE(runTask(keychain.saveToken(QStringLiteral("standin_selftest")), 20s));
        ASSERT_NO_FATAL_FAILURE(startStandin());
        ASSERT_NO_FATAL_FAILURE(speak());

        wm.process.setProcessEnvironment(environment());
        wm.process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!wm.process.waitForStarted(5000) || !waitUntil([&] { return managed(session->display()); }, 10s))
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("openbox did not start");
        ASSERT_NO_FATAL_FAILURE(setAccessibility());
    }

    void TearDown() override
    {
        // A failed run keeps its logs and the app's output for a look.
        if (HasFailure()) {
            home.setAutoRemove(false);
            std::cout << "the run's home is kept in " << home.path().toStdString() << std::endl;
        }
    }

    /// What every process on the desktop runs in: no accessibility forced on.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = session->environment();
        env.remove(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
        placeHome(env, home);
        env.insert(QStringLiteral("PULSE_SERVER"), pulse.address());
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        return env;
    }

    QString startKeyring()
    {
        QProcessEnvironment env = session->environment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
        return startSessionKeyring(keyring.process, QStringLiteral("gnome-keyring-daemon"), env, session->busAddress(),
                                   "desktops", QStringLiteral("desktops-probe"));
    }

    void startStandin()
    {
        const StandinAddresses addresses =
            startSeededStandin(standin.process, QStringLiteral(VELTO_STANDIN), QStringLiteral("standin_selftest"));
        apiUrl = addresses.api;
        speechUrl = addresses.speech;
        ASSERT_FALSE(apiUrl.isEmpty()) << addresses.output.toStdString();
        ASSERT_FALSE(speechUrl.isEmpty()) << addresses.output.toStdString();
    }

    /// The sentence as espeak-ng says it, 16-bit mono at its own rate.
    void speak()
    {
        const std::optional<RawSpeech> voiced = speakAt150(said(), home.filePath(QStringLiteral("said.wav")));
        ASSERT_TRUE(voiced) << "espeak-ng said nothing";
        phraseRate = voiced->rate;
        phrase = voiced->samples;
    }

    /// The accessibility bus as the case wants it, read back.
    void setAccessibility()
    {
        QDBusConnection bus =
            QDBusConnection::connectToBus(QString::fromLatin1(session->busAddress()), QStringLiteral("desktops-a11y"));
        const auto call = [&](const QString &method, const QVariantList &args) {
            QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"),
                                                            QStringLiteral("/org/a11y/bus"),
                                                            QStringLiteral("org.freedesktop.DBus.Properties"), method);
            m.setArguments(args);
            return bus.call(m, QDBus::Block, 10000);
        };
        const QVariantList isEnabled{QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled")};
        if (access() == Access::switchOn)
            call(QStringLiteral("Set"), isEnabled + QVariantList{QVariant::fromValue(QDBusVariant(true))});
        const QDBusMessage read = call(QStringLiteral("Get"), isEnabled);
        QDBusConnection::disconnectFromBus(QStringLiteral("desktops-a11y"));
        if (access() == Access::noBus) {
            ASSERT_EQ(read.type(), QDBusMessage::ErrorMessage) << "nothing answers for the accessibility bus";
            return;
        }
        ASSERT_EQ(read.type(), QDBusMessage::ReplyMessage) << read.errorMessage().toStdString();
        ASSERT_EQ(read.arguments().value(0).value<QDBusVariant>().variant().toBool(), access() == Access::switchOn);
    }

    QString logs() const { return home.filePath(".local/state/Velto/logs/"); }
    QStringList dictationLog() const { return linesOf(logs() + "dictation.log"); }
    qsizetype linesWith(const QString &text) const { return dictationLog().filter(text).size(); }
    qsizetype insertLines() const { return insertLineCount(dictationLog()); }

    void startApp()
    {
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("VELTO_API_URL"), apiUrl);
        env.insert(QStringLiteral("VELTO_WEB_URL"), apiUrl);
        env.insert(QStringLiteral("VELTO_SPEECH_URL"), speechUrl);
        env.insert(QStringLiteral("BROWSER"), QStringLiteral("true"));
        app.process.setProcessEnvironment(env);
        app.process.setProcessChannelMode(QProcess::MergedChannels);
        app.process.setStandardOutputFile(home.filePath("app.out"));
        app.process.start(QStringLiteral(VELTO_BINARY), QStringList{});
        ASSERT_TRUE(app.process.waitForStarted(10000));
        // The key arms on watchable keys, whatever the accessibility bus says.
        ASSERT_TRUE(waitUntil(
            [&] {
                return linesWith(QStringLiteral("armed key=rightOption hold=true")) > 0
                       || app.process.state() != QProcess::Running;
            },
            60s))
            << dictationLog().join(u'\n').toStdString();
        ASSERT_EQ(app.process.state(), QProcess::Running)
            << linesOf(home.filePath("app.out")).join(u'\n').toStdString();
        ASSERT_EQ(linesWith(QStringLiteral("sensor: no tap")), 0) << dictationLog().join(u'\n').toStdString();
        // Signed in and registered: the app has nothing left to bring forward.
        ASSERT_TRUE(waitUntil([&] { return linesWith(QStringLiteral("sync register ok")) > 0; }, 30s))
            << dictationLog().join(u'\n').toStdString();
    }

    /// Waits for `wmClass` to be the active window, holds Right Alt while
    /// the sentence plays, lets go and waits for the words to be typed;
    /// `keyUpToTyped` takes how long that took after the key went up.
    void dictateInto(const QString &wmClass, qint64 *keyUpToTyped = nullptr)
    {
        ASSERT_TRUE(waitUntil([&] { return activeWindowClass(session->display()).contains(wmClass); }))
            << "active: " << activeWindowClass(session->display()).toStdString();
        const qsizetype listens = linesWith(QStringLiteral(" listen locked="));
        const qsizetype inserts = insertLines();
        typist->key(xkAltR, true);
        const bool listening = waitUntil([&] { return linesWith(QStringLiteral(" listen locked=")) > listens; });
        if (!listening)
            typist->key(xkAltR, false);
        ASSERT_TRUE(listening) << dictationLog().join(u'\n').toStdString();
        const QString listen = dictationLog().filter(QStringLiteral(" listen locked=")).last();
        EXPECT_FALSE(listen.contains(QStringLiteral("app=com.velto.Velto")))
            << "the key went down with Velto in front, not " << wmClass.toStdString() << ": " << listen.toStdString();
        DesktopChild player;
        const bool played = playIntoMicrophone(player.process, pulse.address(),
                                               QLatin1String(PulseTestServer::sinkName), phrase, phraseRate);
        // pacat plays at the microphone's pace: the phrase's length and a margin.
        const int playMs = int(qint64(phrase.size()) * 1000 / (2 * std::max(phraseRate, 1))) + 30000;
        const bool ended = played && player.process.waitForFinished(playMs);
        typist->key(xkAltR, false);
        QElapsedTimer sinceKeyUp;
        sinceKeyUp.start();
        ASSERT_TRUE(ended) << "pacat did not play the sentence";
        ASSERT_TRUE(waitUntil([&] { return insertLines() > inserts; }, 60s))
            << dictationLog().join(u'\n').toStdString();
        if (keyUpToTyped)
            *keyUpToTyped = sinceKeyUp.elapsed();
    }

    std::unique_ptr<DesktopSession> session;
    PulseTestServer pulse;
    QTemporaryDir home;
    DesktopChild keyring;
    DesktopChild standin;
    DesktopChild wm;
    DesktopChild app;
    std::unique_ptr<XClient> typist;
    QString apiUrl;
    QString speechUrl;
    QByteArray phrase;
    int phraseRate = 16000;
};

} // namespace Velto::Testing
