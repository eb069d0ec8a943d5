/*
 * Maps voice command actions to and from their raw names, and reads, writes and compares the
 * phrase and replacement records. A phrase keeps its action as plain text, so it becomes an enum
 * value only when someone parses it through the name table.
 */
#include "Models/Dictation/CommandPhrase.h"

#include "Models/Dictation/DictationText.h"

namespace Velto {

namespace {
// The strings carry no enumerator of their own, so they must stay in the order of the enum, and
// the 8 must match its size.
constexpr RawNames<VoiceCommandAction, 8> actionNames{
    {"paragraph", "newline", "scratch", "bullets", "shorten", "undo", "send", "selectAll"}};
}

QString rawValue(VoiceCommandAction action)
{
    return actionNames.raw(action);
}

std::optional<VoiceCommandAction> voiceCommandActionFromRaw(const QString &raw)
{
    return actionNames.parse(raw);
}

QList<VoiceCommandAction> allVoiceCommandActions()
{
    QList<VoiceCommandAction> all;
    // Counts from 0 to selectAll, so the enum must stay contiguous and selectAll must stay last;
    // an action added after it would be left out.
    for (int i = 0; i <= int(VoiceCommandAction::selectAll); ++i)
        all.push_back(VoiceCommandAction(i));
    return all;
}

std::optional<VoiceCommandAction> Json::Codec<VoiceCommandAction>::decode(const QJsonValue &v)
{
    if (!v.isString())
        return std::nullopt;
    return voiceCommandActionFromRaw(v.toString());
}

Json::OrderedObject CommandPhrase::toJson() const
{
    Json::OrderedObject o;
    o.insert(QStringLiteral("kind"), kind);
    o.insert(QStringLiteral("phrase"), phrase);
    o.insertIfPresent(QStringLiteral("action"), action);
    o.insertIfPresent(QStringLiteral("body"), body);
    return o;
}

CommandPhrase CommandPhrase::fromJson(const QJsonObject &object)
{
    // The braces fill the fields by position, so these lines must follow the declaration order of
    // the struct.
    return CommandPhrase{Json::required<QString>(object, QStringLiteral("kind")),
                         Json::required<QString>(object, QStringLiteral("phrase")),
                         Json::optional<QString>(object, QStringLiteral("action")),
                         Json::optional<QString>(object, QStringLiteral("body"))};
}

const QList<CommandPhrase> &CommandPhrase::seeded()
{
    // Built once, on the first call; later calls return a reference to the same list.
    static const QList<CommandPhrase> list = [] {
        // Several phrases may share an action, as "send it" and "send" do. The second column must
        // match the name table exactly, or the action will not parse.
        const std::pair<const char *, const char *> rows[] = {
            {"new paragraph", "paragraph"},
            {"new line", "newline"},
            {"scratch that", "scratch"},
            {"delete that", "scratch"},
            {"make that a list", "bullets"},
            {"shorter", "shorten"},
            {"undo that", "undo"},
            {"send it", "send"},
            {"send", "send"},
            {"select all", "selectAll"},
        };
        QList<CommandPhrase> l;
        for (const auto &[phrase, action] : rows)
            l.push_back(CommandPhrase{QStringLiteral("command"), QString::fromLatin1(phrase),
                                      QString::fromLatin1(action), std::nullopt});
        return l;
    }();
    return list;
}

bool CommandPhrase::operator==(const CommandPhrase &o) const
{
    // Equality rests on sameText for each field, so a change to its rule changes which phrases
    // count as equal.
    return sameText(kind, o.kind) && sameText(phrase, o.phrase) && sameText(action, o.action) && sameText(body, o.body);
}

Json::OrderedObject ReplacementPair::toJson() const
{
    Json::OrderedObject o;
    o.insert(QStringLiteral("from"), from);
    o.insert(QStringLiteral("to"), to);
    return o;
}

ReplacementPair ReplacementPair::fromJson(const QJsonObject &object)
{
    return ReplacementPair{Json::required<QString>(object, QStringLiteral("from")),
                           Json::required<QString>(object, QStringLiteral("to"))};
}

bool ReplacementPair::operator==(const ReplacementPair &o) const
{
    return sameText(from, o.from) && sameText(to, o.to);
}

} // namespace Velto
