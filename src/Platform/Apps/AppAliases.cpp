#include "Platform/Apps/AppAliases.h"

#include <QtCore/QHash>

#include <span>

namespace Velto::Platform::Apps {

namespace {

struct Alias {
    const char *appId;
    std::initializer_list<const char *> linuxIds; // lower case
};

// Linux identities of the applications the dictation tables know.
// Applications that run on no Linux desktop have no row. Where an application
// has no Linux build, its closest Linux counterpart of the same kind stands in
// (a plain text editor for TextEdit, the desktop mail clients for Mail, the
// office suite for Office, the terminal emulators for Terminal).
const Alias aliasRows[] = {
    // Plain text editors whose fields take accessibility writes.
    // The self-tests' own editor first, then the desktop's.
    {"com.apple.TextEdit",
     {"velto-selftest-editor", "org.gnome.texteditor", "gnome-text-editor", "org.gnome.gedit", "gedit",
      "org.kde.kwrite", "kwrite", "org.kde.kate", "kate", "org.xfce.mousepad", "mousepad", "pluma", "xed"}},
    // The self-tests' window without a field stands for the file manager.
    {"com.apple.finder", {"velto-selftest-files"}},
    {"com.apple.mail",
     {"org.gnome.evolution", "evolution", "org.gnome.geary", "geary", "org.mozilla.thunderbird", "thunderbird",
      "mozilla thunderbird", "net.thunderbird.thunderbird", "org.kde.kmail2", "kmail"}},
    // Browsers.
    {"com.apple.Safari", {"org.gnome.epiphany", "epiphany"}},
    {"com.google.Chrome",
     {"google-chrome", "google-chrome-stable", "google-chrome-beta", "com.google.chrome", "chrome", "chromium",
      "chromium-browser", "org.chromium.chromium"}},
    {"com.brave.Browser", {"brave-browser", "brave", "com.brave.browser"}},
    {"com.microsoft.edgemac", {"microsoft-edge", "microsoft-edge-stable", "msedge", "com.microsoft.edge"}},
    {"com.vivaldi.Vivaldi", {"vivaldi-stable", "vivaldi", "com.vivaldi.vivaldi"}},
    // Chat.
    {"com.tinyspeck.slackmacgap", {"slack", "com.slack.slack"}},
    {"com.hnc.Discord", {"discord", "com.discordapp.discord"}},
    {"org.whispersystems.signal-desktop", {"signal-desktop", "signal", "org.signal.signal"}},
    {"org.telegram.desktop", {"org.telegram.desktop", "telegram-desktop", "telegramdesktop", "telegram"}},
    {"net.whatsapp.WhatsApp",
     {"com.github.eneshecan.whatsappforlinux", "whatsapp-for-linux", "com.rtosta.zapzap", "zapzap"}},
    {"com.microsoft.teams2", {"teams-for-linux", "com.github.ismaelmartinez.teams_for_linux"}},
    // Code editors.
    {"com.microsoft.VSCode",
     {"code", "code-url-handler", "com.visualstudio.code", "code-oss", "codium", "vscodium", "com.vscodium.codium"}},
    {"com.todesktop.230313mzl4w4u92", {"cursor", "cursor-url-handler"}},
    {"com.exafunction.windsurf", {"windsurf"}},
    {"dev.zed.Zed", {"dev.zed.zed", "zed", "zeditor"}},
    {"com.sublimetext.4", {"sublime_text", "sublime-text", "com.sublimetext.three"}},
    {"com.google.android.studio", {"jetbrains-studio", "android-studio", "com.google.androidstudio"}},
    {"md.obsidian", {"obsidian", "md.obsidian.obsidian"}},
    {"com.github.GitHubClient", {"github-desktop", "github desktop", "io.github.shiftey.desktop"}},
    // Terminals.
    {"com.apple.Terminal",
     {"org.gnome.terminal", "gnome-terminal", "gnome-terminal-server", "org.gnome.console", "kgx", "org.gnome.ptyxis",
      "ptyxis", "org.kde.konsole", "konsole", "xfce4-terminal", "tilix", "com.gexperts.tilix", "terminator", "xterm",
      "urxvt", "foot"}},
    {"com.mitchellh.ghostty", {"com.mitchellh.ghostty", "ghostty"}},
    {"dev.warp.Warp-Stable", {"dev.warp.warp", "warp-terminal", "warp"}},
    {"org.alacritty", {"alacritty", "org.alacritty.alacritty"}},
    {"net.kovidgoyal.kitty", {"kitty", "net.kovidgoyal.kitty"}},
    {"com.github.wez.wezterm", {"org.wezfurlong.wezterm", "wezterm", "wezterm-gui"}},
    {"co.zeit.hyper", {"hyper"}},
    {"org.tabby", {"tabby"}},
    // Office.
    {"com.microsoft.Word", {"libreoffice-writer", "org.libreoffice.libreoffice.writer", "lowriter"}},
    {"com.microsoft.Excel", {"libreoffice-calc", "org.libreoffice.libreoffice.calc", "localc"}},
    {"com.microsoft.Powerpoint", {"libreoffice-impress", "org.libreoffice.libreoffice.impress", "loimpress"}},
};

// Call applications and browsers that meeting detection knows and the
// dictation tables have no row for; kept apart so dictation keys stay as
// they are.
const Alias meetingRows[] = {
    {"org.mozilla.firefox",
     {"firefox", "firefox-esr", "firefox-bin", "org.mozilla.firefox", "firefox-developer-edition", "firefox-nightly"}},
    {"com.operasoftware.Opera", {"opera", "opera-stable", "com.opera.opera"}},
    // Zoom's voice engine names its streams "ZOOM VoiceEngine" whatever its
    // process is called; Webex runs as CiscoCollabHost.
    {"us.zoom.xos", {"zoom", "zoom.real", "zoomlauncher", "zoom-client", "us.zoom.zoom", "zoom voiceengine"}},
    {"com.webex.meetingmanager", {"webex", "webexmta", "ciscocollabhost", "com.cisco.webex"}},
    {"com.microsoft.teams2", {"teams", "teams-insiders", "com.microsoft.teams"}},
};

const QHash<QString, QString> &meetingMap()
{
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        for (const Alias &row : meetingRows)
            for (const char *id : row.linuxIds)
                m.insert(QString::fromUtf8(id), QString::fromUtf8(row.appId));
        return m;
    }();
    return map;
}

const QHash<QString, QString> &aliasMap()
{
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        for (const Alias &row : aliasRows)
            for (const char *id : row.linuxIds)
                m.insert(QString::fromUtf8(id), QString::fromUtf8(row.appId));
        m.insert(ownAppId().toLower(), ownAppId());
        m.insert(QStringLiteral("velto"), ownAppId());
        m.insert(QStringLiteral("app.velto.velto"), ownAppId()); // our desktop entry
        return m;
    }();
    return map;
}

