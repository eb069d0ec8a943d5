#include "Design/FocusTrap.h"

#include <QtGui/QKeyEvent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

namespace Velto::Design {

namespace {

// Items of Qt Quick Controls popups live in the window's overlay layer, not
// under the overlay that opened them; they handle their own keys.
bool inPopupLayer(const QQuickItem *item)
{
    for (; item; item = item->parentItem())
        if (item->inherits("QQuickOverlay") || item->inherits("QQuickPopupItem"))
            return true;
    return false;
}

// The reason a control last took the focus, so one reached by Tab gets its
// ring back when the focus returns to it.
Qt::FocusReason reasonOf(const QQuickItem *item)
{
    const QVariant reason = item ? item->property("focusReason") : QVariant();
    if (!reason.isValid())
        return Qt::OtherFocusReason;
    const auto r = Qt::FocusReason(reason.toInt());
    return r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::ShortcutFocusReason
               ? Qt::TabFocusReason
               : Qt::OtherFocusReason;
}

} // namespace

FocusTrap::FocusTrap(QObject *parent) : QObject(parent) {}

FocusTrap::~FocusTrap()
{
    if (!engaged())
        return;
    // The overlay is going away with its items (a loader dropped it); the
    // window may be going too, so nothing is asked of it now. Once the
    // teardown is over, the focus goes back if nothing else took it.
    m_window->removeEventFilter(this);
    QPointer<QQuickWindow> window = m_window;
    QPointer<QQuickItem> back = m_returnTo;
    const Qt::FocusReason reason = reasonOf(back);
    if (back)
        QMetaObject::invokeMethod(
            back,
            [window, back, reason] {
                if (!window || !back || back->window() != window || !back->isVisible() || !back->isEnabled())
                    return;
                const QQuickItem *now = window->activeFocusItem();
                if (!now || now == window->contentItem())
                    back->forceActiveFocus(reason);
            },
            Qt::QueuedConnection);
}

bool FocusTrap::within(const QQuickItem *item, const QQuickItem *scope)
{
    if (!scope)
        return false;
    for (; item; item = item->parentItem())
        if (item == scope)
            return true;
    return false;
}

void FocusTrap::setScope(QQuickItem *scope)
{
    if (m_scope == scope)
        return;
    if (engaged())
        release();
    if (m_scope) {
        m_scope->removeEventFilter(this);
        disconnect(m_windowWatch);
    }
    m_scope = scope;
    if (m_scope) {
        // Keys the focused control leaves pass through the scope on their
        // way to the page behind: they stop there.
        m_scope->installEventFilter(this);
        m_windowWatch = connect(m_scope, &QQuickItem::windowChanged, this, &FocusTrap::sync);
    }
    emit scopeChanged();
    sync();
}

void FocusTrap::setInitial(QQuickItem *initial)
{
    if (m_initial == initial)
        return;
    m_initial = initial;
    emit initialChanged();
}

void FocusTrap::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
    sync();
}

void FocusTrap::setTopmost(bool topmost)
{
    if (m_topmost == topmost)
        return;
    m_topmost = topmost;
    emit topmostChanged();
    // Back on top (the overlay over it closed): where it was, if that is
    // still there.
    if (leading())
        takeFocus();
}

void FocusTrap::sync()
{
    QQuickWindow *window = m_active && m_scope ? m_scope->window() : nullptr;
    if (engaged() && m_window != window)
        release();
    if (window && !engaged())
        engage(window);
}

void FocusTrap::engage(QQuickWindow *window)
{
    m_window = window;
    window->installEventFilter(this);
    m_focusWatch = connect(window, &QQuickWindow::activeFocusItemChanged, this, &FocusTrap::focusChanged);
    QQuickItem *now = window->activeFocusItem();
    m_returnTo = within(now, m_scope) ? nullptr : now;
    m_lastInside = nullptr;
    if (!m_topmost)
        return;
    takeFocus();
    // The overlay may be opening in the same breath as its controls are
    // made or shown; once that is over, the focus goes in if it isn't yet.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (leading() && !within(m_window->activeFocusItem(), m_scope))
                takeFocus();
        },
        Qt::QueuedConnection);
}

