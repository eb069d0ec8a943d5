#pragma once

#include "Platform/Keys/DesktopShortcut.h"

#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <memory>

namespace Velto::Platform::Keys {

/// Velto's shortcut as one of GNOME's custom keybindings: an entry of the
/// relocatable schema "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding"
/// at a path of its own, listed in media-keys' "custom-keybindings". GNOME's
/// settings daemon grabs its key and starts its command on each press as a
/// desktop entry's Exec line (g_app_info_create_from_commandline): first
/// every "%" and the character after it is a field code, "%%" the one that
/// stands for "%" (quotes do not protect it), then the line is split into
/// arguments by shell quoting rules, with no shell run. Written through
/// GSettings, so the desktop's dconf holds it.
class GnomeShortcut final : public DesktopShortcut {
public:
    struct Options {
        /// The program and its arguments the key starts.
        QStringList command;
        /// The entry's name, as GNOME's keyboard settings list it.
        QString name;
        /// Keys to try, in order, in GNOME's form; the first no GNOME
        /// binding and no other custom shortcut uses is taken.
        QStringList candidates = defaultCandidates();
        /// Compiled schemas to look in before the system's (tests); empty: the system's.
        QString schemaDir;
        /// False where the session is not GNOME's: available() is then false,
        /// as nothing would grab the key.
        bool gnomeSession = true;
    };
    explicit GnomeShortcut(Options options);
    ~GnomeShortcut() override;

    static QStringList defaultCandidates();
    /// The path of Velto's entry.
    static QString entryPath();
    /// GNOME's form of a key, reduced to compare: modifiers sorted and
    /// named one way (<Primary> is <Control>), the key in lower case;
    /// empty for an empty or unreadable accelerator.
    static QString normalized(const QString &accelerator);
    /// "<Super><Alt>d" as users read it: "Super+Alt+D" (Qt's key names).
    static QString label(const QString &accelerator);
    /// A command line GNOME splits back into `command`: each argument
    /// shell-quoted, each "%" doubled.
    static QString commandLine(const QStringList &command);
    /// Every key GNOME's own keybinding schemas and the custom shortcuts
    /// other than Velto's hold now, normalized.
    QSet<QString> taken() const;

    bool available() const override;
    std::optional<Bound> bound() const override;
    Outcome add() override;
    bool remove() override;
    void setChanged(std::function<void()> changed) override;

private:
    struct Glib;
    Options m_options;
    std::unique_ptr<Glib> m_glib;
    std::function<void()> m_changed;
};

} // namespace Velto::Platform::Keys
