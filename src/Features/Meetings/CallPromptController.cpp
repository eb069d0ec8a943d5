/*
 * Runs the life of one call card at a time. present builds the model and its panel, places them
 * and starts the ticker; tick drains the countdown while the pointer is off the card and ends in
 * answer, which the card's buttons also reach. answer either hides the card or passes the
 * candidate to a callback, and hide hands the panel and model to a coroutine that frees them after
 * the exit. All dependencies are optional, and each step is skipped where its dependency is
 * absent.
 */
#include "Features/Meetings/CallPromptController.h"

#include "Platform/Clock.h"
#include "Platform/Screen/Ticker.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

#include <algorithm>

namespace Velto {

CallPromptController::CallPromptController(Deps deps, QObject *parent) : QObject(parent), m_deps(std::move(deps))
{
    if (m_deps.clock)
        m_lastTick = m_deps.clock->uptimeMs();
}

CallPromptController::~CallPromptController()
{
    if (m_deps.ticker)
        m_deps.ticker->stop();
}

namespace {

// Owns the panel through the wait, while the model is only watched: it is a child of the
// controller and may be gone already, in which case the delete does nothing.
QCoro::Task<> removeLater(Platform::Clock *clock, std::shared_ptr<Platform::FloatingPanel> panel,
                          QPointer<CallPromptModel> model)
{
    // The exit plays out before the window goes; it goes also when the wait
    // is cut short. The view goes before the model it reads.
    try {
        co_await clock->sleep(CallPromptController::removalDelay);
    } catch (...) {
    }
    panel->hide();
    panel.reset();
    delete model.data();
}

} // namespace

// A started card or a test card gives none, as does a card that hide has begun to take away,
// because hide clears the model first.
std::optional<MeetingCandidate> CallPromptController::visible() const
{
    if (!m_model || m_model->kind() != CallPromptModel::Kind::ask || m_model->test())
        return std::nullopt;
    return m_model->candidate();
}

std::optional<QRectF> CallPromptController::frame(const Platform::ScreenSource &screens, QSizeF size, bool besideColumn)
{
    const auto list = screens.screens();
    if (list.isEmpty())
        return std::nullopt;
    std::optional<Platform::ScreenInfo> fallback = screens.mainScreen();
    if (!fallback)
        fallback = list.first();
    // Without a pointer to follow (Wayland) the card goes on the primary screen.
    const auto screen = screens.pointerTracking() ? Platform::ScreenSource::screenAt(list, screens.pointer(), fallback)
                                                  : std::optional(list.first());
    const QRectF visible = screen->visible.isEmpty() ? screen->frame : screen->visible;
    const double maxX = visible.x() + visible.width();
    const double maxY = visible.y() + visible.height();
    const double w = size.width();
    const double h = size.height();
    // The margin is added back because the panel is larger than the card. For a visible area of
    // 1920 by 1040 at the origin and a 440 by 148 panel, x is 1494 and y is 908, which puts the
    // card's right edge at 1910 and its top at 1032. Beside the column x is 1152.
    const double x = maxX - 10 - (besideColumn ? columnOffset : 0) - w + margin;
    const double y = maxY - 8 - h + margin;
    return QRectF(x, y, w, h);
}

// Gives the size that present uses for placement. Without an engine, or when the component doesn't
// yield a QQuickItem, the panel gets no content and emptySize stands in.
QSizeF CallPromptController::build(CallPromptModel *model, Platform::FloatingPanel &panel)
{
    if (!m_deps.engine)
        return emptySize;
    QQmlComponent component(m_deps.engine, QUrl(QStringLiteral("qrc:/qt/qml/Velto/Meetings/CallPromptCard.qml")));
    QObject *made = component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(model)},
                                                           {QStringLiteral("controller"), QVariant::fromValue(this)}});
    auto *item = qobject_cast<QQuickItem *>(made);
    if (!item) {
        qWarning("call card: %s", qPrintable(component.errorString()));
        delete made;
        return emptySize;
    }
    const QSizeF size(item->implicitWidth(), item->implicitHeight());
    item->setSize(size);
    panel.setContent(item);
    // The card inside its shadow margin, with its rounded corners.
    const qreal margin = item->property("margin").toReal();
    // With a margin of 24, a 440 by 148 item gives a surface of 392 by 100 at (24, 24). Fractional
    // edges are rounded outwards to whole units.
    panel.setSurface(QRectF(margin, margin, size.width() - 2 * margin, size.height() - 2 * margin).toAlignedRect(), 18);
    return size;
}

