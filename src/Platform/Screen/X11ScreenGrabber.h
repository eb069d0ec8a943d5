#pragma once

#include "Platform/Clock.h"
#include "Platform/Screen/ScreenGrabber.h"

#include <QtCore/QList>

#include <functional>

class QWindow;

namespace Velto::Platform {

/// Grabs from the X11 root window. X11 has no way to leave a client's own
/// windows out of a grab, so the windows `concealed` names (by default every
/// visible window of this app that never takes focus: the ink overlay and the
/// dictation HUD) are made fully transparent for the grab and given back their
/// opacity afterwards; the compositing manager gets a moment to repaint
/// without them. Nothing is asked of the user: preflight is true on X11 and
/// false elsewhere (Wayland allows only the portal's interactive screenshot).
class X11ScreenGrabber final : public ScreenGrabber {
public:
    using WindowList = std::function<QList<QWindow *>()>;
    explicit X11ScreenGrabber(Clock &clock, WindowList concealed = {});

    bool preflight() const override;
    void request() override {}
    QCoro::Task<GrabResult> grab(int screenId, QRect crop, QSize pixels) override;

    /// The default `concealed`: visible top-level windows with
    /// Qt::WindowDoesNotAcceptFocus.
    static QList<QWindow *> overlayWindows();
    /// How long the compositing manager is given to repaint.
    static constexpr int settleMs = 60;

private:
    Clock &m_clock;
    WindowList m_concealed;
};

} // namespace Velto::Platform
