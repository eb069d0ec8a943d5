/*
 * Keeps the floating island in step with the dictation widget. Widget signals, screen changes and
 * the controller's own timers lead to render(), which gathers an IslandInput, turns it into
 * content, places the panel and then hands the content to the model. Before that, apply() updates
 * what has to outlast a single state: the last words heard, the command on show and the receipt's
 * deadline. While the island is open a ticker polls the pointer, and button presses travel back
 * through the model to the widget's callbacks.
 */
#include "Features/Dictation/HUD/IslandController.h"

#include "Features/Dictation/HUD/DictationWidget.h"
#include "Platform/Clock.h"
#include "Platform/Screen/Screens.h"
#include "Platform/Screen/Ticker.h"
#include "Platform/Windows/FloatingPanel.h"

#include <QtQuick/QQuickItem>

#include <cmath>

namespace Velto {

namespace {

constexpr auto pollInterval = std::chrono::milliseconds(50);
constexpr qint64 commandShowMs = 1500;
constexpr qint64 receiptMinMs = 1400;
// Added to the receipt's wait so that the wake-up falls after the deadline. Waking a moment early
// would find the receipt still held, and no further render would be due to close it.
constexpr qint64 receiptSlackMs = 20;

// States in which no dictation is under way. Arming from one of these starts a fresh session;
// arming from any other keeps the words heard so far.
bool resting(const WidgetState &s)
{
    return s.is<WidgetState::Idle>() || s.is<WidgetState::Done>() || s.is<WidgetState::NotTyped>()
           || s.is<WidgetState::Error>() || s.is<WidgetState::Empty>() || s.is<WidgetState::Secure>()
           || s.is<WidgetState::CapturePermission>() || s.is<WidgetState::Cancelled>();
}

} // namespace

IslandController::IslandController(Deps deps, QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_model(new IslandModel(m_deps.layout, this)),
      m_panel(m_deps.screens, m_deps.panels, m_deps.ticker), m_state(WidgetState::Idle{})
{
    // The model's callbacks hold a guarded pointer, so a press after the widget is gone does
    // nothing.
    QPointer<DictationWidget> widget = m_deps.widget;
    m_model->onPerform = [widget](IslandActionKind kind) {
        if (!widget)
            return;
        // Indexed by the action's number, so the order must match IslandActionKind: openSettings
        // is 4 and reaches onOpenAccessibility, error is 6 and reaches onErrorAction. The callback
        // is looked up at each press, so it may be assigned after this controller is built.
        std::function<void()> *callbacks[] = {
            &widget->onUndo,          &widget->onUseMyWords,        &widget->onSwitchLetters,
            &widget->onStopHandsFree, &widget->onOpenAccessibility, &widget->onCopy,
            &widget->onErrorAction,   &widget->onAskAgain};
        if (auto &cb = *callbacks[int(kind)])
            cb();
    };
    m_model->onCancel = [widget] {
        if (widget && widget->onCancel)
            widget->onCancel();
    };
    if (widget) {
        m_state = widget->state();
        connect(widget, &DictationWidget::stateChanged, this, [this] { apply(m_deps.widget->state()); });
        connect(widget, &DictationWidget::renderRequested, this, [this] { render(); });
        connect(widget, &DictationWidget::appIconChanged, this, [this] { render(); });
        connect(widget, &DictationWidget::lettersOfferChanged, this, [this] {
            // A note needs reading time: keep the receipt as long as the HUD does.
            const auto offer = m_deps.widget->lettersOffer();
            // An offer with a button as well as a note gets 5.5 s, a note alone 3 s.
            if (offer && offer->note)
                holdReceipt(offer->label ? 5.5 : 3.0);
        });
    }
    if (m_deps.screens) {
        connect(m_deps.screens, &Platform::IslandScreens::changed, this, [this] {
            m_panel.forgetScreen();
            render();
        });
    }
    render();
}

IslandController::~IslandController() = default;

// The previous state is copied before it is overwritten, because both the reset below and
// trackReceipt() depend on the transition and not just on the new state.
void IslandController::apply(const WidgetState &state)
{
    const WidgetState previous = m_state;
    m_state = state;
    if (const auto *l = state.as<WidgetState::Listening>()) {
        // Empty live text does not erase the earlier words, since Finishing shows them after
        // listening has ended.
        if (!l->info.liveText.isEmpty())
            m_lastLiveText = l->info.liveText;
        m_model->levels.live = l->info.level;
    } else if (state.is<WidgetState::Armed>() && resting(previous)) {
        m_lastLiveText.clear();
        m_model->levels.reset();
    } else if (!state.is<WidgetState::Armed>()) {
        m_model->levels.live = 0;
    }
    trackCommand(state);
    trackReceipt(state, previous);
    render();
}

// Shows a new command for 1.5 s. Listening states that repeat the same command leave the running
// timer alone; restarting it on each would keep the command up for as long as they arrive. A state
// without a command resets the memory, so the same command can show again later.
void IslandController::trackCommand(const WidgetState &state)
{
    const auto *l = state.as<WidgetState::Listening>();
    if (l && l->info.lastCommand && !l->info.lastCommand->isEmpty()) {
        if (l->info.lastCommand == m_lastCommand)
            return;
        m_lastCommand = l->info.lastCommand;
        m_showCommand = true;
        m_commandTask = Velto::start(
            [self = QPointer<IslandController>(this), clock = m_deps.clock](CancelToken token) -> QCoro::Task<> {
                co_await clock->sleep(std::chrono::milliseconds(commandShowMs), token);
                // The controller may be destroyed during the sleep, so self is tested before use
                // and the clock is captured separately.
                if (!self || token.isCancelled())
                    co_return;
                self->m_showCommand = false;
                self->render();
            });
        return;
    }
    m_lastCommand.reset();
    m_showCommand = false;
    m_commandTask.cancel();
}

// The receipt stays for 1.4 s or until Undo expires, whichever is later: with Undo open for 5 s it
// stays 5 s, without Undo 1.4 s. A Done that follows a Done keeps the first deadline, so updating
// the receipt does not prolong it.
void IslandController::trackReceipt(const WidgetState &state, const WidgetState &previous)
{
    const auto *done = state.as<WidgetState::Done>();
    if (!done) {
        m_receiptUntil.reset();
        m_receiptTask.cancel();
        return;
    }
    if (previous.is<WidgetState::Done>() && m_receiptUntil)
        return;
    const QDateTime now = m_deps.clock->now();
    QDateTime until = now.addMSecs(receiptMinMs);
    const QDateTime undo = done->info.undoUntil.value_or(now);
    if (undo > until)
        until = undo;
    m_receiptUntil = until;
    scheduleReceipt();
}

// Only ever lengthens the receipt: asking for 3 s when 4 s remain leaves the 4 s in place. Outside
// Done it does nothing.
void IslandController::holdReceipt(double seconds)
{
    if (!m_state.is<WidgetState::Done>())
        return;
    const QDateTime now = m_deps.clock->now();
    QDateTime until = now.addMSecs(std::llround(seconds * 1000));
    const QDateTime current = m_receiptUntil.value_or(now);
    if (current > until)
        until = current;
    m_receiptUntil = until;
    scheduleReceipt();
}

// Needs m_receiptUntil to be set, as both callers ensure. A deadline 1400 ms away gives a wait of
// 1420 ms, and one long past gives 0. The render that follows lets make() see the expired deadline
// and fold the receipt.
void IslandController::scheduleReceipt()
{
    const qint64 wait = std::max<qint64>(0, m_deps.clock->now().msecsTo(*m_receiptUntil) + receiptSlackMs);
    m_receiptTask = Velto::start(
        [self = QPointer<IslandController>(this), clock = m_deps.clock, wait](CancelToken token) -> QCoro::Task<> {
            co_await clock->sleep(std::chrono::milliseconds(wait), token);
            if (!self || token.isCancelled())
                co_return;
            self->render();
        });
}

// The order counts: placePanel() compares the new content with what the model still holds, so
// setContent() must come after it, and updatePoll() reads the new content, so it comes last.
void IslandController::render()
{
    IslandInput input;
    input.state = m_state;
    input.lastLiveText = m_lastLiveText;
    input.showCommand = m_showCommand;
    input.receiptUntil = m_receiptUntil;
    input.now = m_deps.clock->now();
    if (auto *w = m_deps.widget) {
        input.waitLabel = w->waitLabel();
        input.useMyWords = w->asSaid().has_value();
        input.letters = w->lettersOffer();
    }
    const IslandContent content = IslandContent::make(input);
    placePanel(content);
    if (const auto *l = m_state.as<WidgetState::Listening>())
        m_model->setLevel(l->info.level);
    else if (m_state.is<WidgetState::Armed>())
        m_model->setLevel(0);
    if (m_deps.widget)
        m_model->setAppIcon(m_deps.widget->appIcon());
    m_model->setContent(content);
    updatePoll();
}

// Polling outlasts an open island while the panel still takes clicks or the model has the pointer
// inside, so that a further tick can report the pointer as gone. Calling this again without a
// change does nothing.
void IslandController::updatePoll()
{
    if (!m_deps.ticker)
        return;
    const Platform::FloatingPanel *panel = m_panel.panel();
    const bool needed =
        panel && m_panel.geometry() && m_deps.screens
        && (m_model->content().shape == IslandShape::open || !panel->clickThrough() || m_model->pointerInside());
    if (needed == m_panel.polling())
        return;
    if (needed) {
        m_panel.startPolling(pollInterval, [self = QPointer<IslandController>(this)] {
            if (self)
                self->pointerTick();
        });
    } else if (m_inTick) {
        // Not from inside its own tick: once the tick has returned.
        QMetaObject::invokeMethod(this, &IslandController::updatePoll, Qt::QueuedConnection);
    } else {
        m_panel.stopPolling();
    }
}

// An island that is already open keeps its screen, so it does not jump as the pointer moves to
// another display. One that is just opening goes to the screen under the pointer, and a closed one
// belongs to the home screen, which is also the fallback.
void IslandController::placePanel(const IslandContent &content)
{
    if (!m_panel.placeable())
        return;
    // The model still holds the previous render's content here.
    const bool wasOpen = m_placedOnce && m_model->content().shape == IslandShape::open;
    m_placedOnce = true;
    std::optional<Platform::IslandScreen> screen;
    if (content.shape == IslandShape::open) {
        if (wasOpen)
            screen = m_panel.currentScreen();
        if (!screen)
            screen = m_deps.screens->screenUnder(m_deps.screens->pointer());
        if (!screen)
            screen = m_deps.screens->homeScreen();
    } else {
        screen = m_deps.screens->homeScreen();
    }
    if (!screen)
        return;
    // The view is made for the new frame when the panel next shows: at
    // rest it may never need one.
    if (m_panel.place(screen->displayId, *screen))
        m_viewStale = true;
    Platform::FloatingPanel *floating = m_panel.ensure();
    const Platform::IslandGeometry geometry = *m_panel.geometry();
    // Mapped only while it shows something: open. At rest there is nothing
    // to see, and a mapped window would stand over whatever is beneath it.
    if (content.shape != IslandShape::open) {
        if (floating->isShown())
            floating->hide();
        return;
    }
    const QRect panel = m_deps.screens->windowRect(geometry.panelFrame());
    const QRect island = m_deps.screens->windowRect(geometry.islandFrame(m_model->layout().size(content)));
    if (m_viewStale && m_deps.makeView) {
        floating->setContent(m_deps.makeView(m_model, geometry.panelFrame().size()));
        m_viewStale = false;
    }
    // The surface is given relative to the panel: with the panel at (600, 0) and the island at
    // (700, 10), it starts at (100, 10).
    floating->setSurface(island.translated(-panel.topLeft()), 20);
    if (!floating->isShown())
        floating->show();
}

// Tests the pointer against the island's own frame, not the larger panel. For a closed island
// inside stays false, which clears the pointer state and lets polling end.
void IslandController::pointerTick()
{
    if (!m_panel.panel() || !m_panel.geometry() || !m_deps.screens)
        return;
    m_inTick = true;
    const QPointF p = m_deps.screens->pointer();
    const IslandContent &content = m_model->content();
    bool inside = false;
    if (content.shape == IslandShape::open) {
        // The 6 unit margin on each side keeps the pointer from flickering in and out at the edge:
        // a 200 by 40 island reacts over 212 by 52.
        const QRectF frame = m_panel.geometry()->islandFrame(m_model->layout().size(content));
        inside = Platform::ScreenSource::contains(frame.adjusted(-6, -6, 6, 6), p);
    }
    m_panel.setPointerOver(inside);
    m_model->setPointerInside(inside);
    // Called with m_inTick still set, so a stop is queued and decided afresh later; if the island
    // has opened again by then, polling simply continues.
    updatePoll();
    m_inTick = false;
}

} // namespace Velto

#include "moc_IslandController.cpp"
