/*
 * Builds short date and time labels by asking ICU for a locale's field pattern and then formatting
 * the instant with it in the context's zone. The public labels combine a few private helpers: one
 * finds a pattern, one formats, one rewrites the clock pattern and one finds the calendar day. The
 * relative labels fall through from elapsed time to day names and then to day and month. ICU
 * failures come back as empty strings rather than as errors.
 */
#include "Models/DateLabels.h"

#include <QtCore/QtNumeric>

#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/ustring.h>

#include <memory>

namespace Velto::DateLabels {

namespace {

// Locale-aware field order and hour cycle come from ICU's pattern generator:
// Qt has no skeleton formatting.

QByteArray icuLocale(const QLocale &locale)
{
    return locale.name().toUtf8();
}

QString bestPattern(const QLocale &locale, const QString &skeleton)
{
    // ICU calls do nothing when status already holds a failure, so each call is checked before its
    // result is used.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UDateTimePatternGenerator, void (*)(UDateTimePatternGenerator *)> generator(
        udatpg_open(icuLocale(locale).constData(), &status), udatpg_close);
    if (U_FAILURE(status))
        return {};
    // A pattern too long for the buffer sets a failure status, so the length used below stays
    // within 128. The string is built from that length and needs no terminator.
    UChar buffer[128];
    const int32_t length = udatpg_getBestPattern(generator.get(), reinterpret_cast<const UChar *>(skeleton.utf16()),
                                                 int32_t(skeleton.size()), buffer, 128, &status);
    if (U_FAILURE(status))
        return {};
    return QString(reinterpret_cast<const QChar *>(buffer), length);
}

QString format(const QDateTime &date, const Context &context, const QString &pattern)
{
    UErrorCode status = U_ZERO_ERROR;
    // The zone id is held in a local because ICU reads its UTF-16 buffer during the call. An
    // invalid zone is formatted as UTC.
    const QString zoneId = QString::fromLatin1(context.zone.isValid() ? context.zone.id() : QByteArray("UTC"));
    std::unique_ptr<UDateFormat, void (*)(UDateFormat *)> formatter(
        udat_open(UDAT_PATTERN, UDAT_PATTERN, icuLocale(context.locale).constData(),
                  reinterpret_cast<const UChar *>(zoneId.utf16()), int32_t(zoneId.size()),
                  reinterpret_cast<const UChar *>(pattern.utf16()), int32_t(pattern.size()), &status),
        udat_close);
    if (U_FAILURE(status))
        return {};
    UChar buffer[256];
    const int32_t length = udat_format(formatter.get(), UDate(date.toMSecsSinceEpoch()), buffer, 256, nullptr, &status);
    if (U_FAILURE(status))
        return {};
    return QString(reinterpret_cast<const QChar *>(buffer), length);
}

// The locale's hour-and-minute pattern without the day-period field, with the
// hour widened to two digits in the same hour cycle.
QString clockPattern(const QLocale &locale)
{
    // In a skeleton, "j" stands for the locale's preferred hour cycle, so the result may hold h,
    // H, k or K. "h:mm a" becomes "hh:mm " in the loop and "hh:mm" after trimming.
    const QString source = bestPattern(locale, QStringLiteral("jmm"));
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source.at(i);
        if (c == u'\'') {
            // Letters inside quotes are literal text, not fields, and must be copied untouched. A
            // doubled quote flips the flag twice and leaves it as it was.
            quoted = !quoted;
            out += c;
            continue;
        }
        if (quoted) {
            out += c;
            continue;
        }
        if (c == u'a' || c == u'b' || c == u'B')
            continue;
        if (c == u'h' || c == u'H' || c == u'k' || c == u'K') {
            // Skips the rest of a run of the same hour letter, so "H" and "HH" both end up as
            // "HH".
            while (i + 1 < source.size() && source.at(i + 1) == c)
                ++i;
            out += c;
            out += c;
            continue;
        }
        out += c;
    }
    // Drop the spaces that stood beside the removed day period.
    auto isSpace = [](QChar c) { return c.isSpace() || c.category() == QChar::Separator_Space; };
    while (!out.isEmpty() && isSpace(out.front()))
        out.remove(0, 1);
    while (!out.isEmpty() && isSpace(out.back()))
        out.chop(1);
    // A failed pattern lookup leaves nothing to copy, and the clock then falls back to 24 hours.
    return out.isEmpty() ? QStringLiteral("HH:mm") : out;
}

QString dayAndMonth(const QDateTime &date, const Context &context)
{
    QString pattern = bestPattern(context.locale, QStringLiteral("dMMM"));
    if (pattern.isEmpty())
        pattern = QStringLiteral("d MMM");
    return format(date, context, pattern);
}

QDate localDay(const QDateTime &date, const Context &context)
{
    // The same instant can fall on different days: 23:30 UTC on 4 March is already 5 March at
    // UTC+1.
    return date.toTimeZone(context.zone).date();
}

} // namespace

QString clockLabel(const QDateTime &date, const Context &context)
{
    return format(date, context, clockPattern(context.locale));
}

QString dayLabel(const QDateTime &date, const Context &context)
{
    const QDate day = localDay(date, context);
    const QDate today = localDay(context.now, context);
    if (day == today)
        return QStringLiteral("Today");
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday");
    // Today and yesterday are calendar days, but this limit is an instant. If now is Wednesday 12
    // March 10:00, Thursday 6 March 11:00 reads "Thursday" and 09:00 that day gets day and month.
    // A past date therefore never shows today's weekday name.
    const QDateTime sixDaysAgo = context.now.toTimeZone(context.zone).addDays(-6);
    if (date > sixDaysAgo)
        return format(date, context, bestPattern(context.locale, QStringLiteral("EEEE")));
    return dayAndMonth(date, context);
}

QString stampLabel(const QDateTime &date, const Context &context)
{
    // The two parts are formatted separately, so the comma between them is the same in every
    // locale.
    return dayAndMonth(date, context) + QStringLiteral(", ") + clockLabel(date, context);
}

QString dayAndMonthLabel(const QDateTime &date, const Context &context)
{
    return dayAndMonth(date, context);
}

QString shortWeekdayLabel(const QDateTime &date, const Context &context)
{
    // The field alone needs no ordering from the pattern generator, which
    // would pick the stand-alone form ("So" rather than "So.").
    return format(date, context, QStringLiteral("EEE"));
}

QString skeletonLabel(const QDateTime &date, const QString &skeleton, const Context &context)
{
    return format(date, context, bestPattern(context.locale, skeleton));
}

QString agoLabel(const QDateTime &date, const Context &context)
{
    // Truncated toward zero; dates in the future read as "just now".
    // A date near the far end of QDateTime's range has an age past qint64:
    // that is old enough for the day label.
    qint64 elapsedMs = 0;
    if (qSubOverflow(context.now.toMSecsSinceEpoch(), date.toMSecsSinceEpoch(), &elapsedMs))
        return dayLabel(date, context);
    // Whole units are cut, not rounded: 119 s is "1 min ago" and 7199 s is "1 h ago". Under 24
    // hours the age wins over the calendar, so 20 hours reads "20 h ago" even if that was
    // yesterday.
    const qint64 elapsed = elapsedMs / 1000;
    if (elapsed < 60)
        return QStringLiteral("just now");
    if (elapsed < 3600)
        return QString::number(elapsed / 60) + QStringLiteral(" min ago");
    if (elapsed < 86400)
        return QString::number(elapsed / 3600) + QStringLiteral(" h ago");
    return dayLabel(date, context);
}

} // namespace Velto::DateLabels
