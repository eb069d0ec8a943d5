/*
 * A small one-pass RTF parser for tests. readRtf() walks the bytes once, keeps a stack with the
 * current look of each brace group, and appends text to a list of runs, joining neighbours that
 * look the same. Callers check valid first, then read the font table, the runs or the joined text.
 * Control words it doesn't know have no effect, but plain text in their groups still counts as
 * text.
 */
#pragma once

// Reads back the RTF the app writes, so tests compare what a reader sees
// (text, faces, fonts, indents), never bytes.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

namespace Velto::Testing {

struct RtfRun {
    QString text;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    int font = 0;
    // Half points, so 24 means 12 pt, the RTF default when no size is given.
    int halfPoints = 24;
    int leftIndent = 0;  ///< twips
    int firstIndent = 0; ///< twips, relative to leftIndent
    // Compares everything but the text. A new look field has to be added here too, or runs that
    // differ only in it are merged.
    bool sameLook(const RtfRun &o) const
    {
        return bold == o.bold && italic == o.italic && strike == o.strike && font == o.font
               && halfPoints == o.halfPoints && leftIndent == o.leftIndent && firstIndent == o.firstIndent;
    }
};

// The font map is keyed by the number that the f control word uses in the text, which is also
// RtfRun::font.
struct RtfDocument {
    bool valid = false;
    QMap<int, QString> fonts;
    QList<RtfRun> runs;
    QString text() const
    {
        QString all;
        for (const RtfRun &r : runs)
            all += r.text;
        return all;
    }
};

inline RtfDocument readRtf(const QByteArray &rtf)
{
    RtfDocument doc;
    if (!rtf.startsWith("{\\rtf1"))
        return doc;
    struct State {
        RtfRun look;
        bool fontTable = false;
        bool skip = false;
    };
    // The base entry lies below the outermost group, so the stack still holds one state when depth
    // returns to 0. One closing brace too many empties it and ends the loop.
    QList<State> stack{State{}};
    // Left and first-line indent. They sit outside the stack, so a closing brace doesn't restore
    // them; only pard, li and fi change them.
    int para[2] = {0, 0};
    int currentFontDef = -1;
    QString fontName;
    int depth = 0;
    // Sends text to one of three places: nowhere in a skipped group, the font name inside the font
    // table, otherwise the runs.
    auto put = [&](const QString &text) {
        State &s = stack.last();
        if (s.skip)
            return;
        if (s.fontTable) {
            fontName += text;
            return;
        }
        // The indents are taken when text arrives, so li and fi may come in either order before
        // it.
        RtfRun look = s.look;
        look.leftIndent = para[0];
        look.firstIndent = para[1];
        if (!doc.runs.isEmpty() && doc.runs.last().sameLook(look)) {
            doc.runs.last().text += text;
        } else {
            look.text = text;
            doc.runs.append(look);
        }
    };
    int skipChars = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '{') {
            // A new group starts with a copy of its parent's state, and the pop at the closing
            // brace undoes the changes made inside.
            stack.append(stack.last());
            ++depth;
        } else if (c == '}') {
            // A font entry ends at its brace: {\f0 Noto Sans;} stores "Noto Sans" under 0.
            // Resetting the number to -1 keeps the table's own closing brace from storing another
            // entry.
            if (stack.last().fontTable && currentFontDef >= 0 && !fontName.isEmpty()) {
                QString name = fontName.trimmed();
                if (name.endsWith(u';'))
                    name.chop(1);
                doc.fonts[currentFontDef] = name;
                currentFontDef = -1;
                fontName.clear();
            }
            stack.removeLast();
            if (--depth == 0)
                doc.valid = true;
            if (stack.isEmpty())
                break;
        } else if (c == '\\') {
            const char n = i + 1 < rtf.size() ? rtf[i + 1] : 0;
            if (n == '\\' || n == '{' || n == '}') {
                put(QString(QLatin1Char(n)));
                ++i;
                continue;
            }
            if (n == '*') {
                // Marks an optional destination. Its text is dropped until the group closes,
                // nested groups included, because they copy the flag.
                stack.last().skip = true;
                ++i;
                continue;
            }
            qsizetype j = i + 1;
            while (j < rtf.size() && std::isalpha(uchar(rtf[j])))
                ++j;
            const QByteArray word = rtf.mid(i + 1, j - i - 1);
            qsizetype k = j;
            if (k < rtf.size() && (rtf[k] == '-' || std::isdigit(uchar(rtf[k]))))
                ++k;
            while (k < rtf.size() && std::isdigit(uchar(rtf[k])))
                ++k;
            const bool hasArg = k > j;
            // A word without a number counts as 1, so \b turns bold on and \b0 turns it off.
            const int arg = hasArg ? rtf.mid(j, k - j).toInt() : 1;
            // One space after a control word only ends it; a second one would be text.
            if (k < rtf.size() && rtf[k] == ' ')
                ++k;
            // Leaves i on the last byte used, since the loop adds one. For "\fs21 x" at 0, k stops
            // at 6, i becomes 5, and x is read next.
            i = k - 1;
            RtfRun &look = stack.last().look;
            if (word == "fonttbl")
                stack.last().fontTable = true;
            else if (word == "f" && stack.last().fontTable)
                currentFontDef = arg;
            else if (word == "f")
                look.font = arg;
            else if (word == "fs")
                look.halfPoints = arg;
            else if (word == "b")
                look.bold = arg != 0;
            else if (word == "i")
                look.italic = arg != 0;
            else if (word == "strike")
                look.strike = arg != 0;
            else if (word == "pard")
                para[0] = para[1] = 0;
            else if (word == "li")
                para[0] = arg;
            else if (word == "fi")
                para[1] = arg;
            else if (word == "par" || word == "line")
                put(QStringLiteral("\n"));
            else if (word == "tab")
                put(QStringLiteral("\t"));
            else if (word == "u") {
                // RTF writes the code unit as a signed 16-bit number, so -10179 stands for 0xD83D,
                // the first half of a surrogate pair.
                put(QString(QChar(char16_t(qint16(arg)))));
                // The character after it is the fallback for readers without Unicode and must not
                // appear as well.
                skipChars = 1;
            }
        } else if (c == '\n' || c == '\r') {
            continue;
        } else {
            if (skipChars > 0) {
                --skipChars;
                continue;
            }
            put(QString(QLatin1Char(c)));
        }
    }
    // Surrogate halves written one by one join again.
    for (RtfRun &r : doc.runs)
        r.text = QString(r.text);
    return doc;
}

} // namespace Velto::Testing
