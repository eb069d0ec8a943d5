/*
 * Copies both hiding settings to the screen-share switches, once when made and then on each
 * screenShareSet signal.
 */
#include "Features/Settings/Store/ScreenShareSettings.h"

#include "Design/ScreenCapture.h"
#include "Features/Settings/Store/Settings.h"

namespace Velto {

ScreenShareSettings::ScreenShareSettings(Settings &settings, Design::ScreenShareVisibility &sharing)
    : m_settings(settings), m_sharing(sharing)
{
    apply();
    m_connection = QObject::connect(&settings, &Settings::screenShareSet, [this] { apply(); });
}

ScreenShareSettings::~ScreenShareSettings()
{
    // The connection has no context object, so without this the lambda would outlive its captured
    // this.
    QObject::disconnect(m_connection);
}

void ScreenShareSettings::apply()
{
    m_sharing.setMeetingPanelsHidden(m_settings.hideMeetingPanels());
    m_sharing.setCircleHidden(m_settings.hideCircle());
}

} // namespace Velto
