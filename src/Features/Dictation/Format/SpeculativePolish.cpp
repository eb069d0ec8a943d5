/*
 * Judges whether an early polish still fits the final dictated text, and prepares and merges
 * polishes made piece by piece. `decide` compares the final text with the speculative one after
 * ruling out directives, spoken corrections and lists. For piecewise work, `tail` finds the words
 * not yet covered, `before` builds the context that precedes a piece, and `stitch` joins the
 * results. The functions keep no state between calls, apart from constant patterns.
 */
#include "Features/Dictation/Format/SpeculativePolish.h"

#include "Features/Dictation/Foundation/UnicodeText.h"

#include <QtCore/QRegularExpression>

#include <algorithm>

namespace Velto::SpeculativePolish {

namespace {

bool isApostrophe(QChar c)
{
    return c == u'\'' || c == u'\u2019';
}

// Lower-cased words of letters, numbers and inner apostrophes.
QStringList words(const QString &text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QStringList out;
    for (const QString &piece : text.toLower().split(space, Qt::SkipEmptyParts)) {
        QString kept;
        // Punctuation is dropped and apostrophes survive only inside a word: "'Don't, stop!'"
        // gives "don't" and "stop". A piece with nothing left is skipped.
        for (const QString &c : UnicodeText::characters(piece))
            if (UnicodeText::isLetterOrNumber(c) || (c.size() == 1 && isApostrophe(c.at(0))))
                kept += c;
        qsizetype from = 0, to = kept.size();
        while (from < to && isApostrophe(kept.at(from)))
            ++from;
        while (to > from && isApostrophe(kept.at(to - 1)))
            --to;
        kept = kept.mid(from, to - from);
        if (!kept.isEmpty())
            out.append(kept);
    }
    return out;
}

QStringList spaced(const QString &text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return text.split(space, Qt::SkipEmptyParts);
}

} // namespace

QString Verdict::name() const
{
    switch (kind) {
    case Kind::hit: return QStringLiteral("hit");
    case Kind::none: return QStringLiteral("none");
    case Kind::miss: return QStringLiteral("miss");
    }
    return QStringLiteral("none");
}

bool hasCorrectionCue(const QString &text)
{
    // The padding makes cues match whole words only: "Actually, yes" matches, "factually" does
    // not. With punctuation gone, "No, wait" matches too.
    const QString padded = u' ' + words(text).join(u' ') + u' ';
    for (const char *cue : {" scratch that ", " actually ", " i mean ", " no wait "})
        if (padded.contains(QLatin1String(cue)))
            return true;
    return false;
}

bool isBulleted(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("[\\n\\r\\x{2028}\\x{2029}\\x{0B}\\x{0C}\\x{85}]"));
    static const QRegularExpression numbered(QStringLiteral("^[0-9]+[.)] "));
    for (QString line : text.split(lineBreak, Qt::SkipEmptyParts)) {
        qsizetype from = 0, to = line.size();
        while (from < to && (line.at(from) == u' ' || line.at(from) == u'\t'))
            ++from;
        while (to > from && (line.at(to - 1) == u' ' || line.at(to - 1) == u'\t'))
            --to;
        // Trimming both ends means an indented "- milk" counts, but a lone "- " shrinks to "-" and
        // does not. "1. x" and "2) x" count; "1.5" lacks the space.
        line = line.mid(from, to - from);
        if (line.startsWith(QLatin1String("- ")) || line.startsWith(QLatin1String("* ")) || line.startsWith(u'\u2022')
            || numbered.match(line).hasMatch())
            return true;
    }
    return false;
}

std::optional<QString> tail(const QString &final, const QStringList &polishedRaws)
{
    const QStringList finalWords = spaced(final);
    const QStringList early = spaced(polishedRaws.join(u' '));
    // The early words must be an exact prefix, case and punctuation included. For "a b c d" with
    // pieces "a b" and "c" the tail is "d"; full coverage gives an empty string, which differs
    // from no value.
    if (early.isEmpty() || early.size() > finalWords.size() || finalWords.mid(0, early.size()) != early)
        return std::nullopt;
    return finalWords.mid(early.size()).join(u' ');
}

Verdict decide(const QString &final, const QStringList &directives, const std::optional<QString> &speculative)
{
    if (!speculative)
        return Verdict::none();
    // The first check that applies names the miss, so their order shows in the verdict.
    if (!directives.isEmpty())
        return Verdict::miss(QStringLiteral("directive"));
    if (hasCorrectionCue(final))
        return Verdict::miss(QStringLiteral("cue"));
    if (isBulleted(final))
        return Verdict::miss(QStringLiteral("bullets"));
    const QStringList finalWords = words(final);
    // Case and punctuation do not matter here: "Hello, world." hits "hello world". A final text
    // without words is a miss.
    if (!finalWords.isEmpty() && finalWords == words(*speculative))
        return Verdict::hit();
    return Verdict::miss(QStringLiteral("text"));
}

bool usable(const std::optional<PolishResult> &result)
{
    // A timeout stays usable, since its text holds the input wherever no answer came.
    return result && result->outcome != PolishOutcome::offline && result->outcome != PolishOutcome::error;
}

std::optional<QString> before(const std::optional<QString> &screen, const QStringList &polished, int limit)
{
    QStringList parts;
    for (const QString &t : QStringList{screen.value_or(QString())} + polished) {
        const QString trimmed = t.trimmed();
        if (!trimmed.isEmpty())
            parts.append(trimmed);
    }
    const QString all = parts.join(u' ');
    if (all.isEmpty())
        return std::nullopt;
    const QStringList chars = UnicodeText::characters(all);
    if (chars.size() <= limit)
        return all;
    // Keeps the end, the part nearest to what follows, and may start inside a word. A limit of 0
    // or less gives an empty string.
    return chars.mid(chars.size() - std::max(limit, 0)).join(QString());
}

std::optional<PolishResult> stitch(const QList<PolishResult> &results)
{
    if (results.isEmpty())
        return std::nullopt;
    PolishResult out;
    QStringList texts;
    bool anyOk = false;
    for (const PolishResult &r : results) {
        const QString t = r.text.trimmed();
        if (!t.isEmpty())
            texts.append(t);
        anyOk = anyOk || r.outcome == PolishOutcome::ok;
        // Elapsed times add up, while budget and server time keep the largest value: runs of 800
        // and 900 ms give 1700.
        out.elapsedMs += r.elapsedMs;
        out.budgetMs = std::max(out.budgetMs, r.budgetMs);
        if (!out.model && r.model)
            out.model = r.model;
        out.markup = out.markup || r.markup;
        if (r.serverMs && (!out.serverMs || *r.serverMs > *out.serverMs))
            out.serverMs = r.serverMs;
    }
    out.text = texts.join(u' ');
    // Without any ok result, the first one's outcome stands for all.
    out.outcome = anyOk ? PolishOutcome::ok : results.first().outcome;
    return out;
}

} // namespace Velto::SpeculativePolish
