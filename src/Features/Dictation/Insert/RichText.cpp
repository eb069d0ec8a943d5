/*
 * Builds the two rich forms of a FormatDoc: HTML by joining strings, and RTF by way of a flat list
 * of attributed spans that Platform::RtfWriter turns into bytes. The two routes share no block
 * code, and each has its own switches over the run and block kinds, so a new kind has to be added
 * to both. paste() puts the forms together. The only state kept between calls is the font set in
 * the one-argument rtf().
 */
#include "Features/Dictation/Insert/RichText.h"

namespace Velto::RichText {

namespace {

using Kind = InlineRun::Kind;
using Platform::ParagraphIndent;
using Platform::TextFace;
using Platform::TextSpan;

constexpr qreal indentPt = 24;

// Document text goes in only through escape(), while the tags are literals. Each run gets an
// element of its own, so two bold runs in a row give two strong elements.
QString inlineHtml(const InlineRuns &runs)
{
    QString out;
    for (const InlineRun &run : runs) {
        switch (run.kind) {
        case Kind::text:
        case Kind::emoji: out += escape(run.text); break;
        case Kind::bold: out += QStringLiteral("<strong>") + escape(run.text) + QStringLiteral("</strong>"); break;
        case Kind::italic: out += QStringLiteral("<em>") + escape(run.text) + QStringLiteral("</em>"); break;
        case Kind::strike: out += QStringLiteral("<s>") + escape(run.text) + QStringLiteral("</s>"); break;
        case Kind::inlineCode: out += QStringLiteral("<code>") + escape(run.text) + QStringLiteral("</code>"); break;
        case Kind::lineBreak: out += QStringLiteral("<br>"); break;
        }
    }
    return out;
}

QString items(const QList<InlineRuns> &list)
{
    QString out;
    for (const InlineRuns &item : list)
        out += QStringLiteral("<li>") + inlineHtml(item) + QStringLiteral("</li>");
    return out;
}

QString blockHtml(const FormatBlock &block)
{
    switch (block.kind) {
    case FormatBlock::Kind::paragraph: return QStringLiteral("<p>") + inlineHtml(block.runs) + QStringLiteral("</p>");
    case FormatBlock::Kind::bullets: return QStringLiteral("<ul>") + items(block.items) + QStringLiteral("</ul>");
    case FormatBlock::Kind::numbered: return QStringLiteral("<ol>") + items(block.items) + QStringLiteral("</ol>");
    case FormatBlock::Kind::quote:
        return QStringLiteral("<blockquote><p>") + inlineHtml(block.runs) + QStringLiteral("</p></blockquote>");
    case FormatBlock::Kind::code:
        // Line feeds in the code stay as they are, since a pre element shows them; other blocks
        // need br elements for their breaks.
        return QStringLiteral("<pre><code>") + escape(block.code) + QStringLiteral("</code></pre>");
    }
    return {};
}

// A run becomes one span with at most one face flag set. A line break carries a line feed whatever
// its own text holds.
TextSpan spanOf(const InlineRun &run, const ParagraphIndent &indent)
{
    TextSpan span{run.text, {}, indent};
    switch (run.kind) {
    case Kind::text:
    case Kind::emoji: break;
    case Kind::bold: span.face.bold = true; break;
    case Kind::italic: span.face.italic = true; break;
    case Kind::strike: span.face.strike = true; break;
    case Kind::inlineCode: span.face.fixed = true; break;
    case Kind::lineBreak: span.text = QStringLiteral("\n"); break;
    }
    return span;
}

// Runs joined, one paragraph indent over the whole.
void appendRuns(QList<TextSpan> &out, const InlineRuns &runs, const ParagraphIndent &indent)
{
    for (const InlineRun &run : runs)
        out.append(spanOf(run, indent));
}

void appendList(QList<TextSpan> &out, const FormatBlock &block)
{
    // The first line of an item starts at the margin, where the marker stands, and its wrapped
    // lines start at 24 points.
    const ParagraphIndent indent{0, indentPt};
    int number = 0;
    for (const InlineRuns &item : block.items) {
        // The number still counts the items before this one, so line feeds fall between items:
        // three items get two. What follows the last item is left to attributed().
        if (number > 0)
            out.append(TextSpan{QStringLiteral("\n"), {}, {}});
        ++number;
        out.append(TextSpan{QStringLiteral("\t") + marker(block.kind, number) + QStringLiteral("\t"), {}, indent});
        appendRuns(out, item, indent);
    }
}

void appendBlock(QList<TextSpan> &out, const FormatBlock &block)
{
    switch (block.kind) {
    case FormatBlock::Kind::paragraph: appendRuns(out, block.runs, {}); break;
    case FormatBlock::Kind::quote: appendRuns(out, block.runs, {indentPt, indentPt}); break;
    // The flags go by position, so this depends on the order of TextFace's members; the last one
    // set gives code the fixed face.
    case FormatBlock::Kind::code: out.append(TextSpan{block.code, TextFace{false, false, false, true}, {}}); break;
    case FormatBlock::Kind::bullets:
    case FormatBlock::Kind::numbered: appendList(out, block); break;
    }
}

} // namespace

// One pass over the source characters, so an ampersand written as part of an entity is not escaped
// again: "a&b" gives "a&amp;b". Quotation marks pass unchanged, so the result fits element content
// and not attribute values.
QString escape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&')
            out += QStringLiteral("&amp;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else
            out += c;
    }
    return out;
}

// Each kind other than numbered gets the bullet, and the number is then ignored.
QString marker(FormatBlock::Kind list, int number)
{
    if (list == FormatBlock::Kind::numbered)
        return QString::number(number) + QLatin1Char('.');
    return QStringLiteral("\u2022");
}

QString html(const FormatDoc &doc)
{
    QString out = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>");
    for (const FormatBlock &block : doc.blocks)
        out += blockHtml(block);
    out += QStringLiteral("</body></html>");
    return out;
}

// The separator depends on the block's position and not on its content, so an empty block still
// leaves its line feed. Separators have the default face and indent, taking neither from the
// blocks beside them.
QList<TextSpan> attributed(const FormatDoc &doc)
{
    QList<TextSpan> out;
    for (qsizetype i = 0; i < doc.blocks.size(); ++i) {
        if (i > 0)
            out.append(TextSpan{QStringLiteral("\n"), {}, {}});
        appendBlock(out, doc.blocks[i]);
    }
    return out;
}

std::optional<QByteArray> rtf(const FormatDoc &doc, const Platform::RtfFonts &fonts)
{
    const QByteArray bytes = Platform::RtfWriter::write(attributed(doc), fonts);
    // No bytes means no RTF to offer; callers then need to test only whether a value is present.
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

// The fonts are fetched on the first call and kept for the life of the process, so a later change
// of the system font does not show here.
std::optional<QByteArray> rtf(const FormatDoc &doc)
{
    // Read once: the body size is the platform's standard size.
    static const Platform::RtfFonts fonts = Platform::RtfFonts::system();
    return rtf(doc, fonts);
}

std::optional<RichPaste> paste(const FormatDoc &doc)
{
    // Tested here because html() would return its bare frame even for a document without blocks.
    if (doc.blocks.isEmpty())
        return std::nullopt;
    return RichPaste{html(doc), rtf(doc)};
}

} // namespace Velto::RichText
