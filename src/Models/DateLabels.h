#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QTimeZone>

namespace Velto::DateLabels {

/// What a label depends on besides the date. The defaults are read when a
/// label is made: the user's locale, the system time zone and the current
/// time; tests pass their own.
struct Context {
    QLocale locale = QLocale::system();
    QTimeZone zone = QTimeZone::systemTimeZone();
    QDateTime now = QDateTime::currentDateTimeUtc();
};

/// The time of day: two-digit hour in the locale's hour cycle, no AM/PM
/// marker, the locale's separator, minutes ("15:05", or "03:05" where the
/// locale counts twelve hours).
QString clockLabel(const QDateTime &date, const Context &context = {});
/// "Today", "Yesterday", the weekday within the last six days, else the day
/// of the month and the short month name in the locale's order.
QString dayLabel(const QDateTime &date, const Context &context = {});
/// Day and short month in the locale's order, ", ", then the clock label.
QString stampLabel(const QDateTime &date, const Context &context = {});
/// Day of the month and the short month name in the locale's order ("Mar 5").
QString dayAndMonthLabel(const QDateTime &date, const Context &context = {});
/// The short weekday name in the locale ("Wed").
QString shortWeekdayLabel(const QDateTime &date, const Context &context = {});
/// The date in the locale's own order and words for an ICU skeleton
/// ("EdMMM": short weekday, day and short month).
QString skeletonLabel(const QDateTime &date, const QString &skeleton, const Context &context = {});
/// "just now", "<n> min ago", "<n> h ago", else the day label.
QString agoLabel(const QDateTime &date, const Context &context = {});

} // namespace Velto::DateLabels
