#include "Features/Update/UpdateIslandModel.h"

namespace Velto {

UpdateIslandModel::UpdateIslandModel(QObject *parent) : QObject(parent) {}

void UpdateIslandModel::setRelease(std::optional<UpdateFeed::Release> release)
{
    if (m_release == release)
        return;
    m_release = std::move(release);
    emit releaseChanged();
}

QString UpdateIslandModel::text() const
{
    return m_release ? QStringLiteral("Velto ") + m_release->version + QStringLiteral(" is ready") : QString();
}

void UpdateIslandModel::update()
{
    if (onUpdate)
        onUpdate();
}

void UpdateIslandModel::later()
{
    if (onLater)
        onLater();
}

} // namespace Velto
