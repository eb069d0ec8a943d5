#pragma once

#include "Models/Dictation/CommandPhrase.h"
#include "Models/Dictation/LanguageProfile.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

/// Spoken commands ("new paragraph", "scratch that", "send it") and snippets
/// found in heard words. A command counts only when it is a whole sentence or
/// line; a snippet is replaced wherever it is said. Pure functions.
namespace Velto::DictationCommands {

/// A segment that was a command or a snippet.
struct CommandMatch {
    QString phrase;                           ///< the phrase as given
    std::optional<VoiceCommandAction> action; ///< for a command
    std::optional<QString> body;              ///< for a snippet
    bool operator==(const CommandMatch &) const = default;
};

/// What the commands of a text did to it and asked for besides typing.
struct CommandResult {
    QString text;
    QStringList directives;            ///< "bullets", "shorten", each once
    QList<VoiceCommandAction> actions; ///< send, selectAll, each once
    bool undoAll = false;
    QStringList usedCommands;
    bool operator==(const CommandResult &) const = default;
};

/// Bare phrase to action, for phrases whose action names none.
const QHash<QString, VoiceCommandAction> &aliases();
/// Other spellings of action names the service sends, lower case.
const QHash<QString, VoiceCommandAction> &actionNames();

/// The matching form: lower case, letter and number runs one space apart.
QString bare(const QString &phrase);
/// The action a command phrase stands for, if any.
std::optional<VoiceCommandAction> action(const CommandPhrase &phrase);
/// The phrases without the commands that resolve to `dropped`.
QList<CommandPhrase> without(VoiceCommandAction dropped, const QList<CommandPhrase> &phrases);
/// The phrases in force for a session: the service's (the built-in ones when
/// it sent none), completed by the built-in "send", "send it", "select all"
/// and "delete that" whose bare form is not there yet.
QList<CommandPhrase> inForce(const QList<CommandPhrase> &sent);

/// Sentences and lines: a segment ends after a sentence ender followed by
/// white space (dropped) or after a line break (kept).
QStringList splitSegments(const QString &text, const LanguageProfile &profile);
std::optional<CommandMatch> match(const QString &segment, const QList<CommandPhrase> &commands);
/// Appends a line break as a part of its own, after trimming the last part.
void lineBreak(const QString &lineBreak, QStringList &parts);

/// Applies the commands and snippets said in `text`.
CommandResult apply(const QString &text, const QList<CommandPhrase> &commands, const LanguageProfile &profile,
                    bool keepScratch);

} // namespace Velto::DictationCommands
