#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace Velto::Standin {

class NotesBook;
class StandinServer;
struct RecordedRequest;
struct Reply;

/// A note's sharing, kept in memory per note:
/// - POST /v1/notes/{id}/share {"includeAudio"}: mints the note's link, or
///   updates its first live one (the one the app shows), and answers {"token", "includeAudio",
///   "expiresAt"?};
/// - GET /v1/notes/{id}/shares: {"items"} of every link, live, expired and
///   revoked, oldest first; "expiresAt" as milliseconds or ISO text, as the
///   link was made;
/// - DELETE /v1/share/{token}: stamps "revokedAt" (404 for a token no note
///   has);
/// - GET /v1/notes/{id}/grants: {"items"} of the people with access;
/// - POST /v1/notes/{id}/grants {"email", "role"}: {"email", "isNew"}, false
///   for an address that already has access;
/// - DELETE /v1/notes/{id}/grants/{grantId}: the access is gone (404 when
///   it was not there).
/// Ids and tokens are read from the path one percent-decoded segment each.
/// A request without an account's token is answered 401; a note of
/// another account (or none) 404 when a notes book is given.
class SharingService {
public:
    /// The account a request acts for, or nullopt (answered 401).
    using Owner = std::function<std::optional<QString>(const RecordedRequest &)>;

    enum class Route { mint, links, revokeLink, grants, grant, revokeGrant };
    /// One scripted answer of the next request on a route.
    struct Fault {
        /// The status to answer instead of the real answer; 0 keeps it.
        int status = 0;
        /// The error body's "detail"; none sends an empty body.
        std::optional<QString> message;
        /// Wait before answering.
        int delayMs = 0;
        /// Announce the whole answer but close the connection half way.
        bool cut = false;
    };

    /// `book` may be null: every note id is then a note of the caller's.
    SharingService(std::shared_ptr<NotesBook> book, Owner owner);

    /// The clock links expire and are revoked by.
    void setNow(std::function<QDateTime()> now) { m_now = std::move(now); }
    /// The next request on `route` answers so; several queue up.
    void fail(Route route, Fault fault) { m_faults[route].push_back(std::move(fault)); }

    /// Puts a link on the note as the service would list it.
    void addLink(const QString &note, const QJsonObject &link) { m_notes[note].links.append(link); }
    /// Puts a grant on the note as the service would list it.
    void addGrant(const QString &note, const QJsonObject &grant) { m_notes[note].grants.append(grant); }
    QList<QJsonObject> links(const QString &note) const { return m_notes.value(note).links; }
    QList<QJsonObject> grants(const QString &note) const { return m_notes.value(note).grants; }

    /// The demo set for `note`: two live links (the later one carrying the
    /// audio), one expired and one revoked, and three people, one of them
    /// invited without an account and one whose grant id holds "/" and "..".
    void seedDemo(const QString &note, const QDateTime &now);

    Reply answer(Route route, const RecordedRequest &request);

private:
    struct Shared {
        QList<QJsonObject> links;
        QList<QJsonObject> grants;
    };
    QDateTime now() const { return m_now ? m_now() : QDateTime::currentDateTimeUtc(); }
    Reply real(Route route, const QString &owner, const RecordedRequest &request);
    bool live(const QJsonObject &link) const;

    std::shared_ptr<NotesBook> m_book;
    Owner m_owner;
    std::function<QDateTime()> m_now;
    QHash<QString, Shared> m_notes;
    std::map<Route, std::deque<Fault>> m_faults;
    int m_serial = 0;
};

/// Installs the sharing routes on `server`.
std::shared_ptr<SharingService> installSharing(StandinServer &server, std::shared_ptr<NotesBook> book,
                                               SharingService::Owner owner);

} // namespace Velto::Standin
