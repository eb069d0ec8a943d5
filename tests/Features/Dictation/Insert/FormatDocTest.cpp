#include "Features/Dictation/Insert/FormatDoc.h"
#include "Features/Dictation/Insert/RichText.h"
#include "Platform/Clipboard/RtfReader.h"
#include "Support/Utf8.h"

#include <gtest/gtest.h>

using namespace Velto;
using B = FormatBlock;
using R = InlineRun;

namespace {
using Velto::Testing::u8;
R t(const char *x)
{
    return R::plain(u8(x));
}
} // namespace

TEST(FormatDoc, ParsesBlocksInTextOrder)
{
    struct Case {
        const char *text;
        FormatDoc doc;
    };
    const QList<Case> cases = {
        {"", {}},
        {"\n  \n\t\n", {}},
        {"one\ntwo", {{B::paragraph({t("one"), R::lineBreak(), t("two")})}}},
        {"one\r\n\r\ntwo", {{B::paragraph({t("one")}), B::paragraph({t("two")})}}},
        {"- a\n- b", {{B::bullets({{t("a")}, {t("b")}})}}},
        {"-a\n- ", {{B::paragraph({t("-a"), R::lineBreak(), t("- ")})}}},
        {"1. a\n2. b\n7. c", {{B::numbered({{t("a")}, {t("b")}, {t("c")}})}}},
        {"1000. a\n1.a\n3. ", {{B::paragraph({t("1000. a"), R::lineBreak(), t("1.a"), R::lineBreak(), t("3. ")})}}},
        {"\xe0\xa5\xa7. \xe0\xa4\x95", {{B::numbered({{t("\xe0\xa4\x95")}})}}},
        {"1. a\n- b", {{B::numbered({{t("a")}}), B::bullets({{t("b")}})}}},
        {"- a\n  - b\n  text", {{B::bullets({{t("a")}, {t("b")}}), B::paragraph({t("  text")})}}},
        {"- a\n\n- b", {{B::bullets({{t("a")}}), B::bullets({{t("b")}})}}},
        {"Intro\n- a\nafter", {{B::paragraph({t("Intro")}), B::bullets({{t("a")}}), B::paragraph({t("after")})}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatDoc::parse(u8(c.text)), c.doc) << c.text;
}

TEST(FormatDoc, ReadsInlineRuns)
{
    struct Case {
        const char *line;
        InlineRuns runs;
    };
    const QList<Case> cases = {
        {"a **b** c", {t("a "), R::bold(u8("b")), t(" c")}},
        {"a ** b** c", {t("a ** b** c")}},
        {"a **b ** c", {t("a **b ** c")}},
        {"****", {t("****")}},
        {"**open", {t("**open")}},
        {"_it_ done", {R::italic(u8("it")), t(" done")}},
        {"snake_case_name here", {t("snake_case_name here")}},
        {"a_b_ c", {t("a_b_ c")}},
        {"**bold _not_ italic**", {R::bold(u8("bold _not_ italic"))}},
        {"single *star* ~x~ `y`", {t("single *star* ~x~ `y`")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatDoc::parseInline(u8(c.line)), c.runs) << c.line;
}

TEST(FormatDoc, PlainRunsKeepLineBreaksOnly)
{
    EXPECT_EQ(FormatDoc::plainRuns(QString()), InlineRuns{});
    EXPECT_EQ(FormatDoc::plainRuns(u8("a **b**\r\nc\n")),
              (InlineRuns{t("a **b**"), R::lineBreak(), t("c"), R::lineBreak()}));
    EXPECT_EQ(FormatDoc::plainRuns(u8("\nx")), (InlineRuns{R::lineBreak(), t("x")}));
}

TEST(RichText, WritesExactHtml)
{
    const QString frame = u8("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>");
    struct Case {
        FormatDoc doc;
        const char *body;
    };
    const QList<Case> cases = {
        {{}, ""},
        {{{B::paragraph({t("a<b> & \"c\""), R::lineBreak(), R::bold(u8("B")), R::italic(u8("I")), R::strike(u8("S")),
                         R::inlineCode(u8("x<y")), R::emoji(u8("\xf0\x9f\x98\x80"))})}},
         "<p>a&lt;b&gt; &amp; \"c\"<br><strong>B</strong><em>I</em><s>S</s><code>x&lt;y</code>\xf0\x9f\x98\x80</p>"},
        {{{B::paragraph({t("one")}), B::paragraph({t("two")})}}, "<p>one</p><p>two</p>"},
        {FormatDoc::parse(u8("5. five\n9. nine")), "<ol><li>five</li><li>nine</li></ol>"},
        {{{B::bullets({{t("a")}, {R::bold(u8("b"))}}), B::quote({t("q")}), B::codeBlock(u8("if a<b &&"))}},
         "<ul><li>a</li><li><strong>b</strong></li></ul><blockquote><p>q</p></blockquote><pre><code>if a&lt;b "
         "&amp;&amp;</code></pre>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RichText::html(c.doc), frame + u8(c.body) + u8("</body></html>")) << c.body;
}

TEST(RichText, RtfReadsBackWithFacesIndentsAndMarkers)
{
    const Platform::RtfFonts fonts{u8("Body Sans"), u8("Code Mono"), 13};
    EXPECT_FALSE(RichText::rtf(FormatDoc{}, fonts));
    EXPECT_FALSE(RichText::paste(FormatDoc{}));

    const FormatDoc doc{{B::paragraph({t("Hi "), R::bold(u8("bold")), R::lineBreak(), R::italic(u8("it")),
                                       R::strike(u8("x")), R::inlineCode(u8("f()")), R::emoji(u8("\xf0\x9f\x98\x80"))}),
                         B::paragraph({t("next")}), B::numbered({{t("five")}, {t("nine")}}), B::bullets({{t("dot")}}),
                         B::quote({t("said")}), B::codeBlock(u8("let x"))}};
    const auto rtf = RichText::rtf(doc, fonts);
    ASSERT_TRUE(rtf);
    const auto read = Testing::readRtf(*rtf);
    ASSERT_TRUE(read.valid);
    EXPECT_EQ(read.fonts.value(0), u8("Body Sans"));
    EXPECT_EQ(read.fonts.value(1), u8("Code Mono"));
    EXPECT_EQ(read.text(),
              u8("Hi bold\nitxf()\xf0\x9f\x98\x80\nnext\n\t1.\tfive\n\t2.\tnine\n\t\xe2\x80\xa2\tdot\nsaid\nlet x"));
    auto runOf = [&](const QString &text) {
        for (const auto &r : read.runs)
            if (r.text.contains(text))
                return r;
        ADD_FAILURE() << text.toStdString();
        return Testing::RtfRun{};
    };
    EXPECT_TRUE(runOf(u8("bold")).bold);
    EXPECT_EQ(runOf(u8("bold")).halfPoints, 26);
    EXPECT_TRUE(runOf(u8("it")).italic);
    EXPECT_TRUE(runOf(u8("x")).strike);
    EXPECT_EQ(runOf(u8("f()")).font, 1);
    EXPECT_EQ(runOf(u8("let x")).font, 1);
    EXPECT_EQ(runOf(u8("\xf0\x9f\x98\x80")).font, 0);
    EXPECT_EQ(runOf(u8("five")).leftIndent, 480);
    EXPECT_EQ(runOf(u8("five")).firstIndent, -480);
    EXPECT_EQ(runOf(u8("said")).leftIndent, 480);
    EXPECT_EQ(runOf(u8("said")).firstIndent, 0);
    EXPECT_EQ(runOf(u8("next")).leftIndent, 0);

    const auto paste = RichText::paste(doc);
    ASSERT_TRUE(paste);
    EXPECT_EQ(paste->html, RichText::html(doc));
    EXPECT_TRUE(paste->rtf);
}
