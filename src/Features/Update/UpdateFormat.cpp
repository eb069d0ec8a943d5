/*
 * Writes download sizes and time distances as short texts, using integer arithmetic to choose the
 * rounding and the unit. Sizes follow the given locale, while the time phrases are fixed English.
 */
#include "Features/Update/UpdateFormat.h"

#include <cmath>

namespace Velto::UpdateFormat {

QString megabytes(qint64 bytes, const QLocale &locale)
{
    // Tenths of a megabyte, rounded half up; anything above zero shows at
    // least one tenth so a small download never reads "0 MB".
    qint64 tenths = (std::max<qint64>(bytes, 0) + 50'000) / 100'000;
    if (bytes > 0 && tenths == 0)
        tenths = 1;
    // 48,250,000 bytes make 483 tenths and read "48.3" in an English locale; 4,960,000 make 50
    // tenths and read "5".
    const QString number = tenths % 10 == 0 ? locale.toString(tenths / 10)
                                            : locale.toString(double(tenths) / 10, 'f', 1);
    return number + QStringLiteral(" MB");
}

QString relative(const QDateTime &then, const QDateTime &now)
{
    // Positive when `then` lies in the past, which later picks "ago" over "in".
    const qint64 seconds = then.secsTo(now);
    const qint64 span = std::llabs(seconds);
    if (span < 1)
        return QStringLiteral("now");
    struct Unit {
        qint64 seconds;
        const char *name;
    };
    // Largest first, because the loop stops at the first unit that fits. Months and years are
    // fixed at 30 and 365 days, so 360 days read "12 months".
    static constexpr Unit units[] = {{365 * 86400, "year"}, {30 * 86400, "month"}, {7 * 86400, "week"}, {86400, "day"},
                                     {3600, "hour"},        {60, "minute"},        {1, "second"}};
    for (const Unit &unit : units) {
        if (span < unit.seconds)
            continue;
        // Rounds down: 119 seconds are still "1 minute".
        const qint64 n = span / unit.seconds;
        const QString amount = QString::number(n) + QLatin1Char(' ') + QLatin1String(unit.name)
                               + (n == 1 ? QString() : QStringLiteral("s"));
        return seconds > 0 ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
    }
    return QStringLiteral("now");
}

} // namespace Velto::UpdateFormat
