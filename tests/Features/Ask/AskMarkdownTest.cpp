// Reading answer text: blocks, list items, headings, tables, claims and
// inline styling, as tables of cases.

#include "Features/Ask/AskMarkdown.h"

#include <gtest/gtest.h>

namespace Velto {
namespace {

using B = AskBlock;
using Item = AskListItem;

// One input and the blocks expected from it, compared with AskBlock's own equality.
struct BlockCase {
    const char *name;
    QString text;
    QList<AskBlock> blocks;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BlockCase. Without it a failing case would print as raw bytes instead of its name.
void PrintTo(const BlockCase &c, std::ostream *os)
{
    *os << c.name;
}

class BlocksTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlocksTest, ReadsTheBlocks)
{
    const auto &c = GetParam();
    const QList<AskBlock> got = AskMarkdown::blocks(c.text);
    // Stops at a different count, since the loop below indexes both lists with the same i.
    ASSERT_EQ(got.size(), c.blocks.size()) << c.name;
    for (qsizetype i = 0; i < got.size(); ++i)
        EXPECT_TRUE(got[i] == c.blocks[i]) << c.name << " block " << i << ": " << got[i].text.toStdString();
}

// The defaults describe a plain bullet: no number, no task box, depth 0.
Item item(QString text, std::optional<int> number = {}, std::optional<bool> checked = {}, int depth = 0)
{
    return Item{number, std::move(text), checked, depth};
}

// Some less obvious rules: of two task boxes the last one counts, so "[ ] [x] x" is checked. Two
// spaces make one level and a tab two, but three tabs give 4, not 6. Four digits before the dot
// make no list number. Five hashes give level 4, and the closing hash of "C#" is dropped. Table
// rows are neither padded nor cut to the header's width. A quote loses one space after its mark,
// and an inner mark stays as text. A fence left open runs to the end of the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlocksTest,
    ::testing::Values(
        BlockCase{"empty", "", {}}, BlockCase{"blank lines", "\n  \n\t\n", {}},
        BlockCase{"lines join", "a\nb", {B::paragraph("a\nb")}},
        BlockCase{"blank splits", "a\n\nb", {B::paragraph("a"), B::paragraph("b")}},
        BlockCase{"continuation", "- a\n  b", {B::list({item("a\nb")})}},
        BlockCase{"no continuation", "- a\nb", {B::list({item("a")}), B::paragraph("b")}},
        BlockCase{"numbers kept", "1. one\n1. two", {B::list({item("one", 1), item("two", 1)})}},
        BlockCase{"task boxes",
                  "- [x] done\n- [ ] [x] x\n1. [ ] call",
                  {B::list({item("done", {}, true), item("x", {}, true), item("call", 1, false)})}},
        BlockCase{"depths",
                  "- a\n  - b\n    - c\n\t- d\n\t\t\t- e\n - f",
                  {B::list({item("a"), item("b", {}, {}, 1), item("c", {}, {}, 2), item("d", {}, {}, 2),
                            item("e", {}, {}, 4), item("f")})}},
        BlockCase{"not items",
                  "2024. was a year\n1.5 million\n*emphasis* here",
                  {B::paragraph("2024. was a year\n1.5 million\n*emphasis* here")}},
        BlockCase{"rules", "- - -\n***\n* * *\n___", {B::rule(), B::rule(), B::rule(), B::rule()}},
        BlockCase{"headings",
                  "# Learn C#\n##### Deep\n### Mid ###",
                  {B::heading(1, "Learn C"), B::heading(4, "Deep"), B::heading(3, "Mid")}},
        BlockCase{"not headings", "####### x\n#x", {B::paragraph("####### x\n#x")}},
        BlockCase{"pipe line alone", "| a | b |", {B::paragraph("| a | b |")}},
        BlockCase{"table without rows", "| a | b |\n|---|:-:|", {B::table({"a", "b"}, {})}},
        BlockCase{"table rows as written",
                  "| a | b |\n| - | - |\n| 1 |\n|| x | y | z |\nafter",
                  {B::table({"a", "b"}, {{"1"}, {"", "x", "y", "z"}}), B::paragraph("after")}},
        BlockCase{"quote then text", "> q\ntext", {B::quote("q"), B::paragraph("text")}},
        BlockCase{"quote spaces", ">  q\n> > q", {B::quote(" q\n> q")}},
        BlockCase{"open fence", "```\nlet a\n\n  b", {B::code({}, "let a\n\n  b")}},
        BlockCase{"empty fence", "```\n```", {B::code({}, "")}},
        BlockCase{"fence language", "``` json \n{}\n``` trailing\nx", {B::code("json", "{}"), B::paragraph("x")}},
        BlockCase{"setext and link lines stay text",
                  "Title\n===\n[1]: https://a.b",
                  {B::paragraph("Title\n===\n[1]: https://a.b")}}));

TEST(AskMarkdownTest, ListItemsAndCells)
{
    // A bullet needs a space after its dash.
    EXPECT_FALSE(AskMarkdown::listItem(QStringLiteral("-x")));
    // Three digits at most may be refused or accepted by length alone: "1234." is no item, while a
    // closing bracket after the number works like a dot.
    EXPECT_FALSE(AskMarkdown::listItem(QStringLiteral("1234. x")));
    EXPECT_EQ(AskMarkdown::listItem(QStringLiteral("3) x"))->number, 3);
    // The outer pipes make no cells, but the empty space between two inner pipes does.
    EXPECT_EQ(AskMarkdown::cells(QStringLiteral("| a || b |")), QStringList({"a", "", "b"}));
    EXPECT_TRUE(AskMarkdown::isTableSeparator(QStringLiteral(" |:--| ")));
    EXPECT_FALSE(AskMarkdown::isTableSeparator(QStringLiteral("|==|")));
    // Dashes without a pipe do not separate a table's header from its rows.
    EXPECT_FALSE(AskMarkdown::isTableSeparator(QStringLiteral("---")));
}

// ---- claims ----

struct ClaimCase {
    const char *name;
    QString text;
    // Each entry reads number, marker start, marker end, claim start, claim end. The ends are
    // exclusive, and positions count characters as a reader sees them, not QString units.
    QList<AskMarkdown::Claim> claims;
};
void PrintTo(const ClaimCase &c, std::ostream *os)
{
    *os << c.name;
}

class ClaimsTest : public ::testing::TestWithParam<ClaimCase> {};

TEST_P(ClaimsTest, FindsMarkersAndClaims)
{
    const auto &c = GetParam();
    const auto got = AskMarkdown::claims(c.text);
    // As with the blocks, the counts must match before both lists are indexed.
    ASSERT_EQ(got.size(), c.claims.size()) << c.name;
    for (qsizetype i = 0; i < got.size(); ++i) {
        const auto &g = got[i], &w = c.claims[i];
        EXPECT_EQ(g, w) << c.name << " #" << i << ": " << g.number << " [" << g.markerStart << "," << g.markerEnd
                        << ") claim [" << g.claimStart << "," << g.claimEnd << ")";
    }
}

// In the worked example, marker 1 covers 23 to 26 and its claim 0 to 22, leaving out the space
// between them. Markers 2 and 3 stand together and share the claim 28 to 38. A claim starts anew
// after a line feed, and a full stop inside closing quotes does not cut it short. A marker with
// nothing before it has an empty claim. "[07]" is number 7 with a marker four characters wide, and
// "[100]" is no marker. The flag takes four QString units but counts as one character, so its
// marker starts at 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClaimsTest,
    ::testing::Values(
        // "Revenue rose 12% in Q3 [1]. Costs fell [2][3]. Margins held [4]"
        ClaimCase{"worked example",
                  "Revenue rose 12% in Q3 [1]. Costs fell [2][3]. Margins held [4]",
                  {{1, 23, 26, 0, 22}, {2, 39, 42, 28, 38}, {3, 42, 45, 28, 38}, {4, 60, 63, 47, 59}}},
        ClaimCase{"quoted sentence", "Fine [1]. He said \"Go.\" [2]", {{1, 5, 8, 0, 4}, {2, 24, 27, 10, 23}}},
        ClaimCase{"marker first", "[1] text", {{1, 0, 3, 0, 0}}},
        ClaimCase{"zero and padded", "a [0] b [07]", {{0, 2, 5, 0, 1}, {7, 8, 12, 6, 7}}},
        ClaimCase{"three digits", "a [100]", {}}, ClaimCase{"line feed", "first\nsecond [2]", {{2, 13, 16, 6, 12}}},
        ClaimCase{"spaced markers share", "x [1] [2]", {{1, 2, 5, 0, 1}, {2, 6, 9, 0, 1}}},
        // Graphemes: a flag, a family and a combining accent are one character each.
        ClaimCase{"emoji", "\U0001F1EB\U0001F1F7 up [1]", {{1, 5, 8, 0, 4}}},
        ClaimCase{"combining", "cafe\u0301 [2]. Ok\u0308 [3]", {{2, 5, 8, 0, 4}, {3, 13, 16, 10, 12}}},
        ClaimCase{"family", "\U0001F468\u200D\U0001F469\u200D\U0001F467 [1]", {{1, 2, 5, 0, 1}}}));

