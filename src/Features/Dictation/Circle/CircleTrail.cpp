/*
 * Runs the pointer-following loop of a listening dictation. Each tick reads the pointer, moves the
 * overlay if the pointer has changed screens, feeds the detector, passes the point to the ink
 * view, and reports a hit to the handler. start() resets the stroke and the count; stop() ends the
 * ticks at once but leaves the overlay up for the fade.
 */
#include "Features/Dictation/Circle/CircleTrail.h"

#include "Features/Dictation/Circle/InkPanel.h"
#include "Features/Dictation/Circle/InkView.h"

#include "Core/Async/Tasks.h"

namespace Velto::Circle {

CircleTrail::CircleTrail(Platform::ScreenSource &screens, Platform::Ticker &ticker, Platform::Clock &clock,
                         QObject *parent)
    : QObject(parent), m_screens(screens), m_ticker(ticker), m_clock(clock)
{
}

CircleTrail::~CircleTrail()
{
    m_ticker.stop();
}

void CircleTrail::start(HitHandler onHit)
{
    if (!m_screens.pointerTracking())
        return;
    m_ticker.stop();
    m_onHit = std::move(onHit);
    m_detector.reset();
    m_count = 0;
    m_lastPoint.reset();
    m_lastMoveMs = m_clock.uptimeMs();
    m_listening = true;
    move(screenUnderPointer(m_screens.pointer()));
    // move() keeps the existing view when the screen is unchanged, so ink from the last run may
    // still be there.
    if (m_view)
        m_view->clearAll();
    if (m_panel) {
        m_panel->show();
        m_panel->raise();
    }
    m_ticker.start(std::chrono::milliseconds(tickMs), [self = QPointer<CircleTrail>(this)] {
        if (self)
            self->tick();
    });
}

void CircleTrail::stop()
{
    if (!m_listening)
        return;
    m_listening = false;
    m_ticker.stop();
    m_onHit = nullptr;
    m_detector.reset();
    if (m_view)
        m_view->fadeAll(stopFadeMs);
    // The lambda captures nothing and gets its values as parameters, which the coroutine keeps;
    // captures would die with the closure at the first wait. A start() during the fade sets
    // m_listening, and the overlay is then left alone.
    Velto::spawn([](Platform::Clock *clock, QPointer<CircleTrail> self, QPointer<InkPanel> panel) -> QCoro::Task<> {
        try {
            co_await clock->sleep(std::chrono::milliseconds(stopFadeMs));
        } catch (...) {
            // A cancelled wait counts as elapsed.
        }
        if (!self || self->m_listening)
            co_return;
        if (panel)
            panel->hide();
        if (self->m_view)
            self->m_view->clearAll();
    }(&m_clock, QPointer<CircleTrail>(this), QPointer<InkPanel>(m_panel.get())));
}

std::optional<Platform::ScreenInfo> CircleTrail::screenUnderPointer(QPointF p) const
{
    return Platform::ScreenSource::screenAt(m_screens.screens(), p, m_screens.mainScreen());
}

void CircleTrail::tick()
{
    if (!m_listening || !m_view)
        return;
    const QPointF p = m_screens.pointer();
    const qint64 now = m_clock.uptimeMs();
    if (!Platform::ScreenSource::contains(m_screenFrame, p)) {
        if (auto screen = screenUnderPointer(p)) {
            // No circle spans two screens: the stroke starts again there.
            move(screen);
            m_detector.reset();
            m_lastPoint.reset();
        }
    }
    if (!m_lastPoint || *m_lastPoint != p) {
        m_lastPoint = p;
        m_lastMoveMs = now;
        const auto hit = m_detector.feed(p.x(), p.y(), now);
        // The frame is y up, so topLeft() is its corner with the smallest x and y; the view gets
        // points relative to it, still y up.
        const QPointF origin = m_screenFrame.topLeft();
        // Must follow feed(), as broke() describes only the latest sample.
        m_view->ink(p - origin, m_detector.broke());
        if (hit) {
            ++m_count;
            m_view->snap(hit->bbox.translated(-origin), m_count, settleMs);
            // Called through a copy, because a handler that calls stop() clears m_onHit while it
            // is still running.
            if (HitHandler handler = m_onHit)
                handler(*hit, m_count);
        }
    } else if (now - m_lastMoveMs > restMs) {
        // Samples at an unchanged position are not fed, so the detector sees a rest as a gap in
        // time. Its limit is also 450 ms, which keeps the drawn and the detected strokes in step.
        m_view->endStroke();
    }
}

void CircleTrail::move(const std::optional<Platform::ScreenInfo> &screen)
{
    if (!screen)
        return;
    if (m_view && screen->frame == m_screenFrame) {
        if (m_panel)
            m_panel->raise();
        return;
    }
    if (m_panel)
        m_panel->hide();
    auto *view = new InkView(screen->frame.size(), screen->scale, m_clock, this);
    std::unique_ptr<InkPanel> panel;
    // Without overlay support the view still exists with no panel, so tick() goes on finding
    // circles.
    if (m_screens.overlaysSupported(screen->id)) {
        panel = std::make_unique<InkPanel>(view, m_clock, m_sharing);
        m_screens.prepareOverlay(*panel, screen->id);
        panel->show();
        panel->raise();
    }
    // Destroys the old panel before its view is scheduled for deletion below.
    m_panel = std::move(panel);
    if (m_view)
        m_view->deleteLater();
    m_view = view;
    m_screenFrame = screen->frame;
}

} // namespace Velto::Circle

#include "moc_CircleTrail.cpp"
