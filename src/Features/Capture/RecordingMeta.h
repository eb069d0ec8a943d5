#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "Models/Meetings/MeetingPlatform.h"

#include <optional>

namespace Velto {

/// One line the user typed during a recording, stamped with recording time.
struct StampedLine {
    qint64 atMs = 0;
    QString text;
    bool operator==(const StampedLine &) const = default;
};

/// The account signed in when a recording was made: the recording goes up
/// into that account's notes only.
struct RecordingAccount {
    QString id;
    QString email;
    std::optional<QString> name;

    /// The name when there is one, else the e-mail address.
    QString shownName() const;
    bool operator==(const RecordingAccount &) const = default;
};

/// What is known of one recording, kept as "meta.json" in its folder.
///
/// The file is pretty-printed with sorted keys, dates are UTC to the whole
/// second with a "Z", and absent members are left out (never null). Reading
/// is strict: a missing required member, a wrong type, or a date with a
/// fraction or without the "Z" makes the whole file unreadable.
struct RecordingMeta {
    QString id;
    QString title;
    QDateTime startedAt;
    std::optional<QDateTime> endedAt;
    double sampleRate = 0;
    QStringList segments;
    std::optional<QString> finalFile;
    std::optional<QString> stopReason;
    QList<StampedLine> notes;
    QList<qint64> moments;
    std::optional<qint64> durationMs;
    std::optional<QString> platform;
    std::optional<QString> appId; ///< stored as "appBundleID"
    std::optional<QString> audioLayout;
    /// The upload queue's state, kept as the queue wrote it.
    std::optional<QJsonObject> upload;
    /// Whose recording it is; none in folders written before it was kept,
    /// or begun while the session was restoring when it ended signed out
    /// (those go up under whoever is signed in).
    std::optional<RecordingAccount> account;

    /// The note this recording became, when the upload queue knows it.
    std::optional<QString> noteId() const;

    QByteArray encode() const;
    static std::optional<RecordingMeta> decode(const QByteArray &json);

    /// A date as stored: "yyyy-MM-ddTHH:mm:ssZ" in UTC, the fraction cut.
    static QString dateText(const QDateTime &date);
    /// Only that exact form reads; anything else is nullopt.
    static std::optional<QDateTime> readDate(const QString &text);

    bool operator==(const RecordingMeta &) const = default;
};

/// The `platform` text of a recording in a call of `platform`
/// ("google_meet", "zoom" ...); none for unknown.
std::optional<QString> noteValue(MeetingPlatform platform);

} // namespace Velto
