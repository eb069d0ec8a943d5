#include "Platform/Windows/EdgePanel.h"

#include "Platform/Windows/X11Windows.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include <QtCore/QDebug>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEasingCurve>
#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>

namespace Velto::Platform {

namespace {

// How often and how long a show waits for the window manager to let go of
// a window it framed until a moment ago.
constexpr int releasePollMs = 10;
constexpr int releaseWaitLimit = 100;

} // namespace

EdgeWindow::EdgeWindow(QWindow *parent) : FloatingWindow(parent)
{
    setTitle(QStringLiteral("Velto recording"));
    // It may take the keyboard, which only a window the manager frames gets.
    setFlag(Qt::BypassWindowManagerHint, false);
    m_release = new QTimer(this);
    m_release->setInterval(releasePollMs);
    connect(m_release, &QTimer::timeout, this, [this] {
        if (X11Windows::heldByManager(*this) && ++m_releaseWaits < releaseWaitLimit)
            return;
        if (m_releaseWaits >= releaseWaitLimit)
            qWarning().noquote() << title() << "is still held by the window manager a second after it was hidden;"
                                 << "shown without a frame all the same";
        showNow();
    });
    connect(this, &QWindow::activeChanged, this, [this] {
        if (!m_onlyWithKeyboard || !m_keyboard)
            return;
        if (isActive())
            m_activeWithKey = true;
        else if (m_activeWithKey)
            giveUpKeyboard(); // the user went on in another window
    });
}

void EdgeWindow::setFramedOnlyWithKeyboard(bool only)
{
    m_onlyWithKeyboard = only;
    setFramed(!only || m_keyboard);
}

void EdgeWindow::takeKeyboard()
{
    if (!m_keyboard) {
        m_keyboard = true;
        m_activeWithKey = false;
        setFlag(Qt::WindowDoesNotAcceptFocus, false);
        // The manager reads the input hint again from the new properties.
        X11Windows::markFloating(*this, X11Windows::Focus::allowed);
        emit keyboardTakenChanged();
    }
    if (m_onlyWithKeyboard && !m_framed) {
        // Only a window the manager frames gets the focus from it for sure
        // (and, under XWayland, the compositor's keyboard at all). The
        // frame comes once the click asking for it has been handled.
        queueFrame();
        return;
    }
    requestActivate();
}

void EdgeWindow::showUnfocused()
{
    if (!m_onlyWithKeyboard) {
        X11Windows::markFloating(*this, m_keyboard ? X11Windows::Focus::allowed : X11Windows::Focus::never);
        show();
        raise();
        return;
    }
    giveUpKeyboard();
    m_frameQueued = false; // settled here and now
    if (m_framed) {
        const QRect at = geometry();
        if (isVisible())
            hide();
        setFramed(false);
        setGeometry(at);
    }
    if (isVisible()) {
        X11Windows::markFloating(*this, X11Windows::Focus::never);
        raise();
    } else if (!m_showPending) {
        present();
    }
}

void EdgeWindow::giveUpKeyboard()
{
    if (!m_keyboard)
        return;
    m_keyboard = false;
    setFlag(Qt::WindowDoesNotAcceptFocus, true);
    emit keyboardTakenChanged();
    if (m_onlyWithKeyboard)
        queueFrame();
}

void EdgeWindow::withdraw()
{
    m_showPending = false;
    m_release->stop();
    hide();
}

void EdgeWindow::closeEvent(QCloseEvent *event)
{
    if (!m_dismissed) {
        FloatingWindow::closeEvent(event);
        return;
    }
    // The driver hides it, so its idea of the panel's state stays true.
    event->ignore();
    m_dismissed();
}

void EdgeWindow::queueFrame()
{
    if (std::exchange(m_frameQueued, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (std::exchange(m_frameQueued, false))
                applyFrame();
        },
        Qt::QueuedConnection);
}

void EdgeWindow::applyFrame()
{
    const bool framed = m_keyboard;
    if (framed == m_framed) {
        if (m_keyboard && isVisible())
            requestActivate();
        return;
    }
    // Whether the manager frames a window is read when it is mapped: the
    // window is taken off the screen, changed and shown again where it was.
    const bool shown = isVisible() || m_showPending;
    const QRect at = geometry();
    m_showPending = false;
    m_release->stop();
    if (isVisible())
        hide();
    setFramed(framed);
    if (!shown)
        return;
    setGeometry(at);
    present();
}

void EdgeWindow::setFramed(bool framed)
{
    m_framed = framed;
    Qt::WindowFlags wanted = flags();
    wanted.setFlag(Qt::BypassWindowManagerHint, !framed);
    wanted.setFlag(Qt::WindowDoesNotAcceptFocus, !m_keyboard);
    if (wanted != flags())
        setFlags(wanted);
}

void EdgeWindow::present()
{
    if (!m_framed && X11Windows::heldByManager(*this)) {
        // Framed until a moment ago, it is the manager's until it has
        // withdrawn it: mapped unframed before that, the manager's late
        // withdrawal would move it or take it off the screen.
        m_showPending = true;
        m_releaseWaits = 0;
        m_release->start();
        return;
    }
    showNow();
}

void EdgeWindow::showNow()
{
    m_showPending = false;
    m_release->stop();
    X11Windows::markFloating(*this, m_keyboard ? X11Windows::Focus::allowed : X11Windows::Focus::never);
    show();
    raise();
    if (m_keyboard)
        requestActivate();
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
        m_window->withdraw();
    }
    bool isKey() const override { return m_window->isActive(); }
    void hide() override
    {
        m_move->stop();
        m_window->withdraw();
        m_window->giveUpKeyboard();
    }
    void makeKey() override { m_window->takeKeyboard(); }
    void setDismissed(std::function<void()> dismissed) override { m_window->setDismissed(std::move(dismissed)); }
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
