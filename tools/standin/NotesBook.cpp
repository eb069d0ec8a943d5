/*
 * Holds notes in one map keyed by note id and runs `changed` after an edit, so that whoever set it
 * can react. Lookups and edits that take an owner treat another account's note just like an absent
 * one. Entries are handed out as copies, so a change reaches the book only through put(),
 * update(), remove() or restore(). entries() does the filtering and sorting that items() builds
 * on, and toJson() and restore() carry the book to JSON and back.
 */
#include "NotesBook.h"

#include <QtCore/QJsonArray>

#include <algorithm>

namespace Velto::Standin {

void NotesBook::put(const QString &owner, const QJsonObject &item, const QJsonObject &detail)
{
    const QString id = item.value(QStringLiteral("id")).toString();
    auto it = m_notes.find(id);
    if (it != m_notes.end()) {
        // The `owner` argument is ignored here: a note that is already held stays with its first
        // account.
        it->item = item;
        it->detail = detail;
    } else {
        m_notes.insert(id, Entry{owner, item, detail});
    }
    notify();
}

std::optional<NotesBook::Entry> NotesBook::find(const QString &owner, const QString &id) const
{
    const auto it = m_notes.constFind(id);
    if (it == m_notes.cend() || it->owner != owner)
        return std::nullopt;
    return *it;
}

std::optional<NotesBook::Entry> NotesBook::find(const QString &id) const
{
    const auto it = m_notes.constFind(id);
    if (it == m_notes.cend())
        return std::nullopt;
    return *it;
}

bool NotesBook::update(const QString &owner, const QString &id, const std::function<void(Entry &)> &change)
{
    auto it = m_notes.find(id);
    if (it == m_notes.end() || it->owner != owner)
        return false;
    // `change` works on the stored entry itself. It must leave item["id"] alone, since the map key
    // would not follow.
    change(*it);
    notify();
    return true;
}

bool NotesBook::remove(const QString &owner, const QString &id)
{
    const auto it = m_notes.find(id);
    if (it == m_notes.end() || it->owner != owner)
        return false;
    m_notes.erase(it);
    notify();
    return true;
}

QList<NotesBook::Entry> NotesBook::entries(const QString &owner) const
{
    QList<Entry> out;
    for (const Entry &entry : m_notes)
        if (entry.owner == owner)
            out << entry;
    const auto stamp = [](const Entry &entry) {
        const QJsonValue value = entry.item.value(QStringLiteral("createdAt"));
        // Minus one puts a record without a numeric time behind those stamped 0 or later.
        return value.isDouble() ? value.toDouble() : -1.0;
    };
    std::stable_sort(out.begin(), out.end(), [&](const Entry &a, const Entry &b) {
        const double sa = stamp(a), sb = stamp(b);
        if (sa != sb)
            return sa > sb;
        return a.item.value(QStringLiteral("id")).toString() < b.item.value(QStringLiteral("id")).toString();
    });
    return out;
}

QJsonObject NotesBook::toJson() const
{
    QJsonArray notes;
    for (const Entry &entry : m_notes)
        notes.append(QJsonObject{{QStringLiteral("owner"), entry.owner},
                                 {QStringLiteral("item"), entry.item},
                                 {QStringLiteral("detail"), entry.detail}});
    return {{QStringLiteral("notes"), notes}};
}

void NotesBook::restore(const QJsonObject &saved)
{
    m_notes.clear();
    for (const QJsonValue &value : saved.value(QStringLiteral("notes")).toArray()) {
        const QJsonObject entry = value.toObject();
        const QString owner = entry.value(QStringLiteral("owner")).toString();
        const QJsonObject item = entry.value(QStringLiteral("item")).toObject();
        const QString id = item.value(QStringLiteral("id")).toString();
        // If an id occurs twice in `saved`, the later entry replaces the earlier one, owner
        // included.
        if (!owner.isEmpty() && !id.isEmpty())
            m_notes.insert(id, Entry{owner, item, entry.value(QStringLiteral("detail")).toObject()});
    }
    // One call covers the whole restore, made once the book is complete.
    notify();
}

QList<QJsonObject> NotesBook::items(const QString &owner) const
{
    QList<QJsonObject> out;
    for (const Entry &entry : entries(owner))
        out << entry.item;
    return out;
}

} // namespace Velto::Standin
