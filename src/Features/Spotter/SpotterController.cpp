/*
 * Runs the Spotter panel with its access, shortcuts, placement, guided tour and listening. Access
 * from the service and the user's switch meet in applyArming(), which arms or stops the whole;
 * while armed, global keys lead to perform(), and keys pressed in the panel to handleLocal().
 * Listening ends in heardLoop(), a coroutine that wakes on changes of the ears or the recorder and
 * hands heard turns to the proactive engine and the store. Since the controller can go during a
 * wait, its longer coroutines hold it weakly, and counters tell a stale run from the current one.
 */
#include "Features/Spotter/SpotterController.h"

#include "Backend/APIError.h"
#include "Backend/Endpoints.h"
#include "Core/Async/Tasks.h"
#include "Features/Capture/CaptureStore.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Spotter/ProactiveLoop.h"
#include "Features/Spotter/SpotterPlacement.h"
#include "Features/Spotter/SpotterText.h"
#include "Models/Chat/ChatRecords.h"
#include "Platform/Keys/HotKeys.h"
#include "Platform/Keys/KeySource.h"
#include "Platform/Lifecycle/ApplicationHost.h"
#include "Platform/Screen/Screens.h"
#include "Platform/UserDefaults.h"
#include "Platform/Windows/EdgePanel.h"

#include <QtCore/QTimeZone>

#include <utility>

