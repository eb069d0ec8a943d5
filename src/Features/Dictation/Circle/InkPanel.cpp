/*
 * Shows an InkView in a window and repaints it only while there is something to animate. A change
 * in the view starts the frame timer, which stops itself once the view reports no more animation.
 */
#include "Features/Dictation/Circle/InkPanel.h"

#include "Features/Dictation/Circle/InkView.h"

#include "Platform/Clock.h"

#include <QtGui/QPainter>

namespace Velto::Circle {

InkPanel::InkPanel(InkView *view, Platform::Clock &clock, Design::ScreenShareVisibility *sharing)
    : m_view(view), m_clock(clock), m_sharing(sharing)
{
    m_frames.setInterval(16);
    m_frames.setTimerType(Qt::PreciseTimer);
    connect(&m_frames, &QTimer::timeout, this, [this] {
        // Requested before the check, so the state in which the animation ended is still painted
        // once.
        update();
        if (!m_view || !m_view->animating(m_clock.uptimeMs()))
            m_frames.stop();
    });
    if (view) {
        connect(view, &InkView::changed, this, [this] {
            update();
            if (!m_frames.isActive())
                m_frames.start();
        });
    }
    if (m_sharing)
        m_sharing->applyTo(this);
}

bool InkPanel::hiddenInShares() const
{
    // Without the switches the ink counts as hidden.
    return m_sharing ? m_sharing->circleHidden() : true;
}

void InkPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Source mode overwrites the previous frame with transparency; blending a transparent fill
    // would leave the old ink in place.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(QPoint(0, 0), size()), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (m_view)
        m_view->paint(painter, m_clock.uptimeMs());
}

} // namespace Velto::Circle

#include "moc_InkPanel.cpp"