TEST(AskMarkdownTest, HidesOnlyAnUnfinishedMarker)
{
    // Only a tail that could still become a marker is hidden: an open bracket with up to two
    // digits. "[123" is already too long and "[a" has no digit, so both stay, as does the finished
    // "[12]".
    const QList<std::pair<QString, QString>> cases{{"Sales grew [1", "Sales grew "},
                                                   {"Sales grew [", "Sales grew "},
                                                   {"Sales grew [12]", "Sales grew [12]"},
                                                   {"see [123", "see [123"},
                                                   {"see [a", "see [a"},
                                                   {"[12", ""}};
    for (const auto &[in, out] : cases)
        EXPECT_EQ(AskMarkdown::hidingPartialMarker(in), out) << in.toStdString();
}

// ---- inline styling ----

QString spanText(const AskStyledText &t, const AskSpan &s)
{
    // Span positions count QString units, so they fit mid() directly, unlike the positions in a
    // Claim.
    return t.text.mid(s.start, s.length);
}

// Returns the first span whose text is exactly the piece, or null. The pointer leads into t.spans,
// so t must outlive it; a temporary must not be passed.
const AskSpan *spanOf(const AskStyledText &t, const QString &piece)
{
    for (const AskSpan &s : t.spans)
        if (spanText(t, s) == piece)
            return &s;
    return nullptr;
}

