/*
 * Finds spoken commands and snippets in dictated text and turns them into edits, directives and
 * actions. apply cuts the text into segments, asks match about each one, and builds a list of
 * parts that commands may extend or cut back; the parts are then joined and tidied, and snippets
 * are looked up inside what remains. What the text cannot express is handed back in the
 * CommandResult. The phrase list comes from the caller, and inForce and without prepare such
 * lists. Whole segments are compared in the form bare gives them, so case and punctuation do not
 * matter there.
 */
#include "Features/Dictation/Format/DictationCommands.h"

#include "Features/Dictation/Foundation/UnicodeText.h"

namespace Velto::DictationCommands {

namespace U = UnicodeText;

namespace {

bool hasNonWhitespace(const QString &text)
{
    for (QChar c : text)
        if (!c.isSpace())
            return true;
    return false;
}

QString trimmedTrailingWhitespace(QString text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

template <typename T>
void appendOnce(QList<T> &list, const T &value)
{
    if (!list.contains(value))
        list.push_back(value);
}

} // namespace

// Keys must be in the form bare produces, because action looks them up that way.
const QHash<QString, VoiceCommandAction> &aliases()
{
    using A = VoiceCommandAction;
    static const QHash<QString, VoiceCommandAction> table = {
        {QStringLiteral("new paragraph"), A::paragraph},
        {QStringLiteral("new line"), A::newline},
        {QStringLiteral("scratch that"), A::scratch},
        {QStringLiteral("delete that"), A::scratch},
        {QStringLiteral("undo that"), A::undo},
        {QStringLiteral("send it"), A::send},
        {QStringLiteral("send"), A::send},
        {QStringLiteral("select all"), A::selectAll},
    };
    return table;
}

// Further spellings of an action name, tried after voiceCommandActionFromRaw. The look-up lowers
// the name but keeps its punctuation, so "select_all" and "select-all" need an entry each.
const QHash<QString, VoiceCommandAction> &actionNames()
{
    using A = VoiceCommandAction;
    static const QHash<QString, VoiceCommandAction> table = {
        {QStringLiteral("new_paragraph"), A::paragraph},
        {QStringLiteral("new_line"), A::newline},
        {QStringLiteral("delete"), A::scratch},
        {QStringLiteral("shorter"), A::shorten},
        {QStringLiteral("list"), A::bullets},
        {QStringLiteral("select_all"), A::selectAll},
        {QStringLiteral("selectall"), A::selectAll},
        {QStringLiteral("select-all"), A::selectAll},
    };
    return table;
}

// Each run of other characters becomes one space between words, and none at the ends: "Send it!"
// gives "send it". Composing to NFC makes both encodings of an accented letter equal. Text without
// letters or digits gives an empty string.
QString bare(const QString &phrase)
{
    QString out;
    bool gap = false;
    for (const QString &c : U::characters(phrase.toLower().normalized(QString::NormalizationForm_C))) {
        if (U::isLetterOrNumber(c)) {
            if (gap && !out.isEmpty())
                out += u' ';
            gap = false;
            out += c;
        } else {
            gap = true;
        }
    }
    return out;
}

// A recognised action name wins over the phrase's wording. A blank or unknown name is not an
// error: the wording is then tried in aliases.
std::optional<VoiceCommandAction> action(const CommandPhrase &phrase)
{
    if (phrase.action && !U::trimBlanks(*phrase.action).isEmpty()) {
        if (auto exact = voiceCommandActionFromRaw(*phrase.action))
            return exact;
        if (auto it = actionNames().constFind(phrase.action->toLower()); it != actionNames().constEnd())
            return *it;
    }
    if (auto it = aliases().constFind(bare(phrase.phrase)); it != aliases().constEnd())
        return *it;
    return std::nullopt;
}

// Snippets stay whatever their wording, and so do commands that resolve to no action, since an
// empty optional differs from the dropped value.
QList<CommandPhrase> without(VoiceCommandAction dropped, const QList<CommandPhrase> &phrases)
{
    QList<CommandPhrase> kept;
    for (const CommandPhrase &p : phrases)
        if (p.kind != QLatin1String("command") || action(p) != dropped)
            kept.push_back(p);
    return kept;
}

QList<CommandPhrase> inForce(const QList<CommandPhrase> &sent)
{
    QList<CommandPhrase> phrases = sent.isEmpty() ? CommandPhrase::seeded() : sent;
    QSet<QString> present;
    for (const CommandPhrase &p : std::as_const(phrases))
        present.insert(bare(p.phrase));
    for (const char *word : {"send", "send it", "select all", "delete that"}) {
        const QString phrase = QString::fromLatin1(word);
        // A phrase counts as present in any case or punctuation, and whether it is a command or a
        // snippet, so the sent entry is not doubled by the built-in one.
        if (present.contains(phrase))
            continue;
        for (const CommandPhrase &builtIn : CommandPhrase::seeded())
            if (builtIn.phrase == phrase)
                phrases.push_back(builtIn);
        present.insert(phrase);
    }
    return phrases;
}

// A line break ends a segment and stays in it; blanks after a sentence ender end one and are
// dropped. "Hello there. New line. More" gives three segments, while "3.5" stays whole because no
// blank follows the dot.
QStringList splitSegments(const QString &text, const LanguageProfile &profile)
{
    QStringList segments;
    QString current;
    QString lastCharacter;
    for (const QString &c : U::characters(text)) {
        if (c == QLatin1String("\n") || c == QLatin1String("\r\n")) {
            current += c;
            segments.push_back(current);
            current.clear();
            lastCharacter.clear();
        } else if (U::isWhitespace(c)) {
            if (current.isEmpty())
                continue;
            if (profile.sentenceEnders.contains(lastCharacter)) {
                segments.push_back(current);
                current.clear();
                lastCharacter.clear();
            } else {
                current += c;
                lastCharacter = c;
            }
        } else {
            current += c;
            lastCharacter = c;
        }
    }
    if (!current.isEmpty())
        segments.push_back(current);
    return segments;
}

// The whole segment must equal the phrase, and the first usable entry wins. A snippet without a
// body or a command without an action is passed over, so a later entry with the same words can
// still match. A match carries either a body or an action, never both, and apply relies on that
// when it reads the action.
std::optional<CommandMatch> match(const QString &segment, const QList<CommandPhrase> &commands)
{
    const QString b = bare(segment);
    if (b.isEmpty())
        return std::nullopt;
    for (const CommandPhrase &p : commands) {
        if (bare(p.phrase) != b)
            continue;
        if (p.kind == QLatin1String("snippet") && p.body && !p.body->isEmpty())
            return CommandMatch{p.phrase, std::nullopt, *p.body};
        if (p.kind == QLatin1String("command"))
            if (auto a = action(p))
                return CommandMatch{p.phrase, a, std::nullopt};
    }
    return std::nullopt;
}

// Blanks and breaks at the end of the previous text are removed first, so its own newline does not
// add to the new one. A previous part that is only a break is left alone, so repeated commands add
// up.
void lineBreak(const QString &lineBreak, QStringList &parts)
{
    if (!parts.isEmpty() && hasNonWhitespace(parts.back()))
        parts.back() = trimmedTrailingWhitespace(parts.back());
    parts.push_back(lineBreak);
}

CommandResult apply(const QString &text, const QList<CommandPhrase> &commands, const LanguageProfile &profile,
                    bool keepScratch)
{
    CommandResult result;
    result.text = text;
    if (text.trimmed().isEmpty() || commands.isEmpty())
        return result;

    const QStringList segments = splitSegments(text, profile);
    qsizetype nonBlank = 0;
    for (const QString &s : segments)
        if (hasNonWhitespace(s))
            ++nonBlank;

    QStringList parts;
    for (const QString &segment : segments) {
        const std::optional<CommandMatch> m = match(segment, commands);
        if (!m) {
            parts.push_back(segment);
            continue;
        }
        // With keepScratch, the phrase stays as text when other segments stand beside it. Said
        // alone, it still runs as a command.
        if (keepScratch && m->action == VoiceCommandAction::scratch && nonBlank >= 2) {
            parts.push_back(segment);
            continue;
        }
        appendOnce(result.usedCommands, m->phrase);
        if (m->body) {
            parts.push_back(*m->body);
            continue;
        }
        switch (*m->action) {
        case VoiceCommandAction::paragraph: lineBreak(QStringLiteral("\n\n"), parts); break;
        case VoiceCommandAction::newline: lineBreak(QStringLiteral("\n"), parts); break;
        case VoiceCommandAction::scratch:
            // Line breaks behind the last text go first, then that text. After "One. Two. New
            // line." the break and "Two." are removed and "One." stays.
            while (!parts.isEmpty() && !hasNonWhitespace(parts.back()))
                parts.pop_back();
            if (!parts.isEmpty())
                parts.pop_back();
            break;
        case VoiceCommandAction::bullets: appendOnce(result.directives, QStringLiteral("bullets")); break;
        case VoiceCommandAction::shorten: appendOnce(result.directives, QStringLiteral("shorten")); break;
        case VoiceCommandAction::undo:
            parts.clear();
            // With no other segment in this text there is nothing here to take back, so the flag
            // passes the undo on to the caller.
            if (nonBlank == 1)
                result.undoAll = true;
            break;
        case VoiceCommandAction::send:
        case VoiceCommandAction::selectAll: appendOnce(result.actions, *m->action); break;
        }
    }

    QString out = parts.join(u' ');
    // Joining puts a space on both sides of a break, and these passes remove it: "One. \n Two."
    // becomes "One.\nTwo.". They run over the whole text, so indentation after a newline goes as
    // well.
    out = U::replacePattern(out, QStringLiteral("[ \\t]+\\n"), QStringLiteral("\n"));
    out = U::replacePattern(out, QStringLiteral("\\n[ \\t]+"), QStringLiteral("\n"));
    out = U::replacePattern(out, QStringLiteral("[ \\t]{2,}"), QStringLiteral(" "));
    out = U::trimSpacesAndTabs(out);

    // This pass finds snippet phrases in the middle of a sentence. It runs after the tidying, so a
    // body inserted here keeps its own spacing. Snippets are applied in list order to the growing
    // text, so a later one can also match inside an earlier body.
    for (const CommandPhrase &p : commands) {
        if (p.kind != QLatin1String("snippet") || !p.body || p.body->isEmpty())
            continue;
        const QString phrase = U::trimBlanks(p.phrase).normalized(QString::NormalizationForm_C);
        if (phrase.isEmpty())
            continue;
        const QRegularExpression re =
            U::regex(QStringLiteral("\\b") + U::escaped(phrase) + QStringLiteral("\\b"), true);
        if (!re.isValid() || !re.match(out).hasMatch())
            continue;
        appendOnce(result.usedCommands, p.phrase);
        out = U::replaceLiteral(out, re, *p.body);
    }
    result.text = out;
    return result;
}

} // namespace Velto::DictationCommands
