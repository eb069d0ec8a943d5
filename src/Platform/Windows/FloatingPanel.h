#pragma once

#include <QtCore/QRect>
#include <QtQuick/QQuickWindow>

#include <functional>
#include <memory>

class QQuickItem;

namespace Velto::Platform {

/// A small window that floats over every other one without ever taking the
/// keyboard focus (the call card, the dictation island): a frameless tool
/// window, above others, on every desktop, out of task bars and pagers,
/// transparent around what it draws. A click on it acts at once, because
/// it is never activated first.
class FloatingWindow : public QQuickWindow {
    Q_OBJECT
public:
    explicit FloatingWindow(QWindow *parent = nullptr);
    /// Shows the window at `frame` (the windowing system's top-left
    /// coordinates) without activating it or the application.
    void showAt(const QRect &frame);
};

/// One floating panel as its controller drives it. Main thread only.
class FloatingPanel {
public:
    virtual ~FloatingPanel() = default;
    /// Puts `item` into the panel, which then owns it.
    virtual void setContent(QQuickItem *item) = 0;
    /// Places the panel; top-left coordinates of the windowing system.
    virtual void setFrame(const QRect &frame) = 0;
    virtual QRect frame() const = 0;
    /// Shows the panel where it was placed, without taking the focus.
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool isShown() const = 0;
    /// Whether the window may take the keyboard focus (never, for these).
    virtual bool acceptsFocus() const = 0;
    /// Lets clicks fall through to the windows below (or stops that)
    /// without hiding or remapping the panel.
    virtual void setClickThrough(bool through) { (void)through; }
    virtual bool clickThrough() const { return false; }
};

/// Makes the panels; the real one over FloatingWindow, the test one
/// recording what is asked of it.
class FloatingPanels {
public:
    virtual ~FloatingPanels() = default;
    /// `hiddenInShares`: whether the panel is to be kept out of screen
    /// shares when it is made (where the system can do that at all).
    virtual std::unique_ptr<FloatingPanel> make(bool hiddenInShares) = 0;
};

/// Panels over real windows. `makeWindow` lets a feature supply its own
/// window class (one adopting the share-aware rules, for instance); by
/// default a plain FloatingWindow.
class WindowPanels final : public FloatingPanels {
public:
    using WindowMaker = std::function<std::unique_ptr<FloatingWindow>(bool hiddenInShares)>;
    explicit WindowPanels(WindowMaker makeWindow = {});
    std::unique_ptr<FloatingPanel> make(bool hiddenInShares) override;

private:
    WindowMaker m_makeWindow;
};

} // namespace Velto::Platform
