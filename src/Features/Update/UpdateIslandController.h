#pragma once

#include "Core/Async/Tasks.h"
#include "Platform/Screen/IslandPanel.h"
#include "Features/Update/UpdateFeed.h"
#include "Features/Update/UpdateIslandModel.h"

#include <QtCore/QObject>
#include <QtCore/QSizeF>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QQuickItem;

namespace Velto {

namespace Platform {
class Clock;
} // namespace Platform

/// Announces a pending build once on a band at the top of the home screen:
/// shows and hides it, places its panel, lingers 8 seconds (16 when the
/// pointer is over it at the 8-second mark) and, while the panel is out,
/// polls the pointer every 80 ms so the panel takes clicks only over the
/// band. Main thread. Without screens and panels (tests of the rules) it
/// does no window work.
class UpdateIslandController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
    Q_PROPERTY(UpdateIslandModel *model READ model CONSTANT)
public:
    struct Deps {
        Platform::IslandScreens *screens = nullptr;
        Platform::FloatingPanels *panels = nullptr;
        /// The linger and the order-out delay; none: both end at once.
        Platform::Clock *clock = nullptr;
        Platform::Ticker *ticker = nullptr; ///< the pointer poll
        /// The band's view over the model at the panel's size.
        std::function<QQuickItem *(UpdateIslandModel *model, QSizeF size)> makeView;
        /// Hears the Update and Later buttons; none: they do nothing.
        UpdateIslandChoice *choice = nullptr;
    };

    static constexpr std::chrono::milliseconds linger{8000};
    static constexpr std::chrono::milliseconds orderOutAfter{420};
    static constexpr std::chrono::milliseconds pollEvery{80};

    explicit UpdateIslandController(QObject *parent = nullptr);
    explicit UpdateIslandController(Deps deps, QObject *parent = nullptr);
    ~UpdateIslandController() override;

    UpdateIslandModel *model() const { return m_model; }
    /// Whether a release is on show (from the moment hiding starts: not).
    bool visible() const { return m_model->shown(); }
    /// The build the island was last shown for; the owner writes it too,
    /// while the update welcome shows a build.
    std::optional<qint64> shownBuild() const { return m_shownBuild; }
    void setShownBuild(std::optional<qint64> build) { m_shownBuild = build; }

    /// No release: forgets the shown build and hides. A release while quiet,
    /// or one no newer than the build last shown: hides. Otherwise shows it.
    void set(const std::optional<UpdateFeed::Release> &release, bool quiet);
    void hide();

    /// Places the panel on the home screen; no window work when the screen
    /// and its geometry are unchanged.
    void place();
    /// One pointer poll (the ticker calls it).
    void pointerTick();
    /// The band's clickable area on `geometry`, y up.
    static QRectF hitArea(const Platform::IslandGeometry &geometry);

    Platform::FloatingPanel *panel() const { return m_panel.panel(); }
    std::optional<Platform::IslandGeometry> geometry() const { return m_panel.geometry(); }
    bool polling() const { return m_panel.polling(); }

signals:
    void visibleChanged();

private:
    void show(const UpdateFeed::Release &release);
    Platform::FloatingPanel *ensurePanel();
    void startPointer();
    void stopPointer();
    void orderOut();

    Deps m_deps;
    UpdateIslandModel *m_model;
    Platform::IslandPanel m_panel;
    std::optional<qint64> m_shownBuild;
    TaskHandle m_linger;
};

} // namespace Velto
