/*
 * Turns the proactive mode's request records into JSON objects with ordered keys, and reads turns,
 * pairs and the service's replies back from parsed objects. Field names are spelled out in each
 * method, so a renamed key has to change here on both the writing and the reading side. Reading
 * builds a whole record or fails, and pushOnce() in the engine relies on that to tell a usable
 * decision from a failed post.
 */
#include "Features/Spotter/ProactiveRecords.h"

#include "Core/Json/JsonDecode.h"

#include <QtCore/QHashFunctions>

namespace Velto {

namespace {

// Shared by the heard and the follow-up request so that both send turns in the same form; the
// order is kept, and no turns give an empty array.
Json::OrderedArray turnArray(const QList<ProactiveTurn> &turns)
{
    Json::OrderedArray array;
    for (const ProactiveTurn &turn : turns)
        array.append(turn.toJson());
    return array;
}

} // namespace

ProactiveTurn ProactiveTurn::fromJson(const QJsonObject &object)
{
    // The braces fill the fields by position, so these reads must stay in the order the struct
    // declares its fields. They run left to right, so an object lacking both keys fails on "who"
    // first.
    return {Json::required<QString>(object, QStringLiteral("who")),
            Json::required<QString>(object, QStringLiteral("text"))};
}

Json::OrderedObject ProactiveTurn::toJson() const
{
    Json::OrderedObject object;
    object.insert(QStringLiteral("who"), who).insert(QStringLiteral("text"), text);
    return object;
}

ProactiveNextPair ProactiveNextPair::fromJson(const QJsonObject &object)
{
    return {Json::required<QString>(object, QStringLiteral("theyMightSay")),
            Json::required<QString>(object, QStringLiteral("youCouldSay"))};
}

Json::OrderedObject ProactiveNextPair::toJson() const
{
    Json::OrderedObject object;
    object.insert(QStringLiteral("theyMightSay"), theyMightSay).insert(QStringLiteral("youCouldSay"), youCouldSay);
    return object;
}

size_t qHash(const ProactiveNextPair &pair, size_t seed) noexcept
{
    // Hashes the same two fields that the defaulted equality compares; a field added to the pair
    // has to be added here too, or equal and hash would judge different things.
    return qHashMulti(seed, pair.theyMightSay, pair.youCouldSay);
}

Json::OrderedObject ProactiveWatchBody::toJson() const
{
    Json::OrderedObject object;
    object.insert(QStringLiteral("meetingId"), meetingId);
    object.insertIfPresent(QStringLiteral("title"), title);
    return object;
}

ProactiveWatch ProactiveWatch::fromJson(const QJsonObject &object)
{
    return {Json::required<bool>(object, QStringLiteral("watching")),
            Json::required<QString>(object, QStringLiteral("meetingId"))};
}

Json::OrderedObject ProactiveHeardBody::toJson() const
{
    Json::OrderedObject object;
    object.insert(QStringLiteral("meetingId"), meetingId)
        .insert(QStringLiteral("turns"), turnArray(turns))
        .insert(QStringLiteral("userIsSpeaking"), userIsSpeaking)
        .insert(QStringLiteral("askedBefore"), askedBefore);
    return object;
}

ProactiveDecision ProactiveDecision::fromJson(const QJsonObject &object)
{
    const QString raw = Json::required<QString>(object, QStringLiteral("action"));
    ProactiveDecision decision;
    if (raw == u"silent")
        decision.action = Action::silent;
    else if (raw == u"offer")
        decision.action = Action::offer;
    else if (raw == u"answer")
        decision.action = Action::answer;
    else
        throw Json::DecodingError(QStringLiteral("action"), QStringLiteral("unknown action"));
    // These three may be absent. surface() then shows confidence 0 and an empty title, while a
    // missing fireId means that closing the card reports no outcome.
    decision.confidence = Json::optional<double>(object, QStringLiteral("confidence"));
    decision.reason = Json::optional<QString>(object, QStringLiteral("reason"));
    decision.fireId = Json::optional<QString>(object, QStringLiteral("fireId"));
    return decision;
}

Json::OrderedObject ProactiveNextBody::toJson() const
{
    Json::OrderedObject object;
    object.insert(QStringLiteral("context"), turnArray(context)).insert(QStringLiteral("answer"), answer);
    return object;
}

ProactiveNext ProactiveNext::fromJson(const QJsonObject &object)
{
    return {Json::required<QList<ProactiveNextPair>>(object, QStringLiteral("pairs"))};
}

Json::OrderedObject ProactiveOutcomeBody::toJson() const
{
    Json::OrderedObject object;
    object.insert(QStringLiteral("fireId"), fireId).insert(QStringLiteral("actedOn"), actedOn);
    return object;
}

} // namespace Velto
