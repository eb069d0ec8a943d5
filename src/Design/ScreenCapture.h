#pragma once

#include "Platform/Windows/WindowSharing.h"

#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickWindow>

namespace Velto::Design {

/// Adopted by window classes that may be left out of screen shares and
/// screen captures (the call card, the recording handle, the circle layer).
class ShareAware {
public:
    virtual ~ShareAware() = default;
    /// True when the window is to be kept out of screen shares.
    virtual bool hiddenInShares() const = 0;
};

/// The two switches the settings store sets, and the rule that pushes them
/// to every open share-aware window through `layer`. The root object makes
/// the one over the system's layer and hands it to the settings store and
/// the share-aware windows' makers. Main thread only.
class ScreenShareVisibility {
public:
    explicit ScreenShareVisibility(Platform::WindowSharingLayer &layer) : m_layer(layer) {}

    /// The call card and the recording handle are hidden from screen shares.
    bool meetingPanelsHidden() const { return m_meetingPanelsHidden; }
    /// The circle-capture layer is hidden from screen shares.
    bool circleHidden() const { return m_circleHidden; }
    /// Each sets its switch and applies it, also when it did not change.
    void setMeetingPanelsHidden(bool hidden);
    void setCircleHidden(bool hidden);

    /// Sets the sharing type of every open ShareAware window: none when it is
    /// to be hidden, read-only otherwise. Other windows (the main window among
    /// them) are never touched, and read-write is never set.
    void apply();

    /// Sets one window's sharing type from its switch, as a share-aware window
    /// does when it is created (so one made after the last `apply()` is right).
    void applyTo(QObject *window);

    /// Whether hiding takes effect on this system; settings should say when it
    /// does not, rather than promise a protection that is not there.
    bool supported() const { return m_layer.supported(); }

private:
    Platform::WindowSharingLayer &m_layer;
    bool m_meetingPanelsHidden = true;
    bool m_circleHidden = true;
};

/// A window that may be kept out of screen shares: the call card and the
/// recording handle (`circleLayer` false) or the circle-capture layer
/// (`circleLayer` true) use it in place of Window. It follows the switches
/// it is given (setVisibility); without any it stays hidden and sets nothing.
class ShareAwareWindow : public QQuickWindow, public ShareAware {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool circleLayer READ circleLayer WRITE setCircleLayer NOTIFY circleLayerChanged)
public:
    explicit ShareAwareWindow(QWindow *parent = nullptr);
    bool circleLayer() const { return m_circleLayer; }
    void setCircleLayer(bool on);
    void setVisibility(ScreenShareVisibility *visibility);
    bool hiddenInShares() const override;

signals:
    void circleLayerChanged();

private:
    bool m_circleLayer = false;
    ScreenShareVisibility *m_visibility = nullptr;
};

} // namespace Velto::Design
