#include "Models/SummaryWire.h"

namespace Velto::SummaryWire {

namespace {

// Each line is read once, in one pass over views of the text: no expression
// matching, and a line's own copy is made only when markers have to be cut
// out of it.

/// A tab or a Unicode space separator (the ordinary and the no-break space
/// among them); ASCII is decided without the Unicode tables.
bool isSpaceOrTab(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u == u' ' || u == u'\t';
    return c.category() == QChar::Separator_Space;
}

QStringView trimmedSpaces(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpaceOrTab(text.at(start)))
        ++start;
    while (end > start && isSpaceOrTab(text.at(end - 1)))
        --end;
    return text.sliced(start, end - start);
}

QStringView trimEnd(QStringView line)
{
    qsizetype end = line.size();
    while (end > 0 && line.at(end - 1).isSpace())
        --end;
    return line.first(end);
}

bool isBlankLine(QStringView line)
{
    for (const QChar c : line)
        if (!isSpaceOrTab(c))
            return false;
    return true;
}

/// Where `c` first stands twice in a row from `from` on, or -1: a short
/// needle's search without the set-up of a general substring search.
qsizetype indexOfPair(QStringView text, char16_t c, qsizetype from = 0)
{
    for (qsizetype at = text.indexOf(QChar(c), from); at >= 0 && at + 1 < text.size();
         at = text.indexOf(QChar(c), at + 1)) {
        if (text.at(at + 1) == c)
            return at;
    }
    return -1;
}

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

/// Where the "{{t:<digits>}}" or "{{t:null}}" marker that starts at `at`
/// ends, or -1 when none starts there; `digits` is empty for a null marker.
qsizetype markerEnd(QStringView line, qsizetype at, QStringView &digits)
{
    if (!line.sliced(at).startsWith(u"{{t:"))
        return -1;
    qsizetype i = at + 4;
    if (i < line.size() && isAsciiDigit(line.at(i))) {
        const qsizetype first = i;
        while (i < line.size() && isAsciiDigit(line.at(i)))
            ++i;
        digits = line.sliced(first, i - first);
    } else if (line.sliced(i).startsWith(u"null")) {
        digits = {};
        i += 4;
    } else {
        return -1;
    }
    return line.sliced(i).startsWith(u"}}") ? i + 2 : -1;
}

/// The text without "**" bold marks, each pair taken once from the left.
QStringView withoutBold(QStringView text, QString &scratch)
{
    qsizetype mark = indexOfPair(text, u'*');
    if (mark < 0)
        return text;
    scratch.resize(0);
    qsizetype from = 0;
    while (mark >= 0) {
        scratch.append(text.sliced(from, mark - from));
        from = mark + 2;
        mark = indexOfPair(text, u'*', from);
    }
    scratch.append(text.sliced(from));
    return scratch;
}

bool saysNotDiscussed(QStringView text)
{
    // Lower-casing never shrinks a text to less than half its length.
    if (text.size() > 28)
        return false;
    const QString lower = text.toString().toLower();
    return lower == u"not discussed" || lower == u"not discussed.";
}

bool isSeparatorCell(QStringView cell)
{
    for (const QChar c : cell)
        if (c != u'-' && c != u':' && c != u' ')
            return false;
    return true;
}

/// The key word lower-cased, each run of characters other than a-z and 0-9
/// made one underscore.
QString keyPart(QStringView keyWord)
{
    const QString lower = keyWord.toString().toLower();
    QString out;
    out.reserve(lower.size());
    bool inRun = false;
    for (const QChar c : lower) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) {
            out.append(c);
            inRun = false;
        } else if (!inRun) {
            out.append(u'_');
            inRun = true;
        }
    }
    return out;
}

struct Quote {
    QString words;
    std::optional<QString> speaker;
};

