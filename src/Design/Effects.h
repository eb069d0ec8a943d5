#pragma once

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

namespace Velto::Design {

/// The shadow images of one caster as it changes size or look: the last one
/// is kept, and a caster larger than its corners and blur is stitched from a
/// small tile blurred once per look, so a growing window is not blurred
/// again at every size.
class ShadowImages {
public:
    /// As SoftShadow::render gives it, to within rounding.
    QImage image(QSizeF size, double radius, double blur, const QColor &color, double scale);

private:
    struct Look {
        double radius = 0;
        double blur = 0;
        QColor color;
        double scale = 0;
        bool operator==(const Look &o) const;
    };
    /// Null when the tile's pixels would not line up with the caster's.
    QImage stitched(QSizeF size, const Look &look);

    QImage m_tile;
    Look m_tileLook;
    QSizeF m_tileSize;
    QImage m_last;
    Look m_lastLook;
    QSizeF m_lastSize;
};

/// A soft drop shadow of a rounded rectangle, drawn into an item `blur`
/// pixels larger than the caster on every side (Shadow.qml places it).
/// The offsets are for the placing side; painting ignores them.
class SoftShadow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(double blur READ blur WRITE setBlur NOTIFY changed)
    Q_PROPERTY(double offsetX READ offsetX WRITE setOffsetX NOTIFY changed)
    Q_PROPERTY(double offsetY READ offsetY WRITE setOffsetY NOTIFY changed)
public:
    explicit SoftShadow(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &c);
    double radius() const { return m_radius; }
    void setRadius(double r);
    double blur() const { return m_blur; }
    void setBlur(double b);
    double offsetX() const { return m_offsetX; }
    void setOffsetX(double x);
    double offsetY() const { return m_offsetY; }
    void setOffsetY(double y);

    void paint(QPainter *painter) override;

    /// The shadow of a `size` rounded rectangle of corner `radius`, blurred
    /// by `blur`, as an alpha image `2 * blur` larger on each axis.
    static QImage render(QSizeF size, double radius, double blur, const QColor &color, double scale);
    /// Blurs a premultiplied ARGB image in place by about `radius` pixels.
    static void blur(QImage &image, double radius);

signals:
    void changed();

private:
    QColor m_color = QColor(0, 0, 0, 80);
    double m_radius = 0;
    double m_blur = 8;
    double m_offsetX = 0;
    double m_offsetY = 0;
    ShadowImages m_images;
};

} // namespace Velto::Design
