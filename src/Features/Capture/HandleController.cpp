#include "Features/Capture/HandleController.h"

#include "Features/Capture/CaptureStore.h"
#include "Platform/Clock.h"
#include "Platform/Keys/KeySource.h"
#include "Platform/Screen/Screens.h"
#include "Platform/Windows/EdgePanel.h"

#include <QtCore/QMetaObject>

namespace Velto {

using Platform::Keys::EventType;
using Platform::Keys::Modifier;
using Platform::Keys::RawKeyEvent;

// The store that makes its handle is its capture from the start (its
// QObject part is complete when its members are made).
HandleController::HandleController(QObject *parent) : QObject(parent), m_capture(qobject_cast<CaptureStore *>(parent))
{
}

HandleController::~HandleController()
{
    removeMonitors();
}

void HandleController::setDeps(Deps deps)
{
    m_deps = std::move(deps);
}

CaptureStore *HandleController::capture() const
{
    return m_capture;
}

void HandleController::setCapture(CaptureStore *capture)
{
    m_capture = capture;
}

QRectF HandleController::placement(const QRectF &screen, bool unfolded)
{
    // y up: a rectangle's y is its bottom edge.
    const qreal right = screen.x() + screen.width();
    if (!unfolded)
        return {right - tabWidth, screen.y() + screen.height() / 2 - tabHeight / 2, tabWidth, tabHeight};
    return {right - columnMargin - columnWidth, screen.y() + columnMargin, columnWidth,
            screen.height() - columnTop - columnMargin};
}

HandleController::Key HandleController::match(const RawKeyEvent &event, bool capsLock)
{
    // A held key repeats: one press is one moment, one fold.
    if (event.type != EventType::KeyDown || event.autoRepeat || capsLock)
        return Key::none;
    constexpr Platform::Keys::Modifiers kinds = Modifier::shift | Modifier::control | Modifier::alt | Modifier::super;
    if ((event.modifiers & kinds) != (Modifier::shift | Modifier::super) || event.key != Platform::Keys::Key::other)
        return Key::none;
    if (event.nativeCode == keyM)
        return Key::moment;
    if (event.nativeCode == keyL)
        return Key::fold;
    return Key::none;
}

void HandleController::show()
{
    if (!m_capture)
        return;
    if (!m_panel && m_deps.panels)
        m_panel = m_deps.panels->make();
    layout(false);
    if (m_panel)
        m_panel->showFront();
    installMonitors();
    armDim();
    setVisible(true);
}

void HandleController::hide()
{
    removeMonitors();
    m_dimTask = TaskHandle();
    if (m_panel) {
        m_panel->close();
        m_panel.reset();
    }
    setVisible(false);
}

void HandleController::layout(bool animated)
{
    if (!m_panel || !m_capture)
        return;
    if (m_deps.screens) {
        const auto list = m_deps.screens->screens();
        auto fallback = m_deps.screens->mainScreen();
        if (!fallback && !list.isEmpty())
            fallback = list.first();
        const auto screen = Platform::ScreenSource::screenAt(list, m_deps.screens->pointer(), fallback);
        // Inside the work area: clear of the desktop's panels and docks.
        if (screen)
            m_panel->setFrame(m_deps.screens->windowRect(placement(
                                  screen->visible.isEmpty() ? screen->frame : screen->visible, m_capture->unfolded())),
                              animated);
    }
    armDim();
}

void HandleController::pointer(bool over)
{
    if (!m_capture)
        return;
    if (over) {
        m_capture->setDim(false);
        m_dimTask = TaskHandle();
    } else {
        armDim();
    }
}

void HandleController::armDim()
{
    m_dimTask = TaskHandle();
    if (!m_capture || !m_capture->unfolded() || !m_deps.clock)
        return;
    QPointer<HandleController> self(this);
    Platform::Clock *clock = m_deps.clock;
    m_dimTask = start([self, clock](CancelToken token) -> QCoro::Task<> {
        co_await clock->sleep(std::chrono::milliseconds(dimMs), token);
        if (self)
            self->dimFired();
    });
}

void HandleController::dimFired()
{
    if (!m_capture || !m_capture->unfolded())
        return;
    if (m_panel && m_panel->isKey())
        return; // the user is typing a note
    m_capture->setDim(true);
}

bool HandleController::act(const RawKeyEvent &event)
{
    const Key key = match(event, m_deps.capsLock && m_deps.capsLock());
    if (key == Key::none || !m_capture)
        return false;
    if (key == Key::moment)
        m_capture->markMoment();
    else
        m_capture->toggleUnfolded();
    return true;
}

void HandleController::installMonitors()
{
    if (m_monitored)
        return;
    m_monitored = true;
    if (m_deps.localKeys) {
        QPointer<HandleController> self(this);
        m_localToken = m_deps.localKeys->install([self](const RawKeyEvent &event) {
            if (!self)
                return true;
            // A matching key, its repeats too, is this app's own, so the
            // focused control never sees it.
            RawKeyEvent press = event;
            press.autoRepeat = false;
            const bool ours = match(press, self->m_deps.capsLock && self->m_deps.capsLock()) != Key::none;
            // The system-wide watch sees the keys typed into this app's
            // windows too: acting on both would mark two moments, or fold
            // and unfold again at once.
            if (ours && !self->m_globalTap)
                self->act(event);
            return !ours;
        });
    }
    if (!m_deps.globalKeys || !m_deps.globalKeys->globalKeysAllowed())
        return;
    QPointer<HandleController> self(this);
    m_globalTap = m_deps.globalKeys->createTap([self](const RawKeyEvent &event) {
        // Other applications still get the key: this only looks.
        if (match(event, false) != Key::none && self) {
            QMetaObject::invokeMethod(
                self.data(),
                [self, event] {
                    if (self)
                        self->act(event);
                },
                Qt::QueuedConnection);
        }
        return true;
    });
}

void HandleController::removeMonitors()
{
    if (m_localToken && m_deps.localKeys)
        m_deps.localKeys->remove(m_localToken);
    m_localToken = 0;
    m_globalTap.reset();
    m_monitored = false;
}

void HandleController::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    emit visibleChanged();
}

} // namespace Velto

#include "moc_HandleController.cpp"
