#include "Features/Notes/NoteSearch.h"

#include <QtCore/QTextBoundaryFinder>

namespace Velto::NoteSearch {

namespace {

constexpr qsizetype kLeadCharacters = 40;

QString trimSpacesAndTabs(const QString &text)
{
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype from = 0, to = text.size();
    while (from < to && blank(text.at(from)))
        ++from;
    while (to > from && blank(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

// The line lower-cased one user-perceived character at a time, so a place
// in the lower-cased text maps back to a character of the original line
// (lower-casing may change the length: "İ" becomes two code points).
struct Lowered {
    QString text;
    QList<qsizetype> loweredStarts;  // per character, where it begins in `text`
    QList<qsizetype> originalStarts; // per character, where it begins in the line
};

Lowered lowerByCharacter(const QString &line)
{
    Lowered out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
    qsizetype previous = 0;
    finder.toStart();
    while (true) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        if (next == previous)
            continue;
        out.loweredStarts << out.text.size();
        out.originalStarts << previous;
        out.text += line.mid(previous, next - previous).toLower();
        previous = next;
    }
    return out;
}

// The texts after the title, in the order they are tried.
QStringList summaryLines(const NoteSummary &note)
{
    QStringList lines;
    if (note.abstract)
        lines << *note.abstract;
    if (note.summaryBullets)
        lines << *note.summaryBullets;
    return lines;
}

QStringList detailLines(const NoteDetail &detail)
{
    QStringList lines;
    for (const ActionItem &item : detail.actionItemList())
        lines << item.text;
    for (const Decision &decision : detail.decisionList())
        lines << decision.text;
    if (const auto &transcript = detail.transcript()) {
        lines.reserve(lines.size() + transcript->turns().size());
        for (const Utterance &turn : transcript->turns())
            lines << turn.text;
    }
    return lines;
}

QStringList loweredAll(const QStringList &lines)
{
    QStringList out;
    out.reserve(lines.size());
    for (const QString &line : lines)
        out << lowered(line);
    return out;
}

bool anyHolds(const QStringList &texts, const QString &query)
{
    for (const QString &text : texts)
        if (text.contains(query))
            return true;
    return false;
}

// A surrogate without its partner: lower-casing the whole text at once can
// differ there from lower-casing it character by character.
bool hasLoneSurrogate(const QString &text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        return true;
    }
    return false;
}

} // namespace

QString lowered(const QString &text)
{
    // Case mapping has no context here (Qt maps code point by code point),
    // so the whole text lower-cased at once is the same as character by
    // character, and much cheaper, as long as every surrogate is paired.
    if (!hasLoneSurrogate(text))
        return text.toLower();
    return lowerByCharacter(text).text;
}

SummaryTexts summaryTexts(const NoteSummary &note)
{
    return {lowered(note.displayTitle()), loweredAll(summaryLines(note))};
}

QStringList detailTexts(const NoteDetail &detail)
{
    return loweredAll(detailLines(detail));
}

bool holds(const SummaryTexts &note, const QStringList *detail, const QString &normalisedQuery)
{
    // The first matching text ends the test of a note.
    return note.title.contains(normalisedQuery) || anyHolds(note.lines, normalisedQuery)
           || (detail && anyHolds(*detail, normalisedQuery));
}

QString normalised(const QString &query)
{
    return lowered(trimSpacesAndTabs(query));
}

QList<NoteSummary> search(const QList<NoteSummary> &notes, const QHash<QString, NoteDetail> &details,
                          const QString &query)
{
    const QString q = normalised(query);
    if (q.isEmpty())
        return notes;
    QList<NoteSummary> found;
    for (const NoteSummary &note : notes) {
        const auto it = details.constFind(note.id);
        const SummaryTexts texts = summaryTexts(note);
        if (holds(texts, nullptr, q)) {
            found << note;
            continue;
        }
        if (it == details.constEnd())
            continue;
        const QStringList detail = detailTexts(*it);
        if (holds(texts, &detail, q))
            found << note;
    }
    return found;
}

std::optional<QString> matchLine(const NoteSummary &note, const NoteDetail *detail, const QString &query,
                                 const QStringList *detailLowered)
{
    const QString q = normalised(query);
    if (q.isEmpty() || lowered(note.displayTitle()).contains(q))
        return std::nullopt;
    // Which text holds the hit, from the lower-cased texts; only that one is
    // walked character by character to place the hit in the original.
    QStringList lines = summaryLines(note);
    qsizetype found = -1;
    for (qsizetype i = 0; found < 0 && i < lines.size(); ++i)
        if (lowered(lines.at(i)).contains(q))
            found = i;
    if (found < 0 && detail) {
        const QStringList more = detailLines(*detail);
        const QStringList low = detailLowered && detailLowered->size() == more.size() ? *detailLowered
                                                                                      : detailTexts(*detail);
        for (qsizetype i = 0; found < 0 && i < low.size(); ++i)
            if (low.at(i).contains(q))
                found = lines.size() + i;
        lines << more;
    }
    if (found >= 0) {
        const QString &line = lines.at(found);
        const Lowered low = lowerByCharacter(line);
        const qsizetype at = low.text.indexOf(q);
        // The character the hit begins in, counted in the original line.
        qsizetype hit = 0;
        while (hit + 1 < low.loweredStarts.size() && low.loweredStarts.at(hit + 1) <= at)
            ++hit;
        if (hit <= kLeadCharacters)
            return line;
        return QString(QChar(0x2026)) + line.mid(low.originalStarts.at(hit - kLeadCharacters));
    }
    return std::nullopt;
}

} // namespace Velto::NoteSearch
