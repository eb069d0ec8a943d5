#include "Features/Spotter/SpotterController.h"

#include "Features/Capture/CaptureStore.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/UserDefaults.h"

namespace Velto {

namespace {

// What the controller's questions read: the front window through the
// controller's reader, as the settings allow. Nothing is heard yet.
class ControllerSources : public SpotterSources {
public:
    explicit ControllerSources(SpotterController *owner, Settings *settings) : m_owner(owner), m_settings(settings) {}
    bool screenAllowed() const override { return m_settings && m_settings->spotterScreen(); }
    QCoro::Task<std::optional<SpotterScreen::Read>> readScreen(CancelToken cancel) override
    {
        Q_UNUSED(cancel);
        QPointer<SpotterScreen> screen = m_owner ? m_owner->screen() : nullptr;
        if (!screen)
            co_return std::nullopt;
        co_return co_await screen->readFrontWindow();
    }

private:
    QPointer<SpotterController> m_owner;
    QPointer<Settings> m_settings;
};

} // namespace

SpotterController::SpotterController(Settings *settings, CaptureStore *capture, APIClient api,
                                     Platform::UserDefaults *defaults, QObject *parent)
    : QObject(parent), m_settings(settings), m_capture(capture), m_api(std::move(api)), m_defaults(defaults),
      m_keys(new SpotterKeyMap(this)), m_modes(new SpotterModeStore(defaults, this)),
      m_store(new SpotterStore(m_api, m_modes, this))
{
    m_store->setSources(std::make_shared<ControllerSources>(this, settings));
}

SpotterController::~SpotterController() = default;

void SpotterController::setScreen(std::unique_ptr<SpotterScreen> screen) { m_screen = std::move(screen); }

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
    m_store->newChat();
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
