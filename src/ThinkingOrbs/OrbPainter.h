#pragma once

#include "ThinkingOrbs/Engine/Core.h"

#include <QtGui/QColor>

#include <optional>

class QImage;
class QPainter;

namespace Velto::Orbs {

/// Paints orb frames with a QPainter: all lines first, then all dots, each in
/// frame order, in canvas points from the painter's origin.
class OrbPainter {
public:
    static void paint(QPainter &painter, const OrbFrame &frame, bool dark, const std::optional<QColor> &tint);

    /// The same picture drawn straight into `image` (premultiplied ARGB32,
    /// already cleared) at `scale` device pixels per point. Lines go through
    /// QPainter; dots are filled by a small coverage rasteriser, several times
    /// cheaper than QPainter's antialiased ellipses at orb sizes.
    static void render(QImage &image, const OrbFrame &frame, bool dark, const std::optional<QColor> &tint,
                       double scale);

    /// The ink of a dot or line: the grey `white` (inverted when dark) at
    /// opacity `a`, or with a tint the tint made more opaque where the grey
    /// would be darker on a light background.
    static QColor colour(double white, double a, bool dark, const std::optional<QColor> &tint);

    /// The grey level as painted: whole steps of 1/255, halves rounded up.
    static double grey(double white, bool dark);
};

} // namespace Velto::Orbs
