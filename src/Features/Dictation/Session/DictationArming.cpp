#include "Features/Dictation/Session/DictationArming.h"

#include "Backend/APIWarmth.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/HUD/DictationWidget.h"
#include "Features/Dictation/Keys/ArmedKey.h"
#include "Features/Dictation/Keys/DictationShortcut.h"
#include "Features/Dictation/Keys/KeyPicker.h"
#include "Features/Dictation/Keys/KeySensor.h"
#include "Features/Dictation/Records/DictationDictionary.h"
#include "Features/Dictation/Session/SessionOwner.h"
#include "Features/Dictation/Session/SessionRecord.h"
#include "Features/Dictation/Session/SpeechEndpoints.h"
#include "Features/Dictation/Session/StageText.h"
#include "Features/Permissions/Permissions.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Clock.h"
#include "Platform/Keys/KeySource.h"

#include <QtCore/QTimer>

namespace Velto {

namespace {

constexpr qint64 warmForMs = 20'000;

// Log lines are built here, outside the coroutines (GCC 12 and
// QStringLiteral inside coroutine bodies do not mix).
QString grantLine(bool allowed, DictationKey key)
{
    return QStringLiteral("accessibility now %1: re-arming %2")
        .arg(StageText::trueOrFalse(allowed), DictationKeys::rawValue(key));
}

QString keyLostText()
{
    return QStringLiteral("The dictation key stopped answering. Trying again.");
}

// Resumes on a later turn of the event loop: a hold timer that wakes while
// the main thread is busy sees how late it is.
struct NextTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const
    {
        QTimer::singleShot(0, [h] { h.resume(); });
    }
    void await_resume() const noexcept {}
};

} // namespace

// The key source as the sensor sees it. Watching keys asks for no grant
// where the session lets global keys be watched (X11 raw events), so the
// key arms on that alone; the accessibility switch only decides how fields
// are read and written. Each look also re-reads the grants, so the
// permissions sent with the device stay current.
class DictationArming::GrantedKeys final : public Platform::Keys::KeySource {
public:
    GrantedKeys(Platform::Keys::KeySource &keys, Permissions &grants) : m_keys(keys), m_grants(grants) {}
    bool globalKeysAllowed() const override
    {
        m_grants.refresh();
        return m_keys.globalKeysAllowed();
    }
    std::unique_ptr<Platform::Keys::KeyTap> createTap(TapCallback callback) override
    {
        return m_keys.createTap(std::move(callback));
    }
    void setAllowedChanged(std::function<void()> changed) override { m_keys.setAllowedChanged(std::move(changed)); }
    std::unique_ptr<Platform::Keys::ChordHotKey> registerChord(ChordCallback callback) override
    {
        return m_keys.registerChord(std::move(callback));
    }

private:
    Platform::Keys::KeySource &m_keys;
    Permissions &m_grants;
};

Hooks DictationArming::Deps::hooks() const
{
    return {VELTO_HOOK(*this, clock), VELTO_HOOK(*this, keys), VELTO_HOOK(*this, grants), VELTO_HOOK(*this, warmth)};
}

