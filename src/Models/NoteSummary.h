#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace Velto {

/// What a recording without a title is called wherever it is shown: the
/// notes list, the tasks grouped by meeting, the recordings on this
/// computer and the word that one was recovered.
QString untitledRecording();

/// A note's processing state as the service reports it.
enum class NoteStatus { uploading, uploaded, transcribing, extracting, embedding, relating, ready, failed, unknown };

/// The service's spelling of `status`.
QString rawValue(NoteStatus status);
/// The case whose raw value is exactly `raw`, or nullopt.
std::optional<NoteStatus> noteStatusFromRaw(const QString &raw);
/// Still being processed: every state but ready and failed.
bool inFlight(NoteStatus status);
/// Failure reasons that mean the recording held no speech.
const QSet<QString> &silentReasons();

/// Where a note came from.
enum class NotePlatform { zoom, meet, slack, teams, whatsapp, facetime, webex, dictation, mic };

/// Every platform, in declaration order.
const QList<NotePlatform> &allPlatforms();
/// "zoom", "meet", ... "mic".
QString rawValue(NotePlatform platform);
QString label(NotePlatform platform);
/// The service's meeting platform wins; else "dictation" as the source; else mic.
NotePlatform platformFrom(const std::optional<QString> &meetingPlatform, const std::optional<QString> &source);

/// What this computer knows of where a note came from when the service names
/// no platform: the source of the local recording that became the note, else
/// the platform its title names. The call-source index lives above the
/// records, so its owner hands these in; an absent lookup knows nothing.
struct LocalOrigins {
    std::function<std::optional<NotePlatform>(const QString &noteId)> recording;
    std::function<std::optional<NotePlatform>(const QString &title)> title;
};

/// One note of the notes list.
struct NoteSummary {
    QString id;
    std::optional<QString> title;
    std::optional<QString> abstract;
    std::optional<QStringList> summaryBullets;
    std::optional<qint64> durationMs;
    QString status;
    std::optional<QString> failureReason;
    std::optional<QString> source;
    std::optional<QString> meetingType;
    std::optional<QString> meetingPlatform;
    std::optional<qint64> speakerCount;
    std::optional<qint64> openItemsCount;
    qint64 createdAt = 0;

    static NoteSummary fromJson(const QJsonObject &object);
    bool operator==(const NoteSummary &) const = default;

    /// The status read as NoteStatus; an unknown string is `unknown`.
    NoteStatus noteStatus() const;
    /// The service's platform; for mic, what `origins` know of the
    /// recording, else of the title; else mic.
    NotePlatform platform(const LocalOrigins &origins = {}) const;
    /// The title trimmed of spaces and tabs, or "Untitled recording".
    QString displayTitle() const;
    /// Platform and length joined by " · ", or "Recording".
    QString meta(const LocalOrigins &origins = {}) const;
    bool heardNothing() const;
};

/// One page of the notes list; one bad item fails the page.
struct NotesList {
    QList<NoteSummary> items;
    std::optional<QString> nextCursor;
    static NotesList fromJson(const QJsonObject &object);
};

} // namespace Velto
