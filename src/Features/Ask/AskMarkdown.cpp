/*
 * Reads an answer's Markdown in two stages. A line-by-line reader cuts the text into blocks such
 * as headings, lists, tables and code, and md4c is then used only for the inline styling within a
 * piece of text, giving plain text plus style spans. Numbered source markers such as [2] are found
 * in that styled text, tied to the sentence they support, and replaced by citation links that can
 * be read back into numbers. Other links are turned into web or mail addresses that may be opened,
 * or into nothing.
 */
#include "Features/Ask/AskMarkdown.h"

#include <QtCore/QTextBoundaryFinder>
#include <QtCore/QUrl>
#include <QtGui/QTextDocumentFragment>

#include <md4c.h>

#include <vector>

namespace Velto::AskMarkdown {

namespace {

bool isHSpace(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString trimmed(const QString &line)
{
    qsizetype a = 0, b = line.size();
    while (a < b && isHSpace(line[a]))
        ++a;
    while (b > a && isHSpace(line[b - 1]))
        --b;
    return line.mid(a, b - a);
}

bool startsWithFence(const QString &t)
{
    return t.startsWith(QLatin1String("```"));
}

// Spaces between the marks are allowed, so "- - -" is a rule as well as "---". Mixed marks or
// fewer than three are not.
bool isRule(const QString &t)
{
    if (t.isEmpty())
        return false;
    const QChar mark = t[0];
    if (mark != u'-' && mark != u'*' && mark != u'_')
        return false;
    int count = 0;
    for (QChar c : t) {
        if (c == mark)
            ++count;
        else if (!c.isSpace())
            return false;
    }
    return count >= 3;
}

} // namespace

// Expects a trimmed line. "## Title ##" gives level 2 and "Title"; "#tag" has no space after the
// marks and seven marks are too many, so both give nothing.
std::optional<Heading> heading(const QString &t)
{
    int hashes = 0;
    while (hashes < t.size() && t[hashes] == u'#')
        ++hashes;
    if (hashes < 1 || hashes > 6 || hashes >= t.size() || !t[hashes].isSpace())
        return std::nullopt;
    qsizetype a = hashes;
    while (a < t.size() && t[a].isSpace())
        ++a;
    qsizetype b = t.size();
    while (b > a && t[b - 1] == u'#')
        --b;
    while (b > a && t[b - 1].isSpace())
        --b;
    // Levels 5 and 6 are folded into 4.
    return Heading{std::min(hashes, 4), t.mid(a, b - a)};
}

// Takes the untrimmed line, because the indent sets the depth. "    - [x] Done" has width 4, so
// depth 2, with checked true and the text "Done".
std::optional<AskListItem> listItem(const QString &line)
{
    qsizetype i = 0;
    int width = 0;
    while (i < line.size() && line[i].isSpace()) {
        width += line[i] == u'\t' ? 4 : 1;
        ++i;
    }
    AskListItem item;
    const qsizetype markerStart = i;
    if (i < line.size() && (line[i] == u'-' || line[i] == u'*' || line[i] == u'+')) {
        ++i;
    } else {
        // Reads up to four digits so that a fourth can be seen and refused: "2024. " at the start
        // of a line stays prose instead of becoming item 2024.
        while (i < line.size() && i - markerStart < 4 && line[i].isDigit() && line[i].unicode() < 128)
            ++i;
        const qsizetype digits = i - markerStart;
        if (digits < 1 || digits > 3 || i >= line.size() || (line[i] != u'.' && line[i] != u')'))
            return std::nullopt;
        item.number = line.mid(markerStart, digits).toInt();
        ++i;
    }
    if (i >= line.size() || !line[i].isSpace())
        return std::nullopt;
    while (i < line.size() && line[i].isSpace())
        ++i;
    item.text = line.mid(i);
    // Two columns of indent make one level, a tab counts as four columns, and the depth stops at
    // 4.
    item.depth = std::min(width / 2, 4);
    static constexpr std::pair<QLatin1StringView, bool> boxes[] = {{QLatin1StringView("[ ] "), false},
                                                                   {QLatin1StringView("[x] "), true},
                                                                   {QLatin1StringView("[X] "), true}};
    for (const auto &[prefix, checked] : boxes) {
        if (item.text.startsWith(prefix)) {
            item.text.remove(0, prefix.size());
            item.checked = checked;
        }
    }
    return item;
}

// Both a pipe and a dash are needed, so a bare "---" under a line is never taken for a table's
// separator.
bool isTableSeparator(const QString &line)
{
    const QString t = trimmed(line);
    bool pipe = false, dash = false;
    for (QChar c : t) {
        if (c == u'|')
            pipe = true;
        else if (c == u'-')
            dash = true;
        else if (c != u':' && c != u' ')
            return false;
    }
    return pipe && dash;
}

// The outer pipes are dropped before splitting, or "| a | b |" would gain an empty cell at each
// end.
QStringList cells(const QString &line)
{
    QStringView v(line);
    if (v.startsWith(u'|'))
        v = v.mid(1);
    if (v.endsWith(u'|'))
        v.chop(1);
    QStringList out;
    for (QStringView piece : v.split(u'|'))
        out << trimmed(piece.toString());
    return out;
}

// At most one of paragraph, quote and items holds anything at a time: each branch that adds to one
// first closes the others. The order of the tests matters, since a line goes to the first form
// that accepts it.
QList<AskBlock> blocks(const QString &text)
{
    QList<AskBlock> out;
    if (text.isEmpty())
        return out;
    const QStringList lines = text.split(u'\n');
    QStringList paragraph, quote;
    QList<AskListItem> items;
    auto closeParagraph = [&] {
        if (!paragraph.isEmpty())
            out << AskBlock::paragraph(paragraph.join(u'\n'));
        paragraph.clear();
    };
    auto closeQuote = [&] {
        if (!quote.isEmpty())
            out << AskBlock::quote(quote.join(u'\n'));
        quote.clear();
    };
    auto closeList = [&] {
        if (!items.isEmpty())
            out << AskBlock::list(items);
        items.clear();
    };
    auto closeAll = [&] {
        closeParagraph();
        closeList();
        closeQuote();
    };
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString &line = lines[n];
        const QString t = trimmed(line);
        // Tested first so that nothing inside a code block is read as Markdown. The inner loop
        // stops on the closing fence and the outer ++n steps past it. A fence that is never closed
        // takes the rest of the text.
        if (startsWithFence(t)) {
            closeAll();
            const QString language = trimmed(t.mid(3));
            QStringList code;
            ++n;
            while (n < lines.size() && !startsWithFence(trimmed(lines[n])))
                code << lines[n++];
            out << AskBlock::code(language.isEmpty() ? std::nullopt : std::optional(language), code.join(u'\n'));
            continue;
        }
        if (t.isEmpty()) {
            closeAll();
            continue;
        }
        // A line that starts with # but is no heading falls through and ends up as paragraph text.
        if (t.startsWith(u'#')) {
            if (auto h = heading(t)) {
                closeAll();
                out << AskBlock::heading(h->level, h->text);
                continue;
            }
        }
        // Must come before the list test, which would read "* * *" as an item.
        if (isRule(t)) {
            closeAll();
            out << AskBlock::rule();
            continue;
        }
        // A line with pipes is a header only if a separator follows it; otherwise it is tried as
        // the later forms.
        if (t.startsWith(u'|') && n + 1 < lines.size() && isTableSeparator(lines[n + 1])) {
            closeAll();
            const QStringList header = cells(t);
            QList<QStringList> rows;
            n += 2;
            while (n < lines.size()) {
                const QString row = trimmed(lines[n]);
                if (!row.startsWith(u'|'))
                    break;
                rows << cells(row);
                ++n;
            }
            // The loop stopped on the first line after the table; stepping back lets the outer ++n
            // land on it.
            --n;
            out << AskBlock::table(header, rows);
            continue;
        }
        if (t.startsWith(u'>')) {
            closeParagraph();
            closeList();
            QString rest = t.mid(1);
            if (rest.startsWith(u' '))
                rest.remove(0, 1);
            quote << rest;
            continue;
        }
        if (auto item = listItem(line)) {
            closeParagraph();
            closeQuote();
            items << *item;
            continue;
        }
        // A line indented by two spaces continues the last item. With less indent it closes the
        // list and starts a paragraph.
        if (!items.isEmpty() && line.startsWith(QLatin1String("  "))) {
            items.last().text += u'\n' + t;
            continue;
        }
        closeList();
        closeQuote();
        paragraph << t;
    }
    closeAll();
    return out;
}

// ---- claims ----

namespace {

/// The user-perceived characters of a text, as UTF-16 offsets: starts[i] is
/// where character i begins, starts.back() the text's length.
std::vector<int> graphemeStarts(const QString &text)
{
    std::vector<int> starts;
    starts.reserve(size_t(text.size()) + 1);
    bool ascii = true;
    for (QChar c : text) {
        // CR is left to the slow path because CR LF is one character made of two code units.
        if (c.unicode() >= 0x80 || c == u'\r') {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        // Plain ASCII without CR: one character per code unit.
        for (int i = 0; i <= text.size(); ++i)
            starts.push_back(i);
        return starts;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    starts.push_back(0);
    while (finder.toNextBoundary() > 0)
        starts.push_back(int(finder.position()));
    // The last entry must be the text's length, since a character's end is read from the entry
    // after it.
    if (starts.back() != text.size())
        starts.push_back(int(text.size()));
    return starts;
}

// Lets the claim search index whole characters instead of code units. It holds references only, so
// the text and the offsets must outlive it, and an index must be below count().
struct Chars {
    const QString &text;
    const std::vector<int> &starts;
    int count() const { return int(starts.size()) - 1; }
    /// The character's first code unit; what the class tests read.
    QChar first(int i) const { return text[starts[size_t(i)]]; }
    bool single(int i) const { return starts[size_t(i) + 1] - starts[size_t(i)] == 1; }
    bool isSpace(int i) const { return first(i).isSpace(); }
    // CR LF counts as a line feed, a lone CR does not.
    bool isLineFeed(int i) const { return first(i) == u'\n' || (first(i) == u'\r' && !single(i)); }
    bool isDigit(int i) const { return single(i) && first(i) >= u'0' && first(i) <= u'9'; }
    bool is(int i, char16_t c) const { return single(i) && first(i) == c; }
};

bool isClosingMark(QChar c)
{
    return c == u'"' || c == u'\'' || c == u')' || c == u']' || c == QChar(0x201D) || c == QChar(0x2019);
}
bool isSentenceEnd(QChar c)
{
    return c == u'.' || c == u'!' || c == u'?' || c == QChar(0x2026);
}

// Finds each marker and the stretch of text it supports, going back to the last sentence end, line
// feed or earlier marker. In "Rain fell. Roads closed [1][2]." the first marker is 24 to 27 and
// its claim 11 to 23, "Roads closed"; the second has nothing between it and the first, so it takes
// the same claim.
QList<Claim> claimsOf(const Chars &s)
{
    QList<Claim> out;
    int floor = 0;
    std::optional<std::pair<int, int>> previous;
    const int count = s.count();
    for (int i = 0; i < count; ++i) {
        if (!s.is(i, u'['))
            continue;
        int j = i + 1;
        // Up to three digits are read so that a third can be refused: [12] is a marker, [123] is
        // plain text.
        while (j < count && j - i - 1 < 3 && s.isDigit(j))
            ++j;
        const int digits = j - i - 1;
        if (digits < 1 || digits > 2 || j >= count || !s.is(j, u']'))
            continue;
        const int start = i, end = j + 1;
        int number = 0;
        for (int k = i + 1; k < j; ++k)
            number = number * 10 + (s.first(k).unicode() - u'0');
        bool shares = false;
        if (previous) {
            shares = true;
            // Only white space since the previous marker means both cite the same claim.
            for (int k = floor; k < start; ++k) {
                if (!s.isSpace(k)) {
                    shares = false;
                    break;
                }
            }
        }
        std::pair<int, int> claim;
        if (shares) {
            claim = *previous;
        } else {
            int claimEnd = start;
            while (claimEnd > floor && s.isSpace(claimEnd - 1))
                --claimEnd;
            // Starting from floor, the end of the previous marker, keeps a claim from reaching
            // over text already cited.
            int claimStart = floor;
            for (int k = claimEnd - 1; k >= floor; --k) {
                if (s.isLineFeed(k)) {
                    claimStart = k + 1;
                    break;
                }
                // A sentence ends only where white space follows the mark, so "3.5" does not
                // split. One closing quote or bracket may stand between the two.
                if (s.isSpace(k) && k > 0) {
                    int look = k - 1;
                    if (s.single(look) && isClosingMark(s.first(look)))
                        look = k - 2;
                    if (look >= 0 && s.single(look) && isSentenceEnd(s.first(look))) {
                        claimStart = k + 1;
                        break;
                    }
                }
            }
            // Drops punctuation left over from the previous marker: in "Rain [1], roads closed
            // [2]" the second claim starts at "roads", not at the comma.
            while (claimStart < claimEnd
                   && (s.isSpace(claimStart) || s.is(claimStart, u'.') || s.is(claimStart, u',')
                       || s.is(claimStart, u';') || s.is(claimStart, u':')))
                ++claimStart;
            claim = {claimStart, std::max(claimStart, claimEnd)};
        }
        out << Claim{number, start, end, claim.first, claim.second};
        previous = claim;
        floor = end;
        // The loop's ++i then resumes just after the closing bracket.
        i = end - 1;
    }
    return out;
}

} // namespace

// The offsets in the result count characters. To cut the QString with them they must first be
// mapped to code units, as styled() does through its starts.
QList<Claim> claims(const QString &plain)
{
    const auto starts = graphemeStarts(plain);
    return claimsOf(Chars{plain, starts});
}

// Keeps a marker that is still arriving from flashing up as text: "Rain [1" gives "Rain ". A
// finished "[1]" ends in a bracket and stays, and so does "[123", which could not become a marker.
QString hidingPartialMarker(const QString &text)
{
    qsizetype i = text.size();
    int digits = 0;
    while (i > 0 && digits < 3 && text[i - 1] >= u'0' && text[i - 1] <= u'9') {
        --i;
        ++digits;
    }
    if (digits <= 2 && i > 0 && text[i - 1] == u'[')
        return text.left(i - 1);
    return text;
}

// ---- inline styling ----

namespace {

// Put before every line handed to md4c so that no line can begin with block syntax: an indent, a #
// or a blank line stays inside the one paragraph. Being punctuation, it still lets an underscore
// at the start of a line open emphasis, which a letter would not.
constexpr char16_t kSentinel = u'\u00a7';

// Counters rather than flags, because the same style can be nested and must last until the
// outermost one closes. The last link is the innermost.
struct Style {
    int strong = 0, emphasis = 0, strike = 0, code = 0;
    QStringList links;
};

// Collects md4c's callbacks into text and spans. Because all text goes through append, the spans
// follow each other without gaps and cover the whole text.
struct Reader {
    AskStyledText out;
    Style style;
    bool lineStart = true; ///< the next character is a line's sentinel

    void append(QString piece)
    {
        if (piece.isEmpty())
            return;
        // Removes one sentinel only, so a line that was itself written with this sign at its start
        // keeps it.
        if (lineStart && piece.startsWith(kSentinel))
            piece.remove(0, 1);
        lineStart = false;
        if (piece.isEmpty())
            return;
        AskSpan span;
        span.start = int(out.text.size());
        span.length = int(piece.size());
        span.strong = style.strong > 0;
        span.emphasis = style.emphasis > 0;
        span.strike = style.strike > 0;
        span.code = style.code > 0;
        span.link = style.links.isEmpty() ? QString() : style.links.last();
        out.text += piece;
        if (!out.spans.isEmpty()) {
            AskSpan &last = out.spans.last();
            // The probe takes the last span's position so that the comparison looks at style
            // alone. md4c can deliver one run in several pieces, and equal neighbours are merged
            // here.
            AskSpan probe = span;
            probe.start = last.start;
            probe.length = last.length;
            if (probe == last) {
                last.length += span.length;
                return;
            }
        }
        out.spans << span;
    }
    void lineBreak()
    {
        append(QStringLiteral("\n"));
        // Has to follow append, which clears the flag.
        lineStart = true;
    }
};

// md4c splits an attribute into typed pieces, the last offset being its size. Decoding the entity
// pieces turns "x=1&amp;y=2" in a link target into "x=1&y=2".
QString attribute(const MD_ATTRIBUTE &a)
{
    QString out;
    for (unsigned i = 0; a.substr_offsets && a.substr_offsets[i] < a.size; ++i) {
        const auto from = a.substr_offsets[i], to = a.substr_offsets[i + 1];
        const QString piece = QString::fromUtf8(a.text + from, to - from);
        if (a.substr_types[i] == MD_TEXT_ENTITY)
            out += QTextDocumentFragment::fromHtml(piece).toPlainText();
        else if (a.substr_types[i] == MD_TEXT_NULLCHAR)
            out += QChar(0xFFFD);
        else
            out += piece;
    }
    return out;
}

// Returning 0 tells md4c to go on; any other value would stop the parse. Spans without a case,
// images among them, add no style, but their text still arrives through onText.
int enterSpan(MD_SPANTYPE type, void *detail, void *user)
{
    auto &r = *static_cast<Reader *>(user);
    switch (type) {
    case MD_SPAN_EM: ++r.style.emphasis; break;
    case MD_SPAN_STRONG: ++r.style.strong; break;
    case MD_SPAN_DEL: ++r.style.strike; break;
    case MD_SPAN_CODE: ++r.style.code; break;
    case MD_SPAN_A: r.style.links << attribute(static_cast<MD_SPAN_A_DETAIL *>(detail)->href); break;
    default: break;
    }
    return 0;
}

int leaveSpan(MD_SPANTYPE type, void *, void *user)
{
    auto &r = *static_cast<Reader *>(user);
    switch (type) {
    case MD_SPAN_EM: --r.style.emphasis; break;
    case MD_SPAN_STRONG: --r.style.strong; break;
    case MD_SPAN_DEL: --r.style.strike; break;
    case MD_SPAN_CODE: --r.style.code; break;
    case MD_SPAN_A:
        if (!r.style.links.isEmpty())
            r.style.links.removeLast();
        break;
    default: break;
    }
    return 0;
}

int onText(MD_TEXTTYPE type, const MD_CHAR *text, MD_SIZE size, void *user)
{
    auto &r = *static_cast<Reader *>(user);
    const QString piece = QString::fromUtf8(text, qsizetype(size));
    switch (type) {
    case MD_TEXT_BR:
    // A soft break also becomes a line feed, so the lines stay as they were written.
    case MD_TEXT_SOFTBR: r.lineBreak(); break;
    case MD_TEXT_ENTITY: r.append(QTextDocumentFragment::fromHtml(piece).toPlainText()); break;
    case MD_TEXT_NULLCHAR: r.append(QString(QChar(0xFFFD))); break;
    default: r.append(piece); break;
    }
    return 0;
}

int enterBlock(MD_BLOCKTYPE type, void *, void *user)
{
    // Every line starts with the sentinel, so only one paragraph can open;
    // a second would mean a line the reader took as something else.
    auto &r = *static_cast<Reader *>(user);
    if (type == MD_BLOCK_P && !r.out.text.isEmpty())
        r.lineBreak();
    return 0;
}
int leaveBlock(MD_BLOCKTYPE, void *, void *)
{
    return 0;
}

std::optional<AskStyledText> readInline(const QString &text)
{
    QString marked;
    marked.reserve(text.size() + 16);
    marked += kSentinel;
    for (QChar c : text) {
        marked += c;
        if (c == u'\n')
            marked += kSentinel;
    }
    const QByteArray utf8 = marked.toUtf8();
    MD_PARSER parser{};
    // With HTML off, tags come through as ordinary text instead of being dropped or interpreted.
    parser.flags = MD_FLAG_STRIKETHROUGH | MD_FLAG_NOHTML;
    parser.enter_block = enterBlock;
    parser.leave_block = leaveBlock;
    parser.enter_span = enterSpan;
    parser.leave_span = leaveSpan;
    parser.text = onText;
    Reader reader;
    // On failure the half-filled reader is discarded and styled() falls back to the unstyled text.
    if (md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, &reader) != 0)
        return std::nullopt;
    // A line the reader consumed whole (it should never) would lose words:
    // keep the text plain rather than show less than was written.
    return reader.out;
}

AskStyledText plainText(const QString &text)
{
    AskStyledText out{text, {}};
    if (!text.isEmpty())
        out.spans << AskSpan{0, int(text.size())};
    return out;
}

/// Splits the spans at `at` so that a span boundary falls there.
void splitAt(QList<AskSpan> &spans, int at)
{
    for (qsizetype i = 0; i < spans.size(); ++i) {
        AskSpan &s = spans[i];
        if (at > s.start && at < s.start + s.length) {
            AskSpan tail = s;
            tail.start = at;
            tail.length = s.start + s.length - at;
            s.length = at - s.start;
            // The insert may move the list's storage, so s must not be used after it. Returning is
            // also enough, as only one span can contain the position.
            spans.insert(i + 1, tail);
            return;
        }
    }
}

} // namespace

// Headings are caught here because styled() would keep their # marks. The empty set of known
// numbers leaves source markers as written, so claims() can still find them in the result.
QString plain(const QString &text)
{
    QStringList lines = text.split(u'\n');
    for (QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (const auto h = heading(trimmed)) {
            line = h->text;
            continue;
        }
        line = styled(line, {}, std::nullopt).text;
    }
    return lines.join(u'\n');
}

// Markers whose number is not in known stay as plain text. In "Roads closed [2]" with 2 known, the
// marker at 13 to 16 becomes a thin space and "2", so delta is -1 and whatever follows moves back
// by one.
AskStyledText styled(const QString &text, const QSet<int> &known, std::optional<int> focus)
{
    AskStyledText out = readInline(text).value_or(plainText(text));
    if (known.isEmpty() || !out.text.contains(u'['))
        return out;
    const auto starts = graphemeStarts(out.text);
    const QList<Claim> found = claimsOf(Chars{out.text, starts});
    // Goes from last to first, because starts and found describe the text before any replacement.
    // Changing a later marker leaves the offsets of the earlier ones valid.
    for (auto it = found.crbegin(); it != found.crend(); ++it) {
        const Claim &c = *it;
        if (!known.contains(c.number))
            continue;
        const bool focused = focus && *focus == c.number;
        const int mStart = starts[size_t(c.markerStart)], mEnd = starts[size_t(c.markerEnd)];
        // After these splits each span lies wholly inside or wholly outside the marker, which the
        // tests below rely on.
        splitAt(out.spans, mStart);
        splitAt(out.spans, mEnd);
        if (focused && c.claimEnd > c.claimStart) {
            const int cStart = starts[size_t(c.claimStart)], cEnd = starts[size_t(c.claimEnd)];
            splitAt(out.spans, cStart);
            splitAt(out.spans, cEnd);
            for (AskSpan &s : out.spans) {
                if (s.start >= cStart && s.start + s.length <= cEnd)
                    s.lit = true;
            }
        }
        const QString replacement = QChar(0x2009) + QString::number(c.number);
        const int delta = int(replacement.size()) - (mEnd - mStart);
        QList<AskSpan> spans;
        for (const AskSpan &s : std::as_const(out.spans)) {
            if (s.start >= mStart && s.start + s.length <= mEnd) {
                // A marker may be cut into several spans by styling. The first becomes the
                // citation and the others are dropped, so there is one link for each marker.
                if (s.start == mStart) {
                    AskSpan cite;
                    cite.start = mStart;
                    cite.length = int(replacement.size());
                    cite.cite = c.number;
                    cite.focused = focused;
                    cite.link = QStringLiteral("velto-cite://") + QString::number(c.number);
                    spans << cite;
                }
                continue;
            }
            AskSpan moved = s;
            if (s.start >= mEnd)
                moved.start += delta;
            spans << moved;
        }
        out.spans = spans;
        out.text.replace(mStart, mEnd - mStart, replacement);
    }
    return out;
}

std::optional<int> citation(const QString &link)
{
    static const QLatin1StringView prefix("velto-cite://");
    if (!link.startsWith(prefix))
        return std::nullopt;
    const QString host = link.mid(prefix.size());
    if (host.isEmpty())
        return std::nullopt;
    for (QChar c : host)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const int n = host.toInt(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

namespace {

/// One recipient of a mail link: a local part and a domain, with nothing a
/// mail program could read as a field, a second address or a file.
bool isPlainMailbox(QStringView address)
{
    // Exactly one @ with something on both sides.
    const qsizetype at = address.indexOf(u'@');
    if (at <= 0 || at == address.size() - 1 || address.indexOf(u'@', at + 1) >= 0)
        return false;
    for (const QChar c : address) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F || c.isSpace())
            return false;
        if (QStringView(u"?&=#%<>\"\\;:,()[]/").contains(c))
            return false;
    }
    return true;
}

} // namespace

std::optional<QUrl> outsideAddress(const QString &link)
{
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return url.host().isEmpty() ? std::nullopt : std::optional(url);
    if (scheme != QLatin1String("mailto"))
        return std::nullopt;
    // The recipients only: every field after "?" is dropped, and a path that
    // is not a plain list of addresses (an encoded "?" in it, say) opens
    // nothing rather than something a mail program may read otherwise.
    const QStringList recipients = url.path(QUrl::FullyDecoded).split(u',');
    // One bad recipient refuses the whole link. A bare "mailto:" splits into a single empty
    // recipient and is refused too.
    for (const QString &recipient : recipients)
        if (!isPlainMailbox(recipient))
            return std::nullopt;
    // Built anew from the checked recipients, so nothing else of the original link is carried
    // over.
    QUrl mail;
    mail.setScheme(QStringLiteral("mailto"));
    mail.setPath(recipients.join(u','));
    return mail.isValid() ? std::optional(mail) : std::nullopt;
}

// Asks outsideAddress itself, so the yes or no here always agrees with whether there is an address
// to open. Citation links give false.
bool opensOutside(const QString &link)
{
    return outsideAddress(link).has_value();
}

} // namespace Velto::AskMarkdown
