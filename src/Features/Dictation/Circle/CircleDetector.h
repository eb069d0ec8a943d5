#pragma once

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRectF>

#include <optional>
#include <vector>

namespace Velto::Circle {

/// One loop drawn with the pointer. Global points, y up.
struct CircleHit {
    QPointF center;         ///< middle of the bounding box of the loop's points
    double radius = 0;      ///< mean distance of the points from `center`
    QRectF bbox;            ///< bounding box of the points
    QList<QPointF> samples; ///< the loop's points, oldest first
    qint64 tMs = 0;         ///< time of the newest point
    bool operator==(const CircleHit &) const = default;
};

/// Finds loops in a stream of pointer samples. It is fed one sample a tick
/// and answers with a hit when the newest samples close a circle. Pure: it
/// knows no windows, screens or timers.
class CircleDetector {
public:
    struct Sample {
        double x;
        double y;
        qint64 t;
    };
    struct ExitGuard {
        double x;
        double y;
        double r;
    };

    CircleDetector() { m_samples.reserve(512); }

    /// Takes the pointer at (x, y) at `tMs` (uptime ms). broke() then tells
    /// whether this sample began a new stroke.
    std::optional<CircleHit> feed(double x, double y, qint64 tMs);
    /// Forgets the stroke, the cool-down and the guard (storage is kept).
    void reset();

    bool broke() const { return m_broke; }
    /// Samples in the current stroke.
    std::size_t sampleCount() const { return m_samples.size() - m_head; }
    qint64 cooldownUntil() const { return m_cooldownUntil; }
    const std::optional<ExitGuard> &exitGuard() const { return m_exitGuard; }

    /// The circle test of one window of samples.
    static std::optional<CircleHit> validate(const Sample *first, std::size_t count);

    // Tuning, in points and milliseconds.
    static constexpr std::size_t minSamples = 12;
    static constexpr qint64 maxAgeMs = 6000;
    static constexpr qint64 maxGapMs = 450;
    static constexpr double maxJump = 160;
    static constexpr qint64 cooldownMs = 650;
    static constexpr double guardFactor = 1.5;
    static constexpr double maxStartDistance = 280;

private:
    std::optional<CircleHit> scan() const;

    std::vector<Sample> m_samples;
    std::size_t m_head = 0; // samples before this index have aged out
    qint64 m_cooldownUntil = 0;
    std::optional<ExitGuard> m_exitGuard;
    bool m_broke = false;

    void clearSamples();
};

} // namespace Velto::Circle
