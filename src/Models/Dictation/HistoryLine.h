#pragma once

#include "Core/Json/JsonEncode.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <optional>

namespace Velto {

/// One recognised word with where it begins and ends on the recogniser's
/// audio clock.
struct WordTiming {
    QString word;
    qint64 startMs = 0;
    qint64 endMs = 0;

    /// {"word","startMs","endMs"}; decoding requires all three.
    Json::OrderedObject toJson() const;
    static WordTiming fromJson(const QJsonObject &object);

    bool operator==(const WordTiming &other) const;
};

/// One line of the local dictation history: an "inserted" dictation, or an
/// "edited" marker for the dictation with the same clientKey (such a marker
/// carries only ts, kind and clientKey; its counts are 0).
struct HistoryLine {
    qint64 ts = 0; ///< milliseconds since 1970-01-01 UTC
    QString kind;  ///< "inserted" or "edited"
    QString clientKey;
    std::optional<QString> method;
    std::optional<QString> source;
    std::optional<QString> correction;
    std::optional<QString> app;
    std::optional<QString> appId; ///< stored as "bundleId"
    std::optional<QString> windowTitle;
    std::optional<QString> modeKey;
    std::optional<QString> language;
    qint64 chars = 0;
    qint64 words = 0;
    qint64 durationMs = 0;
    qint64 captures = 0;
    qint64 correctedChars = 0;
    std::optional<QString> text; ///< absent when the text is not kept

    /// Keys in field order; an absent optional is left out, never null.
    Json::OrderedObject toJson() const;
    /// The eight non-optional keys are required (integral numbers for the
    /// counts); the nine optional ones may be missing or null.
    static HistoryLine fromJson(const QJsonObject &object);

    bool operator==(const HistoryLine &other) const;
};

} // namespace Velto
