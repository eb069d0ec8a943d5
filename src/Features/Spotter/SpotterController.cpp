#include "Features/Spotter/SpotterController.h"

#include "Features/Capture/CaptureStore.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/UserDefaults.h"

namespace Velto {

SpotterController::SpotterController(Settings *settings, CaptureStore *capture, APIClient api,
                                     Platform::UserDefaults *defaults, QObject *parent)
    : QObject(parent), m_settings(settings), m_capture(capture), m_api(std::move(api)), m_defaults(defaults),
      m_keys(new SpotterKeyMap(this))
{
}

void SpotterController::setLearn(std::optional<SpotterLearnFlow> flow)
{
    if (m_learn == flow)
        return;
    m_learn = flow;
    emit learnChanged();
}

QCoro::Task<> SpotterController::signedIn() { co_return; }

void SpotterController::signedOut()
{
    // Access is the account's; the next user's sign-in asks again.
    if (m_allowed) {
        m_allowed = false;
        emit allowedChanged();
    }
    setLearn(std::nullopt);
    hide();
}

void SpotterController::show() { setVisible(true); }

void SpotterController::hide() { setVisible(false); }

void SpotterController::open(bool focus)
{
    Q_UNUSED(focus);
    show();
}

void SpotterController::offerGuide()
{
    const bool switchedOn = m_settings && m_settings->spotterOn();
    const bool onboarded = m_defaults && m_defaults->boolValue(QStringLiteral("onboardingDone"));
    if (!m_allowed || !switchedOn || m_learned || m_learn || !onboarded)
        return;
    setLearn(SpotterLearnFlow{});
    show();
}

void SpotterController::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    emit visibleChanged();
}

} // namespace Velto
