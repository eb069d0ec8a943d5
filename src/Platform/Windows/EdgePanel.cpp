#include "Platform/Windows/EdgePanel.h"

#include "Platform/Windows/X11Windows.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QVariantAnimation>

namespace Velto::Platform {

EdgeWindow::EdgeWindow(QWindow *parent) : FloatingWindow(parent)
{
    setTitle(QStringLiteral("Velto recording"));
}

void EdgeWindow::takeKeyboard()
{
    if (!m_keyboard) {
        m_keyboard = true;
        setFlag(Qt::WindowDoesNotAcceptFocus, false);
        // The manager reads the input hint again from the new properties.
        X11Windows::markFloating(*this, X11Windows::Focus::allowed);
        emit keyboardTakenChanged();
    }
    requestActivate();
}

void EdgeWindow::showUnfocused()
{
    X11Windows::markFloating(*this, m_keyboard ? X11Windows::Focus::allowed : X11Windows::Focus::never);
    show();
    raise();
}

void EdgeWindow::giveUpKeyboard()
{
    if (!m_keyboard)
        return;
    m_keyboard = false;
    setFlag(Qt::WindowDoesNotAcceptFocus, true);
    emit keyboardTakenChanged();
}

namespace {

class WindowEdgePanel final : public EdgePanel {
public:
    explicit WindowEdgePanel(std::unique_ptr<EdgeWindow> window) : m_window(std::move(window))
    {
        // A window's geometry is no Qt property, so the move drives it.
        m_move = new QVariantAnimation(m_window.get());
        m_move->setDuration(moveMs);
        m_move->setEasingCurve(QEasingCurve::InOutQuad);
        QObject::connect(m_move, &QVariantAnimation::valueChanged, m_window.get(),
                         [window = m_window.get()](const QVariant &value) { window->setGeometry(value.toRect()); });
    }
    ~WindowEdgePanel() override { close(); }

    void setFrame(const QRect &frame, bool animated) override
    {
        m_frame = frame;
        m_move->stop();
        if (!animated || !m_window->isVisible()) {
            m_window->setGeometry(frame);
            return;
        }
        m_move->setStartValue(m_window->geometry());
        m_move->setEndValue(frame);
        m_move->start();
    }
    QRect frame() const override { return m_frame; }
    void showFront() override
    {
        m_window->setGeometry(m_frame);
        m_window->showUnfocused();
    }
    void close() override
    {
        m_move->stop();
        m_window->hide();
    }
    bool isKey() const override { return m_window->isActive(); }
    void hide() override
    {
        m_move->stop();
        m_window->hide();
        m_window->giveUpKeyboard();
    }
    void makeKey() override { m_window->takeKeyboard(); }
    void setMoved(std::function<void(const QRect &)> moved) override
    {
        QObject::disconnect(m_movedX);
        QObject::disconnect(m_movedY);
        if (!moved)
            return;
        const auto report = [window = m_window.get(), moved] { moved(window->geometry()); };
        m_movedX = QObject::connect(m_window.get(), &QWindow::xChanged, m_window.get(), report);
        m_movedY = QObject::connect(m_window.get(), &QWindow::yChanged, m_window.get(), report);
    }

private:
    std::unique_ptr<EdgeWindow> m_window;
    QVariantAnimation *m_move = nullptr;
    QRect m_frame;
    QMetaObject::Connection m_movedX;
    QMetaObject::Connection m_movedY;
};

} // namespace

WindowEdgePanels::WindowEdgePanels(Fill fill, WindowMaker makeWindow)
    : m_fill(std::move(fill)), m_makeWindow(std::move(makeWindow))
{
}

std::unique_ptr<EdgePanel> WindowEdgePanels::make()
{
    auto window = m_makeWindow ? m_makeWindow() : std::make_unique<EdgeWindow>();
    if (m_fill)
        m_fill(*window);
    return std::make_unique<WindowEdgePanel>(std::move(window));
}

} // namespace Velto::Platform
