#pragma once

#include "Core/Async/Tasks.h"
#include "Features/Meetings/CallPromptModel.h"
#include "Platform/Screen/Screens.h"
#include "Platform/Windows/FloatingPanel.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;

namespace Velto {

namespace Platform {
class Clock;
class Ticker;
} // namespace Platform

/// Shows and hides the call card, runs its countdown, and routes the
/// user's answers to whoever set the callbacks (the meeting detector).
/// Main thread only.
class CallPromptController : public QObject {
    Q_OBJECT
    // The card calls its answers; only the card's builder makes one.
    QML_ELEMENT
    QML_UNCREATABLE("made by the call card's owner")
public:
    enum class Answer { record, notNow, stop, timeout };

    struct Deps {
        Platform::Clock *clock = nullptr;           ///< the countdown's elapsed time and the removal's wait
        Platform::ScreenSource *screens = nullptr;  ///< placement and the pointer
        Platform::Ticker *ticker = nullptr;         ///< the countdown's 1/30 s tick
        Platform::FloatingPanels *panels = nullptr; ///< the card's window
        /// Builds the card's view; without one the panel stays empty and the
        /// card counts as `emptySize` (tests of the logic alone).
        QQmlEngine *engine = nullptr;
        /// Which installed application's icon a card shows; none: the
        /// service's tile.
        CallSourceBadge::IconLookup icons;
        /// Whether the computer's sound may not be recorded; read when a card is built.
        std::function<bool()> systemAudioDenied;
        /// Whether the card is to be kept out of screen shares when made.
        std::function<bool()> hiddenInShares;
    };

    /// The card's transparent margin, in which its shadow is drawn.
    static constexpr double margin = 24;
    static constexpr double askSeconds = 30;
    static constexpr double startedSeconds = 6;
    static constexpr std::chrono::milliseconds tickInterval{33};
    static constexpr std::chrono::milliseconds removalDelay{220};
    /// How far left a started card stands, beside the live-words column.
    static constexpr double columnOffset = 342;
    static constexpr QSizeF emptySize{440, 148};

    explicit CallPromptController(Deps deps, QObject *parent = nullptr);
    ~CallPromptController() override;

    std::function<void(const MeetingCandidate &)> onRecord;
    std::function<void(const MeetingCandidate &)> onDismiss;
    std::function<void(const MeetingCandidate &)> onTimeout;
    std::function<void(const MeetingCandidate &)> onStop;

    /// Shows a new card, replacing the one on screen at once.
    void present(const MeetingCandidate &candidate, CallPromptModel::Kind kind, bool test);
    /// Takes the card away with its exit animation; with none up, only the
    /// countdown stops.
    void hide();
    /// The candidate of an ask card on screen that is not a test card.
    std::optional<MeetingCandidate> visible() const;
    CallPromptModel *model() const { return m_model; }
    /// The panel's frame as placed (global points, y up), when a card is up.
    std::optional<QRectF> frame() const { return m_model ? std::optional(m_frame) : std::nullopt; }

    /// The panel's frame for content of `size`: the card (the panel less its
    /// margin) 8 points below the top and 10 from the right of the visible
    /// area of the screen under the pointer (else the main one, else the
    /// first); `besideColumn` moves it 342 points left. Y up. None without a
    /// screen.
    static std::optional<QRectF> frame(const Platform::ScreenSource &screens, QSizeF size, bool besideColumn);

    /// The card's buttons (the view calls these).
    Q_INVOKABLE void record() { answer(Answer::record); }
    Q_INVOKABLE void notNow() { answer(Answer::notNow); }
    Q_INVOKABLE void stop();
    void answer(Answer answer);

signals:
    void modelChanged();

private:
    void tick();
    QSizeF build(CallPromptModel *model, Platform::FloatingPanel &panel);

    Deps m_deps;
    QPointer<CallPromptModel> m_model;
    std::unique_ptr<Platform::FloatingPanel> m_panel;
    QRectF m_frame;
    qint64 m_lastTick = 0;
};

} // namespace Velto
