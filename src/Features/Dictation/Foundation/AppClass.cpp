/*
 * Sorts applications into classes by their application id and answers questions about a class.
 * known() goes from the most exact evidence to the weakest: the fixed table, the id prefix, then
 * the application path. It returns no value, not `unknown`, when none of them fits, so the caller
 * decides what that means. The raw names serve for both text and JSON, with fromRawValue() undoing
 * rawValue(). Code editors are kept in a set of their own, because their class alone does not show
 * that they edit code; blocksActions() consults both.
 */
#include "Features/Dictation/Foundation/AppClass.h"

#include "Models/Dictation/DictationText.h"
#include "Platform/Apps/AppAliases.h"

namespace Velto {

namespace {
// One word for each enum value, in the order of AppClass::Value; a new value needs its word at the
// same place and a new count.
constexpr RawNames<AppClass::Value, 13> names{{"native", "mail", "messages", "xcode", "webkit", "chromium", "electron",
                                               "terminal", "jetbrains", "office", "catalyst", "velto", "unknown"}};
}

QString AppClass::rawValue() const
{
    return names.raw(value);
}

std::optional<AppClass> AppClass::fromRawValue(const QString &raw)
{
    if (auto v = names.parse(raw))
        return AppClass(*v);
    return std::nullopt;
}

QList<AppClass> AppClass::allCases()
{
    QList<AppClass> all;
    // Relies on the enum running without gaps from `native` to `unknown`. A value added after
    // `unknown` would be left out.
    for (int i = native; i <= unknown; ++i)
        all.push_back(AppClass(Value(i)));
    return all;
}

std::optional<AppClass> Json::Codec<AppClass>::decode(const QJsonValue &v)
{
    return v.isString() ? AppClass::fromRawValue(v.toString()) : std::nullopt;
}

// Judges by class alone, so an editor the table lists as `electron`, such as com.microsoft.VSCode,
// is not code-like here, though blocksActions() still covers it.
bool AppClass::isCodeLike() const
{
    return value == xcode || value == terminal || value == jetbrains;
}

bool AppClass::isChromiumLike() const
{
    return value == chromium || value == electron || value == catalyst;
}

// Built on the first call and shared from then on, so the returned reference stays valid.
// `catalyst` and `unknown` have no row: known() reaches the first through the path and never
// returns the second.
const QHash<QString, AppClass> &AppClass::table()
{
    // Keyed by the application ids the service, the logs and stored rules use
    // (many are another system's); Linux applications reach them through
    // Platform::Apps::appIdFor.
    static const QHash<QString, AppClass> t{
        {QStringLiteral("com.apple.TextEdit"), native},
        {QStringLiteral("com.apple.Notes"), native},
        {QStringLiteral("com.apple.iWork.Pages"), native},
        {QStringLiteral("com.culturedcode.ThingsMac"), native},
        {QStringLiteral("net.shinyfrog.bear"), native},
        {QStringLiteral("com.lukilabs.lukiapp"), native},
        {QStringLiteral("com.apple.reminders"), native},
        {QStringLiteral("com.apple.Stickies"), native},
        {Platform::Apps::ownAppId(), velto},
        {QStringLiteral("com.apple.mail"), mail},
        {QStringLiteral("com.apple.MobileSMS"), messages},
        {QStringLiteral("com.apple.dt.Xcode"), xcode},
        {QStringLiteral("com.apple.Safari"), webkit},
        {QStringLiteral("com.kagi.kagimacOS"), webkit},
        {QStringLiteral("com.google.Chrome"), chromium},
        {QStringLiteral("company.thebrowser.Browser"), chromium},
        {QStringLiteral("com.brave.Browser"), chromium},
        {QStringLiteral("com.microsoft.edgemac"), chromium},
        {QStringLiteral("com.vivaldi.Vivaldi"), chromium},
        {QStringLiteral("company.thebrowser.dia"), chromium},
        {QStringLiteral("com.tinyspeck.slackmacgap"), electron},
        {QStringLiteral("com.microsoft.VSCode"), electron},
        {QStringLiteral("com.todesktop.230313mzl4w4u92"), electron},
        {QStringLiteral("com.hnc.Discord"), electron},
        {QStringLiteral("notion.id"), electron},
        {QStringLiteral("md.obsidian"), electron},
        {QStringLiteral("com.linear"), electron},
        {QStringLiteral("com.superhuman.electron"), electron},
        {QStringLiteral("com.figma.Desktop"), electron},
        {QStringLiteral("com.anthropic.claudefordesktop"), electron},
        {QStringLiteral("com.exafunction.windsurf"), electron},
        {QStringLiteral("com.github.GitHubClient"), electron},
        {QStringLiteral("org.whispersystems.signal-desktop"), electron},
        {QStringLiteral("com.apple.Terminal"), terminal},
        {QStringLiteral("com.googlecode.iterm2"), terminal},
        {QStringLiteral("com.mitchellh.ghostty"), terminal},
        {QStringLiteral("dev.warp.Warp-Stable"), terminal},
        {QStringLiteral("org.alacritty"), terminal},
        {QStringLiteral("net.kovidgoyal.kitty"), terminal},
        {QStringLiteral("com.github.wez.wezterm"), terminal},
        {QStringLiteral("co.zeit.hyper"), terminal},
        {QStringLiteral("org.tabby"), terminal},
        {QStringLiteral("com.google.android.studio"), jetbrains},
        {QStringLiteral("com.microsoft.Word"), office},
        {QStringLiteral("com.microsoft.Excel"), office},
        {QStringLiteral("com.microsoft.Powerpoint"), office},
        {QStringLiteral("com.microsoft.Outlook"), office},
    };
    return t;
}

// Ids may stand here without being in table(): dev.zed.Zed has no row there, yet blocksActions()
// still recognises it.
const QSet<QString> &AppClass::codeEditors()
{
    static const QSet<QString> editors{QStringLiteral("com.microsoft.VSCode"),
                                       QStringLiteral("com.todesktop.230313mzl4w4u92"),
                                       QStringLiteral("com.exafunction.windsurf"), QStringLiteral("dev.zed.Zed"),
                                       QStringLiteral("com.panic.Nova")};
    return editors;
}

std::optional<AppClass> AppClass::known(const QString &appId, const std::optional<QString> &appPath)
{
    const auto &t = table();
    // The table comes first, so a listed id keeps its class whatever its path holds.
    if (auto it = t.constFind(appId); it != t.constEnd())
        return *it;
    // Covers the whole family without a row for each product. Android Studio's id lacks this
    // prefix, which is why it has its own row.
    if (appId.startsWith(QLatin1String("com.jetbrains.")))
        return AppClass(jetbrains);
    if (!appPath)
        return std::nullopt;
    // Needs the slashes on both sides, so only a folder with exactly this name counts, not one
    // that merely contains the word.
    if (appPath->contains(QLatin1String("/Wrapper/")))
        return AppClass(catalyst);
    return std::nullopt;
}

bool AppClass::blocksActions(AppClass appClass, const QString &appId)
{
    // The class covers Xcode, terminals and JetBrains products, the id covers the editors.
    // com.microsoft.VSCode arrives as `electron`, and only the second test blocks it.
    return appClass.value == xcode || appClass.value == terminal || appClass.value == jetbrains
           || codeEditors().contains(appId);
}

} // namespace Velto
