#include "Platform/Windows/FloatingPanel.h"

#include "Platform/Windows/Compositing.h"
#include "Platform/Windows/X11Windows.h"

#include <QtGui/QRegion>
#include <QtQuick/QQuickItem>

#include <algorithm>
#include <cmath>

namespace Velto::Platform {

FloatingWindow::FloatingWindow(QWindow *parent) : QQuickWindow(parent)
{
    // Not framed by the window manager (override-redirect on X11): a
    // compositor drawing shadows puts one under every framed window, alpha
    // or not, and it showed through the transparent margin as a dark box.
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
             | Qt::NoDropShadowWindowHint | Qt::BypassWindowManagerHint);
    // What is drawn casts its own shadow inside a transparent margin (seen
    // as such only where a compositing manager runs). Qt Quick's basic
    // render loop on OpenGL draws every window with the one context made
    // for the first, the main window, which has no alpha: a window asking
    // for alpha there (a translucent clear colour asks too) would draw
    // nothing at all, so there the floating windows always draw opaque. Its
    // software renderer gives each window a backing store of its own.
    m_alphaAllowed = qgetenv("QSG_RENDER_LOOP") != QByteArrayLiteral("basic")
                     || QQuickWindow::sceneGraphBackend() == QLatin1String("software");
    if (m_alphaAllowed) {
        QSurfaceFormat format = this->format();
        format.setAlphaBufferSize(8);
        setFormat(format);
    }
    setColor(Qt::transparent);
}

void FloatingWindow::showAt(const QRect &frame)
{
    setGeometry(frame);
    X11Windows::markFloating(*this, X11Windows::Focus::never);
    applyLook(); // the native window exists now: its shape goes onto it
    show();
}

void FloatingWindow::setLook(const FloatingLook &look)
{
    m_look = look;
    disconnect(m_follow);
    m_compositing = look.compositing;
    if (m_compositing)
        m_follow = connect(m_compositing, &Compositing::activeChanged, this, [this] { applyLook(); });
    applyLook();
}

void FloatingWindow::setSurface(const QRect &surface, int radius)
{
    if (surface == m_surface && radius == m_radius)
        return;
    m_surface = surface;
    m_radius = radius;
    applyLook();
}

QRegion FloatingWindow::roundedRegion(const QRect &rect, int radius)
{
    const int r = std::clamp(radius, 0, std::min(rect.width(), rect.height()) / 2);
    QRegion region(rect.adjusted(0, r, 0, -r));
    // Each row of the corners, as wide as the circle is at its middle.
    for (int row = 0; row < r; ++row) {
        const double dy = r - row - 0.5;
        const int inset = int(std::lround(r - std::sqrt(double(r) * r - dy * dy)));
        const int width = rect.width() - 2 * inset;
        region += QRect(rect.x() + inset, rect.y() + row, width, 1);
        region += QRect(rect.x() + inset, rect.y() + rect.height() - 1 - row, width, 1);
    }
    return region;
}

void FloatingWindow::resizeEvent(QResizeEvent *event)
{
    QQuickWindow::resizeEvent(event);
    if (m_opaque && m_surface.isEmpty())
        applyLook();
}

bool FloatingWindow::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    // Mapped while hidden: the window manager handled a show after the hide
    // that followed it at once (Escape right after the shortcut, a short tap
    // of the dictation key), and nothing else would take the window off the
    // screen again.
    if (!isVisible() && X11Windows::isMapNotify(eventType, message))
        X11Windows::withdrawAgain(*this);
    return QQuickWindow::nativeEvent(eventType, message, result);
}

void FloatingWindow::applyLook()
{
    // A native window made while nothing composited has no alpha channel
    // (the toolkit picks its visual then) and stays opaque for its life;
    // windows made later take the translucent look.
    if (handle() && m_visualOf != winId()) {
        m_visualOf = winId();
        m_alpha = X11Windows::hasAlpha(*this);
    }
    m_opaque = m_compositing && (!m_compositing->active() || !m_alphaAllowed || (handle() && !m_alpha));
    if (!m_opaque) {
        setColor(Qt::transparent);
        setMask(QRegion());
        return;
    }
    // Without a compositor transparent pixels would show black or stale:
    // the window is filled and its shadow margin cut away.
    QColor fill = m_look.background;
    fill.setAlpha(255);
    setColor(fill);
    const QRect surface = m_surface.isEmpty() ? QRect(QPoint(0, 0), size()) : m_surface;
    if (!surface.isEmpty())
        setMask(roundedRegion(surface, m_radius));
}

namespace {

class WindowPanel final : public FloatingPanel {
public:
    explicit WindowPanel(std::unique_ptr<FloatingWindow> window) : m_window(std::move(window)) {}
    void setContent(QQuickItem *item) override
    {
        if (!item)
            return;
        item->setParentItem(m_window->contentItem());
        item->setParent(m_window.get());
    }
    void setFrame(const QRect &frame) override
    {
        m_frame = frame;
        m_window->setGeometry(frame);
    }
    QRect frame() const override { return m_frame; }
    void show() override
    {
        m_window->showAt(m_frame);
        X11Windows::setClickThrough(*m_window, m_through);
    }
    void hide() override { m_window->hide(); }
    bool isShown() const override { return m_window->isVisible(); }
    bool acceptsFocus() const override { return !(m_window->flags() & Qt::WindowDoesNotAcceptFocus); }
    void setClickThrough(bool through) override
    {
        m_through = through;
        if (m_window->handle())
            X11Windows::setClickThrough(*m_window, through);
    }
    bool clickThrough() const override { return m_through; }
    void setSurface(const QRect &surface, int radius) override { m_window->setSurface(surface, radius); }

private:
    std::unique_ptr<FloatingWindow> m_window;
    QRect m_frame;
    bool m_through = false;
};

} // namespace

WindowPanels::WindowPanels(WindowMaker makeWindow, FloatingLook look)
    : m_makeWindow(std::move(makeWindow)), m_look(std::move(look))
{
}

std::unique_ptr<FloatingPanel> WindowPanels::make(bool hiddenInShares)
{
    auto window = m_makeWindow ? m_makeWindow(hiddenInShares) : std::make_unique<FloatingWindow>();
    window->setLook(m_look);
    return std::make_unique<WindowPanel>(std::move(window));
}

} // namespace Velto::Platform

#include "moc_FloatingPanel.cpp"
