#pragma once

#include "Models/NoteDetail.h"
#include "Models/NoteSummary.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

/// Finding notes by what they say, locally: the list record's display
/// title, abstract and summary bullets, and, for notes whose detail is
/// loaded, its action items, decisions and transcript turns. A text matches
/// when its lower-cased form holds the lower-cased query (spaces and tabs
/// trimmed) as one piece: Unicode default lower-casing, no folding of
/// accents or widths, no splitting into words. Canonically equivalent forms
/// (a precomposed letter and a letter with a combining mark) are not taken
/// as equal.
namespace Velto::NoteSearch {

/// The query trimmed of spaces and tabs and lower-cased; empty means no
/// search.
QString normalised(const QString &query);
/// `text` lower-cased the same way the matching test does it.
QString lowered(const QString &text);

/// A list record's texts lower-cased, kept so a search per keystroke does
/// not lower-case them again.
struct SummaryTexts {
    QString title;
    /// The abstract, then the summary bullets.
    QStringList lines;
};
SummaryTexts summaryTexts(const NoteSummary &note);
/// A loaded detail's texts lower-cased, in the order they are tried: action
/// items, decisions, transcript turns.
QStringList detailTexts(const NoteDetail &detail);
/// Whether a note holds the normalised query, from its lower-cased texts
/// (`detail` null when none is loaded).
bool holds(const SummaryTexts &note, const QStringList *detail, const QString &normalisedQuery);

/// The notes, in order, any of whose texts holds the query; all of them
/// for an empty query.
QList<NoteSummary> search(const QList<NoteSummary> &notes, const QHash<QString, NoteDetail> &details,
                          const QString &query);
/// The first text after the title that holds the query, from 40 characters
/// (user-perceived) before the hit, with "…" in front when cut; nothing when
/// the title shows the hit, nothing matches, or the query is empty.
/// `detailLowered`, when given, is detailTexts(*detail), kept from before.
std::optional<QString> matchLine(const NoteSummary &note, const NoteDetail *detail, const QString &query,
                                 const QStringList *detailLowered = nullptr);

} // namespace Velto::NoteSearch
