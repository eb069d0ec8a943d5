#pragma once

#include <QtCore/QPointF>
#include <QtGui/QImage>

class QPainter;

namespace Velto::Circle {

/// The numbered badge of a circle capture: a disc in the primary colour with
/// the white number, used by the ink overlay and the pictures.
namespace CircleBadge {

/// Draws the badge centred on `center` (painter coordinates, y down).
void drawBadge(QPainter &painter, QPointF center, int number, qreal diameter);

/// The badge alone, ceil(diameter × scale) pixels square, with the scale as
/// its device pixel ratio; a null image when that comes out as no pixels.
QImage badgeImage(int number, qreal diameter, qreal scale);

} // namespace CircleBadge

} // namespace Velto::Circle
