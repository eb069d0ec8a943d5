/*
 * Checks the line grammar that turns a summary's text into sections of bullets, paragraphs, quotes
 * and tables, both read whole and streamed in pieces. Parsed sections are flattened into one
 * compact string, so a case is just an input text and the string it should give. The same cases
 * feed two tests: one parses the whole text, the other appends it piece by piece and compares the
 * stream with a fresh parse after each step. A line counts only once its line feed has arrived,
 * which is why text cut anywhere still has a definite reading.
 */
#include "Models/SummaryWire.h"

#include <gtest/gtest.h>

using namespace Velto;

namespace {
// An absent time adds nothing, so a block at 0 ms ("@0") can be told from one with no time.
QString at(const std::optional<qint64> &ms)
{
    return ms ? QStringLiteral("@") + QString::number(*ms) : QString();
}

// One line per section: "key|title|format[|empty]" then its blocks, so a
// table of cases reads like the text it came from.
QString describe(const QList<SummarySectionBody> &sections)
{
    QStringList out;
    for (const SummarySectionBody &s : sections) {
        // An empty section list joins to an empty string, which is what a text without a line feed
        // expects.
        QString line = s.key + u'|' + s.title + u'|' + s.format + (s.empty ? QStringLiteral("|empty") : QString());
        for (const SummaryBlock &b : s.blocks) {
            switch (b.kind) {
            case SummaryBlock::Kind::bullet: line += QStringLiteral(" B(") + b.text + at(b.startMs) + u')'; break;
            case SummaryBlock::Kind::paragraph: line += QStringLiteral(" P(") + b.text + at(b.startMs) + u')'; break;
            case SummaryBlock::Kind::quote:
                // A quote without a speaker shows a dash, so it differs from one whose speaker is
                // an empty string.
                line += QStringLiteral(" Q(") + b.text + u'/' + b.speaker.value_or(QStringLiteral("-")) + at(b.startMs)
                        + u')';
                break;
            case SummaryBlock::Kind::table: {
                QStringList rows;
                // value(r) gives an empty optional when rowStarts is shorter than rows, so such a
                // row prints without a time where indexing would go out of range.
                for (qsizetype r = 0; r < b.rows.size(); ++r)
                    rows << b.rows[r].join(u',') + at(b.rowStarts.value(r));
                line += QStringLiteral(" T(") + b.columns.join(u',') + u';' + rows.join(u';') + u')';
                break;
            }
            }
        }
        out << line;
    }
    return out.join(u'\n');
}
} // namespace

// The names contain spaces, which test names can't hold, so the tests are numbered and PrintTo
// shows which case failed.
struct WireCase {
    const char *name;
    const char *text;
    const char *expected;
    friend void PrintTo(const WireCase &c, std::ostream *os) { *os << c.name; }
};

class SummaryWireParse : public ::testing::TestWithParam<WireCase> {};

TEST_P(SummaryWireParse, ReadsTheLineGrammar)
{
    EXPECT_EQ(describe(SummaryWire::parse(QString::fromUtf8(GetParam().text))).toStdString(),
              std::string(GetParam().expected));
}

