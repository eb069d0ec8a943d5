/*
 * Builds the set of key objects a session needs and opens the desktop's settings panels. The
 * Wayland check is made once and picks between two families: an X11 source and poster that share
 * one PostedKeys, or a portal keyboard with a poster that types through it. Order matters while
 * building, since the posters and the X11 source keep references to objects made before them.
 */
#include "Platform/Keys/SessionKind.h"

#include "Platform/Environment.h"
#include "Platform/Keys/GnomeShortcut.h"
#include "Platform/Keys/PortalChord.h"
#include "Platform/Keys/PortalRemoteKeyboard.h"
#include "Platform/Keys/RemoteKeyPoster.h"
#include "Platform/Keys/X11KeyPoster.h"
#include "Platform/Keys/X11KeySource.h"
#include "Platform/SessionType.h"
#include "Platform/UserDefaults.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

namespace Velto::Platform::Keys {

SystemKeys systemKeys(const Environment &environment, const Clock &clock, UserDefaults *defaults)
{
    SystemKeys keys;
    keys.posted = std::make_unique<PostedKeys>(clock);
    const bool wayland = isWaylandSession(environment);
    if (wayland) {
        keys.source = std::make_unique<WaylandKeySource>();
        // An X11 key tap under XWayland reaches only XWayland's own windows:
        // on Wayland keys go through the desktop's keyboard.
        const QString tokenKey = QStringLiteral("remoteKeyboardRestoreToken");
        PortalRemoteKeyboard::TokenStore tokens;
        // Without `defaults` both callbacks stay empty. With it, the raw pointer is captured, so
        // `defaults` must outlive the remote keyboard.
        if (defaults) {
            tokens.load = [defaults, tokenKey] { return defaults->stringValue(tokenKey).value_or(QString()); };
            tokens.save = [defaults, tokenKey](const QString &token) {
                // An empty token removes the entry, so the next load falls back to an empty string
                // as if none had been saved.
                if (token.isEmpty())
                    defaults->remove(tokenKey);
                else
                    defaults->set(tokenKey, token);
            };
        }
        keys.remoteKeyboard = std::make_unique<PortalRemoteKeyboard>(QDBusConnection::sessionBus(), std::move(tokens));
        // The poster keeps a reference to the keyboard made just above; SystemKeys declares the
        // keyboard first, so it outlives the poster.
        keys.poster = std::make_unique<RemoteKeyPoster>(*keys.remoteKeyboard);
    } else {
        keys.source = std::make_unique<X11KeySource>(*keys.posted);
        keys.poster = std::make_unique<X11KeyPoster>(*keys.posted);
    }
    keys.layout = std::make_unique<X11KeyboardLayout>();
    // GNOME binds no global shortcut for apps on Wayland (no portal for
    // them up to GNOME 47): a shortcut of its own starts Velto instead.
    if (wayland) {
        GnomeShortcut::Options options;
        // The instance channel hands "--dictate" to the running app.
        options.command = {QCoreApplication::applicationFilePath(), QStringLiteral("--dictate")};
        options.name = QStringLiteral("Velto dictation");
        options.gnomeSession = isGnomeDesktop(environment.variable(QStringLiteral("XDG_CURRENT_DESKTOP")));
        keys.desktopShortcut = std::make_unique<GnomeShortcut>(std::move(options));
    }
    return keys;
}

bool openDesktopSettings(SettingsPanel panel)
{
    struct Program {
        const char *program;
        const char *argument;
    };
    // Fixed programs and arguments, no shell: the first desktop's panel found wins.
    QList<Program> programs;
    switch (panel) {
    case SettingsPanel::keyboard:
        programs = {{"gnome-control-center", "keyboard"},
                    {"systemsettings", "kcm_keyboard"},
                    {"xfce4-keyboard-settings", nullptr}};
        break;
    case SettingsPanel::microphone:
        programs = {{"gnome-control-center", "microphone"},
                    {"systemsettings", "kcm_pulseaudio"},
                    {"pavucontrol", "--tab=4"}};
        break;
    case SettingsPanel::accessibility:
        programs = {{"gnome-control-center", "universal-access"},
                    {"systemsettings", "kcm_access"},
                    {"xfce4-accessibility-settings", nullptr}};
        break;
    }
    // With only Xfce's program installed, the keyboard panel skips two empty paths and starts the
    // third entry without an argument.
    for (const auto &[program, argument] : programs) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program));
        if (path.isEmpty())
            continue;
        QStringList args;
        if (argument)
            args << QString::fromLatin1(argument);
        // A program that is found but won't start leaves the search going; true means a process
        // started, not that the panel is showing.
        if (QProcess::startDetached(path, args))
            return true;
    }
    return false;
}

} // namespace Velto::Platform::Keys
