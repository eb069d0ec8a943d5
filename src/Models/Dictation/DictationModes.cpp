/*
 * Holds the built-in dictation modes, reads and writes modes as JSON, and finds the mode for the
 * focused application. Modes sent by the service go through merged, which fills them up with the
 * built-in ones; select then searches the resulting list by application id. List order matters
 * throughout: sent modes come first, and where several modes fit equally well, the earlier one
 * wins. The built-in list is shared and constant, so merged works on copies.
 */
#include "Models/Dictation/DictationModes.h"

#include "Core/Json/JsonDecode.h"
#include "Models/Dictation/DictationText.h"

#include <QtCore/QSet>

namespace Velto {

using Json::optional;

Json::OrderedObject ModeRules::toJson() const
{
    Json::OrderedObject o;
    o.insert(QStringLiteral("greeting"), greeting);
    o.insert(QStringLiteral("fillers"), fillers);
    o.insert(QStringLiteral("punctuation"), punctuation);
    o.insert(QStringLiteral("rewrite"), rewrite);
    o.insert(QStringLiteral("structure"), structure);
    o.insert(QStringLiteral("emoji"), emoji);
    o.insert(QStringLiteral("commands"), commands);
    o.insertIfPresent(QStringLiteral("sign_off"), signOff);
    o.insert(QStringLiteral("case"), textCase);
    o.insertIfPresent(QStringLiteral("max_paragraphs"), maxParagraphs);
    o.insert(QStringLiteral("dictionary_weight"), dictionaryWeight);
    return o;
}

ModeRules ModeRules::fromJson(const QJsonObject &object)
{
    ModeRules r;
    // Each default is read from the freshly built `r`, so the values in the struct declaration are
    // the single source of defaults. signOff and maxParagraphs have none and stay empty when
    // absent.
    r.greeting = optional<bool>(object, QStringLiteral("greeting")).value_or(r.greeting);
    r.signOff = optional<QString>(object, QStringLiteral("sign_off"));
    r.fillers = optional<QString>(object, QStringLiteral("fillers")).value_or(r.fillers);
    r.punctuation = optional<QString>(object, QStringLiteral("punctuation")).value_or(r.punctuation);
    r.textCase = optional<QString>(object, QStringLiteral("case")).value_or(r.textCase);
    r.rewrite = optional<bool>(object, QStringLiteral("rewrite")).value_or(r.rewrite);
    r.structure = optional<QString>(object, QStringLiteral("structure")).value_or(r.structure);
    r.emoji = optional<bool>(object, QStringLiteral("emoji")).value_or(r.emoji);
    r.maxParagraphs = optional<qint64>(object, QStringLiteral("max_paragraphs"));
    r.dictionaryWeight = optional<qint64>(object, QStringLiteral("dictionary_weight")).value_or(r.dictionaryWeight);
    r.commands = optional<bool>(object, QStringLiteral("commands")).value_or(r.commands);
    return r;
}

bool ModeRules::operator==(const ModeRules &o) const
{
    // Every field is compared by hand, so a field added to the struct must be added here too, or
    // two modes that differ only in it will compare equal.
    return greeting == o.greeting && sameText(signOff, o.signOff) && sameText(fillers, o.fillers)
           && sameText(punctuation, o.punctuation) && sameText(textCase, o.textCase) && rewrite == o.rewrite
           && sameText(structure, o.structure) && emoji == o.emoji && maxParagraphs == o.maxParagraphs
           && dictionaryWeight == o.dictionaryWeight && commands == o.commands;
}

Json::OrderedObject DictationMode::toJson() const
{
    Json::OrderedObject o;
    o.insert(QStringLiteral("key"), key);
    o.insert(QStringLiteral("label"), label);
    o.insert(QStringLiteral("bindings"), bindings);
    o.insert(QStringLiteral("isFallback"), isFallback);
    o.insert(QStringLiteral("rules"), rules.toJson());
    return o;
}

DictationMode DictationMode::fromJson(const QJsonObject &object)
{
    DictationMode m;
    // The key has to be read first because the label falls back to it: an object holding just the
    // key "x" gives a mode labelled "x" with no bindings, no fallback flag and default rules.
    m.key = Json::required<QString>(object, QStringLiteral("key"));
    m.label = optional<QString>(object, QStringLiteral("label")).value_or(m.key);
    m.bindings = optional<QStringList>(object, QStringLiteral("bindings")).value_or(QStringList());
    m.isFallback = optional<bool>(object, QStringLiteral("isFallback")).value_or(false);
    m.rules = optional<ModeRules>(object, QStringLiteral("rules")).value_or(ModeRules());
    return m;
}

bool DictationMode::operator==(const DictationMode &o) const
{
    // The size check also guards the loop below, which indexes both lists with one counter.
    // Bindings are compared in order, so the same ids in another order make the modes unequal.
    if (!sameText(key, o.key) || !sameText(label, o.label) || bindings.size() != o.bindings.size())
        return false;
    for (qsizetype i = 0; i < bindings.size(); ++i)
        if (!sameText(bindings[i], o.bindings[i]))
            return false;
    return isFallback == o.isFallback && rules == o.rules;
}

const QList<DictationMode> &DictationMode::seeded()
{
    // Built once, on the first call, and shared by reference afterwards.
    static const QList<DictationMode> modes = [] {
        auto list = [](std::initializer_list<const char *> ids) {
            QStringList l;
            for (const char *id : ids)
                l.push_back(QString::fromLatin1(id));
            return l;
        };
        // Bindings are application ids as the service and stored modes hold
        // them; Linux applications map onto them (Platform/Apps/AppAliases.h).
        DictationMode defaultMode{QStringLiteral("default"), QStringLiteral("Default"), {}, true, ModeRules()};

        ModeRules chatRules;
        chatRules.greeting = false;
        chatRules.maxParagraphs = 1;
        DictationMode chat{QStringLiteral("chat"), QStringLiteral("Chat"),
                           list({"com.tinyspeck.slackmacgap", "com.hnc.Discord", "com.apple.MobileSMS",
                                 "net.whatsapp.WhatsApp", "ru.keepcoder.Telegram", "org.telegram.desktop",
                                 "com.tdesktop.Telegram", "org.whispersystems.signal-desktop", "com.microsoft.teams2",
                                 "com.microsoft.teams"}),
                           false, chatRules};

        DictationMode email{QStringLiteral("email"), QStringLiteral("Email"),
                            list({"com.apple.mail", "com.readdle.smartemail-Mac", "com.superhuman.electron"}), false,
                            ModeRules()};

        ModeRules codeRules;
        codeRules.greeting = false;
        codeRules.punctuation = QStringLiteral("spoken");
        codeRules.textCase = QStringLiteral("asis");
        codeRules.dictionaryWeight = 3;
        codeRules.commands = false;
        // The last binding ends in a dot, which makes select treat it as a prefix:
        // "com.jetbrains." covers "com.jetbrains.intellij" and its siblings. Without the dot it
        // would match that exact id alone.
        DictationMode code{QStringLiteral("code"), QStringLiteral("Code"),
                           list({"com.todesktop.230313mzl4w4u92", "com.microsoft.VSCode", "com.exafunction.windsurf",
                                 "dev.zed.Zed", "com.sublimetext.4", "com.panic.Nova", "com.apple.dt.Xcode",
                                 "com.google.android.studio", "com.apple.Terminal", "com.googlecode.iterm2",
                                 "com.mitchellh.ghostty", "dev.warp.Warp-Stable", "org.alacritty",
                                 "net.kovidgoyal.kitty", "com.github.wez.wezterm", "co.zeit.hyper", "org.tabby",
                                 "com.jetbrains."}),
                           false, codeRules};

        ModeRules notesRules;
        notesRules.greeting = false;
        notesRules.rewrite = true;
        notesRules.structure = QStringLiteral("bullets");
        DictationMode notes{QStringLiteral("notes"), QStringLiteral("Notes"), list({"notion.id", "md.obsidian"}), false,
                            notesRules};

        // The default mode must stay first, since select falls back on the first element of this
        // list.
        return QList<DictationMode>{defaultMode, chat, email, code, notes};
    }();
    return modes;
}

namespace DictationModes {

QList<DictationMode> merged(const QList<DictationMode> &token)
{
    if (token.isEmpty())
        return DictationMode::seeded();

    // The claims of all sent modes are gathered before any built-in mode is looked at, so an
    // application bound by any sent mode is taken from every built-in one.
    QSet<QString> claimed;
    bool sentFallback = false;
    for (const DictationMode &mode : token) {
        for (const QString &binding : mode.bindings)
            claimed.insert(binding);
        sentFallback = sentFallback || mode.isFallback;
    }

    QList<DictationMode> result = token;
    for (const DictationMode &builtIn : DictationMode::seeded()) {
        QStringList remaining;
        // Claims are compared as whole strings. A sent "com.jetbrains.intellij" leaves the
        // built-in prefix "com.jetbrains." in place, and the sent mode still wins for that
        // application because select tries exact bindings first.
        for (const QString &binding : builtIn.bindings)
            if (!claimed.contains(binding))
                remaining.push_back(binding);

        auto same =
            std::find_if(result.begin(), result.end(), [&](const DictationMode &m) { return m.key == builtIn.key; });
        // A sent mode with a built-in key keeps its own label, rules and fallback flag and gains
        // only the unclaimed bindings. Its own bindings are all claimed, so none is added twice.
        if (same != result.end()) {
            same->bindings += remaining;
            continue;
        }
        DictationMode copy = builtIn;
        copy.bindings = remaining;
        // Built-in modes give up the fallback role once a sent mode has it. For example, a single
        // sent fallback mode "work" bound to "com.apple.mail" gives work, default, chat, email,
        // code, notes, where email has lost that binding and default its flag.
        if (sentFallback)
            copy.isFallback = false;
        result.push_back(copy);
    }
    return result;
}

DictationMode select(const std::optional<QString> &appId, const QList<DictationMode> &modes)
{
    // Without an application id there is nothing to match, and the search goes straight to the
    // fallback.
    if (appId && !appId->isEmpty() && !modes.isEmpty()) {
        for (const DictationMode &mode : modes)
            if (mode.bindings.contains(*appId))
                return mode;
        // A separate pass, so that a prefix in an early mode cannot hide an exact binding in a
        // later one. Among several fitting prefixes the first in list order wins, not the longest.
        for (const DictationMode &mode : modes)
            for (const QString &binding : mode.bindings)
                if (binding.endsWith(u'.') && appId->startsWith(binding))
                    return mode;
    }
    for (const DictationMode &mode : modes)
        if (mode.isFallback)
            return mode;
    // Reached when no mode in the list is a fallback, as with an empty list or a sent "default"
    // whose flag is off and no other fallback. The built-in default is then returned with its own
    // rules, not those of a sent mode with the same key.
    return DictationMode::seeded().first();
}

} // namespace DictationModes

} // namespace Velto
