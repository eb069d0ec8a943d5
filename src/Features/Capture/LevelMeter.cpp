/*
 * Turns one level value into a list of bar heights, computed afresh on each read of heights(). The
 * setters share one change signal and send it only when the stored value differs.
 */
#include "Features/Capture/LevelMeter.h"

#include <algorithm>
#include <cmath>

namespace Velto {

LevelMeter::LevelMeter(QObject *parent) : QObject(parent) {}

double LevelMeter::barHeight(int i, double level, double height, bool quiet)
{
    if (quiet)
        return 2;
    // The share lies between 0.55 and 1. Bar 0 gives |sin 0.4| = 0.39, so about 0.73; at level 1
    // and height 14 that draws about 10.7 points.
    const double share = std::abs(std::sin(1.7 * i + 0.4)) * 0.45 + 0.55;
    return std::max(2.0, (height - 2) * level * share + 2);
}

void LevelMeter::setLevel(double level)
{
    if (m_level == level)
        return;
    m_level = level;
    emit changed();
}

void LevelMeter::setCount(int count)
{
    // Clamped before the comparison, so a negative count on an empty row signals nothing.
    count = std::max(0, count);
    if (m_count == count)
        return;
    m_count = count;
    emit changed();
}

void LevelMeter::setHeight(double height)
{
    if (m_height == height)
        return;
    m_height = height;
    emit changed();
}

void LevelMeter::setQuiet(bool quiet)
{
    if (m_quiet == quiet)
        return;
    m_quiet = quiet;
    emit changed();
}

QList<qreal> LevelMeter::heights() const
{
    QList<qreal> out;
    out.reserve(m_count);
    for (int i = 0; i < m_count; ++i)
        out.append(barHeight(i, m_level, m_height, m_quiet));
    return out;
}

} // namespace Velto

#include "moc_LevelMeter.cpp"
