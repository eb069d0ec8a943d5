/*
 * Answers requests about a note's share links and viewer grants from records held in memory.
 * installSharing registers the routes on one shared service, and each of their handlers enters
 * through answer, which takes a scripted fault if one is queued, then resolves the caller, then
 * lets real do the work. Records are filed by note id alone, so real asks the book whether the
 * caller has the note before it touches them. Link tokens and new grant ids draw on the same
 * serial counter.
 */
#include "SharingService.h"

#include "JsonKeys.h"
#include "NotesBook.h"
#include "StandinServer.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRandomGenerator>
#include <QtCore/QUrl>

namespace Velto::Standin {

namespace {

const QString kToken = QStringLiteral("token");
const QString kIncludeAudio = QStringLiteral("includeAudio");
const QString kExpiresAt = QStringLiteral("expiresAt");
const QString kRevokedAt = QStringLiteral("revokedAt");
// A date as the links carry it: milliseconds or ISO 8601 text.
std::optional<QDateTime> dateOf(const QJsonValue &value)
{
    // JSON numbers are doubles; 0 is a real date here (1970), not "no date".
    if (value.isDouble())
        return QDateTime::fromMSecsSinceEpoch(qint64(value.toDouble()), Qt::UTC);
    if (value.isString()) {
        const QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        if (date.isValid())
            return date;
    }
    // Null, a missing key and unreadable text end here, so live() takes such a revokedAt as not
    // revoked and such an expiresAt as no expiry.
    return std::nullopt;
}

QString freshToken(int serial)
{
    // The serial comes first, then a random number in base 36: serial 3 and random 35 give
    // "shr_3z". Letters, digits and the underscore keep the token within one path segment.
    return QStringLiteral("shr_%1%2").arg(serial).arg(QRandomGenerator::global()->generate64(), 0, 36);
}

} // namespace

SharingService::SharingService(std::shared_ptr<NotesBook> book, Owner owner)
    : m_book(std::move(book)), m_owner(std::move(owner))
{
}

// Revocation outranks expiry, so a revoked link stays dead even with its expiry ahead. The
// comparison is strict: a link expiring exactly now is no longer live.
bool SharingService::live(const QJsonObject &link) const
{
    if (dateOf(link.value(kRevokedAt)))
        return false;
    if (const auto expiry = dateOf(link.value(kExpiresAt)))
        return *expiry > now();
    return true;
}

// Fills a note with records of deliberately uneven form. Dates are offsets from the `now` passed
// in, while live() compares against the service's own now(), so both must follow the same clock
// for the states to hold.
void SharingService::seedDemo(const QString &note, const QDateTime &now)
{
    addLink(note, {{kToken, QStringLiteral("shr_expired_spring")},
                   {kIncludeAudio, false},
                   {kExpiresAt, now.addDays(-30).toMSecsSinceEpoch()}});
    addLink(note, {{kToken, QStringLiteral("shr_revoked_march")},
                   {kIncludeAudio, true},
                   {kRevokedAt, now.addDays(-3).toString(Qt::ISODateWithMs)}});
    // No includeAudio key here, and an expiry as text without milliseconds, which dateOf reads as
    // well.
    addLink(note, {{kToken, QStringLiteral("shr_live_team")}, {kExpiresAt, now.addDays(30).toString(Qt::ISODate)}});
    // A null expiry is a present key without a date: the link doesn't expire, yet a mint that
    // reuses it echoes "expiresAt": null.
    addLink(note, {{kToken, QStringLiteral("shr_live_board")}, {kIncludeAudio, true}, {kExpiresAt, QJsonValue()}});
    addGrant(note, {{QStringLiteral("id"), QStringLiteral("grant_grace")},
                    {kEmail, QStringLiteral("grace@example.com")},
                    {QStringLiteral("name"), QStringLiteral("Grace Hopper")},
                    {QStringLiteral("role"), QStringLiteral("viewer")},
                    {QStringLiteral("hasAccount"), true}});
    // Written raw in a path, the slashes would split this id into several segments, while revoking
    // expects one segment after /grants/.
    addGrant(note, {{QStringLiteral("id"), QStringLiteral("grant/../odd")},
                    {kEmail, QStringLiteral("mary.somerville@example.org")},
                    {QStringLiteral("name"), QStringLiteral("Mary Somerville")},
                    {QStringLiteral("role"), QStringLiteral("viewer")},
                    {QStringLiteral("hasAccount"), false}});
    // Neither name nor hasAccount: the list sends a grant as stored, with no defaults filled in.
    addGrant(note, {{QStringLiteral("id"), QStringLiteral("grant_herschel")},
                    {kEmail, QStringLiteral("caroline@example.org")},
                    {QStringLiteral("role"), QStringLiteral("viewer")}});
}

// Uses up at most one queued fault per request, oldest first. A fault with a status replaces the
// answer before the caller is even resolved, so nothing is changed; one with status 0 lets the
// request run and just delays or cuts its reply.
Reply SharingService::answer(Route route, const RecordedRequest &request)
{
    Fault fault;
    if (auto it = m_faults.find(route); it != m_faults.end() && !it->second.empty()) {
        fault = it->second.front();
        it->second.pop_front();
    }
    Reply reply;
    if (fault.status != 0) {
        reply = fault.message ? problem(fault.status, *fault.message)
                              : Reply::raw(fault.status, QByteArray(), QByteArray());
    } else if (const std::optional<QString> owner = m_owner(request)) {
        reply = real(route, *owner, request);
    } else {
        reply = problem(401, QStringLiteral("Not authenticated"));
    }
    reply.delayMs = fault.delayMs;
    // Half the body, rounded down: 101 bytes are cut after 50. The request's effects are already
    // stored by then.
    if (fault.cut)
        reply.cutAfterBytes = reply.body.size() / 2;
    return reply;
}

Reply SharingService::real(Route route, const QString &owner, const RecordedRequest &request)
{
    const QStringList parts = segments(request.rawPath);
    if (route == Route::revokeLink) {
        // /v1/share/{token}: whichever of the caller's notes holds it.
        const QString token = parts.value(2);
        // The path names no note, so the caller's notes are searched; another owner's token gets
        // the same 404 as an unknown one.
        for (auto it = m_notes.begin(); it != m_notes.end(); ++it) {
            if (m_book && !m_book->find(owner, it.key()))
                continue;
            for (QJsonObject &link : it->links) {
                if (link.value(kToken).toString() != token)
                    continue;
                // Revoking again succeeds but keeps the first revocation time.
                if (!dateOf(link.value(kRevokedAt)))
                    link.insert(kRevokedAt, now().toString(Qt::ISODateWithMs));
                return Reply::json(QJsonObject{});
            }
        }
        return problem(404, QStringLiteral("That link does not exist."));
    }
    // /v1/notes/{id}/...
    const QString note = parts.value(2);
    // Must precede m_notes[note], which creates an entry for an id it doesn't hold.
    if (m_book && !m_book->find(owner, note))
        return problem(404, QStringLiteral("Note not found"));
    Shared &shared = m_notes[note];
    const std::optional<QJsonObject> body = [&]() -> std::optional<QJsonObject> {
        const QJsonDocument doc = QJsonDocument::fromJson(request.body);
        return doc.isObject() ? std::optional(doc.object()) : std::nullopt;
    }();
    switch (route) {
    case Route::mint: {
        if (!body || !body->value(kIncludeAudio).isBool())
            return problem(400, QStringLiteral("includeAudio must be true or false."));
        const bool audio = body->value(kIncludeAudio).toBool();
        // Minting reuses the first live link: its token stays and its audio flag is overwritten.
        // After a mint with false, one with true returns the same token, now with audio.
        for (QJsonObject &link : shared.links) {
            if (!live(link))
                continue;
            link.insert(kIncludeAudio, audio);
            QJsonObject answer{{kToken, link.value(kToken)}, {kIncludeAudio, audio}};
            if (link.contains(kExpiresAt))
                answer.insert(kExpiresAt, link.value(kExpiresAt));
            return Reply::json(answer);
        }
        // Without an expiresAt, a new link lives until it is revoked.
        const QJsonObject link{{kToken, freshToken(++m_serial)}, {kIncludeAudio, audio}};
        shared.links.append(link);
        return Reply::json(link);
    }
    case Route::links: {
        QJsonArray items;
        // Expired and revoked links are listed too; their dates tell them apart.
        for (const QJsonObject &link : shared.links)
            items.append(link);
        return Reply::json(QJsonObject{{QStringLiteral("items"), items}});
    }
    case Route::grants: {
        QJsonArray items;
        for (const QJsonObject &grant : shared.grants)
            items.append(grant);
        return Reply::json(QJsonObject{{QStringLiteral("items"), items}});
    }
    case Route::grant: {
        // A missing body becomes an empty address and fails the '@' test, which is what makes
        // body-> below valid.
        const QString email = body ? body->value(kEmail).toString().trimmed().toLower() : QString();
        if (!email.contains(u'@'))
            return problem(422, QStringLiteral("That is not an email address we can share with."));
        if (body->value(QStringLiteral("role")).toString() != u"viewer")
            return problem(422, QStringLiteral("Notes can only be shared with viewers."));
        for (const QJsonObject &grant : shared.grants)
            if (grant.value(kEmail).toString().compare(email, Qt::CaseInsensitive) == 0)
                return Reply::json(QJsonObject{{kEmail, grant.value(kEmail)}, {QStringLiteral("isNew"), false}});
        shared.grants.append({{QStringLiteral("id"), QStringLiteral("grant_%1").arg(++m_serial)},
                              {kEmail, email},
                              {QStringLiteral("role"), QStringLiteral("viewer")},
                              {QStringLiteral("hasAccount"), false}});
        return Reply::json(QJsonObject{{kEmail, email}, {QStringLiteral("isNew"), true}});
    }
    case Route::revokeGrant: {
        const QString id = parts.value(4);
        // A grant is erased, where a revoked link stays on record. Returning at once means the
        // shifted indices are not used.
        for (qsizetype i = 0; i < shared.grants.size(); ++i) {
            if (shared.grants.at(i).value(QStringLiteral("id")).toString() == id) {
                shared.grants.removeAt(i);
                return Reply::json(QJsonObject{});
            }
        }
        return problem(404, QStringLiteral("That person has no access to this note."));
    }
    case Route::revokeLink: break;
    }
    return problem(404, QStringLiteral("Not Found"));
}

std::shared_ptr<SharingService> installSharing(StandinServer &server, std::shared_ptr<NotesBook> book,
                                               SharingService::Owner owner)
{
    auto service = std::make_shared<SharingService>(std::move(book), std::move(owner));
    using Route = SharingService::Route;
    // Each handler holds a shared_ptr, so the service lives as long as its routes, even if the
    // caller drops the returned pointer.
    const auto route = [service](Route r) {
        return [service, r](const RecordedRequest &request) { return service->answer(r, request); };
    };
    const QString note = QStringLiteral("/v1/notes/[^/]+");
    server.onMatch("POST", QRegularExpression(note + QStringLiteral("/share")), route(Route::mint));
    server.onMatch("GET", QRegularExpression(note + QStringLiteral("/shares")), route(Route::links));
    server.onMatch("GET", QRegularExpression(note + QStringLiteral("/grants")), route(Route::grants));
    server.onMatch("POST", QRegularExpression(note + QStringLiteral("/grants")), route(Route::grant));
    server.onMatch("DELETE", QRegularExpression(note + QStringLiteral("/grants/[^/]+")), route(Route::revokeGrant));
    server.onMatch("DELETE", QRegularExpression(QStringLiteral("/v1/share/[^/]+")), route(Route::revokeLink));
    return service;
}

} // namespace Velto::Standin
