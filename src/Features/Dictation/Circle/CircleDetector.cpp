#include "Features/Dictation/Circle/CircleDetector.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Velto::Circle {

void CircleDetector::clearSamples()
{
    m_samples.clear(); // keeps the capacity
    m_head = 0;
}

void CircleDetector::reset()
{
    clearSamples();
    m_cooldownUntil = 0;
    m_exitGuard.reset();
    m_broke = false;
}

std::optional<CircleHit> CircleDetector::feed(double x, double y, qint64 tMs)
{
    m_broke = false;
    if (m_exitGuard) {
        // Motion still inside the last circle is the end of that circle.
        if (std::hypot(x - m_exitGuard->x, y - m_exitGuard->y) <= guardFactor * m_exitGuard->r) {
            clearSamples();
            return std::nullopt;
        }
        m_exitGuard.reset();
    }
    if (m_head < m_samples.size()) {
        const Sample &last = m_samples.back();
        if (tMs - last.t > maxGapMs || std::hypot(x - last.x, y - last.y) > maxJump) {
            clearSamples();
            m_broke = true;
        }
    }
    m_samples.push_back({x, y, tMs});
    // Age limit: dropped from the front by moving the head; the buffer is
    // compacted only when the dead part outgrows the live one.
    while (m_head < m_samples.size() && m_samples[m_head].t < tMs - maxAgeMs)
        ++m_head;
    if (m_head > 64 && m_head * 2 > m_samples.size()) {
        m_samples.erase(m_samples.begin(), m_samples.begin() + std::ptrdiff_t(m_head));
        m_head = 0;
    }
    if (tMs >= m_cooldownUntil && m_samples.size() - m_head >= minSamples) {
        if (auto hit = scan()) {
            clearSamples();
            m_cooldownUntil = tMs + cooldownMs;
            m_exitGuard = ExitGuard{hit->center.x(), hit->center.y(), hit->radius};
            return hit;
        }
    }
    return std::nullopt;
}

std::optional<CircleHit> CircleDetector::scan() const
{
    const Sample *base = m_samples.data() + m_head;
    const std::size_t n = m_samples.size() - m_head;
    const Sample &p = base[n - 1];
    // Windows all end at the newest sample, shortest first. The box grows
    // with the window, so the size, aspect and a bound on the closure are
    // checked for every window at no cost, and only windows that pass them
    // get the full test (which decides alone; these checks only skip windows
    // it would refuse).
    double minX = p.x, maxX = p.x, minY = p.y, maxY = p.y;
    for (std::size_t i = n - minSamples + 1; i < n; ++i) {
        minX = std::min(minX, base[i].x);
        maxX = std::max(maxX, base[i].x);
        minY = std::min(minY, base[i].y);
        maxY = std::max(maxY, base[i].y);
    }
    for (std::size_t start = n - minSamples + 1; start-- > 0;) {
        const Sample &s = base[start];
        minX = std::min(minX, s.x);
        maxX = std::max(maxX, s.x);
        minY = std::min(minY, s.y);
        maxY = std::max(maxY, s.y);
        const double gap = std::hypot(s.x - p.x, s.y - p.y);
        if (gap > maxStartDistance)
            continue;
        const double w = maxX - minX, h = maxY - minY;
        if (w < 28 || h < 28 || !(w / h > 0.34 && w / h < 2.9))
            continue;
        // The mean radius is at most half the box's diagonal.
        if (gap >= std::max(0.65 * std::hypot(w, h) / 2, 20.0))
            continue;
        if (auto hit = validate(base + start, n - start))
            return hit;
    }
    return std::nullopt;
}

std::optional<CircleHit> CircleDetector::validate(const Sample *pts, std::size_t n)
{
    if (n == 0)
        return std::nullopt;
    double minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
    for (std::size_t i = 1; i < n; ++i) {
        minX = std::min(minX, pts[i].x);
        maxX = std::max(maxX, pts[i].x);
        minY = std::min(minY, pts[i].y);
        maxY = std::max(maxY, pts[i].y);
    }
    const double w = maxX - minX, h = maxY - minY;
    if (w < 28 || h < 28)
        return std::nullopt;
    const double aspect = w / h;
    if (!(aspect > 0.34 && aspect < 2.9))
        return std::nullopt;
    const double cx = minX + w / 2, cy = minY + h / 2;
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += std::hypot(pts[i].x - cx, pts[i].y - cy);
    const double r = sum / double(n);
    if (r < 18)
        return std::nullopt;
    double sq = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = std::hypot(pts[i].x - cx, pts[i].y - cy) - r;
        sq += d * d;
    }
    if (std::sqrt(sq / double(n)) / r >= 0.35)
        return std::nullopt;
    const double gap = std::hypot(pts[n - 1].x - pts[0].x, pts[n - 1].y - pts[0].y);
    const double tolerance = std::max(0.65 * r, 20.0);
    if (!(gap < tolerance))
        return std::nullopt;
    if (n < 2)
        return std::nullopt;
    constexpr double pi = std::numbers::pi;
    double turning = 0, path = 0;
    double previous = std::atan2(pts[0].y - cy, pts[0].x - cx);
    for (std::size_t i = 1; i < n; ++i) {
        path += std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
        const double angle = std::atan2(pts[i].y - cy, pts[i].x - cx);
        double d = angle - previous;
        if (d > pi)
            d -= 2 * pi;
        else if (d < -pi)
            d += 2 * pi;
        turning += d;
        previous = angle;
    }
    const double total = std::abs(turning);
    if (!(total > 5.15 && total < 8.8))
        return std::nullopt;
    const double ratio = path / (2 * pi * r);
    if (!(ratio > 0.6 && ratio < 2.0))
        return std::nullopt;
    CircleHit hit;
    hit.center = QPointF(cx, cy);
    hit.radius = r;
    hit.bbox = QRectF(minX, minY, w, h);
    hit.samples.reserve(qsizetype(n));
    for (std::size_t i = 0; i < n; ++i)
        hit.samples.append(QPointF(pts[i].x, pts[i].y));
    hit.tMs = pts[n - 1].t;
    return hit;
}

} // namespace Velto::Circle
