#include "Platform/Windows/FloatingPanel.h"

#include "Platform/Windows/X11Windows.h"

#include <QtQuick/QQuickItem>

namespace Velto::Platform {

FloatingWindow::FloatingWindow(QWindow *parent) : QQuickWindow(parent)
{
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
             | Qt::NoDropShadowWindowHint);
    // What is drawn casts its own shadow inside a transparent margin (seen
    // as such only where a compositing manager runs).
    QSurfaceFormat format = this->format();
    format.setAlphaBufferSize(8);
    setFormat(format);
    setColor(Qt::transparent);
}

void FloatingWindow::showAt(const QRect &frame)
{
    setGeometry(frame);
    X11Windows::markFloating(*this, X11Windows::Focus::never);
    show();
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
        X11Windows::setClickThrough(*m_window, through);
    }
    bool clickThrough() const override { return m_through; }

private:
    std::unique_ptr<FloatingWindow> m_window;
    QRect m_frame;
    bool m_through = false;
};

} // namespace

WindowPanels::WindowPanels(WindowMaker makeWindow) : m_makeWindow(std::move(makeWindow)) {}

std::unique_ptr<FloatingPanel> WindowPanels::make(bool hiddenInShares)
{
    auto window = m_makeWindow ? m_makeWindow(hiddenInShares) : std::make_unique<FloatingWindow>();
    return std::make_unique<WindowPanel>(std::move(window));
}

} // namespace Velto::Platform

#include "moc_FloatingPanel.cpp"
