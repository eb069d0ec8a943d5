#include "Models/SummaryWire.h"

#include <QtCore/QRegularExpression>

namespace Velto::SummaryWire {

namespace {

// Built once: the reader runs over the whole text after every streamed piece.
const QRegularExpression &unfinishedMarker()
{
    static const QRegularExpression re(QStringLiteral("\\{\\{[^}]*$"));
    return re;
}

const QRegularExpression &keyRun()
{
    static const QRegularExpression re(QStringLiteral("[^a-z0-9]+"));
    return re;
}

QString trimEnd(QStringView line)
{
    qsizetype end = line.size();
    while (end > 0 && line.at(end - 1).isSpace())
        --end;
    return line.left(end).toString();
}

bool isBlank(const QString &line)
{
    for (const QChar c : line)
        if (c != u'\t' && c.category() != QChar::Separator_Space)
            return false;
    return true;
}

/// Markers gone, a marker cut off at the end gone, spaces and tabs trimmed.
QString cleaned(const QString &line)
{
    QString out = SummaryMarkers::strip(line);
    if (out.contains(QLatin1String("{{")))
        out.remove(unfinishedMarker());
    return SummaryMarkers::trimSpaces(out);
}

const QRegularExpression &anyMarker()
{
    static const QRegularExpression re(QStringLiteral("\\{\\{t:(\\d+|null)\\}\\}"));
    return re;
}

/// What a bullet, quote or paragraph line shows (cleaned, without bold
/// marks), and its moment, in one pass over its markers.
QString shownText(const QString &line, std::optional<qint64> &moment)
{
    QString out;
    if (!line.contains(QLatin1String("{{t:"))) {
        out = line;
    } else {
        bool first = true;
        qsizetype from = 0;
        QRegularExpressionMatchIterator it = anyMarker().globalMatch(line);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            out += QStringView(line).mid(from, match.capturedStart() - from);
            from = match.capturedEnd();
            if (first && match.capturedView(1) != u"null") {
                // The first number marker decides, even when it is too long to read.
                first = false;
                bool ok = false;
                const qint64 ms = match.capturedView(1).toLongLong(&ok);
                if (ok)
                    moment = ms;
            }
        }
        out += QStringView(line).mid(from);
    }
    if (out.contains(QLatin1String("{{")))
        out.remove(unfinishedMarker());
    out.remove(QStringLiteral("**"));
    return SummaryMarkers::trimSpaces(out);
}

bool saysNotDiscussed(const QString &text)
{
    const QString lower = text.toLower();
    return lower == u"not discussed" || lower == u"not discussed.";
}

bool isSeparatorCell(const QString &cell)
{
    for (const QChar c : cell)
        if (c != u'-' && c != u':' && c != u' ')
            return false;
    return true;
}

struct Quote {
    QString words;
    std::optional<QString> speaker;
};

/// A bullet text that opens with a straight or left curly double quote, closes
/// with a straight or right curly one, and has nothing after it but "| name".
std::optional<Quote> quoted(const QString &text)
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
    const QString words = text.mid(1, close - 1);
    const QString rest = SummaryMarkers::trimSpaces(text.mid(close + 1));
    if (words.isEmpty() || (!rest.isEmpty() && rest.front() != u'|'))
        return std::nullopt;
    const QString speaker = SummaryMarkers::trimSpaces(rest.mid(1));
    return Quote{words, speaker.isEmpty() ? std::nullopt : std::optional(speaker)};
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
    QStringList paragraph;
    std::optional<qint64> paragraphMs;
    std::optional<PendingTable> table;

    void flushParagraph()
    {
        if (current && !paragraph.isEmpty()) {
            SummaryBlock block;
            block.kind = SummaryBlock::Kind::paragraph;
            block.text = paragraph.join(u' ');
            block.startMs = paragraphMs;
            current->blocks << block;
        }
        paragraph.clear();
        paragraphMs.reset();
    }

