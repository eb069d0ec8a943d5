/*
 * Encodes, decodes and compares history lines and word timings. toJson and fromJson mirror each
 * other key by key, so a line that is written can be read back. Equality treats strings as
 * canonically equivalent Unicode and numbers exactly. A field added to either struct has to be
 * added to its encoder, decoder and comparison alike, because nothing here is generated from the
 * member list.
 */
#include "Models/Dictation/HistoryLine.h"

#include "Core/Json/JsonDecode.h"
#include "Models/Dictation/DictationText.h"

namespace Velto {

using Json::optional;
using Json::required;

Json::OrderedObject WordTiming::toJson() const
{
    Json::OrderedObject o;
    o.insert(QStringLiteral("word"), word);
    o.insert(QStringLiteral("startMs"), startMs);
    o.insert(QStringLiteral("endMs"), endMs);
    return o;
}

WordTiming WordTiming::fromJson(const QJsonObject &object)
{
    // Aggregate initialisation: the values must follow the member order word, startMs, endMs.
    // Swapping the two times would still compile, since both are qint64.
    return WordTiming{required<QString>(object, QStringLiteral("word")),
                      required<qint64>(object, QStringLiteral("startMs")),
                      required<qint64>(object, QStringLiteral("endMs"))};
}

bool WordTiming::operator==(const WordTiming &other) const
{
    // Not defaulted, because a defaulted comparison would tell a composed accent from a decomposed
    // one.
    return sameText(word, other.word) && startMs == other.startMs && endMs == other.endMs;
}

Json::OrderedObject HistoryLine::toJson() const
{
    Json::OrderedObject o;
    o.insert(QStringLiteral("ts"), ts);
    o.insert(QStringLiteral("kind"), kind);
    o.insert(QStringLiteral("clientKey"), clientKey);
    o.insertIfPresent(QStringLiteral("method"), method);
    o.insertIfPresent(QStringLiteral("source"), source);
    o.insertIfPresent(QStringLiteral("correction"), correction);
    o.insertIfPresent(QStringLiteral("app"), app);
    // The key differs from the member name; fromJson reads the same "bundleId", so both must
    // change together or stored values are lost on reading.
    o.insertIfPresent(QStringLiteral("bundleId"), appId);
    o.insertIfPresent(QStringLiteral("windowTitle"), windowTitle);
    o.insertIfPresent(QStringLiteral("modeKey"), modeKey);
    o.insertIfPresent(QStringLiteral("language"), language);
    // The counts are written even when 0. Leaving out a zero would make fromJson reject the line,
    // for instance an "edited" marker whose counts are all 0.
    o.insert(QStringLiteral("chars"), chars);
    o.insert(QStringLiteral("words"), words);
    o.insert(QStringLiteral("durationMs"), durationMs);
    o.insert(QStringLiteral("captures"), captures);
    o.insert(QStringLiteral("correctedChars"), correctedChars);
    o.insertIfPresent(QStringLiteral("text"), text);
    return o;
}

HistoryLine HistoryLine::fromJson(const QJsonObject &object)
{
    HistoryLine line;
    line.ts = required<qint64>(object, QStringLiteral("ts"));
    line.kind = required<QString>(object, QStringLiteral("kind"));
    line.clientKey = required<QString>(object, QStringLiteral("clientKey"));
    // Keeps absent as nullopt instead of "", so writing the line again does not add a key that was
    // not there.
    line.method = optional<QString>(object, QStringLiteral("method"));
    line.source = optional<QString>(object, QStringLiteral("source"));
    line.correction = optional<QString>(object, QStringLiteral("correction"));
    line.app = optional<QString>(object, QStringLiteral("app"));
    line.appId = optional<QString>(object, QStringLiteral("bundleId"));
    line.windowTitle = optional<QString>(object, QStringLiteral("windowTitle"));
    line.modeKey = optional<QString>(object, QStringLiteral("modeKey"));
    line.language = optional<QString>(object, QStringLiteral("language"));
    line.chars = required<qint64>(object, QStringLiteral("chars"));
    line.words = required<qint64>(object, QStringLiteral("words"));
    line.durationMs = required<qint64>(object, QStringLiteral("durationMs"));
    line.captures = required<qint64>(object, QStringLiteral("captures"));
    line.correctedChars = required<qint64>(object, QStringLiteral("correctedChars"));
    line.text = optional<QString>(object, QStringLiteral("text"));
    return line;
}

bool HistoryLine::operator==(const HistoryLine &o) const
{
    // The optional fields use the overload that tells absent from empty: a line without app
    // differs from one whose app is "". The timestamp comes first, so lines from different moments
    // are told apart without touching any string.
    return ts == o.ts && sameText(kind, o.kind) && sameText(clientKey, o.clientKey) && sameText(method, o.method)
           && sameText(source, o.source) && sameText(correction, o.correction) && sameText(app, o.app)
           && sameText(appId, o.appId) && sameText(windowTitle, o.windowTitle) && sameText(modeKey, o.modeKey)
           && sameText(language, o.language) && chars == o.chars && words == o.words && durationMs == o.durationMs
           && captures == o.captures && correctedChars == o.correctedChars && sameText(text, o.text);
}

} // namespace Velto
