/*
 * Builds an RTF document as one byte string: a font table with the body font as \f0 and the fixed
 * one as \f1, then a braced group for each piece of text, so a face ends with its piece. write()
 * splits spans at line feeds and keeps paragraphOpen across spans, which lets several spans share
 * a paragraph whose indents are written once. Font names and text both pass through appendText()
 * for escaping.
 */
#include "Platform/Clipboard/RtfWriter.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QFontInfo>

#include <cmath>

namespace Velto::Platform {

namespace {

// A twip is a twentieth of a point: 12 points give 240.
int twips(qreal points)
{
    return int(std::lround(points * 20));
}

// Font names and text: ASCII as is (with the three specials escaped),
// everything else as \uN with "?" for readers that don't know Unicode.
void appendText(QByteArray &out, const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += char(u);
        } else if (u == u'\t') {
            out += "\\tab ";
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else if (u < 0x20) {
            continue;
        } else {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
}

void appendParagraphStart(QByteArray &out, const ParagraphIndent &indent)
{
    out += "\\pard";
    const int head = twips(indent.head);
    // \fi counts from \li, not from the margin: a first line at 0 with a head of 12 points gives
    // \li240\fi-240, a hanging indent. Zeros can be left out because \pard resets both.
    const int first = twips(indent.firstLine) - head;
    if (head != 0)
        out += "\\li" + QByteArray::number(head);
    if (first != 0)
        out += "\\fi" + QByteArray::number(first);
    out += "\\tx" + QByteArray::number(twips(12)) + "\\tx" + QByteArray::number(twips(24));
    out += ' ';
}

} // namespace

RtfFonts RtfFonts::system()
{
    const QFont general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    RtfFonts fonts;
    fonts.body = QFontInfo(general).family();
    fonts.fixed = QFontInfo(fixed).family();
    const qreal size = general.pointSizeF();
    // A font sized in pixels reports -1 points.
    fonts.size = size > 0 ? size : 13;
    return fonts;
}

QByteArray RtfWriter::write(const QList<TextSpan> &spans, const RtfFonts &fonts)
{
    bool any = false;
    for (const TextSpan &s : spans)
        any = any || !s.text.isEmpty();
    if (!any)
        return {};
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    out += "{\\f0\\fswiss\\fcharset0 ";
    appendText(out, fonts.body);
    out += ";}{\\f1\\fmodern\\fcharset0 ";
    appendText(out, fonts.fixed);
    out += ";}}\n";
    // \fs counts half points: 13 becomes \fs26.
    const QByteArray size = "\\fs" + QByteArray::number(int(std::lround(fonts.size * 2)));

    bool paragraphOpen = false;
    for (const TextSpan &span : spans) {
        const QStringList pieces = span.text.split(u'\n');
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0) {
                out += "\\par\n";
                paragraphOpen = false;
            }
            // Empty pieces open no paragraph, so the indent comes from the first span that puts
            // text in it.
            if (pieces[i].isEmpty())
                continue;
            if (!paragraphOpen) {
                appendParagraphStart(out, span.indent);
                paragraphOpen = true;
            }
            out += '{';
            out += span.face.fixed ? "\\f1" : "\\f0";
            out += size;
            if (span.face.bold)
                out += "\\b";
            if (span.face.italic)
                out += "\\i";
            if (span.face.strike)
                out += "\\strike";
            out += ' ';
            appendText(out, pieces[i]);
            out += '}';
        }
    }
    out += "}";
    return out;
}

QByteArray RtfWriter::emptyDocument(const RtfFonts &fonts)
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl{\\f0\\fswiss\\fcharset0 ";
    appendText(out, fonts.body);
    // Set outside any inner group, so the font and size still hold where typing begins.
    out += ";}}\n\\f0\\fs" + QByteArray::number(int(std::lround(fonts.size * 2))) + "\n}";
    return out;
}

} // namespace Velto::Platform