void CallPromptController::present(const MeetingCandidate &candidate, CallPromptModel::Kind kind, bool test)
{
    // Stopped before the teardown, so that no tick runs between the old card and the new one.
    if (m_deps.ticker)
        m_deps.ticker->stop();
    // The old card goes at once, without its exit.
    m_panel.reset();
    // Deleted after the panel, whose view reads it.
    delete m_model;

    const bool denied = m_deps.systemAudioDenied && m_deps.systemAudioDenied();
    m_model = new CallPromptModel(kind, candidate, test, denied, m_deps.icons, this);
    emit modelChanged();

    if (m_deps.panels) {
        // Without a callback to ask, the card is kept out of screen shares.
        m_panel = m_deps.panels->make(m_deps.hiddenInShares ? m_deps.hiddenInShares() : true);
        const QSizeF size = build(m_model, *m_panel);
        const auto placed = m_deps.screens ? frame(*m_deps.screens, size, kind == CallPromptModel::Kind::started)
                                           : std::nullopt;
        if (placed) {
            m_frame = *placed;
            m_panel->setFrame(m_deps.screens->windowRect(m_frame));
            m_panel->show();
        }
    }

    // Laid out hidden first, so the card then slides in.
    QPointer<CallPromptModel> model(m_model);
    // Queued, so it runs on a later turn of the event loop; by then another present may have
    // deleted this model, which the guarded pointer catches.
    QMetaObject::invokeMethod(
        this,
        [model] {
            if (model)
                model->setShown(true);
        },
        Qt::QueuedConnection);

    // Restarts the clock, so the first tick doesn't charge this card for the time since the last
    // one.
    if (m_deps.clock)
        m_lastTick = m_deps.clock->uptimeMs();
    if (m_deps.ticker) {
        QPointer<CallPromptController> self(this);
        m_deps.ticker->start(tickInterval, [self] {
            if (self)
                self->tick();
        });
    }
}

void CallPromptController::hide()
{
    if (m_deps.ticker)
        m_deps.ticker->stop();
    if (!m_panel || !m_model)
        return;
    m_model->setShown(false);
    // The view keeps the model until the panel goes.
    CallPromptModel *model = m_model;
    // Cleared before the wait, so that a present during the exit can't delete the model the
    // leaving view still reads.
    m_model.clear();
    emit modelChanged();
    std::shared_ptr<Platform::FloatingPanel> panel(std::move(m_panel));
    // With no clock to wait on, the card goes at once, view first and then model.
    if (!m_deps.clock) {
        panel.reset();
        delete model;
        return;
    }
    spawn(removeLater(m_deps.clock, std::move(panel), model));
}

void CallPromptController::stop()
{
    if (m_model && onStop)
        onStop(m_model->candidate());
}

void CallPromptController::answer(Answer a)
{
    if (!m_model)
        return;
    // Copied up front, since hide clears the model and a callback may replace the card.
    const MeetingCandidate c = m_model->candidate();
    const bool test = m_model->test();
    const bool started = m_model->kind() == CallPromptModel::Kind::started;
    switch (a) {
    case Answer::record:
        // A test card goes away and still reports its candidate to onRecord; a real one stays up
        // until hide or present is called.
        if (test)
            hide();
        if (onRecord)
            onRecord(c);
        return;
    case Answer::notNow:
        // Declining a test or started card only closes it. A real ask card goes to onDismiss and
        // isn't hidden here.
        if (test || started) {
            hide();
            return;
        }
        if (onDismiss)
            onDismiss(c);
        return;
    case Answer::stop:
        if (onStop)
            onStop(c);
        return;
    case Answer::timeout:
        if (test || started) {
            hide();
            return;
        }
        // The callback has to lead to hide or present: the remaining share stays at 0, so a
        // further tick off the card would answer timeout again.
        if (onTimeout)
            onTimeout(c);
        return;
    }
}

void CallPromptController::tick()
{
    if (!m_model || !m_panel || !m_deps.clock)
        return;
    const qint64 now = m_deps.clock->uptimeMs();
    const double elapsed = double(now - m_lastTick) / 1000.0;
    // Updated before the hover check, so time spent hovering is never charged once the pointer
    // leaves.
    m_lastTick = now;
    bool inside = false;
    if (m_deps.screens && m_deps.screens->pointerTracking()) {
        // On the card itself, not on the transparent margin around it.
        // Where the pointer can't be followed (Wayland) the countdown never
        // pauses: a stale position would hold the card up for good.
        const QRectF card = m_frame.adjusted(margin, margin, -margin, -margin);
        inside = Platform::ScreenSource::contains(card, m_deps.screens->pointer());
    }
    m_model->setHovering(inside);
    if (inside)
        return;
    const double total = m_model->kind() == CallPromptModel::Kind::started ? startedSeconds : askSeconds;
    // The countdown is a share of the total, drained by measured time and not by a count of ticks,
    // so late ticks don't slow it. Three seconds take 0.1 off an ask card and 0.5 off a started
    // one.
    m_model->setRemaining(std::max(0.0, m_model->remaining() - elapsed / total));
    if (m_model->remaining() <= 0)
        answer(Answer::timeout);
}

} // namespace Velto

#include "moc_CallPromptController.cpp"