DictationArming::DictationArming(Deps deps, GestureMachine &machine, const SessionView &view, DictationLog &log,
                                 QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_machine(machine), m_view(view), m_log(log)
{
    Q_ASSERT(m_deps.clock && m_deps.keys && m_deps.grants && m_deps.settings && m_deps.dictionary && m_deps.widget);
    if (!m_deps.warmth) {
        m_ownWarmth = std::make_unique<ProcessWarmth>();
        m_deps.warmth = m_ownWarmth.get();
    }
    m_grantedKeys = std::make_unique<GrantedKeys>(*m_deps.keys, *m_deps.grants);
    m_sensor = std::make_unique<KeySensor>(*m_grantedKeys, *m_deps.clock, nullptr, &m_log);
    // A key picker recording a new key gets every press, Alt+Space too.
    if (m_deps.keyPickers)
        m_sensor->yieldToKeyPickers(*m_deps.keyPickers);
}

DictationArming::~DictationArming()
{
    // The sensor's signals come here, and the key source's grant news.
    QObject::disconnect(m_sensed);
    QObject::disconnect(m_signedOutKey);
    m_armed = false;
    m_grantedKeys->setAllowedChanged({});
    for (const auto &c : m_keyWatch)
        QObject::disconnect(c);
}

// -- arming

void DictationArming::arm()
{
    if (m_armed)
        return;
    QObject::disconnect(m_signedOutKey);
    m_signedOutKey = {};
    setArmed(true);
    listenTo(&DictationArming::handle);
    const DictationKey key = m_deps.settings->dictationKey();
    armSensor(key);
    refreshHint();

    // The key watch: a new key re-arms the sensor; the owner re-prepares
    // what depends on the language.
    for (const auto &c : m_keyWatch)
        QObject::disconnect(c);
    m_watchedKey = key;
    m_keyWatch = {connect(m_deps.settings, &Settings::dictationKeyChanged, this, &DictationArming::followSettings),
                  connect(m_deps.settings, &Settings::languageChanged, this, &DictationArming::followSettings),
                  // The desktop may bind the chord later, or another trigger.
                  connect(m_sensor.get(), &KeySensor::holdModeChanged, this, &DictationArming::refreshHint)};
    // The user sets the desktop's shortcut up, or changes it there.
    if (m_deps.shortcut)
        m_keyWatch.push_back(
            connect(m_deps.shortcut, &DictationShortcut::changed, this, &DictationArming::refreshHint));
    watchGrant();
}

void DictationArming::disarm()
{
    disarmSensor();
    for (const auto &c : m_keyWatch)
        QObject::disconnect(c);
    m_keyWatch.clear();
    m_grantedKeys->setAllowedChanged({});
    setArmed(false);
}

void DictationArming::watchSignedOut()
{
    if (m_armed || (m_signedOutKey && m_sensor->armed()))
        return;
    // Only where a tap sees the key by itself: a desktop shortcut (Wayland)
    // would be asked of the user for a dictation that can't run yet.
    if (!m_sensor->canWatchKeys())
        return;
    listenTo(&DictationArming::signedOutKey);
    m_sensor->arm(m_deps.settings->dictationKey());
    // A key chosen meanwhile is the one watched.
    QObject::disconnect(m_signedOutKey);
    m_signedOutKey = connect(m_deps.settings, &Settings::dictationKeyChanged, this, [this] {
        if (!m_armed && m_sensor->armed())
            m_sensor->arm(m_deps.settings->dictationKey());
    });
}

void DictationArming::signedOutKey(const SensorSignal &signal)
{
    if (m_armed || signal.kind != SensorSignal::Kind::key || signal.edge != KeyEdge::down)
        return;
    m_deps.widget->set(WidgetState::Error{signInText(), std::nullopt});
}

void DictationArming::listenTo(void (DictationArming::*receiver)(const SensorSignal &))
{
    QObject::disconnect(m_sensed);
    m_sensed = connect(m_sensor.get(), &KeySensor::sensed, this, receiver);
}

void DictationArming::setArmed(bool armed)
{
    if (m_armed == armed)
        return;
    m_armed = armed;
    emit armedChanged();
}

void DictationArming::armSensor(DictationKey key)
{
    m_sensor->arm(key);
    m_sensorArmed = true;
}

void DictationArming::disarmSensor()
{
    m_sensor->disarm();
    m_sensorArmed = false;
}

void DictationArming::refreshHint()
{
    m_deps.widget->setHint(armedKeyOf(m_sensor.get(), m_deps.settings->dictationKey(), m_deps.shortcut).hint());
}

void DictationArming::followSettings()
{
    if (!m_armed)
        return;
    const DictationKey key = m_deps.settings->dictationKey();
    if (key != m_watchedKey) {
        m_watchedKey = key;
        // A key the service switched off stays off until it says otherwise.
        if (m_deps.dictionary->cache().enabled)
            armSensor(key);
    }
    refreshHint();
    emit keySettingChanged();
}

// -- the grant and the service's switch

void DictationArming::watchGrant()
{
    // The session tells when its answer changes, where it ever does: no poll
    // wakes the app while it rests.
    m_grantedKeys->setAllowedChanged([self = QPointer<DictationArming>(this)] {
        if (self)
            self->lookAtGrant();
    });
}

void DictationArming::lookAtGrant()
{
    if (!m_armed)
        return;
    const bool allowed = m_grantedKeys->globalKeysAllowed();
    if (allowed == m_sensor->globalKeysAllowed())
        return;
    m_log.append(grantLine(allowed, m_deps.settings->dictationKey()));
    rearm();
    emit grantChanged();
}

void DictationArming::rearm()
{
    if (const auto watched = m_sensor->key(); watched && m_sensorArmed)
        armSensor(*watched);
    refreshHint();
}

void DictationArming::applyEnabled(bool enabled)
{
    const DictationKey key = m_deps.settings->dictationKey();
    if (!enabled) {
        disarmSensor();
        return;
    }
    if (!m_armed)
        return; // signed out meanwhile: arm() arms the key
    if (!m_sensorArmed)
        armSensor(key);
}

// -- key signals and the hold timer

void DictationArming::handle(const SensorSignal &signal)
{
    switch (signal.kind) {
    case SensorSignal::Kind::key:
        if (signal.edge == KeyEdge::down) {
            keyDown();
            return;
        }
        run(m_machine.up(m_deps.clock->uptimeMs()));
        break;
    case SensorSignal::Kind::interrupt: run(m_machine.interrupt()); break;
    case SensorSignal::Kind::escape: run(m_machine.escape()); break;
    case SensorSignal::Kind::userTouched:
        if (const auto s = m_view.currentSession())
            s->touched = true;
        break;
    case SensorSignal::Kind::tapLost: m_deps.widget->set(WidgetState::Error{keyLostText(), std::nullopt}); break;
    case SensorSignal::Kind::tapRestored: refreshHint(); break;
    }
    takeBackFeedback();
    armDeadline();
}

bool DictationArming::toggle()
{
    if (!m_armed || !m_sensorArmed || !m_deps.dictionary->cache().enabled) {
        m_log.append(QStringLiteral("shortcut: pressed while dictation is not armed"));
        return false;
    }
    const QList<GestureOutput> outputs = m_machine.toggle();
    m_log.append(QStringLiteral("shortcut: pressed, %1")
                     .arg(outputs.isEmpty() ? QStringLiteral("a held key is in use")
                                            : QString::fromLatin1(toString(outputs.last()))));
    run(outputs);
    takeBackFeedback();
    armDeadline();
    return true;
}

void DictationArming::keyDown()
{
    // While the service has dictation switched off a press does nothing.
    if (!m_deps.dictionary->cache().enabled)
        return;
    const GestureMachine::Phase before = m_machine.phase;
    m_machine.handsFreeEnabled = m_deps.settings->handsFree();
    const DictationKey key = m_deps.settings->dictationKey();
    m_machine.holdGuardMs = key == DictationKey::leftAlt || key == DictationKey::leftSuper ? 200 : 0;
    run(m_machine.down(m_deps.clock->uptimeMs()));
    // A key without a hold guard answers at once. A guarded key (Alt, Super
    // on the left: half of many combinations) shows nothing until its
    // session is prepared, so a combination typed within the guard leaves
    // no trace; nothing sounds and Escape stays the application's until
    // the session listens.
    if (before == GestureMachine::Phase::idle && m_machine.phase == GestureMachine::Phase::pressed
        && m_machine.holdGuardMs == 0 && !m_deps.widget->state().showsSession())
        m_deps.widget->set(WidgetState::Armed{AppInfo{}});
    takeBackFeedback();
    armDeadline();
}

void DictationArming::takeBackFeedback()
{
    // A press that ended before its session was prepared takes back the
    // "armed" it showed.
    if (m_machine.phase == GestureMachine::Phase::idle && m_view.sessionIdle()
        && m_deps.widget->state().is<WidgetState::Armed>())
        m_deps.widget->set(WidgetState::Cancelled{});
}

void DictationArming::run(const QList<GestureOutput> &outputs)
{
    for (const GestureOutput o : outputs)
        emit output(o);
}

void DictationArming::rest()
{
    m_machine.phase = GestureMachine::Phase::idle;
    m_machine.prepared = false;
    m_machine.lastShortTapAt.reset();
    m_deadline.cancel();
}

void DictationArming::followSession(bool live)
{
    m_sensor->setSessionLive(live);
    m_sensor->setWatchingTyping(false);
}

void DictationArming::armDeadline()
{
    const auto deadline = m_machine.nextDeadline();
    if (!deadline) {
        m_deadline = TaskHandle();
        return;
    }
    m_deadline = Velto::start([self = QPointer<DictationArming>(this), clock = m_deps.clock,
                               at = *deadline](CancelToken token) { return runDeadline(self, clock, at, token); });
}

QCoro::Task<> DictationArming::runDeadline(QPointer<DictationArming> self, Platform::Clock *clock, qint64 deadline,
                                           CancelToken token)
{
    if (!self)
        co_return;
    if (const qint64 ahead = deadline - clock->uptimeMs(); ahead > 0)
        co_await clock->sleep(std::chrono::milliseconds(ahead), token);
    co_await NextTurn{};
    if (!self || token.isCancelled())
        co_return;
    self->run(self->m_machine.advance(std::max(clock->uptimeMs(), deadline)));
    if (self && self->m_machine.nextDeadline() != deadline)
        self->armDeadline();
}

// -- warming the connection

bool DictationArming::shouldWarm(std::optional<qint64> lastMs, qint64 nowMs)
{
    return !lastMs || nowMs - *lastMs >= warmForMs;
}

void DictationArming::warmTheConnection(const QString &clientKey)
{
    if (!shouldWarm(m_deps.warmth->lastMs(), m_deps.clock->uptimeMs()))
        return;
    spawn([](APIClient api) -> QCoro::Task<> {
        try {
            auto request = api.send(SpeechEndpoints::settings());
            co_await std::move(request);
        } catch (const std::exception &) {
            // Only the connection mattered.
        }
    }(m_deps.api));
    m_log.append(QStringLiteral("session %1 warming the connection to Velto").arg(clientKey));
}

} // namespace Velto

#include "moc_DictationArming.cpp"