    void flushTable()
    {
        if (current && table && !table->rows.isEmpty()) {
            SummaryBlock block;
            block.kind = SummaryBlock::Kind::table;
            block.columns = table->columns;
            block.rows = table->rows;
            block.rowStarts = table->rowStarts;
            current->blocks << block;
        }
        table.reset();
    }

    void finishSection()
    {
        flushParagraph();
        flushTable();
        if (current)
            finished << *std::exchange(current, std::nullopt);
    }

    void header(const QString &line)
    {
        finishSection();
        QStringList pieces = line.mid(2).split(u'|');
        for (QString &piece : pieces)
            piece = SummaryMarkers::trimSpaces(piece);
        const QString keyWord = pieces.first();
        QString title = keyWord;
        if (pieces.size() > 1) {
            const QString rest = pieces.mid(1).join(QStringLiteral(" | "));
            if (!rest.isEmpty())
                title = rest;
        }
        SummarySectionBody section;
        section.key = QString::number(finished.size()) + u'-' + keyWord.toLower().replace(keyRun(), QStringLiteral("_"));
        section.title = title;
        section.format = QStringLiteral("bullets");
        current = section;
    }

    void tableRow(const QString &line, const QString &clean)
    {
        flushParagraph();
        QStringList cells = clean.mid(1, clean.size() - 2).split(u'|');
        bool separator = true;
        for (QString &cell : cells) {
            cell.remove(QStringLiteral("**"));
            cell = SummaryMarkers::trimSpaces(cell);
            separator = separator && isSeparatorCell(cell);
        }
        if (separator)
            return;
        if (!table) {
            table = PendingTable{cells, {}, {}};
            current->format = QStringLiteral("table");
            return;
        }
        table->rows << cells;
        table->rowStarts << ms(line);
    }

    void bullet(const QString &line)
    {
        flushParagraph();
        std::optional<qint64> moment;
        const QString text = shownText(line.mid(2), moment);
        if (text.isEmpty())
            return;
        if (saysNotDiscussed(text)) {
            current->empty = true;
            return;
        }
        SummaryBlock block;
        block.startMs = moment;
        if (const std::optional<Quote> quote = quoted(text)) {
            current->format = QStringLiteral("quotes");
            block.kind = SummaryBlock::Kind::quote;
            block.text = quote->words;
            block.speaker = quote->speaker;
        } else {
            block.kind = SummaryBlock::Kind::bullet;
            block.text = text;
        }
        current->blocks << block;
    }

    void plain(const QString &line)
    {
        std::optional<qint64> moment;
        const QString text = shownText(line, moment);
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
        paragraph << text;
    }

    void line(QStringView raw)
    {
        const QString line = trimEnd(raw);
        if (line.startsWith(QLatin1String("## ")) || line.startsWith(QLatin1String("##\t"))) {
            header(line);
            return;
        }
        if (!current)
            return;
        if (isBlank(line))
            return;
        // Only a line that starts with a bar or a marker can be a table row.
        qsizetype lead = 0;
        while (lead < line.size() && (line.at(lead) == u'\t' || line.at(lead).category() == QChar::Separator_Space))
            ++lead;
        if (line.at(lead) == u'|' || line.at(lead) == u'{') {
            const QString clean = cleaned(line);
            if (clean.size() > 2 && clean.startsWith(u'|') && clean.endsWith(u'|')) {
                tableRow(line, clean);
                return;
            }
        }
        flushTable();
        if (line.startsWith(QLatin1String("- ")) || line.startsWith(QLatin1String("* ")))
            bullet(line);
        else
            plain(line);
    }
};

} // namespace

QList<SummarySectionBody> parse(const QString &text)
{
    const qsizetype lastBreak = text.lastIndexOf(u'\n');
    if (lastBreak < 0)
        return {};
    Reader reader;
    const QStringView complete = QStringView(text).left(lastBreak + 1);
    for (const QStringView line : complete.split(u'\n'))
        reader.line(line);
    reader.finishSection();
    return reader.finished;
}

} // namespace Velto::SummaryWire
