#pragma once

// What the service answers about sharing a note: its links, the people it
// is shared with, the people of its meeting, and the results of minting a
// link, granting access and e-mailing the summary. Plain records, decoded
// strictly: a required key missing or of the wrong type fails the answer;
// an optional key absent or null is absent; dates never fail (ServerDate).

#include "Models/ServerDate.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto {

/// One share link of a note; its token names it.
struct ShareLink {
    QString token;
    std::optional<bool> includeAudio;
    std::optional<ServerDate> expiresAt;
    std::optional<ServerDate> revokedAt;

    static ShareLink fromJson(const QJsonObject &object);
    /// Whether the link works at `now`: never once revoked (whenever that
    /// was stamped), else until its expiry, else always.
    bool live(const QDateTime &now) const;
    bool operator==(const ShareLink &) const = default;
};

/// GET /v1/notes/{id}/shares.
struct ShareLinks {
    QList<ShareLink> items;
    static ShareLinks fromJson(const QJsonObject &object);
};

/// POST /v1/notes/{id}/share: the note's link as it now stands.
struct MintedShare {
    QString token;
    std::optional<bool> includeAudio;
    std::optional<ServerDate> expiresAt;
    static MintedShare fromJson(const QJsonObject &object);
};

/// One person a note is shared with; its id names the access to remove.
struct NoteGrant {
    QString id;
    QString email;
    std::optional<QString> name;
    QString role;
    std::optional<bool> hasAccount;

    static NoteGrant fromJson(const QJsonObject &object);
    /// The name when it is not empty, else the address.
    QString displayName() const;
    bool operator==(const NoteGrant &) const = default;
};

/// GET /v1/notes/{id}/grants.
struct NoteGrants {
    QList<NoteGrant> items;
    static NoteGrants fromJson(const QJsonObject &object);
};

/// POST /v1/notes/{id}/grants: the address as stored, and whether it is
/// new to the note (absent counts as new).
struct CreatedGrant {
    QString email;
    std::optional<bool> isNew;
    static CreatedGrant fromJson(const QJsonObject &object);
};

/// GET /v1/notes/{id}/participants.
struct NoteParticipants {
    struct Person {
        QString name;
        QStringList suggestedEmails;
        static Person fromJson(const QJsonObject &object);
        bool operator==(const Person &) const = default;
    };
    QList<Person> participants;
    static NoteParticipants fromJson(const QJsonObject &object);
};

/// POST /v1/notes/{id}/send-summary.
struct SentSummary {
    std::optional<qint64> sent;
    static SentSummary fromJson(const QJsonObject &object);
};

} // namespace Velto
