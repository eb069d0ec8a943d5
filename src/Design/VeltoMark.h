#pragma once

#include <QtGui/QColor>
#include <QtGui/QPainterPath>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

namespace Velto::Design {

/// The brand mark's outline, parsed once from its path data (a 208-unit
/// box centred on the origin) and fitted to any rectangle.
namespace SphereShape {

/// The outline in its own units; built once, shared by every mark.
const QPainterPath &base();
/// The outline scaled by min(width, height) / 208 and centred in `rect`.
QPainterPath path(const QRectF &rect);
/// The mark's rotation in degrees at `t` seconds of the reference clock:
/// one clockwise turn every 2.4 s.
double spinAngle(double t);

} // namespace SphereShape

/// Fills the fitted outline in one colour (non-zero rule, antialiased).
class SphereShapeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
public:
    explicit SphereShapeItem(QQuickItem *parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    void paint(QPainter *painter) override;

signals:
    void colorChanged();

private:
    QColor m_color = Qt::white;
};

} // namespace Velto::Design
