#pragma once

// What the island's tests feed it: a fixed morning, the app dictated into,
// a layout that does not depend on the fonts, and the input of a state.

#include "Features/Dictation/HUD/IslandContent.h"
#include "Features/Dictation/HUD/IslandLayout.h"

#include <QtCore/QDateTime>

namespace Velto::IslandCases {

inline const QDateTime now = QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC);
inline const AppInfo notes{QStringLiteral("Notes"), QStringLiteral("org.notes"), 7};

// Every character 6 points wide, whatever the font: widths follow from counts.
inline IslandLayout fixedLayout()
{
    return IslandLayout([](const QString &text, const IslandFont &) { return 6.0 * text.size(); });
}

inline IslandInput input(WidgetState state)
{
    IslandInput in;
    in.state = std::move(state);
    in.now = now;
    return in;
}

} // namespace Velto::IslandCases
