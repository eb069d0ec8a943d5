#pragma once

#include "Core/Async/Tasks.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Keys/DictationKey.h"
#include "Platform/Keys/KeySource.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <memory>
#include <optional>
#include <vector>

namespace Velto {

class KeyPickerActivity;

namespace Platform {
class Clock;
}

enum class KeyEdge { down, up };

/// What the key sensor tells its owner (KeySensor::sensed).
struct SensorSignal {
    enum class Kind { key, interrupt, escape, userTouched, tapLost, tapRestored };
    Kind kind = Kind::interrupt;
    KeyEdge edge = KeyEdge::down; ///< for key

    static SensorSignal key(KeyEdge e) { return {Kind::key, e}; }
    static SensorSignal interrupt() { return {Kind::interrupt}; }
    static SensorSignal escape() { return {Kind::escape}; }
    static SensorSignal userTouched() { return {Kind::userTouched}; }
    static SensorSignal tapLost() { return {Kind::tapLost}; }
    static SensorSignal tapRestored() { return {Kind::tapRestored}; }

    QString toString() const;
    friend bool operator==(const SensorSignal &, const SensorSignal &) = default;
};

/// Watches for the dictation key system-wide and turns key and click
/// events into SensorSignals for its owner (sensed()). In hold mode a
/// global tap sees every key; in chord mode (no global keys, as on Wayland,
/// or no tap) only Alt+Space is reported, whatever key was chosen. Press
/// timing is not its job. Main thread only; every signal is emitted
/// synchronously from inside the event callback.
class KeySensor : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool globalKeysAllowed READ globalKeysAllowed NOTIFY globalKeysAllowedChanged)
    Q_PROPERTY(bool holdMode READ holdMode NOTIFY holdModeChanged)
    Q_PROPERTY(bool chordRegistered READ chordRegistered NOTIFY holdModeChanged)
    Q_PROPERTY(QString key READ keyName NOTIFY keyChanged)
public:
    /// `log` is the dictation log (none: no lines).
    KeySensor(Platform::Keys::KeySource &source, Platform::Clock &clock, QObject *parent = nullptr,
              DictationLog *log = nullptr);
    ~KeySensor() override;

    bool sessionLive() const { return m_sessionLive; }
    void setSessionLive(bool live);
    bool watchingTyping() const { return m_watchingTyping; }
    /// How many keys and clicks of the user's the tap has seen (the
    /// dictation key, Escape and this program's own posted keys not
    /// counted): a change says the user did something in between.
    quint64 userInputs() const { return m_userInputs; }
    void setWatchingTyping(bool watching) { m_watchingTyping = watching; }

    /// Whether the session let a tap watch every key when last armed.
    bool globalKeysAllowed() const { return m_globalKeysAllowed; }
    /// Whether this session lets a tap watch every key now (X11).
    bool canWatchKeys() const { return m_source.globalKeysAllowed(); }
    bool holdMode() const { return m_holdMode; }
    /// The chord is registered and bound (chord mode); false in hold mode,
    /// when neither a tap nor the chord could be had, and while the desktop
    /// has bound no trigger to it.
    bool chordRegistered() const
    {
        return m_hotKey && m_hotKey->binding().state == Platform::Keys::ChordBinding::State::bound;
    }
    /// What the desktop made of the chord; none without one.
    std::optional<Platform::Keys::ChordBinding> chordBinding() const
    {
        return m_hotKey ? std::optional(m_hotKey->binding()) : std::nullopt;
    }
    /// Whether any key is watched now: the tap in hold mode or the chord.
    bool watching() const { return m_holdMode || chordRegistered(); }
    /// Between arm() and disarm(), whatever could be watched.
    bool armed() const { return m_armed; }
    std::optional<DictationKey> key() const { return m_key; }
    QString keyName() const { return m_key ? DictationKeys::rawValue(*m_key) : QString(); }
    bool held() const { return m_held; }

    /// (Re)starts watching for `key`; always disarms first.
    void arm(DictationKey key);
    /// Stops everything; `key`, `globalKeysAllowed` and the secure state stay.
    void disarm();
    /// Yields while any of `pickers` records: presses are neither reported
    /// nor withheld, so a picker gets every key; what is withheld follows
    /// as pickers start and stop.
    void yieldToKeyPickers(KeyPickerActivity &pickers);
    /// Tells the tap which keys to withhold now (Escape while a session is
    /// live, Alt+Space while armed on it and no picker records).
    void refreshSwallow();

signals:
    /// The key went down or up, or something else the owner acts on.
    void sensed(const Velto::SensorSignal &signal);
    void globalKeysAllowedChanged();
    void holdModeChanged();
    void keyChanged();

private:
    bool handle(const Platform::Keys::RawKeyEvent &event);
    bool keyDown(const Platform::Keys::RawKeyEvent &event);
    bool keyUp(const Platform::Keys::RawKeyEvent &event);
    bool modifierChanged(const Platform::Keys::RawKeyEvent &event);
    void chord(bool pressed);
    bool createTap();
    void removeTap();
    bool registerChord();
    void unregisterChord();
    void scheduleHealthCheck();
    void recreateIfDisabled();
    void send(const SensorSignal &signal);
    void setHoldMode(bool on);
    void setGlobalKeysAllowed(bool on);
    void retireLater();
    bool yielding() const;

    Platform::Keys::KeySource &m_source;
    Platform::Clock &m_clock;
    DictationLog *m_log;
    QPointer<KeyPickerActivity> m_pickers;
    void log(const QString &line) const
    {
        if (m_log)
            m_log->append(line);
    }
    bool m_sessionLive = false;
    bool m_watchingTyping = false;
    quint64 m_userInputs = 0;
    bool m_globalKeysAllowed = false;
    bool m_holdMode = false;
    bool m_armed = false;
    std::optional<DictationKey> m_key;
    std::unique_ptr<Platform::Keys::KeyTap> m_tap;
    std::unique_ptr<Platform::Keys::ChordHotKey> m_hotKey;
    TaskHandle m_healthCheck;
    bool m_held = false;
    bool m_escSwallowed = false;
    // A tap or hot key dropped while its own callback runs is kept until
    // the callback has returned.
    int m_dispatching = 0;
    std::vector<std::unique_ptr<Platform::Keys::KeyTap>> m_retiredTaps;
    std::vector<std::unique_ptr<Platform::Keys::ChordHotKey>> m_retiredHotKeys;
};

} // namespace Velto
