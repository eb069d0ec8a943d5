#pragma once

#include <QtGui/QColor>
#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QLocale>
#include <QtCore/QMap>
#include <QtCore/QString>

namespace Velto {

/// The dictation page's year of daily squares: the week columns ending
/// today, how many fit a width, their month labels, the shades, a square's
/// help text and the line under the grid. Pure: today and the locale come in.
///
/// A square is keyed by its own local calendar date ("yyyy-MM-dd"), so the
/// square of 5 March reads the service's day "…-03-05", the day "words
/// today" reads from the current instant, in every time zone.
namespace YearGrid {

struct Day {
    QString key;
    QDate date;
    qint64 words = 0;
    bool today = false;
    bool operator==(const Day &) const = default;
};

struct Fit {
    int columns = 0;
    double cell = 0;
    double gap = 0;
    bool operator==(const Fit &) const = default;
};

/// One run of the foot's text; `strong` runs are in the secondary colour.
struct Run {
    QString text;
    bool strong = false;
    bool operator==(const Run &) const = default;
};

inline constexpr double labelColumn = 23;
/// The word counts of the legend's five swatches.
inline constexpr qint64 legend[] = {0, 100, 300, 700, 1200};

QString dayKey(const QDate &date);
/// 1 for Sunday to 7 for Saturday, whatever the locale's first day.
int weekdayNumber(const QDate &date);
/// The columns from the Sunday on or before 364 days ago to today, oldest
/// first, seven days each but the last, which ends with today.
QList<QList<Day>> weeks(const QDate &today, const QMap<QString, qint64> &words);
/// The columns, square and gap for `width` points and `weeks` columns.
Fit fit(double width, qsizetype weeks);
/// The label of the `index`th shown column: the short month name when one
/// of its days is a 1st, never on the first shown column.
QString monthLabel(qsizetype index, const QList<Day> &days, const QLocale &locale);
QColor fill(qint64 words, bool dim);
/// "Wed, Mar 5: 1,234 words" or "…: nothing".
QString tip(const Day &day, const QLocale &locale);
QList<Run> foot(const QMap<QString, qint64> &words, qint64 medianWpm, bool dim, const QLocale &locale);

} // namespace YearGrid
} // namespace Velto
