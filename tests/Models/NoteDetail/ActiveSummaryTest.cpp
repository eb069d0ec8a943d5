/*
 * Decodes single summaries from JSON and checks which input is tolerated and which is refused.
 * Both tests go through read(), where a failed decoding shows up as an empty optional and not as
 * an exception. The first test sends one summary full of odd but accepted values and walks down
 * through its sections and blocks; the second sends small summaries that each break one rule.
 */
#include "NoteTestData.h"

#include <gtest/gtest.h>

using namespace Velto;
using namespace Velto::Testing;

namespace {
std::optional<ActiveSummary> read(const char *json)
{
    return Lenient<ActiveSummary>::decode(QJsonValue(object(json))).value;
}
} // namespace

TEST(ActiveSummary, ReadsItsFieldsAndToleratesTheBadgeAndBlocks)
{
    const std::optional<ActiveSummary> s = read(
        "{'id': 'v1', 'shape': {'ref': 7, 'icon': 'users'}, 'markdown': '# M', 'createdAt': 1736900000000,"
        " 'content': {'sections': [{'title': 'Risks', 'blocks': [{'kind': 'table', 'columns': ['Risk'],"
        " 'rows': [['x {{t:5000}}', ' y '], ['z']], 'rowStarts': []}, {'kind': 'quote', 'text': 'q', 'speaker': 'Ann',"
        " 'startMs': 3}, {'kind': 'odd', 'text': 'b'}, {}]}, {'key': 'action_items', 'format': 'action_items',"
        " 'empty': true}]}}");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->id, u"v1");
    // The numeric ref gives an empty string instead of a failure, and the text Summary fills in
    // because the JSON sends only a ref and an icon.
    EXPECT_EQ(s->shape, (ShapeBadge{QString(), QStringLiteral("Summary"), QStringLiteral("users"), std::nullopt}));
    EXPECT_EQ(s->markdown, QStringLiteral("# M"));
    ASSERT_TRUE(s->createdAt && s->createdAt->isValid());
    EXPECT_EQ(s->createdAt->date().toMSecsSinceEpoch(), 1736900000000);
    ASSERT_TRUE(s->content);
    ASSERT_EQ(s->content->sections.size(), 2);
    const SummarySectionBody &risks = s->content->sections[0];
    // This section sends neither key nor format, so its title serves as the key and the format
    // becomes bullets.
    EXPECT_EQ(risks.key, u"Risks");
    EXPECT_EQ(risks.format, u"bullets");
    ASSERT_EQ(risks.blocks.size(), 4);
    const SummaryBlock &table = risks.blocks[0];
    EXPECT_EQ(table.kind, SummaryBlock::Kind::table);
    EXPECT_EQ(table.rows, (QList<QStringList>{{QStringLiteral("x"), QStringLiteral("y")}, {QStringLiteral("z")}}));
    // The marker {{t:5000}} is cut out of its cell and becomes the start of that row. The second
    // row has no marker and gets no start, so the list stays as long as the rows although the JSON
    // sent it empty.
    EXPECT_EQ(table.rowStarts, (QList<std::optional<qint64>>{5000, std::nullopt}));
    EXPECT_EQ(risks.blocks[1].kind, SummaryBlock::Kind::quote);
    EXPECT_EQ(risks.blocks[1].speaker, QStringLiteral("Ann"));
    // An unknown kind such as odd is read as a bullet and keeps its text.
    EXPECT_EQ(risks.blocks[2].kind, SummaryBlock::Kind::bullet);
    EXPECT_EQ(risks.blocks[2].text, u"b");
    EXPECT_EQ(risks.blocks[3], SummaryBlock{});
    EXPECT_EQ(s->content->sections[1].key, u"action_items");
    EXPECT_TRUE(s->content->sections[1].empty);
}

TEST(ActiveSummary, FailsAsAWholeOnARequiredOrMalformedKey)
{
    EXPECT_FALSE(read("{'shape': {}}"));
    EXPECT_FALSE(read("{'id': 'v'}"));
    EXPECT_FALSE(read("{'id': 'v', 'shape': 'brief'}"));
    EXPECT_FALSE(read("{'id': 'v', 'shape': {}, 'markdown': 3}"));
    // Content may be absent, but once sent it needs its sections.
    EXPECT_FALSE(read("{'id': 'v', 'shape': {}, 'content': {}}"));
    // A date it cannot read is a stamp without a date, not a failure.
    const std::optional<ActiveSummary> s = read("{'id': 'v', 'shape': {}, 'createdAt': 'yesterday'}");
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->createdAt);
    EXPECT_FALSE(s->createdAt->isValid());
}
