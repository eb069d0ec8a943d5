#pragma once

// Where the floating islands (the dictation island, the update band) sit:
// the screens as the islands see them, an island's place on one, and the
// panel that holds an island. Everything is in global points with y growing
// upwards; the one conversion to window coordinates happens at the panel.

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QRect>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Velto::Platform {

class FloatingPanel;
class FloatingPanels;
class ScreenSource;
class Ticker;

/// One screen as the islands see it.
struct IslandScreen {
    QRectF frame;                     ///< the work area, global points, y up
    std::optional<quint32> displayId; ///< a stable display number, when known
    bool operator==(const IslandScreen &) const = default;
};

/// Where an island sits on a screen: centred at its top.
struct IslandGeometry {
    QRectF screen;
    bool operator==(const IslandGeometry &) const = default;

    static IslandGeometry of(const IslandScreen &screen);
    /// The island of `size` on this screen, centred 10 points below the top edge.
    QRectF islandFrame(QSizeF size) const;
    /// The panel that holds the island: 680 by 100, centred, its top at the
    /// screen's top.
    QRectF panelFrame() const;
};

/// The screens in system order, the pointer, and a signal when screens are
/// added, removed, moved or resized. Main thread only.
class IslandScreens : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QList<IslandScreen> screens() const = 0;
    /// Index of the main (primary) screen in screens(); none without screens.
    virtual std::optional<int> mainIndex() const = 0;
    virtual QPointF pointer() const = 0;
    /// Points (y up) as a window geometry of the windowing system.
    virtual QRect windowRect(const QRectF &points) const = 0;

    /// The first screen holding `p`.
    std::optional<IslandScreen> screenUnder(QPointF p) const;
    /// The main screen, else the first.
    std::optional<IslandScreen> homeScreen() const;

signals:
    void changed();
};

/// The real screens: Qt's screens through the platform's screen source,
/// display numbers from a hash of name and serial.
class QtIslandScreens final : public IslandScreens {
    Q_OBJECT
public:
    explicit QtIslandScreens(ScreenSource &source, QObject *parent = nullptr);
    QList<IslandScreen> screens() const override;
    std::optional<int> mainIndex() const override;
    QPointF pointer() const override;
    QRect windowRect(const QRectF &points) const override;

private:
    void watch();
    ScreenSource &m_source;
};

/// One island's floating panel: made on first use, click-through except
/// while the pointer is over what the island draws, framed for the screen
/// the island is on, with the pointer polled only while its owner asks.
/// Main thread. Without screens and panels it does no window work.
class IslandPanel {
public:
    IslandPanel(IslandScreens *screens, FloatingPanels *panels, Ticker *ticker);
    ~IslandPanel();
    IslandPanel(const IslandPanel &) = delete;
    IslandPanel &operator=(const IslandPanel &) = delete;

    /// Screens and panels are there: the panel can be made and placed.
    bool placeable() const { return m_screens && m_panels; }
    IslandScreens *screens() const { return m_screens; }
    FloatingPanel *panel() const { return m_panel.get(); }
    /// The panel, made click-through the first time; none without panels.
    FloatingPanel *ensure();

    /// Frames the panel (made if need be) for `screen`, known by `key`;
    /// false, and no window work, when the key is known and it and the
    /// geometry are those the panel already has.
    bool place(std::optional<quint32> key, const IslandScreen &screen);
    /// Forgets the screen, so the next place() frames the panel again.
    void forgetScreen();
    std::optional<IslandGeometry> geometry() const { return m_geometry; }
    std::optional<quint32> screenKey() const { return m_key; }
    /// The screen placed on, as the screens list it now; none when gone.
    std::optional<IslandScreen> currentScreen() const;

    /// Clicks reach the panel only while `over`; everywhere else they reach
    /// what lies below.
    void setPointerOver(bool over);

    bool polling() const;
    /// Calls `tick` every `interval` until stopPolling(); does nothing while
    /// already polling or without a ticker.
    void startPolling(std::chrono::milliseconds interval, std::function<void()> tick);
    void stopPolling();

private:
    IslandScreens *m_screens;
    FloatingPanels *m_panels;
    Ticker *m_ticker;
    std::unique_ptr<FloatingPanel> m_panel;
    std::optional<IslandGeometry> m_geometry;
    std::optional<quint32> m_key;
};

} // namespace Velto::Platform
