/*
 * Keeps one screen's ink as a list of layers and turns that list into pixels for whatever moment
 * the caller names. Strokes and hits change the layers at once, while the visible change comes
 * from animations stored in them, which painting evaluates without altering anything. Delayed
 * steps run as coroutines on the clock; they hold weak references and look at the layer's attached
 * flag after waiting, so a view or layer that has gone is left alone. The hit list is a subset of
 * the layer list, naming the rings and badges that a general fade still has to reach.
 */
#include "Features/Dictation/Circle/InkView.h"

#include "Features/Dictation/Circle/CircleBadge.h"

#include "Core/Async/Tasks.h"
#include "Design/Theme.h"

#include <QtCore/QPointer>
#include <QtGui/QColorSpace>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace Velto::Circle {

namespace {

// Waits on the clock; a cancelled wait counts as elapsed.
QCoro::Task<> pause(Platform::Clock &clock, int ms)
{
    try {
        co_await clock.sleep(std::chrono::milliseconds(ms));
    } catch (...) {
    }
}

QCoro::Task<> removeAfter(Platform::Clock &clock, QPointer<InkView> view, std::weak_ptr<InkView::Layer> layer, int ms,
                          std::function<void(InkView &, const InkView::LayerPtr &)> remove)
{
    // Nothing is kept alive during the wait. The layer is locked and the view tested only
    // afterwards, on the state they have then.
    co_await pause(clock, ms);
    auto l = layer.lock();
    if (view && l && l->attached)
        remove(*view, l);
}

} // namespace

qreal InkView::Animation::valueAt(qint64 nowMs) const
{
    // This also catches a zero duration before the division below. A time before the start is
    // clamped to p = 0 and gives the start value.
    if (durationMs <= 0 || nowMs >= startMs + durationMs)
        return to;
    qreal p = std::clamp(qreal(nowMs - startMs) / qreal(durationMs), 0.0, 1.0);
    // Cubic ease-out: fast at first, then slowing. At half time p becomes 1 - 0.125 = 0.875, so a
    // scale going from 1.04 to 1 already stands at 1.005.
    if (easeOut)
        p = 1 - (1 - p) * (1 - p) * (1 - p);
    return from + (to - from) * p;
}

InkView::InkView(QSizeF size, qreal scale, Platform::Clock &clock, QObject *parent)
    : QObject(parent), m_size(size), m_scale(scale), m_clock(clock)
{
}

void InkView::ink(QPointF p, bool newStroke)
{
    // Ending the old stroke clears the pointer, which sends this point to the branch that starts a
    // new layer.
    if (newStroke)
        endStroke();
    if (m_stroke && !m_strokeEmpty) {
        m_stroke->path.lineTo(p);
    } else {
        m_stroke = std::make_shared<Layer>();
        m_stroke->kind = Layer::Kind::stroke;
        m_stroke->path.moveTo(p);
        m_strokeEmpty = false;
        m_layers.append(m_stroke);
    }
    emit changed();
}

void InkView::endStroke()
{
    // Only the pointer is let go. The layer stays in the list until its fade is over, so an old
    // trace can fade while a new one is drawn.
    if (m_stroke && !m_strokeEmpty) {
        fade(m_stroke, strokeFadeMs);
        m_stroke.reset();
        m_strokeEmpty = true;
    }
}

void InkView::snap(QRectF bbox, int number, int settleAfterMs)
{
    if (m_stroke) {
        fade(m_stroke, snapFadeMs);
        m_stroke.reset();
    }
    m_strokeEmpty = true;
    // The box grows by 4 and the ellipse comes back in by 1, half the 2-point pen, so the line's
    // outer edge touches the grown box. A box from 100 to 140 becomes 96 to 144, with the ellipse
    // running from 97 to 143.
    const QRectF f = bbox.adjusted(-4, -4, 4, 4);
    const qint64 t = now();

    auto ring = std::make_shared<Layer>();
    ring->kind = Layer::Kind::ring;
    ring->path.addEllipse(f.adjusted(1, 1, -1, -1));
    ring->position = f.center();
    ring->scale = Animation{1.04, 1, t, 180, true};
    auto badge = std::make_shared<Layer>();
    badge->kind = Layer::Kind::badge;
    badge->position = QPointF(f.right(), f.bottom()); // the top-right corner, y up
    badge->side = 22;
    badge->number = number;
    badge->image = CircleBadge::badgeImage(number, 22, m_scale);
    badge->scale = Animation{0.6, 1, t, 200, true};
    m_layers.append(ring);
    m_layers.append(badge);
    m_hitLayers.append(ring);
    m_hitLayers.append(badge);
    emit changed();

    std::weak_ptr<Layer> weakRing = ring, weakBadge = badge;
    QPointer<InkView> self(this);
    Platform::Clock *clock = &m_clock;
    // The state goes in as parameters, which are copied into the coroutine's frame. Captures would
    // live in the temporary lambda and be gone after the first suspension.
    Velto::spawn([](Platform::Clock *clock, QPointer<InkView> self, std::weak_ptr<Layer> weakRing,
                    std::weak_ptr<Layer> weakBadge, int ms, int number) -> QCoro::Task<> {
        co_await pause(*clock, ms);
        auto r = weakRing.lock();
        auto b = weakBadge.lock();
        if (!self || !r || !b || !r->attached || !b->attached)
            co_return;
        self->fade(r, 400);
        // Off the hit list, the ring's fade is not started again by a later fadeAll(). The badge
        // stays listed.
        self->m_hitLayers.removeAll(r);
        b->image = CircleBadge::badgeImage(number, 16, self->m_scale);
        // The animation must read the old side before the next line overwrites it: it runs from 22
        // to 16, and the side then holds the resting value. The new image is drawn stretched until
        // the shrinking ends.
        b->resize = Animation{b->side, 16, clock->uptimeMs(), 250, false};
        b->side = 16;
        emit self->changed();
    }(clock, self, weakRing, weakBadge, settleAfterMs, number));
}

