/*
 * Checks two lookups that follow each other. Platform::Apps::appIdFor turns a Linux desktop id,
 * window class or executable name into an application id, and AppClass::known turns such an id,
 * with an optional path, into a class. The class then answers questions about how the app is
 * treated. The tests walk tables and print the failing id, and the last one runs both lookups in a
 * row, so an alias whose target has no class is caught there.
 */
#include "Features/Dictation/Foundation/AppClass.h"
#include "Platform/Apps/AppAliases.h"

#include <gtest/gtest.h>

using namespace Velto;

namespace {
// No path means that the lookup has the id alone to go by. An empty expected value means that the
// id is not classified, which known() reports as no value and not as AppClass::unknown.
struct KnownRow {
    const char *appId;
    std::optional<QString> appPath;
    std::optional<AppClass> expected;
};
} // namespace

TEST(AppClass, KnownFollowsTableThenPrefixThenWrapper)
{
    const QString app = QStringLiteral("/Applications/Some.app");
    const QString wrapped = QStringLiteral("/private/var/folders/x/Wrapper/Game.app");
    // The rows follow the order of the rules. Android Studio lacks the JetBrains prefix, so its
    // class comes from the table. The prefix includes its final dot, which admits "com.jetbrains."
    // and rejects "com.jetbrainsX.tool", and ids match case exactly. The path counts last, and
    // just when "Wrapper" is a folder with something below it, so "/var/Wrapper" and the
    // lower-case folder give nothing.
    const KnownRow rows[] = {
        {"com.microsoft.VSCode", std::nullopt, AppClass::electron},
        {"com.apple.TextEdit", std::nullopt, AppClass::native},
        {"com.apple.MobileSMS", std::nullopt, AppClass::messages},
        {"com.google.Chrome", wrapped, AppClass::chromium}, // the table wins
        {"com.google.android.studio", std::nullopt, AppClass::jetbrains},
        {"com.jetbrains.intellij", std::nullopt, AppClass::jetbrains},
        {"com.jetbrains.", std::nullopt, AppClass::jetbrains},
        {"com.jetbrainsX.tool", std::nullopt, std::nullopt},
        {"com.JetBrains.intellij", std::nullopt, std::nullopt},
        {"com.apple.safari", std::nullopt, std::nullopt},
        {"dev.zed.Zed", app, std::nullopt},
        {"org.example.unknown", std::nullopt, std::nullopt},
        {"org.example.unknown", wrapped, AppClass::catalyst},
        {"org.example.unknown", QStringLiteral("/var/Wrapper"), std::nullopt},
        {"org.example.unknown", QStringLiteral("/var/wrapper/Game.app"), std::nullopt},
        {"com.microsoft.Outlook", std::nullopt, AppClass::office},
        {"org.tabby", std::nullopt, AppClass::terminal},
    };
    for (const KnownRow &row : rows)
        EXPECT_EQ(AppClass::known(QString::fromLatin1(row.appId), row.appPath), row.expected) << row.appId;
    EXPECT_EQ(AppClass::known(Platform::Apps::ownAppId()), AppClass::velto);
}

TEST(AppClass, QuestionsOfAClass)
{
    // The class and the id can each block. Electron alone does not, as the Slack row shows, but
    // this id does. Zed blocks even with an unknown class, and a different case in its id undoes
    // that.
    EXPECT_TRUE(AppClass::blocksActions(AppClass::electron, QStringLiteral("com.microsoft.VSCode")));
    EXPECT_FALSE(AppClass(AppClass::electron).isCodeLike());
    EXPECT_TRUE(AppClass::blocksActions(AppClass::unknown, QStringLiteral("dev.zed.Zed")));
    EXPECT_FALSE(AppClass::blocksActions(AppClass::electron, QStringLiteral("com.tinyspeck.slackmacgap")));
    EXPECT_FALSE(AppClass::blocksActions(AppClass::unknown, QStringLiteral("dev.zed.zed")));

    // Runs over every class, so a newly added one is expected to be neither code-like nor
    // Chromium-like until it is named in the two conditions here.
    for (AppClass c : AppClass::allCases()) {
        const bool codeLike = c == AppClass::xcode || c == AppClass::terminal || c == AppClass::jetbrains;
        const bool chromiumLike = c == AppClass::chromium || c == AppClass::electron || c == AppClass::catalyst;
        EXPECT_EQ(c.isCodeLike(), codeLike) << c.rawValue().toStdString();
        // This id has no rule of its own, so the answer comes from the class alone and must equal
        // isCodeLike().
        EXPECT_EQ(AppClass::blocksActions(c, QStringLiteral("org.example")), codeLike);
        EXPECT_EQ(c.isChromiumLike(), chromiumLike) << c.rawValue().toStdString();
        EXPECT_EQ(AppClass::fromRawValue(c.rawValue()), c);
    }
    EXPECT_EQ(AppClass::allCases().first(), AppClass::native);
    EXPECT_EQ(AppClass::allCases().last(), AppClass::unknown);
    EXPECT_EQ(AppClass::fromRawValue(QStringLiteral("velto")), AppClass::velto);
    // Raw values match case exactly. The capital makes this no class at all, which is not the same
    // as AppClass::unknown.
    EXPECT_EQ(AppClass::fromRawValue(QStringLiteral("Unknown")), std::nullopt);
}

