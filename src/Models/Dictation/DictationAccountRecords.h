#pragma once

// What dictation keeps on the service: the device registration, history
// uploads and edit markers, the past dictations, the numbers, the dictionary
// and the lessons learned from edits. Same rules as DictationRecords.h.

#include "Core/Json/JsonEncode.h"
#include "Models/Dictation/HistoryLine.h"
#include "Models/Dictation/DictationSession.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto {

struct DeviceRegisterBody {
    QString installId;
    QString platform = QStringLiteral("mac"); ///< the service knows this value only
    QString name;
    std::optional<QString> osVersion;
    std::optional<QString> appVersion;
    QMap<QString, bool> permissions; ///< "microphone", "accessibility", "postEvents", "screenRecording"
    QMap<QString, QString> settings; ///< "key", "language", "handsFree"

    Json::OrderedObject toJson() const;
};

struct DeviceRegisterResponse {
    struct Device {
        QString id;
        QString installId;
        static Device fromJson(const QJsonObject &object);
    };
    Device device;
    bool keepText = true;
    bool enabled = true;

    static DeviceRegisterResponse fromJson(const QJsonObject &object);
};

/// One history line as the service takes it: the same fields (its `ts` goes
/// out as "startedAt"), in the service's order, with "editedAfter".
struct SessionItem {
    HistoryLine line;
    bool editedAfter = false;

    /// The item of one history line; `text` only when `keepText`.
    static SessionItem from(const HistoryLine &line, bool keepText);
    Json::OrderedObject toJson() const;
};

struct SessionBatchBody {
    std::optional<QString> installId;
    QList<SessionItem> items;
    Json::OrderedObject toJson() const;
};

struct SessionBatchResponse {
    qint64 received = 0;
    qint64 stored = 0;
    bool keepText = true;
    static SessionBatchResponse fromJson(const QJsonObject &object);
};

struct EditMarkersBody {
    QStringList clientKeys;
    Json::OrderedObject toJson() const;
};

struct DictationSessions {
    QList<DictationSession> items;
    std::optional<qint64> nextCursor;
    std::optional<qint64> total;
    static DictationSessions fromJson(const QJsonObject &object);
};

struct DictationStats {
    struct Totals {
        qint64 sessions = 0;
        qint64 words = 0;
        std::optional<qint64> durationMs;
        double savedMinutes = 0;
        qint64 medianWpm = 0;
        static Totals fromJson(const QJsonObject &object);
        bool operator==(const Totals &) const = default;
    };
    struct Day {
        QString date; ///< YYYY-MM-DD
        qint64 sessions = 0;
        qint64 words = 0;
        static Day fromJson(const QJsonObject &object);
        bool operator==(const Day &) const = default;
    };
    struct Streak {
        qint64 current = 0;
        qint64 longest = 0;
        static Streak fromJson(const QJsonObject &object);
        bool operator==(const Streak &) const = default;
    };

    QString range;
    Totals totals;
    QList<Day> days;
    std::optional<Streak> streak;

    static DictationStats fromJson(const QJsonObject &object);

    /// The UTC calendar day of `moment`, "YYYY-MM-DD", whatever its zone.
    static QString isoDay(const QDateTime &moment);
    /// Words by day key; the first of two days with one key wins.
    QMap<QString, qint64> wordsByDay() const;
    /// Six days ago to today, stepped in `now`'s own zone and keyed in UTC;
    /// days the service did not report come as zeros.
    QList<Day> lastSevenDays(const QDateTime &now) const;
    /// The words of the first day whose key is today's (UTC), else 0.
    qint64 wordsToday(const QDateTime &now) const;
};

struct DictionaryTerm {
    QString id;
    QString term;
    std::optional<QString> replacement;
    std::optional<bool> starred;
    static DictionaryTerm fromJson(const QJsonObject &object);
    bool operator==(const DictionaryTerm &) const = default;
};

struct DictionaryList {
    QList<DictionaryTerm> items;
    static DictionaryList fromJson(const QJsonObject &object);
};

struct AddTermBody {
    QString term;
    std::optional<QString> replacement;
    bool starred = false;
    Json::OrderedObject toJson() const;
};

struct TermsBody {
    QStringList terms;
    Json::OrderedObject toJson() const;
};

struct LearnItem {
    QString typed;
    QString kept;
    QStringList before;
    QStringList after;
    QString hint; ///< "pair" or "word"
    std::optional<QString> app;
    Json::OrderedObject toJson() const;
};

struct LearnBody {
    QString installId;
    QString origin; ///< "edit" or "backfill"
    QList<LearnItem> items;
    Json::OrderedObject toJson() const;
};

struct LearnResponse {
    struct Accepted {
        QString typed;
        QString kept;
        QString action;
        QString id;
        static Accepted fromJson(const QJsonObject &object);
        bool operator==(const Accepted &) const = default;
    };
    struct Rejected {
        QString typed;
        QString kept;
        QString reason;
        static Rejected fromJson(const QJsonObject &object);
        bool operator==(const Rejected &) const = default;
    };
    QList<Accepted> accepted;
    QList<Rejected> rejected;
    static LearnResponse fromJson(const QJsonObject &object);
};

} // namespace Velto