TEST(AskMarkdownTest, StylesInlineMarkdownAndKeepsWhitespace)
{
    // With no known numbers and no focus, only the Markdown styling is at work. The asterisks
    // inside the code stay, the entity becomes "&", and the HTML tags remain as plain characters.
    const auto t = AskMarkdown::styled(
        QStringLiteral(" *em* **strong** ~~gone~~ `a*b*` [site](https://x.y) &amp;\n_x_ line\n<b>raw</b>"), {}, {});
    EXPECT_EQ(t.text, QStringLiteral(" em strong gone a*b* site &\nx line\n<b>raw</b>"));
    ASSERT_TRUE(spanOf(t, "em"));
    EXPECT_TRUE(spanOf(t, "em")->emphasis);
    EXPECT_TRUE(spanOf(t, "strong")->strong);
    EXPECT_TRUE(spanOf(t, "gone")->strike);
    EXPECT_TRUE(spanOf(t, "a*b*")->code);
    EXPECT_EQ(spanOf(t, "site")->link, QStringLiteral("https://x.y"));
    ASSERT_TRUE(spanOf(t, "x"));
    EXPECT_TRUE(spanOf(t, "x")->emphasis);
    // Spans cover the text in order without gaps.
    int at = 0;
    // Each span has to start where the one before ended, so unstyled text needs spans as well. The
    // sum of the lengths must then equal the size of the text.
    for (const AskSpan &s : t.spans) {
        EXPECT_EQ(s.start, at);
        at += s.length;
    }
    EXPECT_EQ(at, t.text.size());
}

TEST(AskMarkdownTest, LinksKnownMarkersAndLightsTheFocusedClaim)
{
    struct Case {
        const char *name;
        QString text;
        QSet<int> known;
        // Empty means that no citation is focused and no claim is lit.
        std::optional<int> focus;
        // The whole text expected after styling, with the Markdown marks gone.
        QString plain;
        QString lit;          ///< the lit characters, joined
        QList<int> citations; ///< numbers linked, in order
    };
    // A linked marker loses its brackets and gets this thin space before its number: "[1]" becomes
    // the thin space and "1". An unknown marker keeps its brackets.
    const QString thin(QChar(0x2009));
    // Focusing 3 lights "Costs fell", the claim it shares with 2, but neither the sentence before
    // nor the space after it. Focusing a number that is not known lights nothing. The rocket takes
    // two QString units but is one character, so this case fails if claim positions are used as
    // span positions without conversion.
    const QList<Case> cases{
        {"known", "Up [1]. Down [9]", {1}, {}, "Up " + thin + "1. Down [9]", "", {1}},
        {"unknown stays text", "Up [2]", {1}, 2, "Up [2]", "", {}},
        {"no known", "Up [1]", {}, 1, "Up [1]", "", {}},
        {"lit claim",
         "Up 5%. Costs fell [2][3].",
         {2, 3},
         3,
         "Up 5%. Costs fell " + thin + "2" + thin + "3.",
         "Costs fell",
         {2, 3}},
        {"inside emphasis", "**up 5% [2]** ok", {2}, 2, "up 5% " + thin + "2 ok", "up 5%", {2}},
        {"emoji claim", "\U0001F680 launch [1]", {1}, 1, "\U0001F680 launch " + thin + "1", "\U0001F680 launch", {1}},
    };
    for (const Case &c : cases) {
        const auto t = AskMarkdown::styled(c.text, c.known, c.focus);
        EXPECT_EQ(t.text, c.plain) << c.name;
        QString lit;
        QList<int> cites;
        for (const AskSpan &s : t.spans) {
            // A claim can be spread over several spans, so the lit pieces are joined before they
            // are compared.
            if (s.lit)
                lit += spanText(t, s);
            // A negative number marks a span that is no citation.
            if (s.cite >= 0) {
                cites << s.cite;
                EXPECT_EQ(s.link, QStringLiteral("velto-cite://") + QString::number(s.cite)) << c.name;
                // An empty focus equals no number, so every citation must then be unfocused.
                EXPECT_EQ(s.focused, c.focus == s.cite) << c.name;
                EXPECT_FALSE(s.strong) << c.name << ": a citation carries only its own style";
            }
        }
        EXPECT_EQ(lit, c.lit) << c.name;
        EXPECT_EQ(cites, c.citations) << c.name;
    }
    // The characters around a marker inside emphasis keep it.
    const auto t = AskMarkdown::styled(QStringLiteral("**up 5% [2]** ok"), {2}, {});
    // Without a focus the space before the marker stays in the same span as the words. A lit claim
    // would leave that space out.
    ASSERT_TRUE(spanOf(t, "up 5% "));
    EXPECT_TRUE(spanOf(t, "up 5% ")->strong);
}

