#pragma once

#include "Platform/Clock.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QRectF>
#include <QtGui/QImage>
#include <QtGui/QPainterPath>

#include <memory>
#include <optional>

class QPainter;

namespace Velto::Circle {

/// What the ink overlay of one screen shows: the white trace of the pointer,
/// and for each circle found a ring in the primary colour with a numbered
/// badge. Positions are view points with the origin at the bottom-left (a
/// global point minus the screen's origin); painting turns them into the
/// window's top-left pixels. Animations run on the given clock, so they can
/// be stepped in tests and painted at any moment.
class InkView : public QObject {
    Q_OBJECT
public:
    /// A linear or eased change of one value over time.
    struct Animation {
        qreal from = 0;
        qreal to = 0;
        qint64 startMs = 0;
        qint64 durationMs = 0;
        bool easeOut = false;
        qreal valueAt(qint64 nowMs) const;
        bool runningAt(qint64 nowMs) const { return nowMs < startMs + durationMs; }
    };

    struct Layer {
        enum class Kind { stroke, ring, badge };
        Kind kind = Kind::stroke;
        QPainterPath path; ///< stroke and ring: view points
        QPointF position;  ///< badge: centre; ring: centre the scale runs about
        qreal side = 0;    ///< badge: side in points
        int number = 0;    ///< badge: the circle's number
        QImage image;      ///< badge: the rendered badge
        qreal opacity = 1; ///< the value after any fade
        std::optional<Animation> fade;
        std::optional<Animation> scale;
        std::optional<Animation> resize; ///< badge side
        bool attached = true;            ///< still on the view
    };
    using LayerPtr = std::shared_ptr<Layer>;

    InkView(QSizeF size, qreal scale, Platform::Clock &clock, QObject *parent = nullptr);

    /// Adds a point to the stroke, first ending it when `newStroke`.
    void ink(QPointF p, bool newStroke);
    /// Fades the stroke out over 300 ms.
    void endStroke();
    /// Replaces the stroke by a ring round `bbox` and badge `number`; after
    /// `settleAfterMs` the ring fades and the badge shrinks to 16 points.
    void snap(QRectF bbox, int number, int settleAfterMs);
    /// Fades the stroke (300 ms) and every ring and badge (`ms`).
    void fadeAll(int ms);
    /// Removes everything at once.
    void clearAll();

    /// Paints the view's layers as they look at `nowMs`, in window
    /// coordinates (points, top-left origin).
    void paint(QPainter &painter, qint64 nowMs) const;
    /// The whole view at device pixels, transparent where nothing is drawn.
    QImage render(qint64 nowMs) const;
    /// Whether something still moves at `nowMs`.
    bool animating(qint64 nowMs) const;

    QSizeF size() const { return m_size; }
    qreal scale() const { return m_scale; }
    const QList<LayerPtr> &layers() const { return m_layers; }
    const QList<LayerPtr> &hitLayers() const { return m_hitLayers; }
    bool strokeEmpty() const { return m_strokeEmpty; }
    LayerPtr stroke() const { return m_stroke; }

    static constexpr int strokeFadeMs = 300;
    static constexpr int snapFadeMs = 150;

signals:
    /// Something was added, removed or started moving: the window repaints.
    void changed();

private:
    void fade(const LayerPtr &layer, int ms);
    void detach(const LayerPtr &layer);
    qint64 now() const { return m_clock.uptimeMs(); }

    QSizeF m_size;
    qreal m_scale;
    Platform::Clock &m_clock;
    LayerPtr m_stroke;
    bool m_strokeEmpty = true;
    QList<LayerPtr> m_layers;    // bottom first
    QList<LayerPtr> m_hitLayers; // rings and badges shown
};

} // namespace Velto::Circle