void InkView::fadeAll(int ms)
{
    endStroke();
    for (const LayerPtr &l : std::as_const(m_hitLayers))
        fade(l, ms);
    // The layers themselves stay in the main list until their fades remove them; a second call
    // finds nothing here to fade again.
    m_hitLayers.clear();
}

void InkView::clearAll()
{
    if (m_stroke)
        m_stroke->attached = false;
    m_stroke.reset();
    m_strokeEmpty = true;
    // Waiting coroutines test this flag, so a layer that someone else still holds is not faded or
    // resized after the clearing.
    for (const LayerPtr &l : std::as_const(m_layers))
        l->attached = false;
    m_hitLayers.clear();
    m_layers.clear();
    emit changed();
}

void InkView::fade(const LayerPtr &layer, int ms)
{
    const qint64 t = now();
    // Starting from the opacity shown right now avoids a jump. A stroke halfway through a linear
    // fade goes on from 0.5, not from 1.
    const qreal presented = layer->fade ? layer->fade->valueAt(t) : layer->opacity;
    layer->fade = Animation{presented, 0, t, ms, false};
    layer->opacity = 0;
    emit changed();
    // The extra 20 ms let the fade reach zero before the layer is taken off the lists.
    Velto::spawn(removeAfter(m_clock, QPointer<InkView>(this), layer, ms + 20,
                             [](InkView &view, const LayerPtr &l) { view.detach(l); }));
}

void InkView::detach(const LayerPtr &layer)
{
    layer->attached = false;
    m_layers.removeAll(layer);
    m_hitLayers.removeAll(layer);
    emit changed();
}

bool InkView::animating(qint64 nowMs) const
{
    // Finished animations stay stored in their layers, so what counts is whether the end time has
    // passed, not whether one is set.
    for (const LayerPtr &l : m_layers) {
        if ((l->fade && l->fade->runningAt(nowMs)) || (l->scale && l->scale->runningAt(nowMs))
            || (l->resize && l->resize->runningAt(nowMs)))
            return true;
    }
    return false;
}

void InkView::paint(QPainter &painter, qint64 nowMs) const
{
    const qreal height = m_size.height();
    const auto toWindow = [height](QPointF p) { return QPointF(p.x(), height - p.y()); };
    // Mirrors y: in a view 800 high, a point at y = 100 lands at 700.
    const QTransform flip(1, 0, 0, -1, 0, height);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const LayerPtr &l : m_layers) {
        const qreal opacity = l->fade ? l->fade->valueAt(nowMs) : l->opacity;
        if (opacity <= 0)
            continue;
        painter.setOpacity(opacity);
        const qreal s = l->scale ? l->scale->valueAt(nowMs) : 1.0;
        switch (l->kind) {
        case Layer::Kind::stroke: {
            const QPainterPath path = flip.map(l->path);
            painter.setBrush(Qt::NoBrush);
            // A soft dark edge keeps the white trace visible on light pages.
            for (const auto &[width, alpha] : {std::pair{8.5, 0.08}, std::pair{6.5, 0.12}, std::pair{4.5, 0.2}}) {
                painter.setPen(
                    QPen(QColor(0, 0, 0, int(255 * alpha)), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter.drawPath(path);
            }
            painter.setPen(
                QPen(QColor(255, 255, 255, int(255 * 0.95)), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPath(path);
            break;
        }
        case Layer::Kind::ring: {
            const QPointF c = toWindow(l->position);
            // Qt applies the leftmost transform first: flip, move the centre to the origin, scale,
            // move back. Mapping the path instead of scaling the painter keeps the pen 2 points
            // wide throughout.
            const QTransform t = flip * QTransform::fromTranslate(-c.x(), -c.y()) * QTransform::fromScale(s, s)
                                 * QTransform::fromTranslate(c.x(), c.y());
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(Design::Theme::primary(), 2));
            painter.drawPath(t.map(l->path));
            break;
        }
        case Layer::Kind::badge: {
            // Resizing and the pop-in scale multiply, so a 22-point badge starts at 22 * 0.6 =
            // 13.2 points.
            const qreal side = (l->resize ? l->resize->valueAt(nowMs) : l->side) * s;
            const QPointF c = toWindow(l->position);
            painter.drawImage(QRectF(c.x() - side / 2, c.y() - side / 2, side, side), l->image);
            break;
        }
        }
    }
    painter.restore();
}

QImage InkView::render(qint64 nowMs) const
{
    QImage image((m_size * m_scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setColorSpace(QColorSpace::SRgb);
    // A new QImage holds undefined pixels, so it has to be cleared before painting.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // With this scale paint() can go on working in points: a view of 1440 by 900 at scale 2 fills
    // 2880 by 1800 pixels.
    painter.scale(m_scale, m_scale);
    paint(painter, nowMs);
    return image;
}

} // namespace Velto::Circle

#include "moc_InkView.cpp"