TEST(AppAliases, LinuxIdentitiesMapToApplicationIds)
{
    // Just one ".desktop" is taken off, so "org.telegram.desktop.desktop" keeps the one that
    // belongs to its id. A path is reduced to its last part and outer spaces are trimmed. For the
    // JetBrains family "jetbrains-" becomes "com.jetbrains.", as in "jetbrains-idea" to
    // "com.jetbrains.idea", but "jetbrains-studio" has its own target and must not go through that
    // rule.
    const std::pair<const char *, const char *> rows[] = {
        // Desktop-file ids, with and without the suffix.
        {"code.desktop", "com.microsoft.VSCode"},
        {"org.gnome.TextEditor.desktop", "com.apple.TextEdit"},
        {"org.telegram.desktop.desktop", "org.telegram.desktop"},
        {"dev.zed.Zed", "dev.zed.Zed"},
        {"com.visualstudio.code", "com.microsoft.VSCode"},
        {"com.slack.Slack", "com.tinyspeck.slackmacgap"},
        {"md.obsidian.Obsidian", "md.obsidian"},
        {"org.gnome.Epiphany", "com.apple.Safari"},
        {"org.gnome.Evolution", "com.apple.mail"},
        {"libreoffice-writer", "com.microsoft.Word"},
        // WM_CLASS names, any case.
        {"Google-chrome", "com.google.Chrome"},
        {"Brave-browser", "com.brave.Browser"},
        {"Microsoft-edge", "com.microsoft.edgemac"},
        {"Vivaldi-stable", "com.vivaldi.Vivaldi"},
        {"Slack", "com.tinyspeck.slackmacgap"},
        {"discord", "com.hnc.Discord"},
        {"Signal", "org.whispersystems.signal-desktop"},
        {"Cursor", "com.todesktop.230313mzl4w4u92"},
        {"Windsurf", "com.exafunction.windsurf"},
        {"Sublime_text", "com.sublimetext.4"},
        {"Alacritty", "org.alacritty"},
        {"kitty", "net.kovidgoyal.kitty"},
        {"org.wezfurlong.wezterm", "com.github.wez.wezterm"},
        {"com.mitchellh.ghostty", "com.mitchellh.ghostty"},
        {"Gnome-terminal", "com.apple.Terminal"},
        {"konsole", "com.apple.Terminal"},
        {"jetbrains-studio", "com.google.android.studio"},
        // JetBrains family into the prefix.
        {"jetbrains-idea", "com.jetbrains.idea"},
        {"jetbrains-pycharm-ce.desktop", "com.jetbrains.pycharm-ce"},
        {"com.jetbrains.PyCharm-Community", "com.jetbrains.PyCharm-Community"},
        // Executables, bare or as a path.
        {"/usr/share/code/code", "com.microsoft.VSCode"},
        {"  warp-terminal ", "dev.warp.Warp-Stable"},
        {"velto", "com.velto.Velto"},
    };
    for (const auto &[linuxId, appId] : rows)
        EXPECT_EQ(Platform::Apps::appIdFor(QString::fromLatin1(linuxId)), QString::fromLatin1(appId)) << linuxId;

    // Nothing may be made up for these. "jetbrains-" has no product after the prefix, and
    // "/usr/bin/" has an empty last part.
    for (const char *unknown : {"firefox", "", "jetbrains-", "org.example.Thing", "/usr/bin/"})
        EXPECT_EQ(Platform::Apps::appIdFor(QString::fromLatin1(unknown)), std::nullopt) << unknown;

    EXPECT_EQ(Platform::Apps::appIdFor(Platform::Apps::ownAppId() + QStringLiteral(".desktop")),
              Platform::Apps::ownAppId());
    // With several candidates the first that resolves wins. The first two have no alias, so
    // "kitty" decides.
    EXPECT_EQ(Platform::Apps::appIdFor(
                  QStringList{QStringLiteral("firefox"), QStringLiteral("Navigator"), QStringLiteral("kitty")}),
              QStringLiteral("net.kovidgoyal.kitty"));
}

TEST(AppAliases, EveryAliasLandsOnAClassifiedOrBoundApplication)
{
    // An alias is only useful if the dictation tables know its target.
    const char *samples[] = {"code",
                             "cursor",
                             "windsurf",
                             "slack",
                             "discord",
                             "signal",
                             "google-chrome",
                             "epiphany",
                             "evolution",
                             "gedit",
                             "kitty",
                             "alacritty",
                             "ghostty",
                             "gnome-terminal",
                             "hyper",
                             "tabby",
                             "wezterm",
                             "warp",
                             "libreoffice-calc",
                             "libreoffice-impress",
                             "obsidian",
                             "github-desktop",
                             "jetbrains-studio"};
    for (const char *id : samples) {
        const auto appId = Platform::Apps::appIdFor(QString::fromLatin1(id));
        // Has to stop the test here, because the next line reads the optional.
        ASSERT_TRUE(appId) << id;
        // No path is passed, so the wrapper rule cannot help: the class has to come from the table
        // or the prefix.
        EXPECT_TRUE(AppClass::known(*appId).has_value()) << id;
    }
}
