#pragma once

// The island's sizes: how wide its line is around the words, how much room
// the words get, and the island's size.
// Widths come from a text measurer, so tests can pin them.

#include "Features/Dictation/HUD/IslandContent.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QSizeF>

#include <functional>
#include <optional>

namespace Velto {

/// A font of the system family at a size and weight.
struct IslandFont {
    double pointSize = 12.5;
    int weight = 500; ///< CSS-style weight: 400 regular, 500 medium, 600 semibold, 700 bold
    bool tabularDigits = false;
    bool operator==(const IslandFont &) const = default;
};

/// The width of one line of text in a font, in points, without tracking.
using IslandMeasurer = std::function<double(const QString &text, const IslandFont &font)>;

class IslandLayout {
public:
    /// Over the system font's metrics.
    IslandLayout();
    explicit IslandLayout(IslandMeasurer measurer);

    static IslandMeasurer systemMeasurer();

    /// 0 for ""; else the drawn width plus tracking per character, rounded up.
    double measure(const QString &text, const IslandFont &font, double tracking = 0) const;
    double appWidth(const std::optional<IslandDestination> &app) const;
    /// Everything on the line except the main words.
    double chrome(const IslandContent &content) const;
    double textWidth(const IslandContent &content) const;
    /// Lines the words take: 1 for live words; settled and dim sentences
    /// wrap at spaces within textWidth, at most maxTextLines.
    int textLines(const IslandContent &content) const;
    /// 240 by 40 unless open; open, as wide as its line (240 to 560) and
    /// taller by the detail line and the wrapped lines.
    QSizeF size(const IslandContent &content) const;
    /// Tracking of a chip label: 0.9 for a short upper-case tag, else 0.1.
    static double chipTracking(const QString &label);

    static inline const IslandFont nameFont{11.5, 500};
    static inline const IslandFont clockFont{11.5, 500, true};
    static inline const IslandFont chipFont{9, 600};
    static inline const IslandFont errorButtonFont{12, 600};
    static inline const IslandFont textFont{12.5, 500};
    static inline const IslandFont detailFont{11, 400};
    /// Each line of wrapped words beyond the first makes the island this
    /// much taller.
    static constexpr double textLineStep = 16;
    static constexpr int maxTextLines = 4;

private:
    IslandMeasurer m_measurer;
};

/// The listening wave's 14 rolling bars; the newest is on the right.
class IslandLevels {
public:
    static constexpr int count = 14;
    static constexpr qint64 shiftMs = 42;

    QList<double> bars = QList<double>(count, 0.0);
    double live = 0;
    qint64 lastShiftMs = std::numeric_limits<qint64>::min() / 2;

    /// Rolls the bars at most once per 42 ms (monotonic milliseconds) and
    /// gives them.
    const QList<double> &advance(qint64 nowMs);
    void reset();
};

} // namespace Velto
