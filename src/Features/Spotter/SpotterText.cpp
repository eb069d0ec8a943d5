#include "Features/Spotter/SpotterText.h"

#include "Models/TextUnits.h"

#include <QtCore/QRegularExpression>

namespace Velto {

namespace {

const QString kStanding = QStringLiteral(
    "Help me with what is happening right now: answer the last question I was asked, or tell me what to say or do next.");
constexpr qsizetype kMessageLimit = 8000;
constexpr qsizetype kModeLimit = 8000;
constexpr qsizetype kScreenLimit = 6000;
constexpr qsizetype kContextBudget = 24000;

// Every run of white space (line breaks included) as one space, none at the ends.
QString collapsed(const QString &text)
{
    return text.simplified();
}

} // namespace

QString SpotterText::trimmed(const QString &text, qsizetype limit)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|[\n\v\f\r\u0085\u2028\u2029]"));
    QStringList taken;
    QSet<QString> seen;
    qsizetype total = 0;
    for (const QString &raw : text.split(breaks, Qt::SkipEmptyParts)) {
        const QString line = collapsed(raw);
        if (line.isEmpty() || seen.contains(line))
            continue;
        const qsizetype length = TextUnits::graphemeCount(line);
        const qsizetype cost = taken.isEmpty() ? length : length + 1;
        if (total + cost > limit) {
            if (taken.isEmpty())
                taken << TextUnits::graphemePrefix(line, limit);
            break;
        }
        taken << line;
        seen.insert(line);
        total += cost;
    }
    return taken.join(u'\n');
}

QStringList SpotterRequest::conversation(const QList<Turn> &turns, const QSet<QString> &seen, qsizetype room)
{
    QList<Turn> kept;
    for (const Turn &t : turns)
        if (!t.text.trimmed().isEmpty())
            kept << t;
    if (room <= 0 || kept.isEmpty())
        return {};
    QStringList lines;
    bool marked = false;
    for (const Turn &t : std::as_const(kept)) {
        if (!seen.isEmpty() && !marked && !seen.contains(t.id)) {
            lines << QStringLiteral("(New since my last question)");
            marked = true;
        }
        const QString label = t.who == Turn::Who::other ? QStringLiteral("Them") : QStringLiteral("Me");
        lines << label + QStringLiteral(": ") + collapsed(t.text);
    }
    qsizetype total = 0;
    for (const QString &line : std::as_const(lines))
        total += TextUnits::graphemeCount(line) + 1;
    while (total > room && !lines.isEmpty())
        total -= TextUnits::graphemeCount(lines.takeFirst()) + 1;
    return lines;
}

SpotterBody SpotterRequest::build(const SpotterMode &mode, const std::optional<QString> &screenText,
                                  const QList<Turn> &turns, const QSet<QString> &seen, const QString &typed,
                                  const QString &tz)
{
    const QString asked = typed.trimmed();
    const QString message = TextUnits::graphemePrefix(asked.isEmpty() ? kStanding : asked, kMessageLimit);

    QString modeBlock = QStringLiteral("Mode: ") + mode.name;
    if (const QString prompt = mode.prompt.trimmed(); !prompt.isEmpty())
        modeBlock += u'\n' + prompt;
    if (const QString notes = mode.notes.trimmed(); !notes.isEmpty())
        modeBlock += QStringLiteral("\n\nMy notes:\n") + notes;
    QStringList blocks{TextUnits::graphemePrefix(modeBlock, kModeLimit)};

    if (mode.useScreen && screenText) {
        const QString tidy = SpotterText::trimmed(*screenText, kScreenLimit);
        if (!tidy.isEmpty())
            blocks << QStringLiteral("Screen (text read from the front window):\n") + tidy;
    }

    qsizetype used = 0;
    for (const QString &b : std::as_const(blocks))
        used += TextUnits::graphemeCount(b) + 2;
    const qsizetype room = kContextBudget - used - 14;
    if (const QStringList lines = conversation(turns, seen, room); !lines.isEmpty())
        blocks << QStringLiteral("Conversation:\n") + lines.join(u'\n');

    return SpotterBody{message, blocks.join(QStringLiteral("\n\n")), tz, true};
}

} // namespace Velto
