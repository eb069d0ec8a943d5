/*
 * Reads light markup into blocks of runs. `parse` unifies line ends, then sorts each line by its
 * start into one of three collectors, closing the other two first, so at most one is open and
 * blocks come out in text order. Each line's text goes through `parseInline`, which works on
 * grapheme clusters, so a run never cuts a character in half. Markers without a fitting partner
 * stay in the text as typed.
 */
#include "Features/Dictation/Insert/FormatDoc.h"

#include "Features/Dictation/Foundation/UnicodeText.h"

#include <QtCore/QTextBoundaryFinder>

namespace Velto {

namespace {

using UnicodeText::firstScalar;
using UnicodeText::isLetterOrNumber;
using UnicodeText::isWhitespace;
using UnicodeText::joined;

// Leading spaces and tabs off.
QString withoutIndent(const QString &line)
{
    qsizetype i = 0;
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t'))
        ++i;
    return line.mid(i);
}

} // namespace

QStringList graphemes(const QString &text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        out.append(text.mid(start, end - start));
        start = end;
    }
    return out;
}

std::optional<QString> FormatDoc::numberedItem(const QString &line)
{
    const QStringList chars = graphemes(line);
    qsizetype n = 0;
    // Two UTF-16 units leave room for digits outside the basic plane, while a keycap emoji (digit,
    // variation selector, enclosing mark: three units) is not taken for a number.
    while (n < chars.size() && chars[n].size() <= 2 && QChar::isNumber(firstScalar(chars[n])))
        ++n;
    if (n < 1 || n > 3)
        return std::nullopt;
    // Something must follow the space: "12. " has n = 2 and four characters, so n + 2 reaches the
    // size and it is no item.
    if (n + 2 >= chars.size() || chars[n] != QLatin1String(".") || chars[n + 1] != QLatin1String(" "))
        return std::nullopt;
    return joined(chars, n + 2, chars.size());
}

// Scans left to right and copies what is between the markers as it stands, so an underscore inside
// bold text stays literal and runs never nest.
InlineRuns FormatDoc::parseInline(const QString &line)
{
    const QStringList chars = graphemes(line);
    const qsizetype size = chars.size();
    InlineRuns runs;
    QString buffer;
    auto flush = [&] {
        if (!buffer.isEmpty())
            runs.append(InlineRun::plain(buffer));
        buffer.clear();
    };
    // The marked text must be non-empty and have no whitespace at either edge: "**a**" is bold,
    // "** a**" stays plain.
    auto closes = [&](qsizetype s, qsizetype j) {
        return j > s && !isWhitespace(chars[s]) && !isWhitespace(chars[j - 1]);
    };
    qsizetype i = 0;
    while (i < size) {
        const QString &c = chars[i];
        if (c == QLatin1String("*") && i + 1 < size && chars[i + 1] == QLatin1String("*")) {
            const qsizetype s = i + 2;
            qsizetype j = s;
            while (j + 1 < size && !(chars[j] == QLatin1String("*") && chars[j + 1] == QLatin1String("*")))
                ++j;
            if (j + 1 < size && closes(s, j)) {
                flush();
                runs.append(InlineRun::bold(joined(chars, s, j)));
                i = j + 2;
                continue;
            }
        } else if (c == QLatin1String("_") && (i == 0 || !isLetterOrNumber(chars[i - 1]))) {
            // An underscore opens only where no letter or number precedes it, and closes only
            // where none follows, so snake_case_name keeps its underscores.
            const qsizetype s = i + 1;
            qsizetype k = s;
            while (k < size && !(chars[k] == QLatin1String("_") && (k == size - 1 || !isLetterOrNumber(chars[k + 1]))))
                ++k;
            if (k < size && closes(s, k)) {
                flush();
                runs.append(InlineRun::italic(joined(chars, s, k)));
                i = k + 1;
                continue;
            }
        }
        // Only this one character becomes plain text after a failed match; the rest is scanned
        // again, so a later marker can still open a run.
        buffer += c;
        ++i;
    }
    flush();
    return runs;
}

// Differs from `parse` on a lone carriage return: here "a\rb" becomes the single run "ab", there
// it becomes two lines. "a\r\nb" gives text, break, text.
InlineRuns FormatDoc::plainRuns(const QString &text)
{
    InlineRuns runs;
    QString pending;
    for (const QChar c : text) {
        if (c == u'\r')
            continue;
        if (c == u'\n') {
            if (!pending.isEmpty())
                runs.append(InlineRun::plain(pending));
            pending.clear();
            runs.append(InlineRun::lineBreak());
            continue;
        }
        pending += c;
    }
    if (!pending.isEmpty())
        runs.append(InlineRun::plain(pending));
    return runs;
}

FormatDoc FormatDoc::parse(const QString &text)
{
    FormatDoc doc;
    if (text.isEmpty())
        return doc;
    QString unified = text;
    // The pair must go first: replacing lone returns before it would turn each "\r\n" into two
    // breaks, and the blank line between would end the block.
    unified.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    unified.replace(u'\r', u'\n');
    const QStringList lines = unified.split(u'\n');

    InlineRuns paragraph;
    QList<InlineRuns> bullets;
    QList<InlineRuns> numbered;
    auto closeParagraph = [&] {
        if (!paragraph.isEmpty())
            doc.blocks.append(FormatBlock::paragraph(paragraph));
        paragraph.clear();
    };
    auto closeBullets = [&] {
        if (!bullets.isEmpty())
            doc.blocks.append(FormatBlock::bullets(bullets));
        bullets.clear();
    };
    auto closeNumbered = [&] {
        if (!numbered.isEmpty())
            doc.blocks.append(FormatBlock::numbered(numbered));
        numbered.clear();
    };

    for (const QString &line : lines) {
        const QString rest = withoutIndent(line);
        if (rest.trimmed().isEmpty()) {
            closeParagraph();
            closeBullets();
            closeNumbered();
        } else if (rest.startsWith(QLatin1String("- ")) && rest.size() > 2) {
            // A bare "- " fails the size test above and ends up as paragraph text instead of an
            // empty bullet.
            closeParagraph();
            closeNumbered();
            bullets.append(parseInline(rest.mid(2)));
        } else if (const auto item = numberedItem(rest)) {
            closeParagraph();
            closeBullets();
            numbered.append(parseInline(*item));
        } else {
            closeBullets();
            closeNumbered();
            // The break goes between lines only, so "a\nb" gives a, break, b with none at either
            // end.
            if (!paragraph.isEmpty())
                paragraph.append(InlineRun::lineBreak());
            // Takes `line`, not `rest`: a paragraph keeps its indent, which is dropped only for
            // list items.
            paragraph.append(parseInline(line));
        }
    }
    // A text need not end in a blank line, so the block still open is closed here; the others are
    // empty and add nothing.
    closeParagraph();
    closeBullets();
    closeNumbered();
    return doc;
}

} // namespace Velto
