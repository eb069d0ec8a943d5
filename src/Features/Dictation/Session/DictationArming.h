#pragma once

#include "Features/Dictation/Session/SessionOwner.h"

#include "Backend/APIClient.h"
#include "Core/Async/Tasks.h"
#include "Core/Wiring/Hooks.h"
#include "Features/Dictation/Keys/DictationKey.h"
#include "Features/Dictation/Keys/GestureMachine.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <memory>
#include <optional>

namespace Velto {

class DictationLog;

class DictationDictionary;
class DictationShortcut;
class DictationWidget;
class KeyPickerActivity;
class KeySensor;
class Permissions;
class Settings;
class WarmthSource;
struct SensorSignal;

namespace Platform {
class Clock;
class UserDefaults;
namespace Keys {
class KeySource;
}
} // namespace Platform

/// Gesture and arming. While armed it keeps the key sensor listening for
/// the chosen key, follows the key and language settings and the
/// global-keys grant and obeys the service's dictation switch. It turns the sensor's signals into gesture
/// outputs through the session's gesture machine and its hold timer, and
/// tells the controller which stage to run through `output`; the
/// controller's session liveness comes back to the sensor through
/// followSession(). Main thread only; built with the stages, and outlived
/// by the controller.
class DictationArming : public QObject {
    Q_OBJECT
public:
    struct Deps {
        Platform::Clock *clock = nullptr;
        /// Where global keys come from.
        Platform::Keys::KeySource *keys = nullptr;
        /// The permissions holder, re-read at each look at the keys so the
        /// grants sent with the device stay current.
        Permissions *grants = nullptr;
        /// The app's key pickers: the sensor yields while one records.
        KeyPickerActivity *keyPickers = nullptr;
        /// The desktop's keyboard shortcut the island's hint names where
        /// the sensor holds no key; may be null.
        DictationShortcut *shortcut = nullptr;
        /// When the last request to the API host went out; none: this
        /// process's own record.
        WarmthSource *warmth = nullptr;
        /// The warm-up request goes through it.
        APIClient api;
        /// The dictation key, language and hands-free settings.
        Settings *settings = nullptr;
        /// The service's dictation switch (its cached "enabled").
        DictationDictionary *dictionary = nullptr;
        /// The HUD: the idle hint, the lost-key error and the immediate
        /// "armed" of a press.
        DictationWidget *widget = nullptr;

        Hooks hooks() const;
    };

    /// `machine` is the session's gesture machine, kept by the controller.
    DictationArming(Deps deps, GestureMachine &machine, const SessionView &view, DictationLog &log,
                    QObject *parent = nullptr);
    ~DictationArming() override;

    Hooks hooks() const { return m_deps.hooks(); }

    bool armed() const { return m_armed; }
    KeySensor *sensor() const { return m_sensor.get(); }

    /// Arms the sensor for the chosen key and follows the settings and the
    /// grant until disarm(); does nothing when already armed.
    void arm();
    /// Disarms the sensor and stops following.
    void disarm();
    /// Signed out, dictation is not armed, yet the key is watched so that
    /// holding it says why nothing happens (only where a tap sees the key
    /// by itself). arm() takes the key over.
    void watchSignedOut();
    /// What the island says when the key is held signed out.
    static QString signInText() { return QStringLiteral("Sign in to dictate"); }

    /// A key sensor signal (the sensor's sensed() while armed).
    void handle(const SensorSignal &signal);
    /// The desktop's keyboard shortcut was pressed: starts hands-free
    /// listening, or finishes it. False when nothing is armed (signed out,
    /// or the service switched dictation off): the press did nothing.
    bool toggle();
    /// Puts the gesture machine at rest and stops its hold timer: a held
    /// key starts nothing more.
    void rest();
    /// Re-arms the sensor with the grant read again, and the hint with it.
    void rearm();
    /// The service's dictation switch: off disarms the key, on arms it
    /// again (only while armed).
    void applyEnabled(bool enabled);

    /// The session's liveness, the one way it reaches the sensor: Escape
    /// is taken only while a session is live, and typing since the last
    /// dictation is not watched while one is under way.
    void followSession(bool live);

    /// A press that took a held token and so sent nothing warms the
    /// connection to the service, unless a request went out within 20 s.
    void warmTheConnection(const QString &clientKey);
    static bool shouldWarm(std::optional<qint64> lastMs, qint64 nowMs);

signals:
    void armedChanged();
    /// A stage the gesture calls for; several come in list order.
    void output(GestureOutput output);
    /// The grant watch saw the global-keys grant change.
    void grantChanged();
    /// The key or the language changed while armed.
    void keySettingChanged();

private:
    void setArmed(bool armed);
    /// The one receiver of the sensor's signals from now on.
    void listenTo(void (DictationArming::*receiver)(const SensorSignal &));
    void signedOutKey(const SensorSignal &signal);
    void keyDown();
    void takeBackFeedback();
    void run(const QList<GestureOutput> &outputs);
    void armDeadline();
    void armSensor(DictationKey key);
    void disarmSensor();
    void refreshHint();
    void followSettings();
    void watchGrant();
    /// Re-arms when the global-keys grant differs from the sensor's.
    void lookAtGrant();
    static QCoro::Task<> runDeadline(QPointer<DictationArming> self, Platform::Clock *clock, qint64 deadline,
                                     CancelToken token);

    class GrantedKeys;
    Deps m_deps;
    std::unique_ptr<GrantedKeys> m_grantedKeys;
    GestureMachine &m_machine;
    const SessionView &m_view;
    DictationLog &m_log;
    std::unique_ptr<WarmthSource> m_ownWarmth;
    std::unique_ptr<KeySensor> m_sensor;
    bool m_armed = false;
    // KeySensor keeps its key after disarm(), so whether it listens is kept
    // here: the service's switch must be able to tell "off" from "armed".
    bool m_sensorArmed = false;
    std::optional<DictationKey> m_watchedKey;
    QList<QMetaObject::Connection> m_keyWatch;
    QMetaObject::Connection m_sensed;       // the sensor to its one receiver
    QMetaObject::Connection m_signedOutKey; // the key watched while signed out
    TaskHandle m_deadline;
};

} // namespace Velto
