#pragma once

#include "Platform/Windows/FloatingPanel.h"

#include <QtCore/QRect>

class QTimer;

#include <functional>
#include <memory>

namespace Velto::Platform {

/// The recording's edge panel as its controller drives it: placed, moved,
/// shown in front without activating the application, and asked whether it
/// holds the keyboard. Main thread only.
class EdgePanel {
public:
    /// How long a move takes, with an ease-in-out curve.
    static constexpr int moveMs = 240;

    virtual ~EdgePanel() = default;
    /// Places the panel (the windowing system's top-left coordinates), at
    /// once or moving there over moveMs.
    virtual void setFrame(const QRect &frame, bool animated) = 0;
    /// Where the panel is or is moving to.
    virtual QRect frame() const = 0;
    /// Puts the panel in front of everything without activating the app.
    virtual void showFront() = 0;
    /// Takes the panel off the screen for good.
    virtual void close() = 0;
    /// Whether the panel holds the keyboard focus (its note field was
    /// clicked).
    virtual bool isKey() const = 0;
    /// Takes the panel off the screen until showFront; it refuses the focus
    /// again from then on.
    virtual void hide() { close(); }
    /// Lets the panel take the keyboard focus and asks for it.
    virtual void makeKey() {}
    /// Called whenever the panel's place or size changed (a drag, a placement),
    /// with its new frame in top-left coordinates.
    virtual void setMoved(std::function<void(const QRect &)> moved) { (void)moved; }
    /// Called when the window manager closes the panel (its close button,
    /// Alt+F4), not this program: the panel stays, and whoever drives it
    /// hides it its own way, so nothing thinks it is still shown.
    virtual void setDismissed(std::function<void()> dismissed) { (void)dismissed; }
};

/// Makes edge panels, each with its content already in it.
class EdgePanels {
public:
    virtual ~EdgePanels() = default;
    virtual std::unique_ptr<EdgePanel> make() = 0;
};

/// The edge panel's window: a floating window that refuses the focus until
/// `takeKeyboard()` (a click into its text field), then takes it at once.
class EdgeWindow : public FloatingWindow {
    Q_OBJECT
    Q_PROPERTY(bool keyboardTaken READ keyboardTaken NOTIFY keyboardTakenChanged)
public:
    explicit EdgeWindow(QWindow *parent = nullptr);
    /// Whether the X11 window manager frames the window only while it holds
    /// the keyboard (the live-words column: at rest it is override-redirect
    /// like the other floating panels, and gives the keyboard up once
    /// another window takes the focus) or all along (Spotter, whose drag is
    /// the manager's move). All along unless set; set before the first show.
    void setFramedOnlyWithKeyboard(bool only);
    /// Lets the window manager focus the window and asks for it.
    Q_INVOKABLE void takeKeyboard();
    bool keyboardTaken() const { return m_keyboard; }
    /// Shows without focus again (the state of a fresh panel).
    void showUnfocused();
    /// Refuses the focus again until the next takeKeyboard().
    void giveUpKeyboard();
    /// Takes the window off the screen, a show that waits for the window
    /// manager to let go of it included.
    void withdraw();
    /// What a close by the window manager does instead of closing (none:
    /// the window closes).
    void setDismissed(std::function<void()> dismissed) { m_dismissed = std::move(dismissed); }

signals:
    void keyboardTakenChanged();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void queueFrame();
    void applyFrame();
    void setFramed(bool framed);
    void present();
    void showNow();

    bool m_keyboard = false;
    bool m_onlyWithKeyboard = false;
    bool m_framed = true;         ///< the manager may frame it (not override-redirect)
    bool m_activeWithKey = false; ///< had the focus since it last took the keyboard
    bool m_frameQueued = false;
    bool m_showPending = false; ///< shown, waiting for the manager to let go
    int m_releaseWaits = 0;
    QTimer *m_release = nullptr;
    std::function<void()> m_dismissed;
};

/// Edge panels over real windows. `fill` puts the content into each new
/// window; `makeWindow` may supply a subclass (one that follows the
/// screen-sharing switch).
class WindowEdgePanels final : public EdgePanels {
public:
    using Fill = std::function<void(EdgeWindow &)>;
    using WindowMaker = std::function<std::unique_ptr<EdgeWindow>()>;
    explicit WindowEdgePanels(Fill fill, WindowMaker makeWindow = {}, FloatingLook look = {});
    std::unique_ptr<EdgePanel> make() override;

private:
    Fill m_fill;
    WindowMaker m_makeWindow;
    FloatingLook m_look;
};

} // namespace Velto::Platform
