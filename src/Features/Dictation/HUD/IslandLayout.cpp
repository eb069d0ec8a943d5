/*
 * Turns the island's content into sizes in points, with each text width coming from one
 * replaceable measurer. The fixed parts of the line are summed first, the words then get what is
 * left of 560, and the line count and outer size follow from that room. The layout holds nothing
 * but its measurer; the wave's levels are separate and carry their bars and last roll time between
 * calls.
 */
#include "Features/Dictation/HUD/IslandLayout.h"

#include "Design/Theme.h"

#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace Velto {

IslandLayout::IslandLayout() : IslandLayout(systemMeasurer()) {}

IslandLayout::IslandLayout(IslandMeasurer measurer) : m_measurer(std::move(measurer)) {}

IslandMeasurer IslandLayout::systemMeasurer()
{
    return [](const QString &text, const IslandFont &spec) {
        // The very font the views draw with (Theme.font: the size in pixels,
        // the monospaced face for tabular digits), so the measured room is
        // the drawn one.
        return QFontMetricsF(Design::Theme::font(spec.pointSize, spec.weight, spec.tabularDigits))
            .horizontalAdvance(text);
    };
}

double IslandLayout::measure(const QString &text, const IslandFont &font, double tracking) const
{
    if (text.isEmpty())
        return 0;
    // Rounded up so a fraction never leaves the text short of room: 20.3 drawn with 4 characters
    // at 0.9 is 23.9, so 24.
    return std::ceil(m_measurer(text, font) + tracking * text.size());
}

double IslandLayout::chipTracking(const QString &label)
{
    return label == label.toUpper() && label.size() <= 4 ? 0.9 : 0.1;
}

double IslandLayout::appWidth(const std::optional<IslandDestination> &app) const
{
    if (!app)
        return 0;
    QList<double> parts;
    if (!app->appId.isEmpty())
        parts.append(14);
    const double name = std::min(measure(app->name, nameFont), 96.0);
    if (name > 0)
        parts.append(name);
    if (parts.isEmpty())
        return 0;
    double sum = 0;
    // Every part brings its own gap of 5: an icon and a name of 40 give 19 + 45 + 1 = 65.
    for (double p : parts)
        sum += p + 5;
    return sum + 1;
}

double IslandLayout::chrome(const IslandContent &c) const
{
    QList<double> parts;
    if (c.app)
        parts.append(appWidth(c.app));
    if (c.mark)
        parts.append(12);
    if (c.trailing == IslandTrailing::wave)
        parts.append(56);
    else if (c.trailing == IslandTrailing::orb)
        parts.append(20);
    if (c.clock)
        parts.append(measure(*c.clock, clockFont));
    if (c.chip)
        parts.append(measure(*c.chip, chipFont, chipTracking(*c.chip)) + 10);
    for (const auto &button : {c.secondary, c.action}) {
        if (!button)
            continue;
        parts.append(islandSymbol(button->kind) ? 28 : measure(button->label, errorButtonFont) + 28);
    }
    // A wave and a clock 30 wide give 32 + 65 + 39 = 136.
    double sum = 32;
    for (double p : parts)
        sum += p + 9;
    if (!c.chip && c.cancellable)
        sum += 27;
    return sum;
}

double IslandLayout::textWidth(const IslandContent &c) const
{
    const double wanted =
        std::min(std::max(measure(c.text, textFont), c.detail ? measure(*c.detail, detailFont) : 0.0), 400.0);
    // With 136 of chrome, words 500 wide get 400, the cap; with 300 of chrome they get 260. Chrome
    // beyond 560 leaves 0, never a negative width.
    return std::max(std::min(wanted, 560 - chrome(c)), 0.0);
}

int IslandLayout::textLines(const IslandContent &c) const
{
    // Live words stay on one line, the newest in view; settled sentences
    // wrap at spaces, as the view's word wrap does.
    if (c.style == IslandTextStyle::live || c.text.isEmpty())
        return 1;
    const double room = textWidth(c);
    int lines = 1;
    QString line;
    // Greedy wrap. A single word wider than the room still counts as one line, since a break needs
    // a word already on the line.
    for (const QString &word : c.text.split(u' ', Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + u' ' + word;
        if (!line.isEmpty() && measure(longer, textFont) > room) {
            ++lines;
            line = word;
        } else {
            line = longer;
        }
    }
    return std::min(lines, maxTextLines);
}

QSizeF IslandLayout::size(const IslandContent &c) const
{
    if (c.shape != IslandShape::open)
        return {240, 40};
    const double detail = (c.detail ? 16 : 0) + (textLines(c) - 1) * textLineStep;
    const double width = std::min(std::ceil(chrome(c) + textWidth(c)), 560.0);
    return {std::max(width, 240.0), 40 + detail};
}

const QList<double> &IslandLevels::advance(qint64 nowMs)
{
    // The far negative start time makes the first call roll at once. A late call rolls one bar
    // only, without catching up, and one out, one in keeps the count at 14.
    if (nowMs - lastShiftMs >= shiftMs) {
        lastShiftMs = nowMs;
        bars.removeFirst();
        bars.append(std::clamp(live, 0.0, 1.0));
    }
    return bars;
}

void IslandLevels::reset()
{
    bars = QList<double>(count, 0.0);
    live = 0;
}

} // namespace Velto
