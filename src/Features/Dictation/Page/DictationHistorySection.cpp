/*
 * Shows the stored dictations as day labels and rows, and carries out the copy and delete actions
 * on them. A change in the store leads to update(), which builds a fresh list of entries and has
 * the row model work out the smallest set of removals, changes and insertions. Rows are matched by
 * key, so keys must be unique within a list. The actions look their dictation up among the rows
 * now shown and pass deletions to the store, whose signals then bring the list up to date. How
 * many rows are shown and whether the confirmation is up are the section's own state, and both are
 * reset when the page appears.
 */
#include "Features/Dictation/Page/DictationHistorySection.h"

#include "Core/Async/Tasks.h"
#include "Features/Dictation/Keys/DictationKey.h"
#include "Features/Dictation/Page/HistoryRow.h"
#include "Features/Dictation/Records/DictationStore.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Clipboard/Clipboard.h"

#include <QtCore/QSet>

namespace Velto {

// ---- the rows

QList<DictationHistoryRows::Entry> DictationHistoryRows::entries(const QList<DictationSession> &items, int shown,
                                                                 bool canDelete, const QDateTime &now,
                                                                 const QTimeZone &zone, const QLocale &locale)
{
    QList<Entry> out;
    QSet<QString> keys;
    // Keys stay unique even if a list repeats an id.
    auto unique = [&keys](QString key) {
        // A second "row:a" becomes "row:a#2" and a third "row:a#3". apply() maps each key to one
        // position, so a repeated key would make it mistake one row for another.
        const QString base = key;
        for (int n = 2; keys.contains(key); ++n)
            key = base + u'#' + QString::number(n);
        keys.insert(key);
        return key;
    };
    // The clamp matters because mid() takes a negative length as "everything". Cutting comes
    // before grouping, so a day without a shown row gets no label, and the last day may show only
    // part of its rows.
    const QList<DictationStore::HistoryDay> days =
        DictationStore::group(items.mid(0, std::max(0, shown)), now, zone, locale);
    for (qsizetype d = 0; d < days.size(); ++d) {
        const DictationStore::HistoryDay &day = days.at(d);
        Entry label;
        label.key = unique(QStringLiteral("day:") + day.id);
        label.day = true;
        label.label = day.label;
        label.top = d == 0 ? 0 : 18;
        out.append(label);
        for (const DictationSession &s : day.items) {
            Entry row;
            row.key = unique(QStringLiteral("row:") + s.id);
            row.session = s;
            row.clock = HistoryRow::clock(s, locale, zone);
            row.notKept = s.textKept ? QString() : HistoryRow::notKept(s, locale);
            row.meta = HistoryRow::meta(s);
            row.canDelete = canDelete;
            out.append(row);
        }
    }
    return out;
}

void DictationHistoryRows::apply(QList<Entry> next)
{
    // Works in three steps: remove what went, check that the rest kept its order, then walk the
    // new list to insert and update. Each step relies on the one before it.
    QSet<QString> nextKeys;
    QHash<QString, qsizetype> nextAt;
    for (qsizetype i = 0; i < next.size(); ++i) {
        nextKeys.insert(next.at(i).key);
        nextAt.insert(next.at(i).key, i);
    }
    // Entries that went, in runs from the back.
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        if (nextKeys.contains(m_entries.at(i).key))
            continue;
        // Widens the run towards the front so that neighbours leave in one removal. With A x y B
        // held and x, y gone, `last` is 2 and `i` drops to 1, so rows 1 to 2 go together. Working
        // from the back keeps the smaller indexes valid.
        const qsizetype last = i;
        while (i > 0 && !nextKeys.contains(m_entries.at(i - 1).key))
            --i;
        // The model must announce the rows, both ends included, before the list changes; views
        // count on that order.
        beginRemoveRows({}, int(i), int(last));
        m_entries.remove(i, last - i + 1);
        endRemoveRows();
    }
    // What stays keeps its order in every list the section makes; should
    // it not, the list starts over.
    for (qsizetype i = 1; i < m_entries.size(); ++i) {
        // Every entry left has a key in the new list, so both lookups succeed. Comparing
        // neighbours is enough to prove the whole order.
        if (nextAt.value(m_entries.at(i - 1).key) > nextAt.value(m_entries.at(i).key)) {
            beginResetModel();
            m_entries = std::move(next);
            endResetModel();
            return;
        }
    }
    // What stays is now in next's order, so each mismatch is a new entry.
    for (qsizetype j = 0; j < next.size(); ++j) {
        // Before each pass the first `j` entries already equal those of the new list. Holding A C
        // with A B C coming, C meets B at 1, B is inserted there, and C matches at 2. At the end
        // nothing is left over, since all remaining entries occur in the new list.
        if (j < m_entries.size() && m_entries.at(j).key == next.at(j).key) {
            // Same key but other contents: the row is updated in place and keeps its view. No
            // roles are named, so views read all of them again.
            if (!(m_entries.at(j) == next.at(j))) {
                m_entries[j] = next.at(j);
                emit dataChanged(index(int(j)), index(int(j)));
            }
            continue;
        }
        beginInsertRows({}, int(j), int(j));
        m_entries.insert(j, next.at(j));
        endInsertRows();
    }
}

int DictationHistoryRows::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant DictationHistoryRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const Entry &e = m_entries.at(index.row());
    switch (role) {
    case KeyRole: return e.key;
    case DayRole: return e.day;
    case LabelRole: return e.label;
    case TopRole: return e.top;
    case IdRole: return e.session.id;
    case ClockRole: return e.clock;
    case TextRole: return e.session.text;
    case TextKeptRole: return e.session.textKept;
    case NotKeptRole: return e.notKept;
    case MetaRole: return e.meta;
    case CanDeleteRole: return e.canDelete;
    default: return {};
    }
}

