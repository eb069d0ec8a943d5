#pragma once

#include "Design/ScreenCapture.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QRasterWindow>

namespace Velto::Platform {
class Clock;
}

namespace Velto::Circle {

class InkView;

/// The overlay window that shows an InkView over one whole screen. The
/// platform makes it an overlay (frameless, on top, translucent, never
/// focused, letting clicks through); it repaints every frame while the ink
/// moves and stays out of screen shares as the hideCircle setting says,
/// where the system can do that at all.
class InkPanel final : public QRasterWindow, public Design::ShareAware {
    Q_OBJECT
public:
    /// Follows `sharing`'s circle switch; without it, stays hidden in shares.
    InkPanel(InkView *view, Platform::Clock &clock, Design::ScreenShareVisibility *sharing = nullptr);
    InkView *view() const { return m_view; }
    bool hiddenInShares() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<InkView> m_view;
    Platform::Clock &m_clock;
    Design::ScreenShareVisibility *m_sharing;
    QTimer m_frames;
};

} // namespace Velto::Circle
