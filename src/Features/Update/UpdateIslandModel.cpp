/*
 * Holds the release on show and the line of text derived from it, tells the view of changes
 * through signals, and passes its two button presses to the choice object.
 */
#include "Features/Update/UpdateIslandModel.h"

namespace Velto {

UpdateIslandModel::UpdateIslandModel(UpdateIslandChoice *choice, QObject *parent) : QObject(parent), m_choice(choice) {}

void UpdateIslandModel::setRelease(std::optional<UpdateFeed::Release> release)
{
    if (m_release == release)
        return;
    m_release = std::move(release);
    // The text stays while the band slides out, so it leaves as it was.
    if (m_release) {
        // The text follows the installs flag as it stands here, so setInstalls has to run before
        // setRelease.
        const QString text = QStringLiteral("Velto ") + m_release->version
                             + (m_installs ? QStringLiteral(" is ready") : QStringLiteral(" is available"));
        if (text != m_text) {
            m_text = text;
            emit textChanged();
        }
    }
    // Sent after textChanged, so a view reacting to shown already finds the new text.
    emit releaseChanged();
}

void UpdateIslandModel::setPointerInside(bool inside)
{
    if (m_pointerInside == inside)
        return;
    m_pointerInside = inside;
    emit pointerInsideChanged();
}

void UpdateIslandModel::update()
{
    if (m_choice)
        m_choice->updateChosen();
}

void UpdateIslandModel::later()
{
    if (m_choice)
        m_choice->laterChosen();
}

} // namespace Velto

#include "moc_UpdateIslandModel.cpp"
