#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

class QKeyEvent;
class QQuickItem;
class QQuickWindow;

namespace Velto::Design {

/// The keyboard of a modal overlay (a dialog card, a side panel). While
/// `active`, the focus is inside `scope`: it goes to `initial` (else the
/// first control) when the overlay opens, Tab and Shift+Tab go round the
/// overlay's own controls only, and focus that something behind takes in
/// code comes back. Keys the focused control leaves reach the overlay and
/// stop there: Escape and Return are signalled, window shortcuts of the
/// page behind never run. When the overlay closes, the focus goes back to
/// where it was before it opened.
///
/// `topmost` is false while another overlay covers this one: the trap then
/// leaves the keys to that one and picks up where it was when it is on top
/// again. Items of Qt Quick Controls popups opened from the overlay (they
/// live in the window's overlay layer) keep the focus they take.
class FocusTrap : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *scope READ scope WRITE setScope NOTIFY scopeChanged)
    Q_PROPERTY(QQuickItem *initial READ initial WRITE setInitial NOTIFY initialChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool topmost READ topmost WRITE setTopmost NOTIFY topmostChanged)
public:
    explicit FocusTrap(QObject *parent = nullptr);
    ~FocusTrap() override;

    QQuickItem *scope() const { return m_scope; }
    void setScope(QQuickItem *scope);
    QQuickItem *initial() const { return m_initial; }
    void setInitial(QQuickItem *initial);
    bool active() const { return m_active; }
    void setActive(bool active);
    bool topmost() const { return m_topmost; }
    void setTopmost(bool topmost);

    /// Whether `item` is `scope` or lies inside it.
    static bool within(const QQuickItem *item, const QQuickItem *scope);

signals:
    void scopeChanged();
    void initialChanged();
    void activeChanged();
    void topmostChanged();
    /// Escape reached the overlay (no control inside took it).
    void escapePressed();
    /// Return or Enter reached the overlay (no control inside took it).
    void returnPressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool engaged() const { return !m_window.isNull(); }
    bool leading() const { return engaged() && m_topmost; }
    void sync();
    void engage(QQuickWindow *window);
    void release();
    void takeFocus();
    void focusChanged();
    bool tab(bool forward);
    bool answerKey(QKeyEvent *key);
    bool usable(const QQuickItem *item) const;
    QQuickItem *next(QQuickItem *from, bool forward) const;

    QPointer<QQuickItem> m_scope;
    QPointer<QQuickItem> m_initial;
    bool m_active = false;
    bool m_topmost = true;
    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_returnTo;
    QPointer<QQuickItem> m_lastInside;
    QMetaObject::Connection m_focusWatch;
    QMetaObject::Connection m_windowWatch;
    bool m_moving = false;
};

} // namespace Velto::Design
