#include "Features/Update/UpdateIslandController.h"

#include "Features/Update/UpdateIslandModel.h"

namespace Velto {

UpdateIslandController::UpdateIslandController(QObject *parent)
    : QObject(parent), m_model(new UpdateIslandModel(this))
{
}

void UpdateIslandController::set(const std::optional<UpdateFeed::Release> &release, bool quiet)
{
    if (!release) {
        m_shownBuild.reset();
        hide();
        return;
    }
    if (quiet || m_shownBuild == release->build) {
        hide();
        return;
    }
    m_shownBuild = release->build;
    m_model->setRelease(release);
    setVisible(true);
}

void UpdateIslandController::hide() { setVisible(false); }

void UpdateIslandController::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    emit visibleChanged();
}

} // namespace Velto