/// A bullet text that opens with a straight or left curly double quote, closes
/// with a straight or right curly one, and has nothing after it but "| name".
std::optional<Quote> quoted(QStringView text)
{
    if (text.isEmpty() || (text.front() != u'"' && text.front() != QChar(0x201C)))
        return std::nullopt;
    qsizetype close = -1;
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text.at(i) == u'"' || text.at(i) == QChar(0x201D)) {
            close = i;
            break;
        }
    }
    if (close < 0)
        return std::nullopt;
    const QStringView words = text.sliced(1, close - 1);
    const QStringView rest = trimmedSpaces(text.sliced(close + 1));
    if (words.isEmpty() || (!rest.isEmpty() && rest.front() != u'|'))
        return std::nullopt;
    const QStringView speaker = rest.isEmpty() ? rest : trimmedSpaces(rest.sliced(1));
    return Quote{words.toString(), speaker.isEmpty() ? std::nullopt : std::optional(speaker.toString())};
}

struct PendingTable {
    QStringList columns;
    QList<QStringList> rows;
    QList<std::optional<qint64>> rowStarts;
};

class Reader {
public:
    QList<SummarySectionBody> finished;
    std::optional<SummarySectionBody> current;
    /// The open paragraph's lines, joined as they come: joining them all
    /// again at each reading would cost a growing paragraph its length
    /// squared.
    QString paragraph;
    std::optional<qint64> paragraphMs;
    std::optional<PendingTable> table;

    void line(QStringView raw)
    {
        const QStringView line = trimEnd(raw);
        if (line.startsWith(u"## ") || line.startsWith(u"##\t")) {
            header(line);
            return;
        }
        if (!current || isBlankLine(line))
            return;
        std::optional<qint64> moment;
        const QStringView unmarked = withoutMarkers(line, moment);
        const QStringView clean = trimmedSpaces(unmarked);
        if (clean.size() > 2 && clean.front() == u'|' && clean.back() == u'|') {
            tableRow(clean, moment);
            return;
        }
        flushTable();
        // Markers never start within a bullet's "- ", so its body is the
        // unmarked line past those two characters.
        if (line.startsWith(u"- ") || line.startsWith(u"* "))
            bullet(unmarked.sliced(2), moment);
        else
            plain(unmarked, moment);
    }

    void finishSection()
    {
        flushParagraph();
        flushTable();
        if (current) {
            finished << std::move(*current);
            current.reset();
        }
    }

private:
    // Reused from line to line so that cutting markers and bold marks out
    // costs no allocation once they have grown.
    QString m_unmarked;
    QString m_unbold;

    /// The line with every time marker removed, then a marker cut off at its
    /// end removed; `moment` is the first number marker's, when it fits.
    /// The line itself when it holds no "{{".
    QStringView withoutMarkers(QStringView line, std::optional<qint64> &moment)
    {
        qsizetype at = indexOfPair(line, u'{');
        if (at < 0)
            return line;
        m_unmarked.resize(0);
        bool first = true;
        qsizetype from = 0;
        while (at >= 0) {
            QStringView digits;
            const qsizetype end = markerEnd(line, at, digits);
            if (end < 0) {
                at = indexOfPair(line, u'{', at + 1);
                continue;
            }
            m_unmarked.append(line.sliced(from, at - from));
            if (first && !digits.isEmpty()) {
                // The first number marker decides, even when it is too long to read.
                first = false;
                bool ok = false;
                const qint64 ms = digits.toLongLong(&ok);
                if (ok)
                    moment = ms;
            }
            from = end;
            at = indexOfPair(line, u'{', end);
        }
        m_unmarked.append(line.sliced(from));
        // An unfinished marker: the first "{{" with no "}" anywhere after it.
        QStringView out = m_unmarked;
        const qsizetype open = indexOfPair(out, u'{', out.lastIndexOf(u'}') + 1);
        return open < 0 ? out : out.first(open);
    }

    /// What a bullet, quote or paragraph line shows.
    QString shown(QStringView unmarked) { return trimmedSpaces(withoutBold(unmarked, m_unbold)).toString(); }

    void flushParagraph()
    {
        if (current && !paragraph.isEmpty()) {
            SummaryBlock block;
            block.kind = SummaryBlock::Kind::paragraph;
            block.text = paragraph;
            block.startMs = paragraphMs;
            current->blocks << std::move(block);
        }
        paragraph.clear();
        paragraphMs.reset();
    }