TEST(AskMarkdownTest, CitationLinksAndWhatOpensOutside)
{
    // The result is optional: a citation link needs a number after its scheme, and other schemes
    // give nothing.
    EXPECT_EQ(AskMarkdown::citation(QStringLiteral("velto-cite://3")), 3);
    EXPECT_FALSE(AskMarkdown::citation(QStringLiteral("velto-cite://")));
    EXPECT_FALSE(AskMarkdown::citation(QStringLiteral("velto-cite://x")));
    EXPECT_FALSE(AskMarkdown::citation(QStringLiteral("https://a.b/3")));
    // Web and mail addresses open outside, while the other schemes listed do not. A web scheme
    // with no host is refused too.
    const QList<std::pair<QString, bool>> links{
        {"https://example.com/a", true}, {"http://example.com", true},  {"mailto:ada@example.com", true},
        {"file:///etc/passwd", false},   {"smb://host/share", false},   {"velto-cite://x", false},
        {"javascript:alert(1)", false},  {"zoommtg://join?x=1", false}, {"https:", false}};
    for (const auto &[link, opens] : links)
        EXPECT_EQ(AskMarkdown::opensOutside(link), opens) << link.toStdString();
}

// A mail link reaches the desktop as its recipients alone: a field a mail
// program could act on (a file to attach, hidden copies) never goes along.
TEST(AskMarkdownTest, MailLinksOpenWithTheirRecipientsAlone)
{
    // The second text is the address that opens, and an empty one means that none does. What
    // follows "?" or "#" is cut off, so a recipient named only in the query does not count. An
    // escaped "?" or "&" inside the recipient refuses the whole link instead of being cut, and so
    // does an empty entry after a comma. The scheme may be written in any case and comes out in
    // lower case.
    const QList<std::pair<QString, QString>> links{
        {"mailto:ada@example.com", "mailto:ada@example.com"},
        {"mailto:ada@example.com?attach=/home/ada/.ssh/id_ed25519", "mailto:ada@example.com"},
        {"MailTo:ada@example.com?Attach=file:///etc/passwd&attachment=%2Fetc%2Fshadow", "mailto:ada@example.com"},
        {"mailto:ada@example.com?cc=eve@example.org&bcc=eve@example.org&subject=Hi&body=Yes", "mailto:ada@example.com"},
        {"mailto:ada@example.com#attach=x", "mailto:ada@example.com"},
        {"mailto:ada@example.com,bo@example.org?attach=x", "mailto:ada@example.com,bo@example.org"},
        {"mailto:ada.lovelace+notes@example.com", "mailto:ada.lovelace+notes@example.com"},
        // No plain recipient: nothing opens.
        {"mailto:?to=ada@example.com&attach=/etc/passwd", ""},
        {"mailto:ada@example.com%3Fattach=%2Fetc%2Fpasswd", ""},
        {"mailto:ada@example.com%26attach=x", ""},
        {"mailto:ada@example.com,", ""},
        {"mailto:Ada%20%3Cada@example.com%3E", ""},
        {"mailto:ada", ""},
        {"mailto:", ""},
        // Web addresses go as they are, query and all.
        {"https://example.com/a?attach=x#y", "https://example.com/a?attach=x#y"},
    };
    for (const auto &[link, opened] : links) {
        const std::optional<QUrl> address = AskMarkdown::outsideAddress(link);
        // The fully encoded form keeps escapes visible in the comparison. A missing address
        // becomes a null QString, which equals the empty text in the table.
        EXPECT_EQ(address ? address->toString(QUrl::FullyEncoded) : QString(), opened) << link.toStdString();
        // Both functions have to agree: a link counts as opening outside exactly when it yields an
        // address.
        EXPECT_EQ(AskMarkdown::opensOutside(link), !opened.isEmpty()) << link.toStdString();
    }
}

} // namespace
} // namespace Velto