QString normalised(QString id)
{
    id = id.trimmed();
    // An executable may come as a path; a desktop-file id with its suffix.
    if (const qsizetype slash = id.lastIndexOf(u'/'); slash >= 0)
        id = id.mid(slash + 1);
    if (id.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive))
        id.chop(8);
    return id.toLower();
}

} // namespace

QString ownAppId()
{
    return QStringLiteral("com.velto.Velto");
}

std::optional<QString> appIdFor(const QString &linuxId)
{
    const QString id = normalised(linuxId);
    if (id.isEmpty())
        return std::nullopt;
    if (auto it = aliasMap().constFind(id); it != aliasMap().constEnd())
        return *it;
    // JetBrains IDEs: "jetbrains-idea", "jetbrains-pycharm-ce"; Flatpak ids
    // already carry the prefix ("com.jetbrains.PyCharm-Community").
    if (id.startsWith(QLatin1String("jetbrains-")) && id.size() > 10)
        return QStringLiteral("com.jetbrains.") + id.mid(10);
    const QString trimmed = linuxId.trimmed();
    if (trimmed.startsWith(QLatin1String("com.jetbrains.")) && trimmed.size() > 14) {
        QString keep = trimmed;
        if (keep.endsWith(QLatin1String(".desktop")))
            keep.chop(8);
        return keep;
    }
    return std::nullopt;
}

std::optional<QString> appIdFor(const QStringList &identities)
{
    for (const QString &id : identities)
        if (auto appId = appIdFor(id))
            return appId;
    return std::nullopt;
}

QStringList linuxIdsFor(const QString &appId)
{
    QStringList out;
    const QByteArray wanted = appId.toUtf8();
    for (const auto &rows : {std::span<const Alias>(aliasRows), std::span<const Alias>(meetingRows)})
        for (const Alias &row : rows)
            if (wanted == row.appId)
                for (const char *id : row.linuxIds)
                    if (!out.contains(QLatin1String(id)))
                        out << QString::fromUtf8(id);
    return out;
}

std::optional<QString> meetingIdFor(const QString &linuxId)
{
    if (auto known = appIdFor(linuxId))
        return known;
    if (auto it = meetingMap().constFind(normalised(linuxId)); it != meetingMap().constEnd())
        return *it;
    return std::nullopt;
}

std::optional<QString> meetingIdFor(const QStringList &identities)
{
    for (const QString &id : identities)
        if (auto known = meetingIdFor(id))
            return known;
    return std::nullopt;
}

QString identityFor(const QString &desktopId, const QString &wmInstance, const QString &wmClass,
                    const QString &executable)
{
    if (auto known = appIdFor(QStringList{desktopId, wmInstance, wmClass, executable}))
        return *known;
    QString id = desktopId.trimmed();
    if (id.endsWith(QLatin1String(".desktop")))
        id.chop(8);
    if (!id.isEmpty())
        return id;
    return wmClass.isEmpty() ? wmInstance : wmClass;
}

QString entryFor(const QString &desktopId, const QString &wmInstance, const QString &wmClass, const QString &executable)
{
    QString id = desktopId.trimmed();
    if (id.endsWith(QLatin1String(".desktop")))
        id.chop(8);
    if (!id.isEmpty())
        return id;
    if (!wmInstance.isEmpty())
        return wmInstance;
    if (!wmClass.isEmpty())
        return wmClass;
    return executable.section(u'/', -1);
}

} // namespace Velto::Platform::Apps
