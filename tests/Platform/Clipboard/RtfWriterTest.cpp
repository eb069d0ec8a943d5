/*
 * Writes styled spans to RTF and checks them through the test reader, so the assertions concern
 * the look of the text and not the exact bytes. One font set, shared by the tests that write,
 * gives the expected names and size. Further tests cover empty input and the fonts taken from the
 * system.
 */
#include "Platform/Clipboard/RtfWriter.h"
#include "RtfReader.h"

#include <gtest/gtest.h>

using namespace Velto::Platform;
using Velto::Testing::readRtf;

namespace {
const RtfFonts fonts{QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans Mono"), 10.5};
}

TEST(RtfWriter, ReadsBackWithFacesFontsAndIndents)
{
    // Each span has its text, the flags for bold, italic, strike and fixed-width font, then the
    // first-line and head indents in points. The list item holds braces and a backslash, which are
    // RTF syntax and must come back as text.
    const QList<TextSpan> spans = {
        {QStringLiteral("Plain "), {}, {}},
        {QStringLiteral("bold"), {true, false, false, false}, {}},
        {QStringLiteral(" "), {}, {}},
        {QStringLiteral("slanted"), {false, true, false, false}, {}},
        {QStringLiteral(" gone"), {false, false, true, false}, {}},
        {QStringLiteral(" x()"), {false, false, false, true}, {}},
        {QStringLiteral("\n"), {}, {}},
        {QStringLiteral("\t\u2022\tCaf\u00e9 {a}\\"), {}, {0, 24}},
        {QStringLiteral("\n"), {}, {}},
        {QStringLiteral("quoted"), {}, {24, 24}},
    };
    const QByteArray rtf = RtfWriter::write(spans, fonts);
    const auto doc = readRtf(rtf);
    ASSERT_TRUE(doc.valid) << rtf.constData();
    EXPECT_EQ(doc.fonts.value(0), QStringLiteral("Noto Sans"));
    EXPECT_EQ(doc.fonts.value(1), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(doc.text(), QStringLiteral("Plain bold slanted gone x()\n\t\u2022\tCaf\u00e9 {a}\\\nquoted"));

    // Returns a copy of the first run that contains the text. A miss is recorded as a failure and
    // gives a default run, so the remaining checks still execute.
    auto runWith = [&](const QString &text) {
        for (const auto &r : doc.runs)
            if (r.text.contains(text))
                return r;
        ADD_FAILURE() << "no run holds " << text.toStdString();
        return Velto::Testing::RtfRun{};
    };
    EXPECT_TRUE(runWith(QStringLiteral("bold")).bold);
    EXPECT_FALSE(runWith(QStringLiteral("Plain")).bold);
    EXPECT_TRUE(runWith(QStringLiteral("slanted")).italic);
    EXPECT_TRUE(runWith(QStringLiteral("gone")).strike);
    EXPECT_EQ(runWith(QStringLiteral("x()")).font, 1);
    EXPECT_EQ(runWith(QStringLiteral("Plain")).font, 0);
    // Sizes are in half points: 10.5 pt times 2 is 21.
    EXPECT_EQ(runWith(QStringLiteral("Plain")).halfPoints, 21);
    // A list item hangs: head indent 24 pt, first line at 0.
    EXPECT_EQ(runWith(QStringLiteral("Caf")).leftIndent, 480);
    // The first line is relative to the left indent: 0 minus 24 pt, at 20 twips a point, is -480.
    // The quote has 24 for both, which leaves 0.
    EXPECT_EQ(runWith(QStringLiteral("Caf")).firstIndent, -480);
    EXPECT_EQ(runWith(QStringLiteral("quoted")).leftIndent, 480);
    EXPECT_EQ(runWith(QStringLiteral("quoted")).firstIndent, 0);
    EXPECT_EQ(runWith(QStringLiteral("Plain")).leftIndent, 0);
}

// A list whose only span is empty counts as no text, so it gives no bytes either, not even a bare
// RTF header.
TEST(RtfWriter, NoTextNoDocument)
{
    EXPECT_TRUE(RtfWriter::write({}, fonts).isEmpty());
    EXPECT_TRUE(RtfWriter::write({{QString(), {}, {}}}, fonts).isEmpty());
}

// The fonts depend on the desktop, so only their presence is checked.
TEST(RtfWriter, SystemFontsHaveASize)
{
    const RtfFonts system = RtfFonts::system();
    EXPECT_GT(system.size, 0);
    EXPECT_FALSE(system.body.isEmpty());
    EXPECT_FALSE(system.fixed.isEmpty());
}
