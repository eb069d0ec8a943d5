#pragma once

#include "Models/ActiveSummary.h"
#include "Models/DateLabels.h"
#include "Models/Lenient.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUuid>

#include <optional>

// The full note as GET /v1/notes/{id} returns it, and the values shown from
// it. Records are read-only: nothing here is ever sent back. Keys are matched
// exactly as written; only the part records named below use snake-case keys.

namespace Velto {

/// One section of the summary: "heading", "bullets", "bullet_starts".
struct SummarySection {
    QString heading;
    QStringList bullets;
    std::optional<QList<std::optional<qint64>>> bulletStarts;

    static SummarySection fromJson(const QJsonObject &object);
    bool operator==(const SummarySection &) const = default;
};

/// One action item: "text", "assignee", "status", "due_hint", "due_date",
/// "start_ms".
struct ActionItem {
    QString text;
    std::optional<QString> assignee;
    std::optional<QString> dueHint;
    std::optional<QString> dueDate; ///< "yyyy-MM-dd"
    std::optional<QString> status;  ///< "done" when done, anything else is open
    std::optional<qint64> startMs;

    static ActionItem fromJson(const QJsonObject &object);
    bool operator==(const ActionItem &) const = default;

    bool isDone() const { return status == QStringLiteral("done"); }
    /// The assignee, lower-cased, is "you" or "me" (not trimmed).
    bool isMine() const;
    /// "Today", "Tomorrow", the short weekday up to six days ahead, else the
    /// day and short month; without a readable due day the hint, if any.
    std::optional<QString> dueLabel(const DateLabels::Context &context = {}) const;
    bool dueIsToday(const DateLabels::Context &context = {}) const;
    /// The due day read as "yyyy-MM-dd" (Gregorian), or an invalid date.
    static QDate isoDay(QStringView text);
};

/// One decision: "text", "context", "start_ms".
struct Decision {
    QString text;
    std::optional<QString> context;
    std::optional<qint64> startMs;

    static Decision fromJson(const QJsonObject &object);
    bool operator==(const Decision &) const = default;
};

/// One speaker turn. The service sends no identifier; each reading makes a
/// fresh random id, so two readings of one turn are never equal.
struct Utterance {
    QUuid id;
    QString speaker; ///< a diarization label, "You", or empty
    QString text;
    std::optional<qint64> start;

    /// "speaker" may be an integer (its decimal text) and falls back to
    /// empty; "text" absent or null is empty, another type fails the turn;
    /// "start" may carry a fraction (cut toward zero) and falls back to none.
    static Utterance fromJson(const QJsonObject &object);
    bool operator==(const Utterance &) const = default;
};

struct Transcript {
    std::optional<QString> text;
    std::optional<QList<Utterance>> utterances;
    std::optional<QString> language;

    static Transcript fromJson(const QJsonObject &object);
    /// The turns, or none.
    QList<Utterance> turns() const { return utterances.value_or(QList<Utterance>()); }
};

/// A speaker the service identified: every key optional, each a string.
struct NoteSpeaker {
    std::optional<QString> diarizationLabel;
    std::optional<QString> speakerId;
    std::optional<QString> speakerName;

    static NoteSpeaker fromJson(const QJsonObject &object);
    bool operator==(const NoteSpeaker &) const = default;
};

struct NoteEntities {
    struct Person {
        QString name;
        std::optional<QString> role;

        static Person fromJson(const QJsonObject &object);
        bool operator==(const Person &) const = default;
    };
    std::optional<QList<Person>> people;

    static NoteEntities fromJson(const QJsonObject &object);
};

/// A person of the participants list (built, never read from JSON).
struct Participant {
    QString name;
    std::optional<QString> role;
    bool operator==(const Participant &) const = default;
};

/// A person who speaks in the transcript and how often.
struct Speaking {
    QString name;
    qint64 turns = 0;
    bool isYou = false;
    bool operator==(const Speaking &) const = default;
};

/// One key takeaway split into a lead and the rest at its first spaced dash
/// or ": ". Unsplit, `lead` holds the whole line and `rest` is absent.
struct Takeaway {
    QString lead;
    std::optional<QString> rest;

