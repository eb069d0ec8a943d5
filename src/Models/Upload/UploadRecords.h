#pragma once

#include "Core/Json/JsonEncode.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <optional>

namespace Velto {

/// One recording's upload state, kept as the "upload" member of its
/// meta.json. Unlike the rest of that file it is read leniently, field by
/// field: a missing, null, mistyped or unknown value leaves only that field
/// at its fresh value, so an older or damaged state never hides a recording.
struct UploadInfo {
    enum class State { waiting, uploading, uploaded, failed };
    enum class Wait { connection, signIn, server };
    enum class Failure { error };

    State state = State::waiting;
    std::optional<QString> noteId;
    bool putDone = false;
    qint64 bytesSent = 0;
    qint64 bytesTotal = 0;
    qint64 attempts = 0;
    std::optional<QString> lastError;
    std::optional<Failure> failure;
    std::optional<Wait> waitingFor;
    std::optional<QDateTime> uploadedAt;
    std::optional<QDateTime> creatingSince;

    /// Always "state", "putDone" and the three counters; optionals only when
    /// present. Dates as "yyyy-MM-ddTHH:mm:ssZ" in UTC.
    QJsonObject toJson() const;
    /// Never fails: what does not read keeps its fresh value.
    static UploadInfo fromJson(const QJsonObject &object);

    bool operator==(const UploadInfo &) const = default;
};

QString rawValue(UploadInfo::State state);
QString rawValue(UploadInfo::Wait wait);

/// The body of POST /v1/notes.
struct CreateNoteBody {
    std::optional<QString> title;
    qint64 durationMs = 0;
    std::optional<QString> audioLayout;

    Json::OrderedObject toJson() const;
    bool operator==(const CreateNoteBody &) const = default;
};

/// The answer of POST /v1/notes: the new note and where to PUT its audio.
struct CreatedNote {
    struct Note {
        QString id;
        std::optional<QString> status;
    };
    struct Upload {
        QString url;
        std::optional<qint64> expiresIn;
    };
    Note note;
    Upload upload;

    static CreatedNote fromJson(const QJsonObject &object);
};

/// The answer of POST /v1/notes/{id}/presigned: a fresh upload address.
struct PresignedUpload {
    QString uploadUrl;
    std::optional<qint64> expiresAt;

    static PresignedUpload fromJson(const QJsonObject &object);
};

} // namespace Velto