QHash<int, QByteArray> DictationHistoryRows::roleNames() const
{
    // QML delegates bind to these names, so renaming one breaks them without a compile error.
    return {{KeyRole, "entryKey"},    {DayRole, "isDay"},   {LabelRole, "dayLabel"},     {TopRole, "dayTop"},
            {IdRole, "sessionId"},    {ClockRole, "clock"}, {TextRole, "dictated"},      {TextKeptRole, "textKept"},
            {NotKeptRole, "notKept"}, {MetaRole, "meta"},   {CanDeleteRole, "canDelete"}};
}

// ---- the section

DictationHistorySection::DictationHistorySection(Deps deps, QObject *parent) : QObject(parent), m_deps(std::move(deps))
{
    DictationStore *store = m_deps.store;
    for (auto signal : {&DictationStore::sessionsChanged, &DictationStore::loadedChanged,
                        &DictationStore::deleteErrorChanged, &DictationStore::deletingAllChanged})
        connect(store, signal, this, &DictationHistorySection::update);
    // The key appears only in the text of the empty block, so the rows need no rebuilding.
    connect(m_deps.settings, &Settings::dictationKeyChanged, this, &DictationHistorySection::changed);
    update();
}

QString DictationHistorySection::caption() const
{
    return m_deps.store->samples() ? QStringLiteral("Sample data") : QString();
}

bool DictationHistorySection::deleteAllShown() const
{
    return !m_deps.store->samples() && m_deps.store->count() > 0;
}

bool DictationHistorySection::deleteAllEnabled() const
{
    return !m_deps.store->deletingAll();
}

QString DictationHistorySection::retention() const
{
    return QStringLiteral("Your words are kept for %1 days, then erased. Word counts stay.").arg(keptDays);
}

QString DictationHistorySection::deleteError() const
{
    return m_deps.store->deleteErrorText();
}

QString DictationHistorySection::content() const
{
    // Dictations at hand are shown even before loading has finished; "empty" is claimed only once
    // it has.
    if (m_deps.store->count() > 0)
        return QStringLiteral("list");
    return m_deps.store->loaded() ? QStringLiteral("empty") : QStringLiteral("fetching");
}

QString DictationHistorySection::emptyDetail() const
{
    return QStringLiteral("Hold %1 and say something. The numbers start with your first word.")
        .arg(DictationKeys::inSentence(m_deps.settings->dictationKey()));
}

bool DictationHistorySection::showMoreShown() const
{
    // With 45 dictations, 30 shown gives true; after showMore() the limit is 60 and this turns
    // false. The limit may exceed the count.
    return m_shown < m_deps.store->count();
}

QVariantMap DictationHistorySection::deleteAllAsk() const
{
    return {{QStringLiteral("title"), QStringLiteral("Delete all dictation history?")},
            {QStringLiteral("line"), QStringLiteral("Every dictation goes from this computer and your Velto account, "
                                                    "with its numbers. Your words list and settings stay. This "
                                                    "cannot be undone.")},
            {QStringLiteral("confirm"), QStringLiteral("Delete all")}};
}

void DictationHistorySection::showMore()
{
    m_shown += page;
    update();
}

void DictationHistorySection::askDeleteAll()
{
    // QML can call this at any time, so the conditions behind the button are checked again here.
    if (m_confirming || !deleteAllShown() || !deleteAllEnabled())
        return;
    m_confirming = true;
    emit changed();
}

void DictationHistorySection::cancelDeleteAll()
{
    // Clears the flag and tells whether it was set, so closing a card that is not up emits
    // nothing.
    if (!std::exchange(m_confirming, false))
        return;
    emit changed();
}

void DictationHistorySection::confirmDeleteAll()
{
    // The card goes first; the store ignores a second delete-all while one runs.
    cancelDeleteAll();
    spawn(m_deps.store->deleteAll());
}

void DictationHistorySection::deleteRow(const QString &id)
{
    if (m_deps.store->samples())
        return;
    // An id that is not among the shown rows does nothing.
    if (const std::optional<DictationSession> session = find(id))
        spawn(m_deps.store->deleteSession(*session));
}

void DictationHistorySection::copyRow(const QString &id)
{
    const std::optional<DictationSession> session = find(id);
    // If the text was not kept, the clipboard is left as it was rather than emptied.
    if (session && session->textKept && m_deps.clipboard)
        m_deps.clipboard->setPlainText(session->text);
}

void DictationHistorySection::pageShown()
{
    m_shown = page;
    m_confirming = false;
    update();
}

void DictationHistorySection::update()
{
    // The current time is moved to the section's zone, the same one the grouping gets, so that
    // both agree on where a day begins.
    m_rows.apply(DictationHistoryRows::entries(m_deps.store->sessions(), m_shown, !m_deps.store->samples(),
                                               m_deps.now().toTimeZone(m_deps.zone), m_deps.zone, m_deps.locale));
    // Sent even when no row changed, since the header, error and content properties read the store
    // directly.
    emit changed();
}

std::optional<DictationSession> DictationHistorySection::find(const QString &id) const
{
    // Searches the shown rows, not the store. Day labels are passed over because their session is
    // an empty default. The result is a copy, so it stays valid when the rows change.
    for (const DictationHistoryRows::Entry &e : m_rows.current())
        if (!e.day && e.session.id == id)
            return e.session;
    return std::nullopt;
}

} // namespace Velto

#include "moc_DictationHistorySection.cpp"
