#pragma once

#include <QtCore/QList>
#include <QtGui/QColor>
#include <QtGui/QGradientStops>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

namespace Velto::Design {

/// A band of coloured light that runs around a control's outline to show
/// that something is working. The ring's colours stay fixed on the shape;
/// only the lit window (65 % of the turn) moves, clockwise, with the clock.
namespace Beam {

enum class Palette { colorful, mono };

/// One stroke of the beam.
struct Layer {
    double width;   ///< stroke width, inside the outline
    double blur;    ///< blur radius, 0 for none
    double opacity; ///< strength already applied
    bool clipped;   ///< kept inside the outline
    bool operator==(const Layer &) const = default;
};

/// The ring's colours by location (0 at 3 o'clock, growing clockwise).
QGradientStops ring(Palette palette);
/// The lit window's opacity by location, relative to the start angle.
QGradientStops window();
/// The three moving layers (wide glow, near glow, line) at `strength`.
QList<Layer> layers(double strength);
/// The still ring drawn when motion is reduced.
Layer stillRing(double strength);
/// The window's start angle in degrees at reference time `t` for a turn of
/// `period` seconds (a period of 0 or less stands still).
double angle(double t, double period);
/// The slow hue swing in degrees at reference time `t`: ±18 over 12 s.
double hue(double t);
/// `color` with its hue turned by `degrees`.
QColor rotateHue(const QColor &color, double degrees);

} // namespace Beam

/// Paints the beam for one moment (angle and hue given) around a circle or
/// a rounded rectangle inset `inset` pixels from the item's edges, so the
/// near glow may spread outside the outline.
class BorderBeamItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool colorful READ colorful WRITE setColorful NOTIFY changed)
    Q_PROPERTY(double strength READ strength WRITE setStrength NOTIFY changed)
    Q_PROPERTY(double angle READ angle WRITE setAngle NOTIFY changed)
    Q_PROPERTY(double hue READ hue WRITE setHue NOTIFY changed)
    Q_PROPERTY(bool still READ still WRITE setStill NOTIFY changed)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY changed)
    Q_PROPERTY(double inset READ inset WRITE setInset NOTIFY changed)
public:
    explicit BorderBeamItem(QQuickItem *parent = nullptr);

    bool colorful() const { return m_colorful; }
    void setColorful(bool on);
    double strength() const { return m_strength; }
    void setStrength(double s);
    double angle() const { return m_angle; }
    void setAngle(double a);
    double hue() const { return m_hue; }
    void setHue(double h);
    bool still() const { return m_still; }
    void setStill(bool on);
    /// Corner radius of the outline; negative: a circle (or capsule).
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double r);
    double inset() const { return m_inset; }
    void setInset(double i);

    void paint(QPainter *painter) override;

signals:
    void changed();

private:
    template <typename T>
    void assign(T &field, T value);

    bool m_colorful = true;
    double m_strength = 1;
    double m_angle = 0;
    double m_hue = 0;
    bool m_still = false;
    double m_cornerRadius = -1;
    double m_inset = 8;
};

} // namespace Velto::Design
