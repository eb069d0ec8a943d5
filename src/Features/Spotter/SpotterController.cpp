#include "Features/Spotter/SpotterController.h"

#include "Backend/APIError.h"
#include "Backend/Endpoints.h"
#include "Core/Async/Tasks.h"
#include "Features/Capture/CaptureStore.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Spotter/SpotterPlacement.h"
#include "Models/Chat/ChatRecords.h"
#include "Platform/Keys/HotKeys.h"
#include "Platform/Keys/KeySource.h"
#include "Platform/Lifecycle/ApplicationHost.h"
#include "Platform/Screen/Screens.h"
#include "Platform/UserDefaults.h"
#include "Platform/Windows/EdgePanel.h"

namespace Velto {

namespace {

const QString anchorX = QStringLiteral("cueAnchorX");
const QString anchorY = QStringLiteral("cueAnchorY");

// Portable codes of the panel's fixed keys.
constexpr int escapeCode = 53;
constexpr int leftCode = 123;
constexpr int rightCode = 124;
constexpr int downCode = 125;
constexpr int upCode = 126;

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

SpotterShortcut SpotterController::defaultShortcut(SpotterAction action)
{
    return SpotterKeyMap::defaultShortcut(action);
}

SpotterController::SpotterController(Settings *settings, CaptureStore *capture, APIClient api,
                                     Platform::UserDefaults *defaults, QObject *parent)
    : QObject(parent), m_settings(settings), m_capture(capture), m_api(std::move(api)), m_defaults(defaults),
      m_keys(new SpotterKeyMap(defaults, this)), m_modes(new SpotterModeStore(defaults, this)),
      m_store(new SpotterStore(m_api, m_modes, this))
{
    m_store->setSources(std::make_shared<ControllerSources>(this, settings));
    m_learned = defaults && defaults->boolValue(QStringLiteral("cueLearned"));
}

SpotterController::~SpotterController()
{
    removeLocalKeys();
    if (m_deps.hotKeys && m_armed)
        m_deps.hotKeys->releaseAll();
}

void SpotterController::setDeps(Deps deps)
{
    removeLocalKeys();
    m_panel.reset();
    m_deps = std::move(deps);
    if (m_deps.hotKeys) {
        QPointer<SpotterController> self(this);
        m_deps.hotKeys->setPressed([self](int id) {
            if (!self)
                return;
            for (SpotterAction action : {SpotterAction::toggle, SpotterAction::listen, SpotterAction::ask})
                if (hotKeyId(action) == id)
                    self->perform(action);
        });
    }
    if (m_visible) {
        ensurePanel();
        place(false);
        if (m_panel)
            m_panel->showFront();
        installLocalKeys();
    }
}

Settings *SpotterController::settings() const { return m_settings; }

QString SpotterController::label(SpotterAction action) const
{
    const auto keys = m_keys->keys();
    const auto found = keys.constFind(action);
    return (found != keys.constEnd() ? *found : defaultShortcut(action)).label();
}

void SpotterController::setScreen(std::unique_ptr<SpotterScreen> screen) { m_screen = std::move(screen); }

void SpotterController::setLearn(std::optional<SpotterLearnFlow> flow)
{
    if (m_learn == flow)
        return;
    m_learn = flow;
    emit learnChanged();
}

void SpotterController::setHost(Platform::ApplicationHost *host)
{
    disconnect(m_active);
    m_active = {};
    m_host = host;
    watchActivation();
}

void SpotterController::watchActivation()
{
    if (m_host && m_signedIn && !m_active)
        m_active = connect(m_host, &Platform::ApplicationHost::becameActive, this, [this] { spawn(refreshAccess()); });
}

QCoro::Task<> SpotterController::signedIn()
{
    m_signedIn = true;
    watchActivation();
    co_await refreshAccess();
}

void SpotterController::signedOut()
{
    m_signedIn = false;
    disconnect(m_active);
    m_active = {};
    setAllowed(false);
    stop();
    // Whatever stop() left (nothing was armed): the exchange and tour go too.
    setLearn(std::nullopt);
    hide();
    m_store->newChat();
}

QCoro::Task<> SpotterController::refreshAccess()
{
    QPointer<SpotterController> self(this);
    const APIClient api = m_api;
    std::optional<bool> allowed;
    try {
        const SpotterAccess access = co_await api.send(Endpoints::spotterAccess<SpotterAccess>());
        allowed = access.allowed;
    } catch (const APIError &error) {
        // Only the service saying no withdraws access: an outage or a
        // broken answer must not end what Spotter is doing.
        if (error.kind() == APIError::Kind::Unauthorized ||
            (error.kind() == APIError::Kind::Server && (error.status() == 401 || error.status() == 403)))
            allowed = false;
    } catch (...) {
    }
    if (!self || !allowed)
        co_return;
    self->setAllowed(*allowed);
    self->applyArming();
}

void SpotterController::setOn(bool on)
{
    if (m_settings)
        m_settings->setSpotterOn(on);
    applyArming();
}

void SpotterController::applyArming()
{
    if (m_allowed && m_settings && m_settings->spotterOn()) {
        if (!m_armed) {
            m_armed = true;
            armKeys();
        }
        offerGuide();
    } else {
        stop();
    }
}

void SpotterController::stop()
{
    if (!m_armed)
        return;
    m_armed = false;
    setLearn(std::nullopt);
    if (m_deps.hotKeys)
        m_deps.hotKeys->releaseAll();
    hide();
    m_store->newChat();
}

void SpotterController::armKeys()
{
    if (!m_armed || !m_deps.hotKeys)
        return;
    const auto keys = m_keys->keys();
    const auto grab = [&](SpotterAction action) {
        const SpotterShortcut s = keys.value(action, defaultShortcut(action));
        if (s.keyCode)
            m_deps.hotKeys->grab(hotKeyId(action), *s.keyCode, s.modifiers);
        else
            m_deps.hotKeys->release(hotKeyId(action));
    };
    grab(SpotterAction::toggle);
    grab(SpotterAction::listen);
    if (m_visible)
        grab(SpotterAction::ask);
    else
        m_deps.hotKeys->release(hotKeyId(SpotterAction::ask));
}

void SpotterController::releaseKeys()
{
    if (m_deps.hotKeys)
        m_deps.hotKeys->releaseAll();
}

void SpotterController::resetKeys()
{
    m_keys->reset();
    armKeys();
}

void SpotterController::perform(SpotterAction action)
{
    switch (action) {
    case SpotterAction::toggle:
        if (m_visible)
            hide();
        else
            show();
        if (m_visible)
            makeKey();
        break;
    case SpotterAction::listen:
        // Listening needs the ears; nothing to start without them.
        break;
    case SpotterAction::ask:
        ask();
        break;
    case SpotterAction::newChat:
        newChat();
        break;
    }
}

void SpotterController::show()
{
    if (Platform::EdgePanel *panel = ensurePanel()) {
        place(false);
        panel->showFront();
    }
    setVisible(true);
    if (!m_localKeys)
        installLocalKeys();
    armKeys();
}

void SpotterController::hide()
{
    if (!m_visible)
        return;
    if (m_panel)
        m_panel->hide();
    setVisible(false);
    setExpanded(false);
    removeLocalKeys();
    armKeys();
}

void SpotterController::open(bool focus)
{
    if (!m_visible)
        show();
    if (!m_expanded) {
        setExpanded(true);
        if (m_panel)
            place(true);
    }
    if (focus) {
        makeKey();
        ++m_focusToken;
        emit focusTokenChanged();
    }
}

void SpotterController::collapse()
{
    if (!m_expanded)
        return;
    setExpanded(false);
    if (m_panel)
        place(true);
}

void SpotterController::ask()
{
    open(false);
    if (!m_learn)
        m_store->ask();
}

void SpotterController::newChat()
{
    if (m_learn)
        return;
    m_store->newChat();
    if (m_visible)
        open(true);
}

void SpotterController::makeKey()
{
    if (m_panel)
        m_panel->makeKey();
}

void SpotterController::offerGuide()
{
    const bool switchedOn = m_settings && m_settings->spotterOn();
    const bool onboarded = m_defaults && m_defaults->boolValue(QStringLiteral("onboardingDone"));
    if (!m_allowed || !switchedOn || m_learned || m_learn || !onboarded)
        return;
    setLearn(SpotterLearnFlow{});
    show();
    open(false);
    makeKey();
}

bool SpotterController::handleLocal(int keyCode, quint32 modifiers)
{
    const SpotterShortcut fresh = m_keys->keys().value(SpotterAction::newChat, defaultShortcut(SpotterAction::newChat));
    // The user's new-chat shortcut comes first, even over a fixed key.
    if (fresh.keyCode && int(*fresh.keyCode) == keyCode && fresh.modifiers == modifiers) {
        newChat();
        return true;
    }
    const quint32 command = SpotterShortcut::command;
    const quint32 shiftCommand = SpotterShortcut::command | SpotterShortcut::shift;
    if (modifiers == command) {
        switch (keyCode) {
        case leftCode: move(-SpotterPlacement::moveStep, 0); return true;
        case rightCode: move(SpotterPlacement::moveStep, 0); return true;
        case upCode: move(0, SpotterPlacement::moveStep); return true;
        case downCode: move(0, -SpotterPlacement::moveStep); return true;
        default: break;
        }
    }
    if (modifiers == shiftCommand && (keyCode == upCode || keyCode == downCode)) {
        emit scrollRequested(keyCode == upCode ? -SpotterPlacement::scrollStep : SpotterPlacement::scrollStep);
        return true;
    }
    if (keyCode == escapeCode && modifiers == 0) {
        if (m_expanded)
            collapse();
        else
            hide();
        return true;
    }
    return false;
}

std::optional<QPointF> SpotterController::savedAnchor() const
{
    if (!m_deps.anchorStore || !m_deps.anchorStore->contains(anchorX))
        return std::nullopt;
    return QPointF(m_deps.anchorStore->doubleValue(anchorX), m_deps.anchorStore->doubleValue(anchorY));
}

Platform::EdgePanel *SpotterController::ensurePanel()
{
    if (m_panel || !m_deps.panels)
        return m_panel.get();
    m_panel = m_deps.panels->make();
    QPointer<SpotterController> self(this);
    m_panel->setMoved([self](const QRect &frame) {
        if (self)
            self->saveAnchor(frame);
    });
    return m_panel.get();
}

void SpotterController::place(bool animate)
{
    if (!m_panel || !m_deps.screens)
        return;
    const auto screens = m_deps.screens->screens();
    const std::optional<QPointF> anchor = savedAnchor();
    std::optional<Platform::ScreenInfo> current;
    if (!m_panel->frame().isEmpty())
        current = Platform::ScreenSource::screenAt(screens, m_deps.screens->pointsRect(m_panel->frame()).center(),
                                                   std::nullopt);
    const auto screen = SpotterPlacement::screenFor(screens, anchor, current, m_deps.screens->mainScreen());
    if (!screen)
        return;
    const QRectF frame = SpotterPlacement::place(SpotterPlacement::visibleFrame(*screen), anchor, m_expanded);
    m_panel->setFrame(m_deps.screens->windowRect(frame), animate);
}

void SpotterController::move(qreal dx, qreal dy)
{
    if (!m_panel || !m_deps.screens)
        return;
    const QRectF now = m_deps.screens->pointsRect(m_panel->frame());
    const QPointF anchor(now.center().x() + dx, now.y() + now.height() + dy);
    const auto screens = m_deps.screens->screens();
    const auto screen = SpotterPlacement::screenFor(screens, savedAnchor(),
                                                    Platform::ScreenSource::screenAt(screens, now.center(), std::nullopt),
                                                    m_deps.screens->mainScreen());
    if (!screen)
        return;
    const QRectF frame = SpotterPlacement::place(SpotterPlacement::visibleFrame(*screen), anchor, m_expanded);
    const QRect window = m_deps.screens->windowRect(frame);
    m_panel->setFrame(window, false);
    saveAnchor(window);
}

void SpotterController::saveAnchor(const QRect &windowFrame)
{
    if (!m_deps.anchorStore || !m_deps.screens)
        return;
    const QRectF points = m_deps.screens->pointsRect(windowFrame);
    m_deps.anchorStore->set(anchorX, points.center().x());
    m_deps.anchorStore->set(anchorY, points.y() + points.height());
}

void SpotterController::installLocalKeys()
{
    if (m_localKeys || !m_deps.localKeys)
        return;
    QPointer<SpotterController> self(this);
    m_localKeys = m_deps.localKeys->install([self](const Platform::Keys::RawKeyEvent &event) {
        if (!self || !self->m_panel || !self->m_panel->isKey() || event.type != Platform::Keys::EventType::KeyDown)
            return true;
        if (self->m_deps.recordingKeys && self->m_deps.recordingKeys())
            return true;
        return !self->handleLocal(event.shortcutCode, SpotterShortcut::carbon(event.flags));
    });
}

void SpotterController::removeLocalKeys()
{
    if (m_localKeys && m_deps.localKeys)
        m_deps.localKeys->remove(m_localKeys);
    m_localKeys = 0;
}

void SpotterController::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    emit visibleChanged();
}

void SpotterController::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    emit expandedChanged();
}

void SpotterController::setAllowed(bool allowed)
{
    if (m_allowed == allowed)
        return;
    m_allowed = allowed;
    emit allowedChanged();
}

} // namespace Velto
