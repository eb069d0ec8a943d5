#pragma once

#include "Features/Dictation/Foundation/DictationSurface.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

#include <optional>
#include <utility>

namespace Velto::StyleMemory {

/// One style change the user made to a typed dictation.
enum class Observation {
    droppedTrailingPeriod,
    addedTrailingPeriod,
    loweredFirstCharacter,
    raisedFirstCharacter,
    removedGreeting,
    addedGreeting,
    removedExclamation,
    addedExclamation,
    contracted,
    expanded,
};
enum class Kind { period, firstCharacter, greeting, exclamation, contraction };

QList<Observation> allObservations();
Kind kind(Observation observation);
QString rawValue(Observation observation);
std::optional<Observation> observationFromRaw(const QString &raw);

struct Entry {
    Observation observation;
    QDateTime at;
    bool operator==(const Entry &) const = default;
};

/// What one edit shows: the style changes found, in order, and whether the
/// texts still differ once they are taken out.
struct Reading {
    QString appId;
    QList<Observation> observations;
    bool rewritten = false;
    bool operator==(const Reading &) const = default;
};

/// Why an edit taught nothing.
enum class Refusal { unverified, noApp, rewritten, tooManyChanges, nothingChanged };
QString name(Refusal refusal);

/// Entries older than this are forgotten.
constexpr qint64 maxAgeSeconds = 5'184'000; // 60 days
constexpr int maxEntries = 240;             // per application

/// The style learned from the user's edits, per application (application id),
/// oldest entry first. Saved as the learned file's "style" member.
struct Memory {
    QMap<QString, QList<Entry>> apps;

    /// nullopt when recorded.
    std::optional<Refusal> record(const Reading &reading, bool verified, const QDateTime &now);
    void prune(const QDateTime &now);
    Preference preference(const QString &appId, const QDateTime &now) const;

    /// {"apps": {application id: [{"observation": raw, "at": ISO 8601 date}]}}.
    QJsonObject toJson() const;
    /// nullopt without "apps", or with an observation or date it does not know.
    static std::optional<Memory> fromJson(const QJsonObject &object);

    bool operator==(const Memory &) const = default;
};

/// Reads which style changes the user made to `inserted` to leave `kept`.
Reading observe(const QString &appId, const QString &inserted, const QString &kept);
/// The observation of `kind` that clearly wins among `entries`, if any.
std::optional<Observation> winner(Kind kind, const QList<Entry> &entries);

/// Curly apostrophes made straight, white space trimmed.
QString normalise(const QString &text);
/// The text without its greeting (and addressed name); whether it had one.
std::pair<QString, bool> greetingStripped(const QString &text);
/// Every whole-word `word`, any case, replaced; a capital start kept.
QString replaceWords(const QString &word, const QString &replacement, const QString &text);

} // namespace Velto::StyleMemory
