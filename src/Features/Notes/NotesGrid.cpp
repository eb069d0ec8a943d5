/*
 * Decides which rows the notes grid has and serves them to a list view. NotesGrid::rows() turns
 * the inputs into headers, the local box, a status block and lines of cards, and fills a flat list
 * of notes that the card rows point into by index range. The model stores both results together,
 * since the ranges mean nothing without their list. Cards, with their dates and search hits, are
 * worked out later, when the view asks for a row.
 */
#include "Features/Notes/NotesGrid.h"

#include "Features/Notes/NoteCard.h"
#include "Features/Notes/NotesStore.h"

#include <algorithm>

namespace Velto {

namespace NotesGrid {

// n columns take n * 290 + (n - 1) * 16, so adding one gap to the width and dividing by 306 gives
// the count. A width of 596 gives 612 / 306 = 2 columns; 595 falls just short and gives 1.
int columnsFor(qreal width)
{
    // A page that has no size yet still gets one column.
    if (width <= 0)
        return 1;
    return std::max(1, int((width + columnSpacing) / (minColumnWidth + columnSpacing)));
}

// QString::trimmed() would take line breaks away too, so the ends are walked by hand. In a query
// of blanks alone the first loop reaches the end, the second does nothing and the result is empty.
QString trimmedQuery(const QString &query)
{
    qsizetype from = 0;
    qsizetype to = query.size();
    while (from < to && (query.at(from) == u' ' || query.at(from) == u'\t'))
        ++from;
    while (to > from && (query.at(to - 1) == u' ' || query.at(to - 1) == u'\t'))
        --to;
    return query.mid(from, to - from);
}

bool searching(const QString &query)
{
    return !trimmedQuery(query).isEmpty();
}

QString countTitle(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 note") : QStringLiteral("%1 notes").arg(count);
}

// The order of the tests matters. A failure with nothing listed comes before the loading test, or
// a failed first load would look as if it were still fetching. A failure while notes are listed
// gives no failed block.
GridRow::Status status(const GridInputs &in)
{
    if (!in.error.isEmpty() && in.listEmpty)
        return GridRow::Status::failed;
    if (!in.loaded)
        return GridRow::Status::loading;
    // Recordings waiting on this computer count as content, so neither "no notes" nor "no match"
    // shows beside them.
    if (!in.shown.isEmpty() || !in.local.isEmpty())
        return GridRow::Status::none;
    if (searching(in.query))
        return GridRow::Status::noMatch;
    return GridRow::Status::empty;
}

QString statusTitle(GridRow::Status status)
{
    switch (status) {
    case GridRow::Status::failed: return QStringLiteral("Could not load your notes.");
    case GridRow::Status::loading: return QStringLiteral("Fetching your notes");
    case GridRow::Status::noMatch: return QStringLiteral("No matching notes");
    case GridRow::Status::empty: return QStringLiteral("No notes yet");
    case GridRow::Status::none: break;
    }
    return {};
}

QString statusDetail(GridRow::Status status)
{
    switch (status) {
    case GridRow::Status::noMatch:
        return QStringLiteral("Titles, notes and opened transcripts are searched. Try other words.");
    case GridRow::Status::empty:
        return QStringLiteral("Join a call and Velto will ask. Or press Record for anything else: a voice memo, "
                              "a room, a phone on speaker.");
    default: break;
    }
    return {};
}

QString statusButton(GridRow::Status status)
{
    switch (status) {
    case GridRow::Status::failed: return QStringLiteral("Try again");
    case GridRow::Status::noMatch: return QStringLiteral("Clear");
    default: break;
    }
    return {};
}

// The ranges run on across sections. With 3 columns and sections of 5 and 2 notes, the card rows
// are [0, 3), [3, 5) and [5, 7); a section starts a new line even if the last one has room.
QList<GridRow> rows(const GridInputs &in, QList<NoteSummary> *ordered)
{
    QList<GridRow> out;
    ordered->clear();
    // The loop below steps by this number, and a step of zero would not end.
    const int columns = std::max(1, in.columns);
    // Read before the new row is appended, so the first row of the page gets no space above it.
    auto nextGap = [&out] { return out.isEmpty() ? 0 : sectionSpacing; };
    if (!in.local.isEmpty()) {
        out.append({GridRow::Kind::header, QStringLiteral("On this computer"), GridRow::Status::none, 0, 0, nextGap()});
        out.append({GridRow::Kind::local, {}, GridRow::Status::none, 0, 0, headerSpacing});
    }
    // A loading block does not hide notes: any that are shown still follow below it.
    const GridRow::Status st = status(in);
    if (st != GridRow::Status::none)
        out.append({GridRow::Kind::status, {}, st, 0, 0, nextGap()});
    auto section = [&](const QString &title, const QList<NoteSummary> &notes) {
        out.append({GridRow::Kind::header, title, GridRow::Status::none, 0, 0, nextGap()});
        const qsizetype base = ordered->size();
        ordered->append(notes);
        for (qsizetype at = 0; at < notes.size(); at += columns) {
            const qsizetype end = std::min<qsizetype>(at + columns, notes.size());
            out.append({GridRow::Kind::cards,
                        {},
                        GridRow::Status::none,
                        base + at,
                        base + end,
                        at == 0 ? headerSpacing : rowSpacing});
        }
    };
    // A search gives one section titled with the count, in the order the notes came; without one
    // they are grouped by date label.
    if (searching(in.query)) {
        if (!in.shown.isEmpty())
            section(countTitle(in.shown.size()), in.shown);
    } else {
        for (const NotesStore::Section &s : NotesStore::buckets(in.shown, in.now))
            section(s.label, s.notes);
    }
    return out;
}

} // namespace NotesGrid

NotesGridModel::NotesGridModel(QObject *parent) : QAbstractListModel(parent) {}

void NotesGridModel::setInputs(GridInputs inputs)
{
    m_in = std::move(inputs);
    QList<NoteSummary> ordered;
    QList<GridRow> rows = NotesGrid::rows(m_in, &ordered);
    // Same rows over the same notes: only the cards' contents may differ,
    // so the views keep their delegates and just read again.
    if (rows == m_rows && rows.size() > 0) {
        // Replaced before the signal, since views read the cards while handling it. The signal
        // names no roles, which means all of them, so the local box is read again as well. An
        // empty list goes through the reset below, having no first and last row to name.
        m_ordered = std::move(ordered);
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
        return;
    }
    // Rows and notes change inside one reset, so no view sees new ranges over the old notes.
    beginResetModel();
    m_rows = std::move(rows);
    m_ordered = std::move(ordered);
    endResetModel();
}

QVariantList NotesGridModel::cards(int row) const
{
    QVariantList out;
    if (row < 0 || row >= m_rows.size())
        return out;
    // Rows other than card rows have begin and end at 0, so the loop gives them no cards.
    const GridRow &r = m_rows.at(row);
    const bool searching = NotesGrid::searching(m_in.query);
    // The year shown depends on "now": a new day starts a new cache.
    if (m_datesNow.date() != context.now.toTimeZone(context.zone).date()) {
        // Compared as calendar days in the reader's time zone, not as moments, so the cache lasts
        // through the day.
        m_dates.clear();
        m_datesNow = context.now.toTimeZone(context.zone);
    }
    for (qsizetype i = r.begin; i < r.end; ++i) {
        const NoteSummary &note = m_ordered.at(i);
        std::optional<QString> hit;
        if (searching && hitOf)
            hit = hitOf(note, m_in.query);
        // Keyed by the note's day in that same zone: notes made on one day share one text, and
        // shortDate() runs once for it.
        const qint64 day = QDateTime::fromMSecsSinceEpoch(note.createdAt, context.zone).date().toJulianDay();
        auto it = m_dates.constFind(day);
        if (it == m_dates.cend())
            it = m_dates.insert(day, NoteCard::shortDate(note.createdAt, context));
        out.append(NoteCard::card(note, hit, origins, context, *it, callSources));
    }
    return out;
}

int NotesGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant NotesGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const GridRow &r = m_rows.at(index.row());
    // Roles that do not concern a row still answer: a header has status none, so its status texts
    // are empty and its status kind is "message".
    switch (role) {
    case KindRole:
        switch (r.kind) {
        case GridRow::Kind::header: return QStringLiteral("header");
        case GridRow::Kind::local: return QStringLiteral("local");
        case GridRow::Kind::status: return QStringLiteral("status");
        case GridRow::Kind::cards: return QStringLiteral("cards");
        }
        return {};
    case TitleRole: return r.title;
    case GapRole: return r.gap;
    case StatusTitleRole: return NotesGrid::statusTitle(r.status);
    case StatusDetailRole: return NotesGrid::statusDetail(r.status);
    case StatusButtonRole: return NotesGrid::statusButton(r.status);
    case StatusKindRole:
        return r.status == GridRow::Status::loading ? QStringLiteral("loading") : QStringLiteral("message");
    case CardsRole: return r.kind == GridRow::Kind::cards ? cards(index.row()) : QVariantList();
    case LocalRole: return r.kind == GridRow::Kind::local && localRows ? localRows(m_in.local) : QVariantList();
    default: break;
    }
    return {};
}

QHash<int, QByteArray> NotesGridModel::roleNames() const
{
    return {
        {KindRole, "kind"},
        {TitleRole, "title"},
        {GapRole, "gap"},
        {StatusTitleRole, "statusTitle"},
        {StatusDetailRole, "statusDetail"},
        {StatusButtonRole, "statusButton"},
        {StatusKindRole, "statusKind"},
        {CardsRole, "cards"},
        {LocalRole, "localRows"},
    };
}

} // namespace Velto

#include "moc_NotesGrid.cpp"