    explicit Takeaway(const QString &line);
    bool operator==(const Takeaway &) const = default;
};

/// The clock text of a moment: "m:ss" below an hour, "h:mm:ss" from one
/// hour; negative moments read as zero.
QString clockFromMs(qint64 ms);

/// The note. Only "id" and "status" are required; the nine parts held in
/// `Lenient` never fail the note, every other field must have its type.
struct NoteDetail {
    QString id;
    std::optional<QString> title;
    std::optional<qint64> durationMs;
    QString status;
    std::optional<QString> abstract;
    std::optional<QString> summarySkippedReason;
    std::optional<bool> summaryDegraded;
    std::optional<QString> failureReason;
    std::optional<QStringList> summaryBullets;
    std::optional<QList<std::optional<qint64>>> summaryBulletStarts;
    Lenient<QList<SummarySection>> summarySections;
    Lenient<QList<ActionItem>> actionItems;
    Lenient<QList<Decision>> decisions;
    Lenient<QStringList> questions;
    Lenient<Transcript> transcriptJson;
    /// Nothing reads it; kept as sent when it is a text or a number (the
    /// notes list sends milliseconds), anything else is absent.
    std::optional<QJsonValue> createdAt;
    std::optional<QString> source;
    std::optional<QString> meetingPlatform;
    std::optional<QString> meetingType;
    std::optional<QString> language;
    std::optional<QString> audioKey;
    std::optional<bool> hasVideo;
    Lenient<QStringList> tags;
    Lenient<QStringList> topics;
    Lenient<NoteEntities> entities;
    std::optional<QString> access;
    std::optional<QString> ownerName;
    std::optional<QString> ownerEmail;
    std::optional<bool> workspaceVisible;
    Lenient<ActiveSummary> activeSummary;

    static NoteDetail fromJson(const QJsonObject &object);

    // Missing parts read as empty.
    QList<SummarySection> sectionList() const { return summarySections.value.value_or(QList<SummarySection>()); }
    QList<ActionItem> actionItemList() const { return actionItems.value.value_or(QList<ActionItem>()); }
    QList<Decision> decisionList() const { return decisions.value.value_or(QList<Decision>()); }
    QStringList questionList() const { return questions.value.value_or(QStringList()); }
    QStringList bulletList() const { return summaryBullets.value_or(QStringList()); }
    const std::optional<Transcript> &transcript() const { return transcriptJson.value; }

    /// The title trimmed of blanks, or "Untitled recording".
    QString displayTitle() const;
    /// "Workspace note · <owner>" or "Shared by <owner>" for notes that are
    /// not the viewer's own.
    std::optional<QString> readOnlyLabel() const;
    /// Ready, with a summary and a non-empty abstract.
    bool canReshape() const;
    /// The language's name ("English"), or the code with its first letter
    /// upper-cased; none for no language.
    std::optional<QString> languageLabel() const;
    /// Speakers, then named people with their roles, then attendees, each
    /// person once (by lower-cased name), in order of first mention.
    QList<Participant> participants(const QList<NoteSpeaker> &speakers, const QStringList &attendees) const;
    /// Who speaks, once per display name, in order of first turn.
    QList<Speaking> people(const QList<NoteSpeaker> &speakers) const;
    /// Non-empty tags, else non-empty topics.
    QStringList labels() const;
    /// Action items whose status is not exactly "done".
    qint64 openCount() const;
    /// Why a failed note failed, in words; none unless failed.
    std::optional<QString> failureText() const;

    /// The display name of a transcript's speaker label.
    static QString speakerName(const QString &label, const QList<NoteSpeaker> &speakers);
    /// An attendee entry (an address or a name) as a display name.
    static QString prettyAttendee(const QString &entry);
};

/// The answer of GET /v1/notes/{id}. A failure anywhere outside the note's
/// lenient parts fails the whole answer.
struct NoteDetailResponse {
    NoteDetail note;
    std::optional<QList<NoteSpeaker>> speakers;
    std::optional<QStringList> meetingAttendees;

    static NoteDetailResponse fromJson(const QJsonObject &object);
    /// Reads a whole body; throws Json::DecodingError.
    static NoteDetailResponse decode(const QByteArray &body);
};

size_t qHash(const SummarySection &value, size_t seed = 0);
size_t qHash(const ActionItem &value, size_t seed = 0);
size_t qHash(const Decision &value, size_t seed = 0);
size_t qHash(const Utterance &value, size_t seed = 0);
size_t qHash(const NoteSpeaker &value, size_t seed = 0);
size_t qHash(const Participant &value, size_t seed = 0);
size_t qHash(const NoteEntities::Person &value, size_t seed = 0);

} // namespace Velto