namespace Velto {

namespace {

// The anchor is the middle of the panel's top edge, in points whose y grows upward. saveAnchor()
// writes both keys together.
const QString anchorX = QStringLiteral("cueAnchorX");
const QString anchorY = QStringLiteral("cueAnchorY");

// Portable codes of the panel's fixed keys.
constexpr int escapeCode = 53;
constexpr int leftCode = 123;
constexpr int rightCode = 124;
constexpr int downCode = 125;
constexpr int upCode = 126;

// What the controller's questions read: the front window through the
// controller's reader, as the settings allow, and what the ears heard.
class ControllerSources : public SpotterSources {
public:
    // Weak pointers to both, since a question may still read this object after the controller or
    // the settings are gone. Each method then gives an empty or false answer.
    explicit ControllerSources(SpotterController *owner, Settings *settings) : m_owner(owner), m_settings(settings) {}
    QList<Turn> transcript() const override { return m_owner ? m_owner->ears()->turns() : QList<Turn>(); }
    bool screenAllowed() const override { return m_settings && m_settings->spotterScreen(); }
    QCoro::Task<std::optional<SpotterScreen::Read>> readScreen(CancelToken cancel) override
    {
        Q_UNUSED(cancel);
        QPointer<SpotterScreen> screen = m_owner ? m_owner->screen() : nullptr;
        if (!screen)
            co_return std::nullopt;
        co_return co_await screen->readFrontWindow();
    }
    QString screenMiss() const override
    {
        const SpotterScreen *screen = m_owner ? m_owner->screen() : nullptr;
        return screen ? screen->lastMiss() : QString();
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

SpotterController::Parts::Parts() = default;
SpotterController::Parts::Parts(Parts &&) noexcept = default;
SpotterController::Parts &SpotterController::Parts::operator=(Parts &&) noexcept = default;
SpotterController::Parts::~Parts() = default;

// Members are built in the order the class declares them, not as listed here: m_store reads m_api
// and m_modes, so both must stay declared before it.
SpotterController::SpotterController(Settings *settings, CaptureStore *capture, APIClient api,
                                     Platform::UserDefaults *defaults, SpotterHandovers *handovers, Parts parts,
                                     QObject *parent)
    : QObject(parent), m_settings(settings), m_capture(capture), m_api(std::move(api)), m_defaults(defaults),
      m_handovers(handovers), m_keys(new SpotterKeyMap(defaults, this)), m_modes(new SpotterModeStore(defaults, this)),
      m_store(new SpotterStore(m_api, m_modes, this)), m_screen(std::move(parts.screen))
{
    // With no engine in parts, m_proactive keeps what its declaration gave it. wireProactive()
    // uses it without a null check, so that must be an engine.
    if (parts.proactive)
        m_proactive = std::move(parts.proactive);
    m_ears = new SpotterEars(capture, std::move(parts.ears), this);
    m_store->setSources(std::make_shared<ControllerSources>(this, settings));
    m_learned = defaults && defaults->boolValue(QStringLiteral("cueLearned"));
    wireProactive();
    // What the heard-turns loop waits on, and what listening reads.
    const auto wake = [this] { wakeHeard(); };
    connect(m_ears, &SpotterEars::turnsChanged, this, wake);
    connect(m_ears, &SpotterEars::ownsAudioChanged, this, wake);
    connect(m_ears, &SpotterEars::onRecorderChanged, this, wake);
    connect(m_ears, &SpotterEars::ownsAudioChanged, this, &SpotterController::listeningChanged);
    connect(m_ears, &SpotterEars::onRecorderChanged, this, &SpotterController::listeningChanged);
    if (capture) {
        connect(capture, &CaptureStore::stateChanged, this, wake);
        connect(capture, &CaptureStore::stateChanged, this, &SpotterController::canListenChanged);
    }
}

SpotterController::~SpotterController()
{
    // A parked heard-turns loop ends while the controller still stands.
    endHeard();
    removeLocalKeys();
    if (m_deps.hotKeys && m_armed)
        m_deps.hotKeys->releaseAll();
}

void SpotterController::setDeps(Deps deps)
{
    // Both go while the old dependencies are still in place: the local-key token means something
    // just to the source that gave it, and the panel came from the old factory.
    removeLocalKeys();
    m_panel.reset();
    m_deps = std::move(deps);
    // Whether anything holds the keys decides what they are called.
    emit labelsChanged();
    if (m_deps.hotKeys) {
        QPointer<SpotterController> self(this);
        m_deps.hotKeys->setLabelsChanged([self] {
            if (self)
                emit self->labelsChanged();
        });
        m_deps.hotKeys->setPressed([self](int id) {
            if (!self)
                return;
            // New chat is not in the list: armKeys() does not grab it, and handleLocal() catches
            // it while the panel has the keyboard.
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

Settings *SpotterController::settings() const
{
    return m_settings;
}

QString SpotterController::label(SpotterAction action) const
{
    // Where the desktop holds the keys, its own words name them.
    if (const auto words = desktopLabel(action))
        return words->isEmpty() ? QStringLiteral("No key") : *words;
    // Reached when the desktop gives no words: the user's shortcut is shown, or the default where
    // the map has no entry.
    const auto keys = m_keys->keys();
    const auto found = keys.constFind(action);
    return (found != keys.constEnd() ? *found : defaultShortcut(action)).label();
}

// Three answers: no value means Velto's own shortcut is in force and label() spells it; an empty
// string means the action has no key; other text is the desktop's name for it.
std::optional<QString> SpotterController::desktopLabel(SpotterAction action) const
{
    if (m_deps.hotKeys)
        return m_deps.hotKeys->desktopLabel(hotKeyId(action));
    // Nothing holds the system-wide keys (a desktop with no portal for
    // them): none is named. New chat is the panel's own key.
    if (action == SpotterAction::newChat)
        return std::nullopt;
    return QString();
}

bool SpotterController::hasKey(SpotterAction action) const
{
    const auto words = desktopLabel(action);
    return !words || !words->isEmpty();
}

bool SpotterController::pickable(SpotterAction action) const
{
    // New chat is handled inside the panel, so it can be picked on any desktop. The others need a
    // key holder for which the desktop gives no words, not even empty ones.
    return action == SpotterAction::newChat || (m_deps.hotKeys && !m_deps.hotKeys->desktopLabel(hotKeyId(action)));
}

void SpotterController::setProactive(std::unique_ptr<ProactiveEngine> engine)
{
    if (!engine)
        engine = std::make_unique<UnavailableProactiveEngine>();
    // The panel lets go of the old engine before it goes.
    std::swap(m_proactive, engine);
    wireProactive();
    // After the swap, engine holds the old one. It is destroyed at the end of this function, once
    // directly connected receivers of this signal have moved to the new one.
    emit proactiveChanged();
}

// The guard and the text are taken by value and live in the coroutine's frame, so they outlast the
// caller. The guard is tested again after the reading, as the controller may go during that wait.
QCoro::Task<std::optional<SpotterBody>> SpotterController::proactiveBody(QPointer<SpotterController> self, QString text)
{
    if (!self)
        co_return std::nullopt;
    // Built as the panel's own questions are, leaving the store as it is.
    const SpotterMode mode = self->m_modes->selected();
    std::optional<QString> screenText;
    QString screenMiss;
    QPointer<SpotterScreen> screen = self->m_screen.get();
    // The mode and the user's setting must both allow the screen. If either says no, text and miss
    // both stay empty and the request is built without a screen.
    if (mode.useScreen && self->m_settings && self->m_settings->spotterScreen() && screen) {
        QCoro::Task<std::optional<SpotterScreen::Read>> reading = screen->readFrontWindow();
        const std::optional<SpotterScreen::Read> read = co_await std::move(reading);
        if (read)
            screenText = read->text;
        else if (screen)
            screenMiss = screen->lastMiss();
    }
    if (!self)
        co_return std::nullopt;
    co_return SpotterRequest::build(mode, screenText, self->m_store->turns(), {}, text,
                                    QString::fromUtf8(QTimeZone::systemTimeZoneId()), screenMiss);
}

void SpotterController::wireProactive()
{
    // Each hook holds the controller weakly and gives the engine's default
    // once it is gone.
    QPointer<SpotterController> self(this);
    ProactiveHooks hooks;
    hooks.transcript = [self] { return self ? self->m_ears->turns() : QList<Turn>(); };
    // Takes the microphone's running partial and compares it with what the other side is saying
    // now and with its latest finished turn. With no such partial the user is silent.
    hooks.userIsSpeaking = [self] {
        if (!self)
            return false;
        const QList<Turn> partials = self->m_ears->partials();
        const auto mine =
            std::find_if(partials.begin(), partials.end(), [](const Turn &t) { return t.id == u"me-partial"; });
        if (mine == partials.end())
            return false;
        QStringList others;
        for (const Turn &t : partials)
            if (t.id == u"them-partial")
                others << t.text;
        const QList<Turn> turns = self->m_ears->turns();
        for (auto it = turns.crbegin(); it != turns.crend(); ++it)
            if (it->who == Turn::Who::other) {
                others << it->text;
                break;
            }
        // The user speaks unless the microphone only picked up the other side.
        return !ProactiveLoop::isEcho(mine->text, others, 1);
    };
    hooks.askedBefore = [self] { return self && self->m_store->phase().busy(); };
    hooks.onAnswerCard = [self] {
        if (!self || self->m_expanded)
            return;
        // Spotter speaking up is not the user opening the panel: an
        // offered tour keeps waiting.
        const bool offered = std::exchange(self->m_guideOffered, false);
        // open() calls show(), which would take a standing offer for the user's first opening and
        // start the tour; with the flag cleared it cannot. The offer is put back afterwards unless
        // a tour is running by then.
        self->open(false);
        self->m_guideOffered = offered && !self->m_learn;
    };
    // The coroutine takes its own copy of the guard: the hook's lambda may
    // go while a body is being made.
    hooks.makeBody = [self](QString text) { return proactiveBody(self, std::move(text)); };
    m_proactive->setHooks(std::move(hooks));
}

void SpotterController::setLearn(std::optional<SpotterLearnFlow> flow)
{
    // Callers copy the flow, change the copy and pass it in, so this comparison can see a
    // difference. Editing m_learn in place would leave the view without a signal.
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
    // Host and sign-in can come in either order, so both callers end here and the later one
    // connects. The test of m_active keeps a repeated sign-in from connecting twice, which would
    // ask the service twice per activation.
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
    m_proactive->setOn(false);
    // Remembered because stop() clears it. An armed stop has already spawned stopListening(); it
    // is spawned below just when stop() returned at once.
    const bool armed = m_armed;
    stop();
    // Whatever stop() left (nothing was armed): listening, the exchange and
    // the tour go too.
    if (!armed)
        spawn(stopListening());
    dropLearning();
    m_guideOffered = false;
    hide();
    m_store->newChat();
}

QCoro::Task<> SpotterController::refreshAccess()
{
    QPointer<SpotterController> self(this);
    const APIClient api = m_api;
    // Stays without a value when the answer is unclear, and then nothing changes: a 403 gives
    // false and withdraws access, while a 500 or a lost connection leaves the last known state.
    std::optional<bool> allowed;
    try {
        const SpotterAccess access = co_await api.send(Endpoints::spotterAccess<SpotterAccess>());
        allowed = access.allowed;
    } catch (const APIError &error) {
        // Only the service saying no withdraws access: an outage or a
        // broken answer must not end what Spotter is doing.
        if (error.kind() == APIError::Kind::Unauthorized
            || (error.kind() == APIError::Kind::Server && (error.status() == 401 || error.status() == 403)))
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
        // Access refreshes come here again and again. Grabbing just on the change to armed keeps
        // them from taking the keys back while releaseKeys() has let them go for a recording.
        if (!m_armed) {
            m_armed = true;
            armKeys();
        }
        offerGuide();
    } else {
        // stop() returns early if nothing was armed, so a tour started without arming is ended by
        // the second call.
        stop();
        dropLearning();
    }
}

void SpotterController::stop()
{
    if (!m_armed)
        return;
    // Cleared first: hide() below calls armKeys(), which would otherwise grab toggle and listen
    // again right after they were released.
    m_armed = false;
    setLearn(std::nullopt);
    if (m_deps.hotKeys)
        m_deps.hotKeys->releaseAll();
    hide();
    m_store->newChat();
    spawn(stopListening());
}

void SpotterController::armKeys()
{
    if (!m_armed || !m_deps.hotKeys)
        return;
    const auto keys = m_keys->keys();
    const auto grab = [&](SpotterAction action) {
        // A missing entry means the default. An entry without a key code means no key, so whatever
        // was grabbed for the action before is let go.
        const SpotterShortcut s = keys.value(action, defaultShortcut(action));
        if (s.keyCode)
            m_deps.hotKeys->grab(hotKeyId(action), *s.keyCode, s.modifiers);
        else
            m_deps.hotKeys->release(hotKeyId(action));
    };
    grab(SpotterAction::toggle);
    grab(SpotterAction::listen);
    // Ask is held just while the panel shows, leaving the combination to other programs the rest
    // of the time. show() and hide() therefore call armKeys() after changing m_visible.
    if (m_visible)
        grab(SpotterAction::ask);
    else
        m_deps.hotKeys->release(hotKeyId(SpotterAction::ask));
}

void SpotterController::releaseKeys()
{
    // m_armed stays as it is, so a later armKeys() can take the keys back.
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
        tell(m_visible ? SpotterLearnFlow::Event::shown : SpotterLearnFlow::Event::hidden);
        // The tour's card shows only in the open panel: it comes back open.
        if (m_learn && m_visible)
            open(false);
        if (m_visible)
            makeKey();
        break;
    case SpotterAction::listen: spawn(toggleListening()); break;
    case SpotterAction::ask: ask(); break;
    case SpotterAction::newChat: newChat(); break;
    }
}

void SpotterController::show()
{
    // An offered tour begins when the user first opens the panel.
    const bool guide = std::exchange(m_guideOffered, false) && !m_learn && !m_learned && m_allowed;
    if (guide)
        setLearn(SpotterLearnFlow{});
    if (Platform::EdgePanel *panel = ensurePanel()) {
        place(false);
        panel->showFront();
    }
    // Must come before armKeys(), which grabs ask by m_visible, and before open(), which would
    // call show() again while it is false.
    setVisible(true);
    if (!m_localKeys)
        installLocalKeys();
    armKeys();
    if (guide) {
        open(false);
        makeKey();
    }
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
        // Counts up on each focused opening, even when the card was open already, so the signal
        // fires each time and a view can take the focus anew.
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
    // During the tour the shortcut only teaches: no question is sent.
    if (m_learn)
        tell(SpotterLearnFlow::Event::asked);
    else
        m_store->ask();
}

void SpotterController::newChat()
{
    m_store->newChat();
    // Forgetting the answered ids lets a turn already heard be considered again in the fresh chat.
    m_answered.clear();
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
    // The offer needs access, the switch and finished onboarding, with no tour finished or
    // running. applyArming() repeats the check, so an offer can still come after a later refresh.
    if (!m_allowed || !switchedOn || m_learned || m_learn || !onboarded)
        return;
    // Never unasked: the panel stays off the screen until the user opens it.
    m_guideOffered = true;
}

void SpotterController::startLearning()
{
    m_guideOffered = false;
    // Set before show(), which then finds a tour under way and starts none of its own. m_learned
    // is not looked at, so a finished tour can be run again.
    setLearn(SpotterLearnFlow{});
    show();
    open(false);
    makeKey();
}

void SpotterController::learnNext()
{
    if (!m_learn)
        return;
    SpotterLearnFlow flow = *m_learn;
    // When next() refuses, the copy is dropped and the tour stays on its step, with no signal and
    // no focus change.
    if (!flow.next())
        return;
    setLearn(flow);
    makeKey();
}

void SpotterController::learnBack()
{
    if (!m_learn)
        return;
    SpotterLearnFlow flow = *m_learn;
    if (!flow.back())
        return;
    setLearn(flow);
    makeKey();
}

void SpotterController::finishLearning()
{
    setLearn(std::nullopt);
    // A repeated tour finds this set already, so the signal is sent for the first finish alone.
    if (!m_learned) {
        m_learned = true;
        emit learnedChanged();
    }
    if (m_defaults)
        m_defaults->set(QStringLiteral("cueLearned"), true);
    open(true);
}

void SpotterController::learnPick(const SpotterMode &mode)
{
    m_modes->setSelectedID(mode.id);
    if (!m_learn)
        return;
    SpotterLearnFlow flow = *m_learn;
    flow.pickedMode = mode.name;
    setLearn(flow);
}

void SpotterController::tell(SpotterLearnFlow::Event event)
{
    if (!m_learn)
        return;
    SpotterLearnFlow flow = *m_learn;
    if (flow.handle(event))
        setLearn(flow);
}

void SpotterController::dropLearning()
{
    // The panel is hidden along with a running tour; without one, an open panel is left alone.
    if (!m_learn)
        return;
    setLearn(std::nullopt);
    hide();
}

// Returns true for a key it has used. Modifiers must match exactly: Super with Up moves the panel,
// Super and Shift with Up scrolls, and Up alone is left unhandled unless it is the new-chat
// shortcut.
bool SpotterController::handleLocal(int keyCode, quint32 modifiers)
{
    const SpotterShortcut fresh = m_keys->keys().value(SpotterAction::newChat, defaultShortcut(SpotterAction::newChat));
    // The user's new-chat shortcut comes first, even over a fixed key.
    if (fresh.keyCode && int(*fresh.keyCode) == keyCode && fresh.modifiers == modifiers) {
        newChat();
        return true;
    }
    const quint32 command = SpotterShortcut::super;
    const quint32 shiftCommand = SpotterShortcut::super | SpotterShortcut::shift;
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
    // Testing one key is enough, since saveAnchor() writes the two together.
    if (!m_deps.anchorStore || !m_deps.anchorStore->contains(anchorX))
        return std::nullopt;
    return QPointF(m_deps.anchorStore->doubleValue(anchorX), m_deps.anchorStore->doubleValue(anchorY));
}

Platform::EdgePanel *SpotterController::ensurePanel()
{
    // Made on first need and then kept until setDeps() drops it. The result is null while no
    // factory is set, which callers must allow for.
    if (m_panel || !m_deps.panels)
        return m_panel.get();
    m_panel = m_deps.panels->make();
    QPointer<SpotterController> self(this);
    m_panel->setMoved([self](const QRect &frame) {
        if (self)
            self->saveAnchor(frame);
    });
    // Closed from its frame (the window manager frames it): hidden as by
    // Velto, so the settings' Show/Hide and the keys follow.
    m_panel->setDismissed([self] {
        if (self)
            self->hide();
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
    // An empty frame belongs to a panel not yet placed; its centre would name a screen by
    // accident, so current stays empty.
    if (!m_panel->frame().isEmpty())
        current = Platform::ScreenSource::screenAt(screens, m_deps.screens->pointsRect(m_panel->frame()).center(),
                                                   std::nullopt);
    const auto screen = SpotterPlacement::screenFor(screens, anchor, current, m_deps.screens->mainScreen());
    if (!screen)
        return;
    const QRectF frame =
        SpotterPlacement::place(SpotterPlacement::visibleFrame(*screen), anchor, m_expanded, openHeightOrFull());
    m_panel->setFrame(m_deps.screens->windowRect(frame), animate);
}

qreal SpotterController::openHeightOrFull() const
{
    // Until a height above zero is set, the full expanded height is used.
    return m_openHeight > 0 ? m_openHeight : SpotterPlacement::expandedSize.height();
}

void SpotterController::setOpenHeight(qreal height)
{
    if (qFuzzyCompare(m_openHeight, height))
        return;
    m_openHeight = height;
    // The card grows and shrinks with what it shows, its top edge kept.
    if (m_expanded && m_panel)
        place(false);
}

void SpotterController::move(qreal dx, qreal dy)
{
    if (!m_panel || !m_deps.screens)
        return;
    const QRectF now = m_deps.screens->pointsRect(m_panel->frame());
    // Built from the panel's present frame, not the saved anchor: with x 100, y 500, width 400 and
    // height 60, a dy of 20 gives an anchor of 300, 580.
    const QPointF anchor(now.center().x() + dx, now.y() + now.height() + dy);
    const auto screens = m_deps.screens->screens();
    const auto screen =
        SpotterPlacement::screenFor(screens, savedAnchor(),
                                    Platform::ScreenSource::screenAt(screens, now.center(), std::nullopt),
                                    m_deps.screens->mainScreen());
    if (!screen)
        return;
    const QRectF frame =
        SpotterPlacement::place(SpotterPlacement::visibleFrame(*screen), anchor, m_expanded, openHeightOrFull());
    const QRect window = m_deps.screens->windowRect(frame);
    m_panel->setFrame(window, false);
    saveAnchor(window);
    // The tour counts the move by its own rule (only on its move step).
    tell(SpotterLearnFlow::Event::moved);
}

void SpotterController::saveAnchor(const QRect &windowFrame)
{
    if (!m_deps.anchorStore || !m_deps.screens)
        return;
    const QRectF points = m_deps.screens->pointsRect(windowFrame);
    m_deps.anchorStore->set(anchorX, points.center().x());
    // In upward points the top edge is y plus height: y 500 and height 60 store 560.
    m_deps.anchorStore->set(anchorY, points.y() + points.height());
}

void SpotterController::installLocalKeys()
{
    if (m_localKeys || !m_deps.localKeys)
        return;
    QPointer<SpotterController> self(this);
    m_localKeys = m_deps.localKeys->install([self](const Platform::Keys::RawKeyEvent &event) {
        // True passes over an event; false marks one that handleLocal() has used. Key releases,
        // and keys pressed while the panel lacks the keyboard, are passed over.
        if (!self || !self->m_panel || !self->m_panel->isKey() || event.type != Platform::Keys::EventType::KeyDown)
            return true;
        // While a shortcut is being recorded the keys belong to the recorder; Escape, for one,
        // must not close the card here.
        if (self->m_deps.recordingKeys && self->m_deps.recordingKeys())
            return true;
        return !self->handleLocal(event.shortcutCode, SpotterShortcut::modifierMask(event.modifiers));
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

// ---- listening --------------------------------------------------------------

bool SpotterController::listening() const
{
    return m_ears->ownsAudio() || m_ears->onRecorder();
}

bool SpotterController::canListen() const
{
    return m_ears->canHear();
}

void SpotterController::setEars(SpotterEars::Deps deps)
{
    if (m_ears->setDeps(std::move(deps)))
        emit canListenChanged();
}

QCoro::Task<> SpotterController::toggleListening()
{
    if (m_learn) {
        // During the tour the shortcut and the button only teach: nothing
        // starts or stops.
        open(false);
        tell(SpotterLearnFlow::Event::listened);
        co_return;
    }
    // A start still waiting counts as listening, so a second press during it stops it rather than
    // starting another.
    if (listening() || m_listenStarting)
        co_await stopListening();
    else
        co_await startListening();
}

QCoro::Task<> SpotterController::startListening()
{
    QPointer<SpotterController> self(this);
    QPointer<CaptureStore> capture = m_capture;
    // A snapshot to compare after each wait. If it was 3 and stopListening() ran meanwhile,
    // m_listenStops is 4 and this start gives up.
    const quint64 stops = m_listenStops;
    m_listenStarting = true;
    // Every turn heard from now on is new to the chat and the automatic answer.
    newSource();

    // A recording is started here just when the user keeps notes and none is running. One already
    // running stays the user's, and m_recordingForUs is not set for it.
    if (m_settings && m_settings->spotterKeepNote() && capture && !capture->active()) {
        co_await capture->start(QStringLiteral("Velto Spotter session"), std::nullopt, std::nullopt);
        if (!self || !capture)
            co_return;
        const bool ours = capture->active();
        if (m_listenStops != stops) {
            // Listening was stopped while the recording started: it goes too.
            if (ours)
                co_await capture->stop(CaptureStore::StopReason::you);
            co_return;
        }
        // Stays false if the recording did not start; listening then goes on without it, and
        // stopListening() finds no recording of its own to stop.
        m_recordingForUs = ours;
    }

    co_await m_ears->start();
    if (!self || m_listenStops != stops)
        co_return;
    m_listenStarting = false;
    if (!m_visible)
        show();
    watchHeard();
}

QCoro::Task<> SpotterController::stopListening()
{
    QPointer<SpotterController> self(this);
    // Raised before the first wait, so a start parked in its own wait finds the new number
    // whichever of the two resumes first.
    ++m_listenStops;
    m_listenStarting = false;
    endHeard();
    m_proactive->setOn(false);
    co_await m_ears->stop();
    if (!self || !m_recordingForUs)
        co_return;
    m_recordingForUs = false;
    // Only the recording listening started is stopped, never the user's.
    if (QPointer<CaptureStore> capture = m_capture; capture && capture->active())
        co_await capture->stop(CaptureStore::StopReason::you);
}

void SpotterController::newSource()
{
    // Heard turns' ids restart with each stream, so what the chat sent, set
    // aside or considered is forgotten when the ears hear from a new one.
    m_store->setForgotten({});
    m_store->setSeen({});
    m_proactive->forgetSent();
    m_answered.clear();
}

void SpotterController::watchHeard()
{
    endHeard();
    // endHeard() has just raised m_heardLoop, so the new loop gets a fresh number: with loop 4
    // running, the old one sees 5 and ends, and the new one runs as 5.
    spawn(heardLoop(m_heardLoop));
}

void SpotterController::endHeard()
{
    // Raised before the resume below, which runs the parked loop at once; it must already find
    // itself out of date. The handle is taken out of m_heardWaiter first, so it cannot be resumed
    // twice.
    ++m_heardLoop;
    // A parked loop sees that it is over and returns; one under way sees it
    // after its wait.
    if (auto loop = std::exchange(m_heardWaiter, {}))
        loop.resume();
}

void SpotterController::wakeHeard()
{
    // Noted even when no loop is parked: a loop in the middle of a pass reads it at the end and
    // goes round again instead of parking. Several changes before the posted call share one pass.
    m_heardDirty = true;
    if (!m_heardWaiter || m_heardPosted)
        return;
    // The pass runs from the event loop, never inside the emission of what
    // changed (it may stop and start the ears that emitted).
    m_heardPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before resuming, so a change made during the pass can post the next one.
            // endHeard() may have taken the handle by now; then nothing is resumed.
            m_heardPosted = false;
            if (auto loop = std::exchange(m_heardWaiter, {}))
                loop.resume();
        },
        Qt::QueuedConnection);
}

QCoro::Task<> SpotterController::heardLoop(quint64 loop)
{
    QPointer<SpotterController> self(this);
    // The guard is tested first, as m_heardLoop cannot be read once the controller is gone. Each
    // wait below is followed by this test before a member is touched.
    const auto ended = [&] { return !self || self->m_heardLoop != loop; };
    for (;;) {
        if (ended() || !listening())
            co_return;
        // Cleared before the work, not after: a change arriving during the pass would otherwise be
        // wiped, and the loop would park without having seen it.
        m_heardDirty = false;
        QPointer<CaptureStore> capture = m_capture;
        if (capture && capture->active() && m_ears->ownsAudio()) {
            // A recording started while listening on the own audio: ride on it.
            co_await m_ears->stop();
            if (ended())
                co_return;
            m_ears->setOnRecorder(true);
            newSource();
            continue;
        }
        if (m_ears->onRecorder() && !(capture && capture->active())) {
            // The recording ridden on ended: hear on the own audio, so the
            // live dot and Stop never show over deaf ears.
            m_recordingForUs = false;
            co_await m_ears->stop();
            if (ended())
                co_return;
            co_await m_ears->start();
            if (ended())
                co_return;
            newSource();
            continue;
        }
        m_proactive->heard();
        answerHeardQuestion();
        // Parks just when nothing changed since the top of the pass; wakeHeard() or endHeard()
        // resumes it.
        if (!m_heardDirty)
            co_await HeardWait{this};
    }
}

void SpotterController::answerHeardQuestion()
{
    if (!m_settings || !m_settings->spotterAutoAnswer() || m_store->phase().busy())
        return;
    const QList<Turn> turns = m_store->turns();
    // Just the newest turn matters, and it must be the other side's; once the user has replied, an
    // earlier question is let go.
    if (turns.isEmpty() || turns.last().who != Turn::Who::other)
        return;
    const Turn &last = turns.last();
    if (m_answered.contains(last.id))
        return;
    // Marked whether or not it turns out to be a question, so a turn gets one look. One left to
    // the proactive engine is not taken up here later, unless newChat() or newSource() clears the
    // set.
    m_answered.insert(last.id);
    // While Spotter speaks up on its own, the turn is its to answer.
    if (m_proactive->isOn())
        return;
    // Trimmed first, so "Can you start Monday? " counts despite its trailing space, while "Tell me
    // more." does not.
    if (last.text.trimmed().endsWith(u'?')) {
        // Emptied so that the automatic question carries no text the user had half typed.
        m_store->setInput({});
        ask();
    }
}

} // namespace Velto

#include "moc_SpotterController.cpp"
