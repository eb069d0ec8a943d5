#pragma once

#include "Core/Async/Tasks.h"
#include "Platform/Keys/KeyEvent.h"
#include "Platform/Keys/KeySource.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRectF>

#include <functional>
#include <memory>

namespace Velto {

namespace Platform {
class Clock;
class EdgePanel;
class EdgePanels;
class ScreenSource;
namespace Keys {
class KeyTap;
class LocalKeyMonitor;
} // namespace Keys
} // namespace Platform

class CaptureStore;

/// The recording's edge panel: folded, a tab at the right edge of the
/// screen under the pointer; unfolded, the live-words column. Owns the
/// panel, places it, dims the column when left alone and watches the two
/// shortcuts (Super+Shift+M marks a moment, Super+Shift+L folds or unfolds).
/// Main thread only.
class HandleController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
public:
    /// What the shortcuts do.
    enum class Key { none, moment, fold };
    /// Tab and column sizes and margins, in points.
    static constexpr qreal tabWidth = 40;
    static constexpr qreal tabHeight = 132;
    static constexpr qreal columnWidth = 330;
    static constexpr qreal columnMargin = 12;
    static constexpr qreal columnTop = 34;
    static constexpr int dimMs = 6000;
    /// X key codes (evdev + 8) of the M and L positions, whatever the layout.
    static constexpr int keyM = 58;
    static constexpr int keyL = 46;

    /// Where the panel runs. Without panels nothing is drawn; without
    /// screens it stays where it was; without a clock it never dims; the
    /// key sources are each optional.
    struct Deps {
        Platform::EdgePanels *panels = nullptr;
        Platform::ScreenSource *screens = nullptr;
        Platform::Clock *clock = nullptr;
        Platform::Keys::LocalKeyMonitor *localKeys = nullptr;
        Platform::Keys::KeySource *globalKeys = nullptr;
        /// Whether Caps Lock is on now; unset reads off.
        std::function<bool()> capsLock;
    };

    explicit HandleController(QObject *parent = nullptr);
    ~HandleController() override;

    void setDeps(Deps deps);

    /// The capture store that owns this handle (a weak link).
    CaptureStore *capture() const;
    void setCapture(CaptureStore *capture);

    /// Whether the panel is shown.
    bool visible() const { return m_visible; }
    void show();
    void hide();
    /// Places the panel for the store's `unfolded` on the screen under the
    /// pointer; then arms the dim timer.
    void layout(bool animated);
    /// The pointer entered (true) or left (false) the column.
    Q_INVOKABLE void pointer(bool over);

    /// The panel's frame in y-up points on a screen's full frame (also y up).
    static QRectF placement(const QRectF &screen, bool unfolded);
    /// Which shortcut an event is: a key-down (not a repeat) of the M or L
    /// position with exactly Super and Shift held and Caps Lock off.
    static Key match(const Platform::Keys::RawKeyEvent &event, bool capsLock);

    // For tests and the platform layer.
    Platform::EdgePanel *panel() const { return m_panel.get(); }
    bool dimArmed() const { return m_dimTask.isSet(); }
    bool localMonitor() const { return m_localToken != 0; }
    /// The shortcuts reach Velto whichever application has the keyboard (a
    /// system-wide watch, X11); else only while one of its windows does.
    bool keysEverywhere() const { return m_globalTap || (m_deps.globalKeys && m_deps.globalKeys->globalKeysAllowed()); }
    bool globalMonitor() const { return m_globalTap != nullptr; }

signals:
    void visibleChanged();

private:
    void setVisible(bool visible);
    void installMonitors();
    void removeMonitors();
    void armDim();
    void dimFired();
    bool act(const Platform::Keys::RawKeyEvent &event);

    QPointer<CaptureStore> m_capture;
    Deps m_deps;
    std::unique_ptr<Platform::EdgePanel> m_panel;
    std::unique_ptr<Platform::Keys::KeyTap> m_globalTap;
    int m_localToken = 0;
    bool m_monitored = false;
    TaskHandle m_dimTask;
    bool m_visible = false;
};

} // namespace Velto
