/*
 * Checks JSON output whose keys come out in the order they were inserted, unlike QJsonObject,
 * which sorts them. Inserts return the object itself, so calls can be chained, and objects and
 * arrays nest.
 */
#include "Core/Json/JsonEncode.h"

#include <gtest/gtest.h>

using namespace Velto::Json;

TEST(JsonEncode, KeepsDeclaredOrderAndLeavesAbsentOptionalsOut)
{
    OrderedObject inner;
    // z goes in before a, so sorted output would show up in the comparison. The object is used
    // twice below and must read the same both times.
    inner.insert(QStringLiteral("z"), 1).insert(QStringLiteral("a"), QJsonValue(QStringLiteral("x")));
    OrderedArray list;
    list.append(inner).append(QJsonValue(true));
    OrderedObject body;
    body.insert(QStringLiteral("zeta"), QStringLiteral("quote \" and \\ and é"))
        .insert(QStringLiteral("alpha"), inner)
        .insertIfPresent(QStringLiteral("missing"), std::optional<int>())
        .insertIfPresent(QStringLiteral("present"), std::optional<double>(0.1))
        .insert(QStringLiteral("items"), list)
        .insert(QStringLiteral("tags"), QStringList{QStringLiteral("a"), QStringLiteral("b")})
        .insert(QStringLiteral("none"), QJsonValue(QJsonValue::Null));
    // An empty optional leaves its key out, while an explicit Null is written as null. Quotes and
    // backslashes are escaped and é stays plain UTF-8.
    EXPECT_EQ(
        body.toJson(),
        QByteArray(R"({"zeta":"quote \" and \\ and )") + QStringLiteral("é").toUtf8()
            + R"(","alpha":{"z":1,"a":"x"},"present":0.1,"items":[{"z":1,"a":"x"},true],"tags":["a","b"],"none":null})");
}

TEST(JsonEncode, InsertingAKeyAgainReplacesItInPlace)
{
    OrderedObject o;
    o.insert(QStringLiteral("a"), 1).insert(QStringLiteral("b"), 2).insert(QStringLiteral("a"), 3);
    EXPECT_EQ(o.toJson(), QByteArray(R"({"a":3,"b":2})"));
    EXPECT_EQ(OrderedObject().toJson(), QByteArray("{}"));
}
