/*
 * Turns raw key and click events into signals for an owner, using either a tap that sees keys or
 * one desktop chord. arm() picks between the two; events then run from the callback through
 * handle() or chord() to sensed(), all synchronously, so a slot may call arm() or disarm() while
 * that callback is still on the stack. m_dispatching counts such callbacks, and a tap or hot key
 * dropped meanwhile is set aside until the count is zero. Both paths share m_held, which keeps a
 * repeated press from being reported twice.
 */
#include "Features/Dictation/Keys/KeySensor.h"

#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Keys/KeyPicker.h"
#include "Platform/Clock.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

namespace Velto {

using namespace Platform::Keys;

namespace {
QString word(bool ok, const char *yes, const char *no)
{
    return QString::fromLatin1(ok ? yes : no);
}

// Words for the log. A null hot key is accepted because that is what a failed registerChord()
// leaves in m_hotKey.
QString chordWords(const ChordHotKey *hotKey)
{
    if (!hotKey)
        return QStringLiteral("chord failed");
    const ChordBinding b = hotKey->binding();
    switch (b.state) {
    case ChordBinding::State::waiting: return QStringLiteral("chord asked of the desktop");
    case ChordBinding::State::unbound: return QStringLiteral("chord not bound by the desktop");
    case ChordBinding::State::unavailable: return QStringLiteral("chord failed: no desktop service binds keys");
    case ChordBinding::State::bound: break;
    }
    // A bound chord may come without a label; with the label "Alt+Space" the line reads "chord
    // bound to Alt+Space".
    return b.label.isEmpty() ? QStringLiteral("chord registered") : QStringLiteral("chord bound to ") + b.label;
}
} // namespace

QString SensorSignal::toString() const
{
    switch (kind) {
    case Kind::key: return edge == KeyEdge::down ? QStringLiteral("key(down)") : QStringLiteral("key(up)");
    case Kind::interrupt: return QStringLiteral("interrupt");
    case Kind::escape: return QStringLiteral("escape");
    case Kind::userTouched: return QStringLiteral("userTouched");
    case Kind::tapLost: return QStringLiteral("tapLost");
    case Kind::tapRestored: return QStringLiteral("tapRestored");
    }
    return QStringLiteral("?");
}

KeySensor::KeySensor(KeySource &source, Platform::Clock &clock, QObject *parent, DictationLog *log)
    : QObject(parent), m_source(source), m_clock(clock), m_log(log)
{
}

KeySensor::~KeySensor()
{
    // The tap and the hot key call back into this object: both go first,
    // and nothing is sensed on the way out.
    QObject::disconnect(this, &KeySensor::sensed, nullptr, nullptr);
    disarm();
    // The timer of retireLater() has this object as its context and will not fire any more, so
    // whatever disarm() set aside is dropped here.
    m_retiredTaps.clear();
    m_retiredHotKeys.clear();
}

void KeySensor::setSessionLive(bool live)
{
    if (m_sessionLive == live)
        return;
    m_sessionLive = live;
    // The tap is handed a set of keys to withhold, so a change of session has to be pushed to it.
    refreshSwallow();
}

void KeySensor::setHoldMode(bool on)
{
    if (m_holdMode == on)
        return;
    m_holdMode = on;
    emit holdModeChanged();
}

void KeySensor::setGlobalKeysAllowed(bool on)
{
    if (m_globalKeysAllowed == on)
        return;
    m_globalKeysAllowed = on;
    emit globalKeysAllowedChanged();
}

void KeySensor::arm(DictationKey key)
{
    disarm();
    m_armed = true;
    // The key outlives disarm(), so arming again with the same one emits no keyChanged(). It is
    // set before a tap exists because the event handlers read it.
    if (m_key != key) {
        m_key = key;
        emit keyChanged();
    }
    // Watching keys asks for no grant where global keys can be watched
    // (X11); without them (Wayland) a tap would watch almost nothing, so the
    // sensor goes to chord mode instead.
    setGlobalKeysAllowed(m_source.globalKeysAllowed());
    if (m_globalKeysAllowed && createTap()) {
        // Hold mode comes first because refreshSwallow() reads it: in the other order Alt+Space
        // would not be withheld.
        setHoldMode(true);
        refreshSwallow();
        log(QStringLiteral("sensor: tap created for ") + DictationKeys::rawValue(key));
        return;
    }
    // The result is not needed here: with no hot key the sensor still counts as armed, watching()
    // is false and the log line says "chord failed".
    registerChord();
    emit holdModeChanged(); // the chord's state shows with the mode
    log(QStringLiteral("sensor: no tap (accessibility ") + word(m_globalKeysAllowed, "true", "false")
        + QStringLiteral("), ") + chordWords(m_hotKey.get()));
}

void KeySensor::disarm()
{
    m_healthCheck.cancel();
    removeTap();
    unregisterChord();
    // Cleared without a key(up), so an owner that disarms in the middle of a press gets no release
    // signal for it.
    m_held = false;
    m_escSwallowed = false;
    // Remembered so that holdModeChanged() goes out once: from setHoldMode(false) after hold mode,
    // directly after chord mode, and not at all when the sensor was idle.
    const bool wasArmed = m_armed;
    m_armed = false;
    if (m_holdMode)
        setHoldMode(false);
    else if (wasArmed)
        emit holdModeChanged(); // the chord, or the lack of any key, is gone too
}

// The pickers are not owned. The QPointer turns null when they are destroyed, after which
// yielding() is false.
void KeySensor::yieldToKeyPickers(KeyPickerActivity &pickers)
{
    if (m_pickers)
        disconnect(m_pickers, &KeyPickerActivity::activeChanged, this, &KeySensor::refreshSwallow);
    m_pickers = &pickers;
    connect(&pickers, &KeyPickerActivity::activeChanged, this, &KeySensor::refreshSwallow, Qt::UniqueConnection);
    refreshSwallow();
}

bool KeySensor::yielding() const
{
    return m_pickers && m_pickers->active() > 0;
}

void KeySensor::refreshSwallow()
{
    if (!m_tap)
        return;
    Swallow swallow;
    // Escape stays withheld until its release when its press was. If the owner ends the session on
    // escape, m_sessionLive is already false while the key is still down, and m_escSwallowed alone
    // keeps the key-up from reaching the application.
    swallow.escape = m_sessionLive || m_escSwallowed;
    swallow.altSpace = m_holdMode && m_key == DictationKey::altSpace && !yielding();
    m_tap->setSwallow(swallow);
}

// Frees retired taps and hot keys from the event loop. A nested event loop can run this timer
// inside a callback that has not returned; the count is then above zero and another round is
// queued.
void KeySensor::retireLater()
{
    QTimer::singleShot(0, this, [this] {
        if (m_dispatching == 0) {
            m_retiredTaps.clear();
            m_retiredHotKeys.clear();
        } else {
            retireLater();
        }
    });
}

// Replaces the current tap only once a new one exists, so a failure here leaves m_tap as it was.
// The callback's result tells the tap whether to pass the event on (true) or withhold it (false).
bool KeySensor::createTap()
{
    auto tap = m_source.createTap([this](const RawKeyEvent &event) {
        ++m_dispatching;
        const bool pass = handle(event);
        --m_dispatching;
        return pass;
    });
    if (!tap)
        return false;
    removeTap();
    m_tap = std::move(tap);
    return true;
}

void KeySensor::removeTap()
{
    if (!m_tap)
        return;
    // Emptied and disabled first, because a retired tap lives on for a while and must not withhold
    // or watch keys in that time.
    m_tap->setSwallow({});
    m_tap->setEnabled(false);
    if (m_dispatching > 0) {
        m_retiredTaps.push_back(std::move(m_tap));
        retireLater();
    }
    m_tap.reset();
}

bool KeySensor::registerChord()
{
    unregisterChord();
    m_hotKey = m_source.registerChord([this](bool pressed) {
        ++m_dispatching;
        chord(pressed);
        --m_dispatching;
    });
    if (!m_hotKey)
        return false;
    // The desktop may bind the chord later, another trigger, or none.
    m_hotKey->setBindingChanged([this] {
        log(QStringLiteral("sensor: ") + chordWords(m_hotKey.get()));
        emit holdModeChanged();
    });
    return true;
}

void KeySensor::unregisterChord()
{
    // The binding callback is cleared before the hot key is retired or freed, so a late change of
    // binding neither logs nor emits for a chord that was given up.
    if (m_hotKey)
        m_hotKey->setBindingChanged({});
    if (m_hotKey && m_dispatching > 0) {
        m_retiredHotKeys.push_back(std::move(m_hotKey));
        retireLater();
    }
    m_hotKey.reset();
}

void KeySensor::send(const SensorSignal &signal)
{
    emit sensed(signal);
}

// The chord counterpart of keyDown() and keyUp(). A press is dropped while a picker records, but a
// release is still reported if its press was, so the owner is not left with a key that seems held.
void KeySensor::chord(bool pressed)
{
    if (pressed) {
        if (yielding() || m_held)
            return;
        m_held = true;
        send(SensorSignal::key(KeyEdge::down));
    } else {
        if (!m_held)
            return;
        m_held = false;
        send(SensorSignal::key(KeyEdge::up));
    }
}

bool KeySensor::handle(const RawKeyEvent &event)
{
    switch (event.type) {
    case EventType::TapLost:
        // Switched on again at once; the check 100 ms later finds out whether that lasted.
        if (m_tap)
            m_tap->setEnabled(true);
        scheduleHealthCheck();
        return true;
    default: break;
    }
    switch (event.type) {
    case EventType::PointerPressed:
        ++m_userInputs;
        // A click interrupts only a held left Alt or left Super; with another dictation key a
        // click during the hold sends no interrupt.
        if (m_held && (m_key == DictationKey::leftAlt || m_key == DictationKey::leftSuper))
            send(SensorSignal::interrupt());
        if (m_watchingTyping)
            send(SensorSignal::userTouched());
        return true;
    case EventType::KeyDown: return keyDown(event);
    case EventType::KeyUp: return keyUp(event);
    case EventType::ModifierChanged: return modifierChanged(event);
    default: return true;
    }
}

bool KeySensor::keyDown(const RawKeyEvent &event)
{
    if (event.key == Key::escape) {
        if (m_sessionLive) {
            // Set before the signal goes out, since the owner may call setSessionLive(false) from
            // its slot and refreshSwallow() then needs this flag.
            m_escSwallowed = true;
            send(SensorSignal::escape());
            return false;
        }
    } else if (m_key == DictationKey::altSpace && event.key == Key::space && (event.modifiers & Modifier::alt)) {
        // Tested before yielding(), so repeats of a press that was already reported stay withheld
        // even if a picker starts meanwhile.
        if (m_held)
            return false; // auto-repeat of the chord
        if (yielding())
            return true;
        m_held = true;
        send(SensorSignal::key(KeyEdge::down));
        return false;
    }
    // What arrives here is input for the application: it is counted, may interrupt a held key, and
    // passes on.
    ++m_userInputs;
    if (m_held)
        send(SensorSignal::interrupt());
    if (m_watchingTyping)
        send(SensorSignal::userTouched());
    return true;
}

bool KeySensor::keyUp(const RawKeyEvent &event)
{
    if (m_key == DictationKey::altSpace && event.key == Key::space) {
        // Releasing Space ends the chord even when option went first.
        if (!m_held)
            return true;
        m_held = false;
        send(SensorSignal::key(KeyEdge::up));
        return false;
    }
    if (event.key == Key::escape && m_escSwallowed) {
        m_escSwallowed = false;
        // With the release seen, the tap can let Escape through again unless a session is live.
        refreshSwallow();
        return false;
    }
    return true;
}

// Follows keys that are modifiers themselves. They are reported but not withheld: each path
// returns true.
bool KeySensor::modifierChanged(const RawKeyEvent &event)
{
    if (!m_key || *m_key == DictationKey::altSpace)
        return true;
    const std::optional<bool> state = DictationKeys::holdState(*m_key, event);
    // No value means the event says nothing about the chosen key, so m_held stays as it is.
    if (!state)
        return true;
    if (*state) {
        if (yielding() || m_held)
            return true;
        m_held = true;
        send(SensorSignal::key(KeyEdge::down));
    } else if (m_held) {
        m_held = false;
        send(SensorSignal::key(KeyEdge::up));
    }
    return true;
}

// The wait may outlast the sensor, hence the QPointer test after it; disarm() cancels the check.
void KeySensor::scheduleHealthCheck()
{
    m_healthCheck =
        Velto::start([self = QPointer<KeySensor>(this), clock = &m_clock](CancelToken token) -> QCoro::Task<> {
            co_await clock->sleep(std::chrono::milliseconds(100), token);
            if (self)
                self->recreateIfDisabled();
        });
}

void KeySensor::recreateIfDisabled()
{
    if (!m_tap || m_tap->isEnabled())
        return;
    log(QStringLiteral("sensor: tap still disabled after 100 ms, recreating"));
    send(SensorSignal::tapLost());
    // The signal above runs the owner's slots before it returns, so m_tap has to be tested again.
    if (!m_tap)
        return; // the owner disarmed meanwhile
    // The release may have gone by while the tap was off. Left set, this would make the next press
    // look like a repeat and be ignored.
    m_held = false;
    removeTap();
    if (createTap()) {
        refreshSwallow();
        log(QStringLiteral("sensor: tap recreated"));
        send(SensorSignal::tapRestored());
        return;
    }
    // Falls back to chord mode without a tapRestored. holdModeChanged() is emitted again after
    // registerChord() because chordRegistered shares that signal and can only turn true once the
    // hot key exists.
    setHoldMode(false);
    registerChord();
    emit holdModeChanged();
    log(QStringLiteral("sensor: tap could not be recreated, ") + chordWords(m_hotKey.get()));
}

} // namespace Velto

#include "moc_KeySensor.cpp"
