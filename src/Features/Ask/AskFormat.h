#pragma once

// The date, size and file-type texts of the Ask views.

#include "Models/DateLabels.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QStringList>

#include <optional>
#include <variant>

namespace Velto::AskFormat {

/// A server date: an instant for a text with a time, a calendar day for a
/// date-only text (that day wherever the user is, not UTC midnight).
struct ServerDate {
    std::optional<QDateTime> instant;
    std::optional<QDate> day;
    bool operator==(const ServerDate &) const = default;
    /// The calendar day in `zone`.
    QDate dayIn(const QTimeZone &zone) const;
};

/// Reads 2024-03-05T14:07:09.123Z, 2024-03-05T14:07:09Z (any offset) and
/// 2024-03-05; nothing for any other text.
std::optional<ServerDate> parse(const QString &text);
/// "Mar 5" in the user's locale and zone; nothing for an absent or
/// unreadable text.
std::optional<QString> day(const std::optional<QString> &text, const DateLabels::Context &context = {});
/// "1023 B", "1 KB", "1.5 MB".
QString bytes(qint64 count);
/// The attach dialog's name filters, from the accepted extensions.
QStringList pickerFilters();
/// The attach dialog's message.
QString pickerMessage();

} // namespace Velto::AskFormat
