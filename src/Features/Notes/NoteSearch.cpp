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
QStringList candidateLines(const NoteSummary &note, const NoteDetail *detail)
{
    QStringList lines;
    if (note.abstract)
        lines << *note.abstract;
    if (note.summaryBullets)
        lines << *note.summaryBullets;
    if (detail) {
        for (const ActionItem &item : detail->actionItemList())
            lines << item.text;
        for (const Decision &decision : detail->decisionList())
            lines << decision.text;
        if (const auto &transcript = detail->transcript())
            for (const Utterance &turn : transcript->turns())
                lines << turn.text;
    }
    return lines;
}

bool holds(const QString &text, const QString &query)
{
    return lowered(text).contains(query);
}

} // namespace

QString lowered(const QString &text)
{
    return lowerByCharacter(text).text;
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
        const NoteDetail *detail = it == details.constEnd() ? nullptr : &*it;
        bool hit = holds(note.displayTitle(), q);
        if (!hit) {
            // The first matching text ends the test of a note.
            for (const QString &line : candidateLines(note, detail))
                if (holds(line, q)) {
                    hit = true;
                    break;
                }
        }
        if (hit)
            found << note;
    }
    return found;
}

std::optional<QString> matchLine(const NoteSummary &note, const NoteDetail *detail, const QString &query)
{
    const QString q = normalised(query);
    if (q.isEmpty() || holds(note.displayTitle(), q))
        return std::nullopt;
    for (const QString &line : candidateLines(note, detail)) {
        const Lowered low = lowerByCharacter(line);
        const qsizetype at = low.text.indexOf(q);
        if (at < 0)
            continue;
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
