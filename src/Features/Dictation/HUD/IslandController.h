#pragma once

#include "Platform/Screen/Ticker.h"

#include "Core/Async/Tasks.h"
#include "Features/Dictation/HUD/IslandModel.h"
#include "Platform/Screen/IslandPanel.h"

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>
#include <memory>
#include <optional>

class QQuickItem;

namespace Velto {

class DictationWidget;

namespace Platform {
class Clock;
} // namespace Platform

/// Shows the HUD model's states on the island: keeps the island's own
/// little state (last live words, command chip, receipt hold), makes the
/// content, picks the screen, places the panel and polls the pointer every
/// 50 ms for the clickable band, only while it can change (an open island,
/// or a band still to clear). Main thread.
class IslandController : public QObject {
    Q_OBJECT
public:
    struct Deps {
        DictationWidget *widget = nullptr;
        Platform::IslandScreens *screens = nullptr;
        Platform::FloatingPanels *panels = nullptr;
        Platform::Clock *clock = nullptr;
        Platform::Ticker *ticker = nullptr; ///< the pointer poll
        IslandLayout layout;
        /// The island's view for a stage size; none: the panel stays empty.
        std::function<QQuickItem *(IslandModel *model, QSizeF stage)> makeView;
    };

    explicit IslandController(Deps deps, QObject *parent = nullptr);
    ~IslandController() override;

    IslandModel *model() const { return m_model; }
    void apply(const WidgetState &state);
    /// Keeps the done receipt open at least `seconds` from now; only lengthens.
    void holdReceipt(double seconds);
    void render();
    /// One pointer poll (the timer calls it every 50 ms).
    void pointerTick();
    /// Whether the pointer is being polled.
    bool polling() const { return m_panel.polling(); }

    std::optional<quint32> screenId() const { return m_panel.screenKey(); }
    std::optional<Platform::IslandGeometry> geometry() const { return m_panel.geometry(); }
    std::optional<QDateTime> receiptUntil() const { return m_receiptUntil; }
    bool showCommand() const { return m_showCommand; }
    Platform::FloatingPanel *panel() const { return m_panel.panel(); }

private:
    void placePanel(const IslandContent &content);
    void trackCommand(const WidgetState &state);
    void trackReceipt(const WidgetState &state, const WidgetState &previous);
    void scheduleReceipt();
    /// Starts or stops the poll for what the island now shows.
    void updatePoll();

    Deps m_deps;
    IslandModel *m_model;
    Platform::IslandPanel m_panel;
    bool m_placedOnce = false;
    /// The panel's view is still to be made for its current frame.
    bool m_viewStale = false;
    WidgetState m_state;
    QString m_lastLiveText;
    std::optional<QDateTime> m_receiptUntil;
    bool m_showCommand = false;
    std::optional<QString> m_lastCommand;
    TaskHandle m_commandTask;
    TaskHandle m_receiptTask;
    bool m_inTick = false;
};

} // namespace Velto
