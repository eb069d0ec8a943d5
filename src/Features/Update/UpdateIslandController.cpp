/*
 * Announces a new release in a floating panel at the top of the home screen and takes it away
 * after a while. set() decides between show() and hide(); show() places the panel, fills the
 * model, starts polling the pointer and starts the linger task, which ends in hide(). Hiding has
 * two stages: the model loses its release at once, and the panel goes after a delay. The model's
 * shown() links them, since the delayed stage reads it to learn whether a new show came in
 * between.
 */
#include "Features/Update/UpdateIslandController.h"

#include "Platform/Clock.h"
#include "Platform/Screen/Screens.h"
#include "Platform/Screen/Ticker.h"
#include "Platform/Windows/FloatingPanel.h"

#include <QtCore/QPointer>
#include <QtQuick/QQuickItem>

namespace Velto {

UpdateIslandController::UpdateIslandController(QObject *parent) : UpdateIslandController(Deps{}, parent) {}

UpdateIslandController::UpdateIslandController(Deps deps, QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_model(new UpdateIslandModel(m_deps.choice, this)),
      m_panel(m_deps.screens, m_deps.panels, m_deps.ticker)
{
    connect(m_model, &UpdateIslandModel::releaseChanged, this, &UpdateIslandController::visibleChanged);
    // A screen change moves the panel while hidden too (and may make it).
    if (m_deps.screens)
        connect(m_deps.screens, &Platform::IslandScreens::changed, this, &UpdateIslandController::place);
}

UpdateIslandController::~UpdateIslandController()
{
    // A task that wakes after this finds its QPointer null and returns without touching the
    // controller.
    m_linger.cancel();
}

void UpdateIslandController::set(const std::optional<UpdateFeed::Release> &release, bool quiet)
{
    // Only a build newer than the last one announced is news.
    if (release && !quiet && (!m_shownBuild || release->build > *m_shownBuild)) {
        show(*release);
        return;
    }
    // Forgets the announced build, so the same one can be announced again if it comes back.
    if (!release)
        m_shownBuild.reset();
    // After 812 was shown, a further 812 or 811 hides the island and 813 shows it. A quiet release
    // isn't recorded, so a later call that isn't quiet can still announce it.
    hide();
}

void UpdateIslandController::show(const UpdateFeed::Release &release)
{
    m_shownBuild = release.build;
    place();
    m_model->setRelease(release);
    // place() may have returned before making a panel, for instance without a home screen, so it
    // is ensured here again.
    if (Platform::FloatingPanel *panel = ensurePanel(); panel && !panel->isShown())
        panel->show();
    startPointer();
    // Otherwise the wait begun for an earlier release would hide this one too soon.
    m_linger.cancel();
    // Without a clock the island stays until set() hides it.
    if (!m_deps.clock)
        return;
    m_linger = Velto::start(
        [self = QPointer<UpdateIslandController>(this), clock = m_deps.clock](CancelToken token) -> QCoro::Task<> {
            co_await clock->sleep(linger, token);
            // Checked after each wait, as the controller may be gone or a newer show may have
            // replaced this task.
            if (!self || token.isCancelled())
                co_return;
            // The pointer over the band at the mark buys one more linger, once.
            if (self->m_model->pointerInside()) {
                co_await clock->sleep(linger, token);
                if (!self || token.isCancelled())
                    co_return;
            }
            self->hide();
        });
}

void UpdateIslandController::hide()
{
    m_linger.cancel();
    // A repeated hide stops here and starts no second delay.
    if (!m_model->shown())
        return;
    m_model->setRelease(std::nullopt);
    if (!m_deps.clock) {
        orderOut();
        return;
    }
    // Not cancellable: a show within the delay leaves the release set, and
    // the check below then keeps the panel.
    spawn([](QPointer<UpdateIslandController> self, Platform::Clock *clock) -> QCoro::Task<> {
        co_await clock->sleep(orderOutAfter);
        if (self && !self->m_model->shown())
            self->orderOut();
    }(QPointer<UpdateIslandController>(this), m_deps.clock));
}

void UpdateIslandController::orderOut()
{
    if (Platform::FloatingPanel *panel = m_panel.panel())
        panel->hide();
    // Polling goes on during the delay, and its ticks report the pointer as outside because the
    // model is no longer shown.
    stopPointer();
}

Platform::FloatingPanel *UpdateIslandController::ensurePanel()
{
    // Read before ensure(), so that a panel which already has content keeps it. The size given
    // below is provisional until place() knows the frame.
    const bool made = m_panel.panel();
    Platform::FloatingPanel *panel = m_panel.ensure();
    if (panel && !made && m_deps.makeView)
        panel->setContent(m_deps.makeView(m_model, QSizeF(680, 120)));
    return panel;
}

void UpdateIslandController::place()
{
    if (!m_panel.placeable())
        return;
    const std::optional<Platform::IslandScreen> screen = m_deps.screens->homeScreen();
    if (!screen)
        return;
    ensurePanel();
    if (!m_panel.place(screen->displayId.value_or(0), *screen))
        return;
    Platform::FloatingPanel *panel = m_panel.panel();
    const QRectF frame = m_panel.geometry()->panelFrame();
    // Built anew at each placing, since another screen can give a different frame size.
    if (m_deps.makeView)
        panel->setContent(m_deps.makeView(m_model, frame.size()));
    // What draws is the band across the panel, below its top gap.
    panel->setSurface(
        QRectF(0, UpdateIslandModel::topGap, frame.width(), UpdateIslandModel::bandHeight).toAlignedRect(),
        int(UpdateIslandModel::cornerRadius));
}

QRectF UpdateIslandController::hitArea(const Platform::IslandGeometry &g)
{
    const double mid = g.screen.x() + g.screen.width() / 2;
    // Here y grows upward, so the top edge is y plus height and the band lies below it. On a
    // screen 1440 wide at x 0 the middle is 720, and the area runs from 484 to 956 with its margin
    // of 6.
    const double top = g.screen.y() + g.screen.height();
    const double band = UpdateIslandModel::bandHeight;
    return QRectF(mid - 230, top - band, 460, band).adjusted(-6, -6, 6, 6);
}

void UpdateIslandController::startPointer()
{
    m_panel.startPolling(pollEvery, [self = QPointer<UpdateIslandController>(this)] {
        if (self)
            self->pointerTick();
    });
}

void UpdateIslandController::pointerTick()
{
    if (!m_panel.panel() || !m_model->shown() || !m_panel.geometry() || !m_deps.screens) {
        m_model->setPointerInside(false);
        return;
    }
    const bool inside = Platform::ScreenSource::contains(hitArea(*m_panel.geometry()), m_deps.screens->pointer());
    // Outside the band every click reaches what lies below.
    m_panel.setPointerOver(inside);
    // The linger task reads this when its first wait ends.
    m_model->setPointerInside(inside);
}

void UpdateIslandController::stopPointer()
{
    m_panel.stopPolling();
    // Reset by hand, as no further tick will come to clear it.
    m_panel.setPointerOver(false);
    m_model->setPointerInside(false);
}

} // namespace Velto

#include "moc_UpdateIslandController.cpp"
