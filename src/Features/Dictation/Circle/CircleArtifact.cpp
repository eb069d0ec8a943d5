/*
 * Places numbered capture marks in a dictated text and writes the result as a Markdown page.
 * wordIndices() finds the word each capture falls on, annotate() puts marks after their words,
 * quote() cuts out the words around a mark, and contextMarkdown() puts the page together. These
 * four split text with splitWords(), so what counts as a word is the same throughout. The
 * functions keep no state and work only on their arguments.
 */
#include "Features/Dictation/Circle/CircleArtifact.h"

#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QTextBoundaryFinder>
#include <QtCore/QTimeZone>

#include <algorithm>
#include <cmath>

namespace Velto::Circle::CircleArtifact {

namespace {

bool isBreak(char32_t c)
{
    // White space and every line break, U+0085, U+2028 and U+2029 included.
    return QChar::isSpace(c) || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

QList<Anchor> sortedByIndex(QList<Anchor> anchors)
{
    std::stable_sort(anchors.begin(), anchors.end(),
                     [](const Anchor &a, const Anchor &b) { return a.index < b.index; });
    return anchors;
}

} // namespace

QStringList splitWords(const QString &text)
{
    QStringList out;
    QString word;
    // Whole code points, so a character stored as a surrogate pair is tested and copied in one
    // piece.
    const QList<uint> points = text.toUcs4();
    for (uint c : points) {
        if (isBreak(char32_t(c))) {
            if (!word.isEmpty())
                out.append(std::exchange(word, QString()));
        } else {
            const char32_t one[] = {char32_t(c)};
            word += QString::fromUcs4(one, 1);
        }
    }
    if (!word.isEmpty())
        out.append(word);
    return out;
}

// Returns one index per capture, in the order given, and -1 when the text has no words. Word
// timings come first; without them the count of partial characters is used, or the share of
// elapsed time when that count is negative.
QList<int> wordIndices(const QString &text, const QList<CaptureRecord> &captures, const QList<WordTiming> &words,
                       qint64 durationMs)
{
    const int n = int(splitWords(text).size());
    QList<int> out;
    for (const CaptureRecord &capture : captures) {
        if (n == 0) {
            out.append(-1);
            continue;
        }
        if (!words.isEmpty()) {
            const qint64 t = capture.elapsedMs;
            int index = -1;
            if (t >= words.first().startMs) {
                index = int(words.size()) - 1;
                // Finds the last word begun by t: with starts 0, 400 and 900, t = 500 stops at the
                // third word and gives 1.
                for (int i = 0; i < words.size(); ++i) {
                    if (words[i].startMs > t) {
                        index = i - 1;
                        break;
                    }
                }
            }
            // A capture before the first word goes to word 0. The upper bound is needed because
            // the timings may number more than the split words.
            out.append(std::clamp(index, 0, n - 1));
        } else if (capture.partialChars < 0) {
            // Durations below 2 become 1, which keeps the division defined. With 11 words, 3000 of
            // 10000 ms gives 0.3 * 10, so index 3.
            const double duration = durationMs < 2 ? 1.0 : double(durationMs);
            const double fraction = std::clamp(double(capture.elapsedMs) / duration, 0.0, 1.0);
            out.append(int(std::round(fraction * (n - 1))));
        } else {
            const QString trimmed = text.trimmed();
            if (trimmed.isEmpty()) {
                out.append(-1);
                continue;
            }
            // Characters as users see them (grapheme clusters).
            QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
            qsizetype end = 0;
            for (qint64 k = 0; k < capture.partialChars; ++k) {
                const qsizetype next = finder.toNextBoundary();
                if (next < 0)
                    break;
                end = next;
            }
            // For "hello big world" and 8 characters this is "hello bi": two words, so index 1. A
            // word cut short counts as reached.
            const QString spoken = trimmed.left(end);
            const int k = int(splitWords(spoken).size());
            out.append(k == 0 ? 0 : std::min(n, k) - 1);
        }
    }
    return out;
}

QString glyph(int number)
{
    char32_t c = 0;
    // The circled numbers lie in two separate ranges: 1 is U+2460 and 21 is U+3251. Others, such
    // as 31, become "(31)".
    if (number >= 1 && number <= 20)
        c = char32_t(0x2460 + number - 1);
    else if (number >= 21 && number <= 30)
        c = char32_t(0x3251 + number - 21);
    if (c) {
        const char32_t one[] = {c};
        return QString::fromUcs4(one, 1);
    }
    return u'(' + QString::number(number) + u')';
}

QString annotate(const QString &text, const QList<Anchor> &anchors)
{
    const QStringList words = splitWords(text);
    const QList<Anchor> sorted = sortedByIndex(anchors);
    if (words.isEmpty()) {
        QStringList marks;
        for (const Anchor &a : sorted)
            marks.append(glyph(a.index));
        return marks.join(u' ');
    }
    const int n = int(words.size());
    QList<QStringList> marks(n);
    for (const Anchor &a : sorted) {
        // An index out of range, -1 included, lands on the last word.
        const int at = a.wordIndex < 0 || a.wordIndex > n - 1 ? n - 1 : a.wordIndex;
        marks[at].append(glyph(a.index));
    }
    QStringList out;
    for (int i = 0; i < n; ++i) {
        out.append(words[i]);
        // Marks are elements of their own, so the join sets them apart with spaces and quote() can
        // find one as a whole word.
        out.append(marks[i]);
    }
    return out.join(u' ');
}

QString quote(const QString &annotated, int index, int span)
{
    const QStringList words = splitWords(annotated);
    const int i = int(words.indexOf(glyph(index)));
    if (i < 0)
        return {};
    const int n = int(words.size());
    const int from = std::max(0, i - span);
    const int to = std::min(n, i + span + 1);
    QString out = words.mid(from, to - from).join(u' ');
    if (i - span >= 1)
        out.prepend(QChar(0x2026));
    if (i + span + 1 < n)
        out.append(QChar(0x2026));
    return out;
}

QString elapsed(qint64 ms)
{
    // Rounded to whole seconds, so 61500 ms gives 1:02. Minutes run past 59: an hour shows as
    // 60:00.
    const qint64 s = std::max<qint64>(0, qint64(std::round(double(ms) / 1000.0)));
    return QString::number(s / 60) + u':' + QStringLiteral("%1").arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString contextMarkdown(const QString &text, const QList<Anchor> &anchors, const QList<CaptureRecord> &captures,
                        const QDateTime &startedAt, const std::optional<QString> &appName)
{
    const QLocale posix(QLocale::C);
    QString title =
        QStringLiteral("# Dictation, ") + posix.toString(startedAt.toLocalTime(), QStringLiteral("d MMM yyyy HH:mm"));
    if (appName)
        title += QStringLiteral(" (") + *appName + u')';
    QStringList lines{title, QString()};
    // Splitting, rather than testing for an empty string, makes text of white space alone count as
    // nothing heard.
    lines.append(splitWords(text).isEmpty() ? QStringLiteral("_Nothing heard._") : annotate(text, anchors));
    lines.append(QString());
    lines.append(QStringLiteral("---"));
    QList<CaptureRecord> sorted = captures;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const CaptureRecord &a, const CaptureRecord &b) { return a.index < b.index; });
    for (const CaptureRecord &c : sorted) {
        lines.append(QString());
        lines.append(QStringLiteral("## ") + glyph(int(c.index)) + u' ' + elapsed(c.elapsedMs));
        // Only the file name is written, so the link is relative to the page's own folder.
        lines.append(QStringLiteral("![capture ") + QString::number(c.index) + QStringLiteral("](")
                     + QFileInfo(c.file.path()).fileName() + u')');
        const auto anchor =
            std::find_if(anchors.begin(), anchors.end(), [&](const Anchor &a) { return a.index == c.index; });
        if (anchor != anchors.end() && !anchor->quote.isEmpty())
            lines.append(QStringLiteral("> ") + anchor->quote);
    }
    return lines.join(u'\n') + u'\n';
}

} // namespace Velto::Circle::CircleArtifact
