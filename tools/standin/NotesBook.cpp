#include "NotesBook.h"

#include <algorithm>

namespace Velto::Standin {

void NotesBook::put(const QString &owner, const QJsonObject &item, const QJsonObject &detail)
{
    const QString id = item.value(QStringLiteral("id")).toString();
    auto it = m_notes.find(id);
    if (it != m_notes.end()) {
        it->item = item;
        it->detail = detail;
        return;
    }
    m_notes.insert(id, Entry{owner, item, detail});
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
    change(*it);
    return true;
}

bool NotesBook::remove(const QString &owner, const QString &id)
{
    const auto it = m_notes.find(id);
    if (it == m_notes.end() || it->owner != owner)
        return false;
    m_notes.erase(it);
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

QList<QJsonObject> NotesBook::items(const QString &owner) const
{
    QList<QJsonObject> out;
    for (const Entry &entry : entries(owner))
        out << entry.item;
    return out;
}

} // namespace Velto::Standin
