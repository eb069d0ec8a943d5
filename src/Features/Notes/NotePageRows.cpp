#include "Features/Notes/NotePageRows.h"

#include "Features/Notes/NoteDetailPage.h"
#include "Features/Notes/TranscriptModel.h"

namespace Velto {

using namespace NotePage;

NotePageRows::NotePageRows(NoteDetailPage *page) : QAbstractListModel(page), m_page(page) {}

int NotePageRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant NotePageRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    if (role == KindRole)
        return row.kind;
    if (role == TurnRole)
        return row.turn;
    if (role == BodyRole)
        return row.body;
    if (role == LeadRole)
        return row.lead;
    if (row.turn < 0)
        return {};
    // A turn row shows what the transcript model says of its turn.
    const TranscriptModel *transcript = m_page->transcript();
    const QModelIndex turn = transcript->index(row.turn);
    switch (role) {
    case NameRole: return transcript->data(turn, TranscriptModel::NameRole);
    case WordsRole: return transcript->data(turn, TranscriptModel::TextRole);
    case HasStartRole: return transcript->data(turn, TranscriptModel::HasStartRole);
    case StartMsRole: return transcript->data(turn, TranscriptModel::StartMsRole).toDouble();
    case StartTextRole: return transcript->data(turn, TranscriptModel::StartTextRole);
    case NoteDetailPage::NowRole: return transcript->data(turn, TranscriptModel::NowRole);
    case NoteDetailPage::MarkedRole: return transcript->data(turn, TranscriptModel::MarkedRole);
    case NoteDetailPage::TipRole: return transcript->data(turn, TranscriptModel::TooltipRole);
    case NoteDetailPage::IsYouRole: return transcript->data(turn, TranscriptModel::IsYouRole);
    default: return {};
    }
}

QHash<int, QByteArray> NotePageRows::roleNames() const
{
    return {{KindRole, "kind"},
            {TurnRole, "turn"},
            {NameRole, "name"},
            {WordsRole, "words"},
            {StartMsRole, "startMs"},
            {StartTextRole, "startText"},
            {HasStartRole, "hasStart"},
            {NoteDetailPage::NowRole, "now"},
            {NoteDetailPage::MarkedRole, "marked"},
            {NoteDetailPage::TipRole, "tip"},
            {NoteDetailPage::IsYouRole, "isYou"},
            {BodyRole, "body"},
            {LeadRole, "lead"}};
}

void NotePageRows::rebuild()
{
    QList<Row> rows{{QStringLiteral("header")}};
    switch (m_page->content()) {
    case Content::ready:
        if (m_page->hasAudio())
            rows << Row{QStringLiteral("player")};
        if (m_page->tabsShown())
            rows << Row{QStringLiteral("tabs")};
        if (m_page->transcriptShown()) {
            // The find bar's place, the turns, the foot.
            if (m_page->findOpen())
                rows << Row{QStringLiteral("find")};
            for (int i = 0; i < m_page->turnCount(); ++i)
                rows << Row{QStringLiteral("turn"), i};
            rows << Row{QStringLiteral("transcriptFoot")};
        } else {
            // The notes tab: one row per item, so it scrolls with the page.
            for (const NotesBody::Item &item : m_page->notesTabItems())
                rows << Row{item.kind, -1, item.data};
        }
        break;
    default:
        if (m_page->localAudioShown())
            rows << Row{QStringLiteral("player")};
        rows << Row{QStringLiteral("state")};
        break;
    }
    // The tabs and the tab's content keep their distance from the player
    // bar (or the header when there is none).
    if (m_page->content() == Content::ready) {
        const qsizetype first = m_page->hasAudio() ? 2 : 1;
        if (first < rows.size())
            rows[first].lead = stackLead;
    }
    // A row is the same row while its kind and turn stay; rows both lists
    // share at the start and at the end stay, so the view keeps its place
    // (and a notes-tab row its hover and undo state) when rows come or go
    // between them (the find bar's row, a tab's items).
    const auto same = [](const Row &a, const Row &b) { return a.kind == b.kind && a.turn == b.turn; };
    const qsizetype shared = std::min(rows.size(), m_rows.size());
    qsizetype head = 0;
    while (head < shared && same(rows.at(head), m_rows.at(head)))
        ++head;
    qsizetype tail = 0;
    while (tail < shared - head && same(rows.at(rows.size() - 1 - tail), m_rows.at(m_rows.size() - 1 - tail)))
        ++tail;
    if (const qsizetype gone = m_rows.size() - head - tail; gone > 0) {
        beginRemoveRows({}, int(head), int(head + gone - 1));
        m_rows.remove(head, gone);
        endRemoveRows();
    }
    if (const qsizetype added = rows.size() - head - tail; added > 0) {
        beginInsertRows({}, int(head), int(head + added - 1));
        for (qsizetype i = 0; i < added; ++i)
            m_rows.insert(head + i, rows.at(head + i));
        endInsertRows();
    }
    // What the kept rows show may have changed with the stores: a notes-tab
    // row is told only when its item changed; runs of rows go out as one
    // signal (a long transcript is one run).
    const QList<Row> old = std::exchange(m_rows, rows);
    // (Rows just inserted already hold their new item, so they compare equal.)
    const auto told = [&](qsizetype i) {
        return m_rows.at(i).turn >= 0 || m_rows.at(i).body.isEmpty() || m_rows.at(i).body != old.at(i).body
               || m_rows.at(i).lead != old.at(i).lead;
    };
    for (qsizetype i = 0; i < m_rows.size();) {
        if (!told(i)) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end + 1 < m_rows.size() && told(end + 1))
            ++end;
        emit dataChanged(index(int(i)), index(int(end)));
        i = end + 1;
    }
}

QStringList NotePageRows::kinds() const
{
    QStringList out;
    for (const Row &row : m_rows)
        out << row.kind;
    return out;
}

int NotePageRows::leadOf(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).lead : 0;
}

int NotePageRows::rowOfTurn(int turn) const
{
    // Turn rows follow each other in turn order: the first one places the
    // rest (a find that marks every turn asks for each of them).
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).turn < 0)
            continue;
        const qsizetype row = i + qsizetype(turn) - m_rows.at(i).turn;
        if (row >= i && row < m_rows.size() && m_rows.at(row).turn == turn)
            return int(row);
        break;
    }
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).turn == turn)
            return i;
    return -1;
}

} // namespace Velto

#include "moc_NotePageRows.cpp"