void FocusTrap::release()
{
    QPointer<QQuickWindow> window = m_window;
    m_window = nullptr;
    disconnect(m_focusWatch);
    QPointer<QQuickItem> back = m_returnTo;
    m_returnTo = nullptr;
    m_lastInside = nullptr;
    if (!window)
        return;
    window->removeEventFilter(this);
    // Back to where the focus was, unless something else has taken it since
    // (hiding the overlay leaves it on an enclosing scope or nowhere).
    QQuickItem *now = window->activeFocusItem();
    const bool unclaimed = !now || within(now, m_scope) || (m_scope && now->isAncestorOf(m_scope))
                           || now == window->contentItem();
    if (back && unclaimed && back->window() == window && back->isVisible() && back->isEnabled())
        back->forceActiveFocus(reasonOf(back));
}

bool FocusTrap::usable(const QQuickItem *item) const
{
    return item && item != m_scope && within(item, m_scope) && item->isVisible() && item->isEnabled();
}

QQuickItem *FocusTrap::next(QQuickItem *from, bool forward) const
{
    // The window's Tab chain, followed round until it comes back inside.
    QQuickItem *item = from;
    const QQuickItem *first = nullptr;
    for (int steps = 0; steps < 10000; ++steps) {
        item = item->nextItemInFocusChain(forward);
        if (!item || item == first)
            return nullptr;
        if (!first)
            first = item;
        if (usable(item))
            return item;
        if (item == from)
            return nullptr;
    }
    return nullptr;
}

void FocusTrap::takeFocus()
{
    if (!m_scope || !m_window)
        return;
    QQuickItem *target = nullptr;
    for (QQuickItem *candidate : {m_lastInside.data(), m_initial.data()})
        if (usable(candidate) && candidate->activeFocusOnTab()) {
            target = candidate;
            break;
        }
    if (!target && usable(m_initial))
        target = m_initial; // a field that isn't in the Tab chain
    if (!target)
        target = next(m_scope, true);
    m_moving = true;
    // Shown with the ring: Return presses what has the focus, so the user
    // sees which one that is.
    if (target)
        target->forceActiveFocus(Qt::TabFocusReason);
    else
        m_scope->forceActiveFocus(Qt::OtherFocusReason);
    m_moving = false;
}

void FocusTrap::focusChanged()
{
    if (!leading() || m_moving || !m_scope)
        return;
    QQuickItem *now = m_window->activeFocusItem();
    if (!now)
        return;
    if (within(now, m_scope)) {
        if (now != m_scope)
            m_lastInside = now;
        return;
    }
    if (inPopupLayer(now) || !m_scope->isVisible() || !m_scope->isEnabled())
        return;
    // Something behind the overlay took the focus in code: it comes back,
    // once the change under way has finished.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!leading() || !m_scope->isVisible() || !m_scope->isEnabled())
                return;
            const QQuickItem *now = m_window->activeFocusItem();
            if (now && !within(now, m_scope) && !inPopupLayer(now))
                takeFocus();
        },
        Qt::QueuedConnection);
}

bool FocusTrap::tab(bool forward)
{
    QQuickItem *now = m_window->activeFocusItem();
    if (!within(now, m_scope)) {
        takeFocus();
        return true;
    }
    if (QQuickItem *to = next(now, forward)) {
        m_moving = true;
        to->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        m_moving = false;
        m_lastInside = to;
    }
    return true;
}

bool FocusTrap::answerKey(QKeyEvent *key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (key->type() == QEvent::KeyPress && mods == Qt::NoModifier) {
        if (key->key() == Qt::Key_Escape)
            emit escapePressed();
        else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            emit returnPressed();
    }
    key->accept();
    return true;
}

bool FocusTrap::eventFilter(QObject *watched, QEvent *event)
{
    if (!leading())
        return false;
    const QEvent::Type type = event->type();
    if (watched == m_window && type == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (inPopupLayer(m_window->activeFocusItem()))
            return false;
        if (!within(m_window->activeFocusItem(), m_scope))
            takeFocus(); // the key goes to the overlay, never behind it
        const Qt::KeyboardModifiers mods = key->modifiers();
        if (!(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            if (key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (mods & Qt::ShiftModifier)))
                return tab(false);
            if (key->key() == Qt::Key_Tab)
                return tab(true);
        }
        return false;
    }
    if (watched == m_scope) {
        switch (type) {
        case QEvent::ShortcutOverride:
            // Claimed here, the key comes as a key press to the focused
            // control instead of running a shortcut of the page behind.
            event->accept();
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: return answerKey(static_cast<QKeyEvent *>(event));
        default: break;
        }
    }
    return false;
}

} // namespace Velto::Design

#include "moc_FocusTrap.cpp"
