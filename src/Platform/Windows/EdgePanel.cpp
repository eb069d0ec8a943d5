#include "Platform/Windows/EdgePanel.h"

#include "Platform/Windows/X11Windows.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <QtCore/QElapsedTimer>
#include <QtCore/QEasingCurve>
#include <QtCore/QTimer>

namespace Velto::Platform {

EdgeWindow::EdgeWindow(QWindow *parent) : FloatingWindow(parent)
{
    setTitle(QStringLiteral("Velto recording"));
    // It may take the keyboard, which only a window the manager frames gets.
    setFlag(Qt::BypassWindowManagerHint, false);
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
        // A plain timer steps the move, not Qt's animation clock: that one
        // may advance only while a window draws, and a panel still at its
        // old size would catch the clicks meant for what lies under it.
        m_move = new QTimer(m_window.get());
        m_move->setInterval(16);
        QObject::connect(m_move, &QTimer::timeout, m_window.get(), [this] { step(); });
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
        m_from = m_window->geometry();
        m_clock.start();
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
        for (const QMetaObject::Connection &connection : m_moved)
            QObject::disconnect(connection);
        m_moved.clear();
        if (!moved)
            return;
        // A size change is a move too for whoever keeps a point of the
        // frame other than its corner: a move's last step may change the
        // width alone. One change of the frame emits up to four signals,
        // all after the new frame is in: it is reported once.
        QWindow *window = m_window.get();
        const auto report = [window, moved, reported = std::make_shared<QRect>()] {
            if (window->geometry() == *reported)
                return;
            *reported = window->geometry();
            moved(*reported);
        };
        m_moved = {QObject::connect(window, &QWindow::xChanged, window, report),
                   QObject::connect(window, &QWindow::yChanged, window, report),
                   QObject::connect(window, &QWindow::widthChanged, window, report),
                   QObject::connect(window, &QWindow::heightChanged, window, report)};
    }

private:
    // One step of the move to m_frame, eased in and out; the last lands on
    // it exactly.
    void step()
    {
        const qreal t = std::min<qreal>(1, qreal(m_clock.elapsed()) / moveMs);
        if (t >= 1) {
            m_move->stop();
            m_window->setGeometry(m_frame);
            return;
        }
        const qreal k = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(t);
        const auto mix = [k](int a, int b) { return a + qRound((b - a) * k); };
        m_window->setGeometry(QRect(mix(m_from.x(), m_frame.x()), mix(m_from.y(), m_frame.y()),
                                    mix(m_from.width(), m_frame.width()), mix(m_from.height(), m_frame.height())));
    }

    std::unique_ptr<EdgeWindow> m_window;
    QTimer *m_move = nullptr;
    QElapsedTimer m_clock;
    QRect m_from;
    QRect m_frame;
    std::vector<QMetaObject::Connection> m_moved;
};

} // namespace

WindowEdgePanels::WindowEdgePanels(Fill fill, WindowMaker makeWindow, FloatingLook look)
    : m_fill(std::move(fill)), m_makeWindow(std::move(makeWindow)), m_look(std::move(look))
{
}

std::unique_ptr<EdgePanel> WindowEdgePanels::make()
{
    auto window = m_makeWindow ? m_makeWindow() : std::make_unique<EdgeWindow>();
    window->setLook(m_look);
    if (m_fill)
        m_fill(*window);
    return std::make_unique<WindowEdgePanel>(std::move(window));
}

} // namespace Velto::Platform

#include "moc_EdgePanel.cpp"
