/*
 * Works out the squares of a year, their size and their wording without keeping any state. weeks()
 * looks up each date's words under dayKey(), so the map passed in must use that same key form.
 * fit() then says how many of those columns a width can hold, and monthLabel(), fill() and tip()
 * describe single columns and squares. foot() sums the map itself, whatever number of columns
 * fits.
 */
#include "Features/Dictation/Page/YearGrid.h"

#include "Design/Theme.h"
#include "Models/DateLabels.h"

#include <QtCore/QTimeZone>

#include <cmath>

namespace Velto::YearGrid {

QString dayKey(const QDate &date)
{
    // Gregorian digits whatever the locale: QDate's format strings ignore it.
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

int weekdayNumber(const QDate &date)
{
    // Qt numbers Monday 1 to Sunday 7; the remainder turns Sunday into 0 before the 1 is added, so
    // Sunday gives 1 and Saturday 7.
    return date.dayOfWeek() % 7 + 1;
}

QList<QList<Day>> weeks(const QDate &today, const QMap<QString, qint64> &words)
{
    QList<QList<Day>> out;
    const QDate first = today.addDays(-364);
    // A null date stays null through addDays(), so it yields no columns.
    if (!first.isValid())
        return out;
    // Steps back to the Sunday: a Wednesday is 4, so it moves 3 days. The span is then 365 to 371
    // days, which makes 53 columns whichever weekday today is.
    QDate walk = first.addDays(1 - weekdayNumber(first));
    if (!walk.isValid())
        walk = first;
    while (walk <= today) {
        QList<Day> column;
        column.reserve(7);
        for (int slot = 0; slot < 7 && walk <= today; ++slot) {
            const QString key = dayKey(walk);
            column.append({key, walk, words.value(key, 0), walk == today});
            walk = walk.addDays(1);
        }
        out.append(column);
    }
    return out;
}

// The pitch is a square plus its gap, rounded down to half a point and then held between 9 and 13.
// With 53 weeks, a width of 653 leaves 630 and a pitch of 11.5: gap 2.5, cell 9, all 53 columns. A
// width of 323 leaves 300, where the pitch of 5.5 is raised to 9 and only 33 columns fit.
Fit fit(double width, qsizetype weeks)
{
    const double space = std::max(0.0, width - labelColumn);
    // Counting at least one week avoids dividing by zero; with no weeks the result still has 0
    // columns.
    const double pitch = std::floor(space / double(std::max<qsizetype>(weeks, 1)) * 2.0) / 2.0;
    double used = pitch, gap = 3;
    if (pitch < 9) {
        used = 9;
        gap = 2;
    } else if (pitch < 10.5) {
        gap = 2;
    } else if (pitch < 12) {
        gap = 2.5;
    } else if (pitch >= 13) {
        used = 13;
    }
    const int columns = int(std::min<qint64>(qint64(std::floor(space / used)), weeks));
    return {columns, used - gap, gap};
}

QString monthLabel(qsizetype index, const QList<Day> &days, const QLocale &locale)
{
    if (index == 0)
        return {};
    for (const Day &day : days)
        if (day.date.day() == 1)
            return locale.standaloneMonthName(day.date.month(), QLocale::ShortFormat);
    return {};
}

QColor fill(qint64 words, bool dim)
{
    if (dim)
        return QColor::fromRgbF(1, 1, 1, 0.045f);
    // The limits put each of the legend's counts in a shade of its own: 0 here, then 100, 300, 700
    // and 1200 in the four steps below.
    if (words <= 0)
        return QColor::fromRgbF(1, 1, 1, 0.06f);
    const QColor primary = Design::Theme::primary();
    if (words < 200)
        return Design::Theme::alpha(primary, 0.28);
    if (words < 500)
        return Design::Theme::alpha(primary, 0.50);
    if (words < 1000)
        return Design::Theme::alpha(primary, 0.74);
    return primary;
}

QString tip(const Day &day, const QLocale &locale)
{
    // Noon of the day in UTC, formatted in UTC: the date itself, no zone shift.
    DateLabels::Context context{locale, QTimeZone::utc(), {}};
    const QString date = DateLabels::skeletonLabel(QDateTime(day.date, QTime(12, 0), QTimeZone::utc()),
                                                   QStringLiteral("EdMMM"), context);
    if (day.words < 1)
        return date + QStringLiteral(": nothing");
    return date + QStringLiteral(": ") + locale.toString(day.words) + QStringLiteral(" words");
}

QList<Run> foot(const QMap<QString, qint64> &words, qint64 medianWpm, bool dim, const QLocale &locale)
{
    if (dim)
        return {{QStringLiteral("A square a day. It fills in with your first word."), false}};
    qint64 active = 0, total = 0;
    // Days stored with 0 words are left out of the day count.
    for (const qint64 w : words) {
        if (w > 0)
            ++active;
        total += w;
    }
    return {{QString::number(active) + (active == 1 ? QStringLiteral(" day") : QStringLiteral(" days")), true},
            {QStringLiteral(" with a dictation this year, "), false},
            {locale.toString(total) + QStringLiteral(" words"), true},
            {medianWpm < 1
                 ? QStringLiteral(".")
                 : QStringLiteral(". Median ") + QString::number(medianWpm) + QStringLiteral(" words a minute."),
             false}};
}

} // namespace Velto::YearGrid
