#pragma once

#include "Features/Dictation/Circle/CircleDetector.h"
#include "Features/Dictation/Circle/InkView.h"

#include "Platform/Clock.h"
#include "Platform/Screen/Screens.h"
#include "Platform/Screen/Ticker.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>
#include <memory>

namespace Velto::Design {
class ScreenShareVisibility;
}

namespace Velto::Circle {

class InkPanel;

/// Follows the pointer while a dictation listens: samples it every 16 ms,
/// draws its trace on an overlay over the pointer's screen, finds circles and
/// reports each with its number (1, 2, … from the last start). Owned by the
/// dictation controller for the life of the process; main thread only.
///
/// The ink needs a compositing manager; without one circles are still found
/// and reported, only nothing is drawn. Where the pointer cannot be followed
/// (Wayland) start() does nothing.
class CircleTrail : public QObject {
    Q_OBJECT
public:
    /// Runs on the main thread, once per circle; the hit is in global points.
    using HitHandler = std::function<void(const CircleHit &hit, int number)>;

    CircleTrail(Platform::ScreenSource &screens, Platform::Ticker &ticker, Platform::Clock &clock,
                QObject *parent = nullptr);
    ~CircleTrail() override;

    void start(HitHandler onHit);
    /// Ends sampling; no handler runs after it. The ink fades and the overlay
    /// goes 400 ms later unless a start comes first. Nothing when not listening.
    void stop();

    bool listening() const { return m_listening; }
    int count() const { return m_count; }
    InkView *view() const { return m_view; }
    /// The overlay window; none without a compositing manager.
    InkPanel *panel() const { return m_panel.get(); }
    /// The switches an overlay made from now on follows in screen shares.
    void setScreenShare(Design::ScreenShareVisibility *sharing) { m_sharing = sharing; }
    QRectF screenFrame() const { return m_screenFrame; }
    const CircleDetector &detector() const { return m_detector; }

    static constexpr int tickMs = 16;
    static constexpr int restMs = 450;
    static constexpr int settleMs = 900;
    static constexpr int stopFadeMs = 400;

private:
    void tick();
    void move(const std::optional<Platform::ScreenInfo> &screen);
    std::optional<Platform::ScreenInfo> screenUnderPointer(QPointF p) const;

    Platform::ScreenSource &m_screens;
    Platform::Ticker &m_ticker;
    Platform::Clock &m_clock;
    CircleDetector m_detector;
    std::unique_ptr<InkPanel> m_panel;
    Design::ScreenShareVisibility *m_sharing = nullptr;
    QPointer<InkView> m_view;
    QRectF m_screenFrame;
    HitHandler m_onHit;
    int m_count = 0;
    std::optional<QPointF> m_lastPoint;
    qint64 m_lastMoveMs = 0;
    bool m_listening = false;
};

} // namespace Velto::Circle