    void flushTable()
    {
        if (current && table && !table->rows.isEmpty()) {
            SummaryBlock block;
            block.kind = SummaryBlock::Kind::table;
            block.columns = std::move(table->columns);
            block.rows = std::move(table->rows);
            block.rowStarts = std::move(table->rowStarts);
            current->blocks << std::move(block);
        }
        table.reset();
    }

    void header(QStringView line)
    {
        finishSection();
        const QList<QStringView> pieces = line.sliced(2).split(u'|');
        const QStringView keyWord = trimmedSpaces(pieces.first());
        QString rest;
        for (qsizetype i = 1; i < pieces.size(); ++i) {
            if (i > 1)
                rest += QLatin1String(" | ");
            rest += trimmedSpaces(pieces.at(i));
        }
        SummarySectionBody section;
        section.key = QString::number(finished.size()) + u'-' + keyPart(keyWord);
        section.title = rest.isEmpty() ? keyWord.toString() : rest;
        section.format = QStringLiteral("bullets");
        current = std::move(section);
    }

    void tableRow(QStringView clean, std::optional<qint64> moment)
    {
        flushParagraph();
        QStringList cells;
        bool separator = true;
        for (const QStringView piece : clean.sliced(1, clean.size() - 2).split(u'|')) {
            const QStringView cell = trimmedSpaces(withoutBold(piece, m_unbold));
            separator = separator && isSeparatorCell(cell);
            cells << cell.toString();
        }
        if (separator)
            return;
        if (!table) {
            table = PendingTable{std::move(cells), {}, {}};
            current->format = QStringLiteral("table");
            return;
        }
        table->rows << std::move(cells);
        table->rowStarts << moment;
    }

    void bullet(QStringView body, std::optional<qint64> moment)
    {
        flushParagraph();
        QString text = shown(body);
        if (text.isEmpty())
            return;
        if (saysNotDiscussed(text)) {
            current->empty = true;
            return;
        }
        SummaryBlock block;
        block.startMs = moment;
        if (std::optional<Quote> quote = quoted(text)) {
            current->format = QStringLiteral("quotes");
            block.kind = SummaryBlock::Kind::quote;
            block.text = std::move(quote->words);
            block.speaker = std::move(quote->speaker);
        } else {
            block.kind = SummaryBlock::Kind::bullet;
            block.text = std::move(text);
        }
        current->blocks << std::move(block);
    }

    void plain(QStringView unmarked, std::optional<qint64> moment)
    {
        QString text = shown(unmarked);
        if (text.isEmpty())
            return;
        if (saysNotDiscussed(text)) {
            current->empty = true;
            return;
        }
        if (paragraph.isEmpty())
            current->format = QStringLiteral("paragraph");
        if (!paragraphMs)
            paragraphMs = moment;
        if (!paragraph.isEmpty())
            paragraph += u' ';
        paragraph += text;
    }
};

} // namespace

struct StreamReader::State {
    Reader reader;
    /// The unfinished last line, and how much of it has been searched for a
    /// line feed already.
    QString pending;
};

StreamReader::StreamReader() : m_state(std::make_unique<State>()) {}
StreamReader::~StreamReader() = default;
StreamReader::StreamReader(StreamReader &&) noexcept = default;
StreamReader &StreamReader::operator=(StreamReader &&) noexcept = default;

void StreamReader::append(QStringView piece)
{
    // Only the piece can hold a line feed the unfinished line did not.
    qsizetype end = piece.indexOf(u'\n');
    if (end < 0) {
        m_state->pending.append(piece);
        return;
    }
    m_state->pending.append(piece.first(end));
    m_state->reader.line(m_state->pending);
    qsizetype from = end + 1;
    while ((end = piece.indexOf(u'\n', from)) >= 0) {
        m_state->reader.line(piece.sliced(from, end - from));
        from = end + 1;
    }
    m_state->pending = piece.sliced(from).toString();
}

QList<SummarySectionBody> StreamReader::sections() const
{
    // The open section is finished on a copy, which shares every finished
    // section with the reader: what streams in later still extends it.
    Reader copy = m_state->reader;
    copy.finishSection();
    return std::move(copy.finished);
}

QList<SummarySectionBody> parse(const QString &text)
{
    StreamReader stream;
    stream.append(text);
    return stream.sections();
}

} // namespace Velto::SummaryWire
