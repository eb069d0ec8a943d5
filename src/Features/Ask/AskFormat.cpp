/*
 * Turns date texts, byte counts and accepted file extensions into the strings the Ask views show.
 * A date text goes through parse, which keeps an instant apart from a bare calendar day, then
 * dayIn settles which day it is in the user's zone, and only then is it labelled. Text that cannot
 * be read comes back as nothing rather than as a wrong date.
 */
#include "Features/Ask/AskFormat.h"

#include "Features/Ask/AskStore.h"

#include <QtCore/QRegularExpression>

#include <algorithm>

namespace Velto::AskFormat {

QDate ServerDate::dayIn(const QTimeZone &zone) const
{
    // A bare day ignores the zone. With neither field set the result is an invalid QDate.
    if (day)
        return *day;
    return instant ? instant->toTimeZone(zone).date() : QDate();
}

std::optional<ServerDate> parse(const QString &text)
{
    // Whole-text forms only: Qt's ISO reader alone accepts partial times.
    static const QRegularExpression withTime(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$)"));
    static const QRegularExpression dateOnly(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}$)"));
    if (withTime.match(text).hasMatch()) {
        const QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
        // The pattern checks digits only, so a month of 13 gets this far and is refused here.
        if (at.isValid())
            return ServerDate{at, std::nullopt};
    } else if (dateOnly.match(text).hasMatch()) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (date.isValid())
            return ServerDate{std::nullopt, date};
    }
    return std::nullopt;
}

std::optional<QString> day(const std::optional<QString> &text, const DateLabels::Context &context)
{
    if (!text)
        return std::nullopt;
    const auto date = parse(*text);
    if (!date)
        return std::nullopt;
    // Noon of the day in the user's zone: no offset can move it to another day.
    const QDateTime noon(date->dayIn(context.zone), QTime(12, 0), context.zone);
    return DateLabels::dayAndMonthLabel(noon, context);
}

QString bytes(qint64 count)
{
    if (count < 1024)
        return QString::number(count) + QStringLiteral(" B");
    // Integer division rounds down: 2047 bytes read "1 KB" and 1'048'575 read "1023 KB", so "1024
    // KB" never shows.
    if (count < 1'048'576)
        return QString::number(count / 1024) + QStringLiteral(" KB");
    return QString::asprintf("%.1f MB", double(count) / 1'048'576.0);
}

QStringList pickerFilters()
{
    QStringList extensions = AskStore::fileTypes().keys();
    // Sorting keeps the filter text the same whatever order the keys come in.
    std::sort(extensions.begin(), extensions.end());
    QStringList patterns;
    for (const QString &e : extensions)
        patterns << QStringLiteral("*.") + e;
    return {QStringLiteral("PDF, Word, text, Markdown or CSV (") + patterns.join(u' ') + u')'};
}

QString pickerMessage()
{
    return QStringLiteral("PDF, Word (.docx), text, Markdown, or CSV. Up to 10 MB each.");
}

} // namespace Velto::AskFormat
