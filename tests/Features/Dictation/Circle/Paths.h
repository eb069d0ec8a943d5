#pragma once

// Synthetic pointer paths: loops, lines and spirals sampled every 16 ms.

#include "Features/Dictation/Circle/CircleDetector.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace Velto::Testing {

struct PathSample {
    double x;
    double y;
    qint64 t;
};

/// An arc about (cx, cy): `turns` of a full circle from `startAngle`,
/// `samples` points `stepMs` apart from `t0`. `radiusAt(f)` (f from 0 to 1)
/// shapes spirals; `squash` flattens it vertically.
inline std::vector<PathSample> arc(double cx, double cy, double r, double turns, int samples, qint64 t0,
                                   double startAngle = 0, qint64 stepMs = 16, double squash = 1, double growth = 0)
{
    std::vector<PathSample> out;
    for (int i = 0; i < samples; ++i) {
        const double f = samples > 1 ? double(i) / (samples - 1) : 0;
        const double a = startAngle + f * turns * 2 * std::numbers::pi;
        const double radius = r * (1 + growth * f);
        out.push_back({cx + radius * std::cos(a), cy + squash * radius * std::sin(a), t0 + i * stepMs});
    }
    return out;
}

inline std::vector<PathSample> line(double x0, double y0, double x1, double y1, int samples, qint64 t0,
                                    qint64 stepMs = 16)
{
    std::vector<PathSample> out;
    for (int i = 0; i < samples; ++i) {
        const double f = samples > 1 ? double(i) / (samples - 1) : 0;
        out.push_back({x0 + f * (x1 - x0), y0 + f * (y1 - y0), t0 + i * stepMs});
    }
    return out;
}

/// Feeds every sample; the hits in order.
inline std::vector<Circle::CircleHit> feedAll(Circle::CircleDetector &d, const std::vector<PathSample> &path)
{
    std::vector<Circle::CircleHit> hits;
    for (const PathSample &s : path) {
        if (auto hit = d.feed(s.x, s.y, s.t))
            hits.push_back(*hit);
    }
    return hits;
}

inline std::vector<Circle::CircleDetector::Sample> asSamples(const std::vector<PathSample> &path)
{
    std::vector<Circle::CircleDetector::Sample> out;
    for (const PathSample &s : path)
        out.push_back({s.x, s.y, s.t});
    return out;
}

} // namespace Velto::Testing
