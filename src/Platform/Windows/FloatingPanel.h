#pragma once

#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtGui/QColor>
#include <QtQuick/QQuickWindow>

#include <functional>
#include <memory>

class QQuickItem;

namespace Velto::Platform {

class Compositing;

/// How floating windows draw. Where a compositing manager runs: translucent
/// around what they draw (their shadows). Where none runs: opaque, the
/// window filled with `background` and cut to its surface's rounded
/// rectangle through the X Shape extension (square where the server lacks
/// it), so no pixel relies on alpha. Without `compositing` the windows stay
/// translucent.
struct FloatingLook {
    Compositing *compositing = nullptr;
    QColor background = QColor(28, 28, 32);
};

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

    /// Follows `look`'s compositor from now on.
    void setLook(const FloatingLook &look);
    /// The part of the window that draws, in its own coordinates, and the
    /// radius of its corners; the rest is a margin for shadows. An empty
    /// rectangle is the whole window.
    void setSurface(const QRect &surface, int radius);
    /// Whether the window draws opaque now: no compositing manager runs,
    /// none ran when its native window was made, or Qt Quick draws every
    /// window with one OpenGL context (its basic render loop).
    bool opaque() const { return m_opaque; }
    /// The surface's rounded rectangle as whole pixels.
    static QRegion roundedRegion(const QRect &rect, int radius);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    void applyLook();

    FloatingLook m_look;
    QPointer<Compositing> m_compositing;
    QMetaObject::Connection m_follow;
    QRect m_surface;
    int m_radius = 14;
    bool m_opaque = false;
    WId m_visualOf = 0; ///< the native window m_alpha was read from
    bool m_alpha = true;
    bool m_alphaAllowed = true; ///< false where every window shares one context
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
    /// The part of the panel that draws (its own coordinates) and its
    /// corners' radius; the rest is a margin for shadows, cut away where
    /// the panel has to draw opaque.
    virtual void setSurface(const QRect &surface, int radius)
    {
        (void)surface;
        (void)radius;
    }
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
    explicit WindowPanels(WindowMaker makeWindow = {}, FloatingLook look = {});
    std::unique_ptr<FloatingPanel> make(bool hiddenInShares) override;

private:
    WindowMaker m_makeWindow;
    FloatingLook m_look;
};

} // namespace Velto::Platform
