/*
 * Cuts, counts, trims and classifies text by what a reader sees, not by UTF-16 units. The grapheme
 * functions walk Qt's boundary finder and return ordinary string offsets, so their results can be
 * passed to left() and mid(). Trimming works on single units, while word and direction tests look
 * at whole code points.
 */
#include "Models/TextUnits.h"

#include <QtCore/QTextBoundaryFinder>

namespace Velto::TextUnits {

namespace {
bool isBlank(QChar c)
{
    // Every space separator lies in the BMP, so one UTF-16 unit is enough.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// Offset just past the first `count` graphemes.
qsizetype graphemeEnd(const QString &text, qsizetype count)
{
    if (count <= 0)
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    qsizetype position = 0;
    // The finder starts at 0, so the first call gives the end of the first grapheme. For "e",
    // U+0301, "x" the boundaries are 2 and 3, and a count of 1 returns 2.
    while ((position = finder.toNextBoundary()) != -1) {
        if (++seen == count)
            return position;
    }
    return text.size();
}
} // namespace

QStringList graphemes(const QString &text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    qsizetype position = 0;
    while ((position = finder.toNextBoundary()) != -1) {
        // Only a boundary past the last one yields a piece, so no empty string enters the list.
        if (position > start)
            out << text.mid(start, position - start);
        start = position;
    }
    return out;
}

qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    qsizetype position = 0;
    while ((position = finder.toNextBoundary()) != -1)
        if (position > 0)
            ++count;
    return count;
}

QString graphemePrefix(const QString &text, qsizetype count)
{
    return text.left(graphemeEnd(text, count));
}

QString trimBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    // For a text of blanks only, start has reached end, and the result is empty.
    return text.mid(start, end - start);
}

QString trimSpacesAndTabs(const QString &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (from < to && blank(text.at(from)))
        ++from;
    while (to > from && blank(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

bool isWordScalar(char32_t scalar)
{
    // The scalar must be a whole code point: half of a surrogate pair falls into the default case
    // and is no word character.
    switch (QChar::category(scalar)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other: return true;
    default: return false;
    }
}

QString upperFirst(const QString &text)
{
    // The offset is taken in the original text, so the rest is cut correctly even when
    // upper-casing lengthens the first grapheme: "ßa" gives "SS" and "a".
    const qsizetype end = graphemeEnd(text, 1);
    return text.left(end).toUpper() + text.mid(end);
}

QString isolated(const QString &name)
{
    bool turns = false;
    // Code points are needed here because some right-to-left letters lie outside the BMP and would
    // be split in UTF-16.
    for (const char32_t scalar : name.toUcs4()) {
        switch (QChar::direction(scalar)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirPDF:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI: turns = true; break;
        default: break;
        }
        // The break inside the switch leaves only the switch, so the loop needs its own.
        if (turns)
            break;
    }
    if (!turns)
        return name;
    // An isolate of the name's own would end (or never end) the one
    // around it: those are left out.
    QString inner = name;
    // Other controls, such as U+202E, stay in the name, since the closing U+2069 ends their
    // effect.
    inner.removeIf([](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; });
    return QChar(0x2068) + inner + QChar(0x2069);
}

} // namespace Velto::TextUnits
