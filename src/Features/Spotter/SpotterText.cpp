/*
 * Builds the message and context of one question. build() joins a mode block, a screen block or
 * the reason there is none, and the conversation, which comes last because it gets only the room
 * the others leave. Lengths are counted in grapheme clusters throughout, so costs and limits
 * agree. The functions keep no state.
 */
#include "Features/Spotter/SpotterText.h"

#include "Models/TextUnits.h"

namespace Velto {

namespace {

// Unicode White_Space (tab to carriage return, next line, and the Z
// categories); the same set serves for trimming the ends, all in the BMP.
bool isSpace(QChar c)
{
    return c.isSpace();
}

// Covers line feed to carriage return, next line, and the line and paragraph separators. A CR LF
// pair counts as two breaks; trimmed() skips the empty line between them.
bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

QString trimEnds(const QString &text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && isSpace(text[from]))
        ++from;
    while (to > from && isSpace(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

// Every run of white space (line breaks included) as one space, none at
// the ends.
QString collapse(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool pending = false;
    for (QChar c : text) {
        if (isSpace(c)) {
            // A space is only noted here and written before the next visible character, so leading
            // and trailing runs vanish: "  a \n b " becomes "a b".
            pending = !out.isEmpty();
            continue;
        }
        if (pending)
            out += u' ';
        pending = false;
        out += c;
    }
    return out;
}

qsizetype length(const QString &text)
{
    return TextUnits::graphemeCount(text);
}

} // namespace

QString SpotterText::trimmed(const QString &text, qsizetype limit)
{
    QStringList taken;
    QSet<QString> seen;
    qsizetype total = 0;
    qsizetype from = 0;
    // Runs one step past the end, so a last line without a line break is closed too.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text[i]))
            continue;
        const QString line = collapse(text.mid(from, i - from));
        from = i + 1;
        // Compared after collapsing, so lines that differ only in spacing count as duplicates.
        if (line.isEmpty() || seen.contains(line))
            continue;
        // The extra one is the joining line feed. With a limit of 10, "abcd" and "efgh" cost 4 + 5
        // = 9; "x" would cost 2 more and ends the loop.
        const qsizetype cost = length(line) + (taken.isEmpty() ? 0 : 1);
        if (total + cost > limit) {
            if (taken.isEmpty() && limit > 0)
                taken << TextUnits::graphemePrefix(line, limit);
            // Stops rather than looks for a shorter line further on, so no line is taken from
            // beyond the first that didn't fit.
            break;
        }
        seen.insert(line);
        taken << line;
        total += cost;
    }
    return taken.join(u'\n');
}

QString SpotterText::oneLine(const QString &text)
{
    return collapse(text);
}

QStringList SpotterRequest::conversation(const QList<Turn> &turns, const QSet<QString> &seen, qsizetype room)
{
    QList<const Turn *> kept;
    for (const Turn &turn : turns)
        if (!trimEnds(turn.text).isEmpty())
            kept << &turn;
    if (room <= 0 || kept.isEmpty())
        return {};
    QStringList lines;
    // An empty `seen` means nothing was sent before, so the marker counts as already placed and is
    // never added.
    bool marked = seen.isEmpty();
    for (const Turn *turn : std::as_const(kept)) {
        if (!marked && !seen.contains(turn->id)) {
            lines << QString::fromLatin1(newTurnsMarker);
            marked = true;
        }
        const QString label = turn->who == Turn::Who::other ? QStringLiteral("Them") : QStringLiteral("Me");
        lines << label + QStringLiteral(": ") + collapse(turn->text);
    }
    qsizetype total = 0;
    for (const QString &line : std::as_const(lines))
        total += length(line) + 1;
    // Three lines of 9 cost 30; with room for 25 the first goes and 20 remain. The marker is a
    // line like the others and can be dropped, and so can the newest turn if it alone is too long.
    qsizetype dropped = 0;
    while (total > room && dropped < lines.size())
        total -= length(lines[dropped++]) + 1;
    return lines.mid(dropped);
}

SpotterBody SpotterRequest::build(const SpotterMode &mode, const std::optional<QString> &screenText,
                                  const QList<Turn> &turns, const QSet<QString> &seen, const QString &typed,
                                  const QString &tz, const QString &screenMiss)
{
    QString message = trimEnds(typed);
    if (message.isEmpty())
        message = QString::fromLatin1(standingRequest);
    message = TextUnits::graphemePrefix(message, messageLimit);

    QString modeBlock = QStringLiteral("Mode: ") + mode.name;
    if (const QString prompt = trimEnds(mode.prompt); !prompt.isEmpty())
        modeBlock += u'\n' + prompt;
    if (const QString notes = trimEnds(mode.notes); !notes.isEmpty())
        modeBlock += QStringLiteral("\n\nMy notes:\n") + notes;
    // The cut takes the end of the block, so the notes are shortened before the prompt and the
    // name.
    QStringList blocks{TextUnits::graphemePrefix(modeBlock, modeLimit)};

    bool screenRead = false;
    if (mode.useScreen && screenText) {
        if (const QString tidy = SpotterText::trimmed(*screenText, screenLimit); !tidy.isEmpty()) {
            blocks << QStringLiteral("Screen (text read from the front window):\n") + tidy;
            screenRead = true;
        }
    }
    // Also reached when the text was tidied away to nothing, if a reason was given.
    if (mode.useScreen && !screenRead && !screenMiss.isEmpty())
        blocks << QStringLiteral("Screen: not read: ") + screenMiss + u'.';

    // Each block costs 2 more for the blank line after it. A full mode block (8002) and a full
    // screen block (6042 + 2) leave 24000 - 14046 - 14 = 9940 for the conversation.
    qsizetype used = 0;
    for (const QString &block : std::as_const(blocks))
        used += length(block) + 2;
    const qsizetype heading = 14; // "Conversation:" and its line feed
    const QStringList lines = conversation(turns, seen, contextBudget - used - heading);
    if (!lines.isEmpty())
        blocks << QStringLiteral("Conversation:\n") + lines.join(u'\n');

    SpotterBody body;
    body.message = message;
    body.context = blocks.join(QStringLiteral("\n\n"));
    body.tz = tz;
    body.ephemeral = true;
    return body;
}

} // namespace Velto