// A key is the section's position, then the part before the first bar, or the title when there is
// none, lower-cased with other characters made underscores: "## Q&A" as fifth section gives 4-q_a.
// A section starts as bullets; a paragraph, quote or table changes the format, but a later plain
// bullet doesn't change it back. A block takes its first marker's time, so 7 and 9 in one
// paragraph give 7. In "w {{{t:3}}{ z", removing the marker leaves "w {{ z", whose open braces
// then cut the rest, giving "w" at 3.
INSTANTIATE_TEST_SUITE_P(
    Lines, SummaryWireParse,
    ::testing::Values(
        WireCase{"no line feed", "## Risks", ""},
        WireCase{"unfinished last line waits", "## Risks\n- a\n- b", "0-risks|Risks|bullets B(a)"},
        WireCase{"text before the first header", "- early\nplain\n## Risks\n", "0-risks|Risks|bullets"},
        WireCase{"header keys and titles",
                 "## Risks\n## next_steps | Next Steps\n## a | b | c\n## Owner |  \n## Q&A\n##\tTabbed\n",
                 "0-risks|Risks|bullets\n1-next_steps|Next Steps|bullets\n2-a|b | c|bullets\n3-owner|Owner|bullets\n"
                 "4-q_a|Q&A|bullets\n5-tabbed|Tabbed|bullets"},
        WireCase{"bold stays in the key word", "## **Bold**\n", "0-_bold_|**Bold**|bullets"},
        WireCase{"not a header", "## Risks\n### Deep\n##   \n#x\n", "0-risks|Risks|paragraph P(### Deep ## #x)"},
        WireCase{"bullets with moments", "## R\n- word {{t:12000}}\n* star **bold**\n  - indented\n-nospace\n",
                 "0-r|R|paragraph B(word@12000) B(star bold) P(- indented -nospace)"},
        WireCase{"curly quote with speaker", "## Q\n- \u201cWe ship Friday\u201d | Ann {{t:5}}\n",
                 "0-q|Q|quotes Q(We ship Friday/Ann@5)"},
        WireCase{"straight quote, no speaker, mixed marks",
                 "## Q\n- \"a\u201d\n- \u201cb\"|\n- \u201cc\u201d said Bo\n- \"\"\n- \"open\n",
                 "0-q|Q|quotes Q(a/-) Q(b/-) B(\u201cc\u201d said Bo) B(\"\") B(\"open)"},
        WireCase{"not discussed", "## A\n- Not discussed.\n## B\nnot DISCUSSED\n## C\n- not discussed!\n",
                 "0-a|A|bullets|empty\n1-b|B|bullets|empty\n2-c|C|bullets B(not discussed!)"},
        WireCase{"paragraph across a blank line", "## P\nfirst\n\n  \t\nsecond {{t:7}}\nthird {{t:9}}\n- after\n",
                 "0-p|P|paragraph P(first second third@7) B(after)"},
        WireCase{"paragraph ends where the next block starts", "## P\n- a\ntext\n- b\n",
                 "0-p|P|paragraph B(a) P(text) B(b)"},
        WireCase{"table with separator and starts",
                 "## T\n| **Who** | What |\n|---|:--:|\n| Ann {{t:100}} | x {{t:200}} |\n| Bo | **y** |\n",
                 "0-t|T|table T(Who,What;Ann,x@100;Bo,y)"},
        WireCase{"header-only table leaves no block", "## T\n| A | B |\n| - | - |\n", "0-t|T|table"},
        WireCase{"bullet after a table ends it", "## T\n| A |\n| 1 |\n- b\n| C |\n| 2 |\n",
                 "0-t|T|table T(A;1) B(b) T(C;2)"},
        WireCase{"table row with a marker outside its bars", "## T\n| A | {{t:5}}\n| 1 | {{t:6}}\n",
                 "0-t|T|table T(A;1@6)"},
        WireCase{"short pipes are plain", "## T\n||\n|\n", "0-t|T|paragraph P(|| |)"},
        WireCase{"marker-only lines add nothing", "## M\n{{t:5}}\n- {{t:6}}\n- {{t:null}}\n", "0-m|M|bullets"},
        WireCase{"unfinished marker hidden", "## M\n- soon {{t:12\nline {{t\n", "0-m|M|paragraph B(soon) P(line)"},
        // Markers go first, then an unfinished one (which the removal may
        // have made), then bold marks.
        WireCase{"markers, unfinished markers and bold in that order",
                 "## M\n- a {{t:1}} } {{b\n- x {{t:2**}} ***y\nw {{{t:3}}{ z\n",
                 "0-m|M|paragraph B(a  }@1) B(x {{t:2}} *y) P(w@3)"},
        WireCase{"format is the last thing that happened", "## F\n| A |\n| 1 |\n- \"q\" | Z\ntext\n",
                 "0-f|F|paragraph T(A;1) Q(q/Z) P(text)"},
        WireCase{"carriage returns", "## R\r\n- a {{t:1}}\r\nb\r\n\r\n", "0-r|R|paragraph B(a@1) P(b)"},
        WireCase{"keys count finished sections", "## A\n- x\n## A\n", "0-a|A|bullets B(x)\n1-a|A|bullets"}));

// Read as a stream, in pieces of any size, each piece's reading is that of
// the whole text received so far, and the last one that of the case.
TEST_P(SummaryWireParse, ReadsTheSameWhenStreamedInPieces)
{
    // Decoded before it is cut, so a piece never splits the UTF-8 bytes of a curly quote.
    const QString text = QString::fromUtf8(GetParam().text);
    // Size 1 stops after each character, so it lands inside markers, between a carriage return and
    // its line feed, and just before each line feed. The larger sizes put several characters, or a
    // short line, in one piece.
    for (const qsizetype size : {1, 2, 3, 5, 8}) {
        SCOPED_TRACE(size);
        SummaryWire::StreamReader stream;
        for (qsizetype at = 0; at < text.size(); at += size) {
            // sliced() needs a range inside the text, so the last piece is cut to what is left.
            // With 10 characters and size 8, the second piece is 2 long.
            stream.append(QStringView(text).sliced(at, std::min(size, text.size() - at)));
            const QString received = text.left(at + size);
            // Stops at the first piece that reads differently, since later ones would mostly
            // repeat the same failure.
            ASSERT_EQ(describe(stream.sections()).toStdString(), describe(SummaryWire::parse(received)).toStdString())
                << "after " << received.size() << " characters";
        }
        EXPECT_EQ(describe(stream.sections()).toStdString(), std::string(GetParam().expected));
    }
}

TEST(SummaryWireStream, ShowsALineOnlyOnceItsLineFeedArrives)
{
    const QString text = QStringLiteral("## Risks\n- first {{t:1000}}\n- second\n");
    QList<QList<SummarySectionBody>> seen;
    // The bound is inclusive, so seen[n] is the reading of the first n characters and the last
    // entry that of the whole text.
    for (qsizetype cut = 0; cut <= text.size(); ++cut)
        seen << SummaryWire::parse(text.left(cut));
    EXPECT_TRUE(seen[8].isEmpty()); // "## Risks" without its line feed
    EXPECT_EQ(seen[9].size(), 1);   // the header's line feed
    EXPECT_TRUE(seen[9][0].blocks.isEmpty());
    // The search starts at 9, past the header's line feed, and finds the one at 27. The first 27
    // characters therefore hold the whole bullet but not its line feed, and 28 complete it.
    const qsizetype firstEnd = text.indexOf(u'\n', 9);
    EXPECT_TRUE(seen[firstEnd][0].blocks.isEmpty());
    EXPECT_EQ(seen[firstEnd + 1][0].blocks.size(), 1);
    EXPECT_EQ(seen[firstEnd + 1][0].blocks[0].startMs, 1000);
    EXPECT_EQ(seen.last()[0].blocks.size(), 2);
}
