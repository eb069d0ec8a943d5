/*
 * Turns dictation numbers into strings, bar heights, colours and fractions that are ready to show.
 * Each function works from its arguments alone and keeps no state; only the week card also reads
 * the theme, for its colours. The ranking of applications feeds the apps card, which relies on its
 * descending order to scale the rows. Missing statistics give zeros or an empty card, not an
 * error.
 */
#include "Features/Dictation/Page/DictationFigures.h"

#include "Design/Theme.h"

#include <QtCore/QDate>
#include <QtCore/QHash>

#include <algorithm>
#include <cmath>

namespace Velto::DictationFigures {

namespace {

// Spaces and tabs, not line breaks.
bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimBlanks(const QString &text)
{
    // The kept text is the half-open range from `from` to `to`. Text made only of blanks moves
    // `from` to the end, the second loop then stops at once, and the result is empty.
    qsizetype from = 0, to = text.size();
    while (from < to && isBlank(text.at(from)))
        ++from;
    while (to > from && isBlank(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

// Code point order, not UTF-16 unit order.
bool plainLess(const QString &a, const QString &b)
{
    // Characters past U+FFFF are surrogate pairs starting at 0xD800, so by UTF-16 units U+1F600
    // would sort before U+FF01. Comparing whole code points puts it after.
    const QList<uint> x = a.toUcs4(), y = b.toUcs4();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

QString wordsText(qint64 words, const QLocale &locale)
{
    return locale.toString(words) + QStringLiteral(" words");
}

} // namespace

QList<AppWords> topApps(const QList<DictationSession> &sessions, const QDateTime &now)
{
    // A dictation that started exactly at this moment still counts, since only earlier ones are
    // skipped.
    const qint64 from = now.toMSecsSinceEpoch() - appWindowMs;
    QHash<QString, qint64> sums;
    for (const DictationSession &s : sessions) {
        if (s.startedAt < from || s.words < 1)
            continue;
        QString name = trimBlanks(s.app);
        if (name.isEmpty())
            name = QStringLiteral("Unknown app");
        // A new name starts at 0. Names that differ only in outer blanks add up together, and so
        // do all dictations with a blank name.
        sums[name] += s.words;
    }
    QList<AppWords> out;
    out.reserve(sums.size());
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        out.append({it.key(), it.value()});
    // The hash yields its entries in no fixed order. Names are its keys and so differ, which lets
    // the name settle each tie and makes the result repeatable.
    std::sort(out.begin(), out.end(), [](const AppWords &a, const AppWords &b) {
        return a.words != b.words ? a.words > b.words : plainLess(a.name, b.name);
    });
    if (out.size() > 5)
        out.resize(5);
    return out;
}

QString weekday(const QString &key, QLocale::FormatType style, const QLocale &locale)
{
    QList<int> parts;
    // Empty pieces are skipped, so "2024--1-5" gives 2024, 1 and 5, a Friday.
    for (const QString &piece : key.split(u'-', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int value = piece.toInt(&ok, 10);
        if (ok)
            parts.append(value);
    }
    if (parts.size() != 3)
        return {};
    // Three numbers need not make a date: 2023-02-30 gets this far and is turned away by the
    // validity check.
    const QDate date(parts[0], parts[1], parts[2]);
    if (!date.isValid())
        return {};
    const QString name = locale.dayName(date.dayOfWeek(), style);
    // The C locale's narrow names are digits; its day's initial reads better.
    if (style == QLocale::NarrowFormat && !name.isEmpty() && name.front().isDigit())
        return locale.dayName(date.dayOfWeek(), QLocale::LongFormat).left(1);
    return name;
}

QList<Figure> figures(const std::optional<DictationStats> &stats, qint64 streak, bool first, const QDateTime &now,
                      const QLocale &locale)
{
    const qint64 today = stats ? stats->wordsToday(now) : 0;
    // std::round takes halves away from zero.
    const qint64 saved = stats ? qint64(std::round(stats->totals.savedMinutes)) : 0;
    QList<Figure> out{{locale.toString(today), QStringLiteral("words today"), first},
                      {QString::number(saved) + QStringLiteral(" min"), QStringLiteral("not typed this week"), first}};
    // A first-time page stops at the two dimmed figures.
    if (first)
        return out;
    out.append({QString::number(streak), streak == 1 ? QStringLiteral("day in a row") : QStringLiteral("days in a row"),
                false});
    // A median of 0 stands for nothing to show, so that figure is left out.
    const qint64 wpm = stats ? stats->totals.medianWpm : 0;
    if (wpm > 0)
        out.append({QString::number(wpm), QStringLiteral("words a minute"), false});
    return out;
}

WeekCard week(const std::optional<DictationStats> &stats, const QDateTime &now, const QLocale &locale)
{
    WeekCard card;
    if (!stats)
        return card;
    const QList<DictationStats::Day> days = stats->lastSevenDays(now);
    qint64 total = 0, peak = 0;
    for (const DictationStats::Day &d : days) {
        total += d.words;
        peak = std::max(peak, d.words);
    }
    // The floor of 1 avoids dividing by zero in a week without words. With a peak of 400, a day of
    // 100 words gets 100 * 64 / 400 = 16 points, while a day of 10 would get 1.6 and is raised to
    // 6, so it stays taller than the 3 points of an empty day.
    const double scale = peak >= 2 ? double(peak) : 1.0;
    if (total >= 1)
        card.detail = wordsText(total, locale);
    const QColor primary = Design::Theme::primary();
    for (qsizetype i = 0; i < days.size(); ++i) {
        const DictationStats::Day &d = days.at(i);
        WeekBar bar;
        // Relies on the days running from oldest to newest, with today last.
        bar.today = i == days.size() - 1;
        if (d.words > 0) {
            bar.height = std::max(double(d.words) * chartHeight / scale, 6.0);
            bar.color = bar.today ? primary : Design::Theme::alpha(primary, 0.55);
        } else {
            bar.height = 3;
            bar.color = QColor::fromRgbF(1, 1, 1, 0.06f);
        }
        bar.tip = weekday(d.date, QLocale::LongFormat, locale) + QStringLiteral(": ") + wordsText(d.words, locale);
        bar.letter = weekday(d.date, QLocale::NarrowFormat, locale);
        card.bars.append(bar);
    }
    return card;
}

QList<AppRow> appRows(const QList<AppWords> &apps, const QLocale &locale)
{
    QList<AppRow> rows;
    if (apps.isEmpty())
        return rows;
    // The first application must have the most words, as topApps() orders them, or fractions would
    // pass 1. With 200 and 50 words the rows get 1.0 and 0.25.
    const double scale = apps.first().words >= 2 ? double(apps.first().words) : 1.0;
    for (const AppWords &app : apps)
        rows.append({app.name, wordsText(app.words, locale), double(app.words) / scale});
    return rows;
}

WordsCard words(const QList<DictionaryTerm> &terms)
{
    WordsCard card;
    if (terms.isEmpty()) {
        card.button = QStringLiteral("Add words");
        return card;
    }
    card.detail = QString::number(terms.size());
    for (qsizetype i = 0; i < std::min<qsizetype>(terms.size(), chipLimit); ++i)
        card.chips.append(terms.at(i).term);
    // 13 terms give ten chips and "+3"; exactly ten leave this empty.
    if (terms.size() > chipLimit)
        card.more = QStringLiteral("+") + QString::number(terms.size() - chipLimit);
    card.button = QStringLiteral("Edit in Settings");
    return card;
}

} // namespace Velto::DictationFigures
