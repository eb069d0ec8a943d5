/*
 * Checks how search answers are decoded, with two levels of strictness. The item list, id, title
 * and snippet are strict, and one wrong type there fails the whole answer. Bullets, match sources,
 * score and creation time are lenient: a value of the wrong type is treated as missing, and where
 * a second spelling of the key exists it is tried next.
 */
#include "Models/Search/SearchResults.h"

#include "Core/Json/JsonDecode.h"

#include <gtest/gtest.h>

using namespace Velto;

namespace {

// Wraps one hit in a full answer so that it takes the same decoding path as a real list. A bad hit
// throws before at(0) is reached.
SearchHit hitOf(const char *json)
{
    return Json::decode<SearchResults>(QByteArray("{\"items\":[") + json + "]}").items.at(0);
}

} // namespace

TEST(SearchResults, EmptyItemsAndExtraKeys)
{
    EXPECT_TRUE(Json::decode<SearchResults>(R"({"items":[],"total":3})").items.isEmpty());
    const SearchHit hit = hitOf(R"({"id":"n1","title":"Standup","snippet":"said hi","extra":{"a":1}})");
    EXPECT_EQ(hit.id, "n1");
    EXPECT_EQ(hit.title, "Standup");
    EXPECT_EQ(hit.snippet, "said hi");
    // Missing bullets stay an empty optional, whereas missing match sources become an empty list.
    EXPECT_FALSE(hit.summaryBullets);
    EXPECT_TRUE(hit.matchedVia.isEmpty());
    EXPECT_FALSE(hit.score);
    EXPECT_FALSE(hit.createdAt);
}

TEST(SearchResults, LenientFieldsTakeTheFirstKeyThatQualifies)
{
    struct Case {
        const char *json;
        std::optional<QStringList> bullets;
        QStringList via;
        std::optional<double> score;
        std::optional<qint64> created;
    };
    const QStringList ab{"a", "b"};
    // The camel-case key is tried first and the snake-case key is used when the first is null or
    // of the wrong type. A list qualifies as a whole: ["a",1] gives nothing, not ["a"]. A list
    // written inside a string is not unpacked, and a fractional createdAt does not qualify.
    const Case cases[] = {
        {R"({"id":"x","summary_bullets":["a","b"]})", ab, {}, {}, {}},
        {R"({"id":"x","summaryBullets":null,"summary_bullets":["a","b"]})", ab, {}, {}, {}},
        {R"({"id":"x","summaryBullets":["c"],"summary_bullets":["a","b"]})", QStringList{"c"}, {}, {}, {}},
        {R"({"id":"x","summaryBullets":"[\"c\"]","summary_bullets":["a","b"]})", ab, {}, {}, {}},
        {R"({"id":"x","summaryBullets":["a",1]})", std::nullopt, {}, {}, {}},
        {R"({"id":"x","matched_via":["title"]})", {}, {"title"}, {}, {}},
        {R"({"id":"x","matchedVia":[2],"matched_via":["body"]})", {}, {"body"}, {}, {}},
        {R"({"id":"x","score":"0.9"})", {}, {}, std::nullopt, {}},
        {R"({"id":"x","score":3})", {}, {}, 3.0, {}},
        {R"({"id":"x","score":0.25})", {}, {}, 0.25, {}},
        {R"({"id":"x","createdAt":1700000000000,"created_at":5})", {}, {}, {}, 1700000000000},
        {R"({"id":"x","createdAt":null,"created_at":5})", {}, {}, {}, 5},
        {R"({"id":"x","createdAt":"2026-01-01","created_at":5})", {}, {}, {}, 5},
        {R"({"id":"x","createdAt":1.5})", {}, {}, {}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const SearchHit hit = hitOf(c.json);
        EXPECT_EQ(hit.summaryBullets, c.bullets);
        EXPECT_EQ(hit.matchedVia, c.via);
        EXPECT_EQ(hit.score, c.score);
        EXPECT_EQ(hit.createdAt, c.created);
    }
}

TEST(SearchResults, StrictFieldsFailTheWholeAnswer)
{
    const char *bad[] = {
        R"({})",
        R"({"items":{}})",
        R"({"items":[{"id":"a"},{"title":"no id"}]})",
        R"({"items":[{"id":null}]})",
        R"({"items":[{"id":7}]})",
        R"({"items":[{"id":"a","title":5}]})",
        R"({"items":[{"id":"a","snippet":["x"]}]})",
    };
    for (const char *json : bad) {
        SCOPED_TRACE(json);
        EXPECT_THROW(Json::decode<SearchResults>(json), Json::DecodingError);
    }
    // Null counts as missing for title and snippet, whereas a null id throws.
    const SearchHit nulls = hitOf(R"({"id":"a","title":null,"snippet":null})");
    EXPECT_FALSE(nulls.title);
    EXPECT_FALSE(nulls.snippet);
}
