#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace Velto::Standin {

/// What the stand-in holds of each account's notes, so the app sees its own
/// changes: every note's list record (an item of GET /v1/notes) and, when it
/// has one, its full answer (GET /v1/notes/{id}: {"note", "speakers",
/// "meetingAttendees"}). The notes routes and the upload routes share one
/// book. Notes belong to the user id of the account that made them; a note
/// id is unique across accounts. Main thread only, like the server.
class NotesBook {
public:
    struct Entry {
        QString owner;
        QJsonObject item;
        /// Empty until the note has a full answer.
        QJsonObject detail;
    };

    /// Adds the note `item["id"]` for `owner`, or replaces it (keeping its
    /// owner) when that id is already held.
    void put(const QString &owner, const QJsonObject &item, const QJsonObject &detail = {});
    /// The note `id` of `owner`; nullopt when absent or another account's.
    std::optional<Entry> find(const QString &owner, const QString &id) const;
    /// The note `id`, whoever owns it.
    std::optional<Entry> find(const QString &id) const;
    /// Changes the note `id` of `owner` in place; false when it isn't there.
    bool update(const QString &owner, const QString &id, const std::function<void(Entry &)> &change);
    /// Forgets the note; false when `owner` holds no note `id`.
    bool remove(const QString &owner, const QString &id);
    /// The list records of `owner`, newest first (by "createdAt" in
    /// milliseconds; a record without a number sorts last), ties by id.
    QList<QJsonObject> items(const QString &owner) const;
    /// Every note of `owner`, same order as items().
    QList<Entry> entries(const QString &owner) const;
    /// Every note of every account, by id.
    QList<Entry> all() const { return m_notes.values(); }

    /// The whole book as {"notes": [{"owner", "item", "detail"}]}.
    QJsonObject toJson() const;
    /// Replaces every note with those of `saved` (toJson's form); entries
    /// without an owner or an id are left out.
    void restore(const QJsonObject &saved);
    /// Called after every change (put, update, remove, restore).
    std::function<void()> changed;

private:
    void notify() const
    {
        if (changed)
            changed();
    }

    QMap<QString, Entry> m_notes;
};

} // namespace Velto::Standin
