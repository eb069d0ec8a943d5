#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QTimeZone>

namespace Velto::Testing {

/// The locale and the moment the page's tests read their labels at.
inline const QLocale us(QLocale::English, QLocale::UnitedStates);
inline const QDateTime now(QDate(2026, 3, 5), QTime(15, 0), QTimeZone::utc());

} // namespace Velto::Testing
