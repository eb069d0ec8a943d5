/*
 * Decodes search answers, strictly for the fields that identify a hit and leniently for its
 * extras. The two helpers try the spellings of a key in the order given and take the first usable
 * value, so a malformed extra ends up absent or empty and the hit survives.
 */
#include "Models/Search/SearchResults.h"

#include "Core/Json/JsonDecode.h"

#include <QtCore/QJsonArray>

#include <cmath>

namespace Velto {

namespace {

// Lenient fields skip a key that is absent, null or of another type and try
// the next spelling; unlike Lenient<T>, a string is never read as JSON.
std::optional<QStringList> stringsAt(const QJsonObject &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QJsonValue v = object.value(QLatin1String(key));
        // A missing key reads as Undefined, which is no array, so it is skipped like a wrong type.
        if (!v.isArray())
            continue;
        QStringList out;
        bool ok = true;
        for (const QJsonValue &e : v.toArray()) {
            // One element that is no text rejects the whole list: with "summaryBullets" ["a", 1]
            // and "summary_bullets" ["b"], the result is ["b"].
            if (!e.isString()) {
                ok = false;
                break;
            }
            out << e.toString();
        }
        if (ok)
            return out;
    }
    return std::nullopt;
}

std::optional<qint64> integerAt(const QJsonObject &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QJsonValue v = object.value(QLatin1String(key));
        // The type test comes before the codec so that only JSON numbers reach it; a number it
        // refuses moves on to the next key.
        if (std::optional<qint64> n = v.isDouble() ? Json::Codec<qint64>::decode(v) : std::nullopt)
            return n;
    }
    return std::nullopt;
}

} // namespace

SearchHit SearchHit::fromJson(const QJsonObject &object)
{
    SearchHit hit;
    hit.id = Json::required<QString>(object, QStringLiteral("id"));
    hit.title = Json::optional<QString>(object, QStringLiteral("title"));
    hit.snippet = Json::optional<QString>(object, QStringLiteral("snippet"));
    hit.summaryBullets = stringsAt(object, {"summaryBullets", "summary_bullets"});
    hit.matchedVia = stringsAt(object, {"matchedVia", "matched_via"}).value_or(QStringList());
    const QJsonValue score = object.value(QStringLiteral("score"));
    if (score.isDouble() && std::isfinite(score.toDouble()))
        hit.score = score.toDouble();
    hit.createdAt = integerAt(object, {"createdAt", "created_at"});
    return hit;
}

SearchResults SearchResults::fromJson(const QJsonObject &object)
{
    return {Json::required<QList<SearchHit>>(object, QStringLiteral("items"))};
}

} // namespace Velto
