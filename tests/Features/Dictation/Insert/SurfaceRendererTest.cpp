/*
 * Checks how a FormatDoc becomes text for a given surface, optionally under a chosen markup
 * syntax. style() combines the two into markers, and rendered() applies them and returns the text
 * with a RenderPlan that records what the result lost and whether rich text is wanted. Commits are
 * tested on their own, because their first line has to become a subject whatever block it comes
 * from.
 */
#include "Features/Dictation/Insert/SurfaceRenderer.h"
#include "Support/Utf8.h"

#include <gtest/gtest.h>

using namespace Velto;
using namespace Velto::SurfaceRenderer;
using S = DictationSurface;
using M = MarkupSyntax;

namespace {
using Velto::Testing::u8;
// The first four flags tell what was lost in rendering: markup, lists, quotes and line breaks. The
// last one maps to wantsRich and is not a loss.
RenderPlan plan(bool markup, bool lists, bool quotes, bool breaks, bool rich)
{
    return {markup, lists, quotes, breaks, rich};
}
} // namespace

// A syntax replaces the markers of a surface but not its nature: a terminal keeps its own style
// even when markdown is asked for, and the rich surface stays rich with none.
TEST(SurfaceRenderer, StylesFollowTheSyntax)
{
    EXPECT_EQ(style(S::markdown, M::markdown), SurfaceRenderer::style(S::markdown));
    // Without a syntax the inline markers are empty, but lists keep their "- ".
    const Style none = style(S::markdown, M::none);
    EXPECT_EQ(none, (Style{{}, {}, {}, {}, u8("- "), true, {}, {}, true, false, false}));
    const Style chat = style(S::chatWork, M::markdown);
    EXPECT_EQ(chat,
              (Style{u8("**"), u8("_"), u8("~~"), u8("`"), u8("- "), true, u8("> "), u8("```"), true, false, false}));
    // The quote prefix is empty here although chatWork with markdown has "> ": it follows the
    // syntax, so quotes lose their mark under whatsapp.
    EXPECT_EQ(style(S::email, M::whatsapp),
              (Style{u8("*"), u8("_"), u8("~"), u8("`"), u8("- "), true, {}, u8("```"), true, false, false}));
    EXPECT_EQ(style(S::terminal, M::markdown), SurfaceRenderer::style(S::terminal));
    EXPECT_TRUE(style(S::rich, M::none).richText);
}

TEST(SurfaceRenderer, RendersEachSurfaceAndSyntax)
{
    const FormatDoc boldList = FormatDoc::parse(u8("Note **this**\n- one\n- two"));
    const FormatDoc three = FormatDoc::parse(u8("a\n\nb\n\nc"));
    const FormatDoc quoteAndCode{
        {FormatBlock::quote({InlineRun::plain(u8("said"))}), FormatBlock::codeBlock(u8("x = 1"))}};
    // The empty paragraph and the empty list must vanish without leaving extra blank lines, so the
    // result is just "a\n\nb".
    const FormatDoc withEmpty{{FormatBlock::paragraph({}), FormatBlock::paragraph({InlineRun::plain(u8("a"))}),
                               FormatBlock::bullets({}), FormatBlock::paragraph({InlineRun::plain(u8("b"))})}};
    struct Case {
        FormatDoc doc;
        S surface;
        std::optional<M> syntax;
        const char *text;
        RenderPlan plan;
    };
    // chatWork and plain give the same text for boldList and differ only in wantsRich. On a
    // terminal the same document shrinks to "Note this one two", which loses markup, lists and
    // breaks at once. Email drops both the quote prefix and the code fence, so it reports quotes
    // and markup, while agentPrompt keeps both and reports nothing.
    const QList<Case> cases = {
        {boldList, S::markdown, {}, "Note **this**\n\n- one\n- two", plan(false, false, false, false, false)},
        {boldList,
         S::chatWork,
         {},
         "Note this\n\n\xe2\x80\xa2 one\n\xe2\x80\xa2 two",
         plan(true, false, false, false, true)},
        {boldList,
         S::plain,
         {},
         "Note this\n\n\xe2\x80\xa2 one\n\xe2\x80\xa2 two",
         plan(true, false, false, false, false)},
        {boldList, S::whatsapp, {}, "Note *this*\n\n- one\n- two", plan(false, false, false, false, false)},
        {boldList, S::markdown, M::none, "Note this\n\n- one\n- two", plan(true, false, false, false, false)},
        {boldList, S::terminal, M::markdown, "Note this one two", plan(true, true, false, true, false)},
        {FormatDoc::parse(u8("1. a\n2. b")), S::editorCode, {}, "a b", plan(false, true, false, true, false)},
        {three, S::terminal, {}, "a b c", plan(false, false, false, true, false)},
        {quoteAndCode, S::whatsapp, {}, "said\n\n```\nx = 1\n```", plan(false, false, true, false, false)},
        {quoteAndCode, S::agentPrompt, {}, "> said\n\n```\nx = 1\n```", plan(false, false, false, false, false)},
        {quoteAndCode, S::email, {}, "said\n\nx = 1", plan(true, false, true, false, true)},
        {withEmpty, S::markdown, {}, "a\n\nb", plan(false, false, false, false, false)},
    };
    for (const Case &c : cases) {
        const Rendered r = rendered(c.doc, c.surface, c.syntax);
        EXPECT_EQ(r.text, u8(c.text)) << rawValue(c.surface).toStdString() << " / " << c.text;
        EXPECT_EQ(r.plan, c.plan) << rawValue(c.surface).toStdString() << " / " << c.text;
    }
}

TEST(SurfaceRenderer, CommitsGetASubjectAndABody)
{
    struct Case {
        const char *markup;
        const char *text;
        bool droppedLists;
    };
    // A list at the very start gives its first item to the subject without the marker, which
    // counts as a dropped list, although the other items keep theirs. A list further down stays
    // whole, so the last row reports none.
    const QList<Case> cases = {
        {"Fix the parser\nIt dropped lines", "Fix the parser\n\nIt dropped lines", false},
        {"- one\n- two\n- three", "one\n\n- two\n- three", true},
        {"Subject only", "Subject only", false},
        {"", "", false},
        {"**Bold** subject\n\nBody\n- a", "Bold subject\n\nBody\n\n- a", false},
    };
    for (const Case &c : cases) {
        const Rendered r = rendered(FormatDoc::parse(u8(c.markup)), S::commit);
        EXPECT_EQ(r.text, u8(c.text)) << c.markup;
        EXPECT_EQ(r.plan.droppedLists, c.droppedLists) << c.markup;
        EXPECT_FALSE(r.plan.wantsRich);
    }
    // A code block gets no fence in a commit, because the fence would otherwise become the
    // subject.
    const FormatDoc code{{FormatBlock::codeBlock(u8("git push"))}};
    EXPECT_EQ(rendered(code, S::commit).text, u8("git push"));
    // Even inside code the first line is split off as the subject, with a blank line before the
    // rest.
    const FormatDoc code2{{FormatBlock::codeBlock(u8("first\nsecond"))}};
    EXPECT_EQ(rendered(code2, S::commit).text, u8("first\n\nsecond"));
    // A quote is split at its line break in the same way and loses its prefix.
    const FormatDoc quote{
        {FormatBlock::quote({InlineRun::plain(u8("top")), InlineRun::lineBreak(), InlineRun::plain(u8("rest"))})}};
    EXPECT_EQ(rendered(quote, S::commit).text, u8("top\n\nrest"));
}
