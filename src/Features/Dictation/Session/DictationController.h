#pragma once

#include "Backend/APIClient.h"
#include "Core/Async/Tasks.h"
#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/HUD/DictationWidget.h"
#include "Features/Dictation/Keys/DictationKey.h"
#include "Features/Dictation/Keys/FnKeyUsage.h"
#include "Features/Dictation/Session/SttTokenCache.h"
#include "Features/Onboarding/Permissions.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace Velto {

class AskStore;
class DictationDictionary;
class DictationHistory;
class DictationTrace;
class KeySensor;
class LocalDraft;
class SessionStore;
class Settings;
struct SensorSignal;

namespace Platform {
class Clock;
class MicPermission;
class UserDefaults;
namespace Keys {
class KeySource;
}
} // namespace Platform

/// Turns the dictation key into dictation sessions. Armed by start() when
/// the user signs in and disarmed by stop(): while armed it keeps the key
/// sensor armed for the chosen key, follows the key and language settings
/// and the global-keys grant, keeps one speech token ready for the next
/// press, syncs with the service at start and forgets the words of old
/// dictations. Main thread only.
class DictationController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool armed READ armed NOTIFY armedChanged)
    Q_PROPERTY(Velto::DictationWidget *widget READ widget CONSTANT)
    Q_PROPERTY(QString draftUnavailable READ draftUnavailableText NOTIFY draftUnavailableChanged)
public:
    enum class Phase { idle, armed, listening, finishing, drafted, correcting, awaitingCloud, done };
    Q_ENUM(Phase)

    /// What the controller is built on. Pointers must outlive it.
    struct Deps {
        DictationFiles files;
        Platform::Clock *clock = nullptr;
        /// Where global keys come from; its global-keys check is the
        /// accessibility grant the sensor and the poll read.
        Platform::Keys::KeySource *keys = nullptr;
        Platform::UserDefaults *defaults = nullptr;
        APIClient api;
        /// The on-device draft; none means no on-device drafts at all.
        LocalDraft *draft = nullptr;
        /// Drafts use the older recogniser (VELTO_FORCE_LEGACY).
        bool legacyDraft = false;
        Platform::MicPermission *mic = nullptr;
        /// Opens the desktop's settings panels; empty for the real ones.
        Permissions::Opener opener;
        FnKeyUsage::System fnSystem = FnKeyUsage::System::live();
        /// Uptime of the last request to the API host (APIWarmth by default),
        /// on the same clock as `clock->uptimeMs()`.
        std::function<std::optional<qint64>()> warmth;
        /// The history upload and the one-time learned-spellings backfill of
        /// the start-up sync; empty ones do nothing.
        std::function<QCoro::Task<>()> drainHistory;
        std::function<QCoro::Task<>()> backfillLearned;
    };

    DictationController(Deps deps, Settings *settings, AskStore *ask, SessionStore *session,
                        QObject *parent = nullptr);
    ~DictationController() override;

    Phase phase() const { return m_phase; }
    bool armed() const { return m_armed; }
    DictationWidget *widget() const { return m_widget; }
    KeySensor *sensor() const { return m_sensor.get(); }
    FnKeyUsage *fnUsage() const { return m_fnUsage.get(); }
    DictationDictionary *dictionary() const { return m_dictionary.get(); }
    DictationHistory *history() const { return m_history.get(); }
    DictationTrace *trace() const { return m_trace.get(); }
    Permissions *permissions() const { return m_permissions.get(); }
    DictationFiles files() const { return m_deps.files; }
    std::optional<QString> draftUnavailable() const { return m_draftUnavailable; }
    QString draftUnavailableText() const { return m_draftUnavailable.value_or(QString()); }
    const SttTokenCache &tokenCache() const { return m_tokenCache; }
    /// A token refill is on its way.
    bool refilling() const { return m_refilling; }

    /// Arms dictation; does nothing when already armed.
    void start();
    /// Disarms dictation; safe at any time. A live session is left alone.
    void stop();

    /// A key sensor signal (the sensor calls it).
    void handle(const SensorSignal &signal);

    /// Re-arms the sensor and tells the service after another part of the
    /// app changed permissions.
    void grantsChanged();
    /// Tells the service about this computer, its grants and settings, and
    /// applies its answer. Nothing is sent while signed out.
    QCoro::Task<> registerDevice();
    /// The service's dictation switch: off disarms the key and gives the fn
    /// action back, on arms the key again.
    void applyEnabled(bool enabled);

    /// Fetches a token for the next press unless one is running, the user is
    /// signed out, the cloud is off or a held token is still fresh.
    void refillToken();
    /// A press that took a held token and so sent nothing warms the
    /// connection to the service, unless a request went out within 20 s.
    void warmTheConnection(const QString &clientKey);
    static bool shouldWarm(std::optional<qint64> lastMs, qint64 nowMs);
    /// Takes the held token for a press: the cache is emptied, and the token
    /// given only when it has at least 5 s left.
    std::optional<SttTokenCache::Held> takeToken();

    /// The HUD's island buttons: the error action re-reads the grant; the
    /// accessibility one also opens the desktop's accessibility settings.
    void errorAction();
    void openAccessibility();

    /// The policy rules every stage asks.
    bool signedIn() const;
    bool cloudAllowed() const;
    bool cloudPass() const;

    /// The idle hint for `key` (Linux key names).
    static QString hint(DictationKey key, bool holdMode);
    /// The sentence shown when there is no on-device locale for `language`.
    static QString noLocaleSentence(const QString &language, bool legacy);

    /// Removes the words of dictations older than 7 days from the history
    /// and the trace.
    QCoro::Task<> forgetOldWords(QDateTime now);
    QCoro::Task<> prepareDraft();

signals:
    void armedChanged();
    void phaseChanged();
    void draftUnavailableChanged();
    void tokenCacheChanged();
    /// The start-up sync ran to its end (tests wait on it).
    void startupSyncDone();
    /// One pass of forgetting old words ended.
    void forgotOldWords();

private:
    void setArmed(bool armed);
    void setDraftUnavailable(std::optional<QString> text);
    void setTokenCache(SttTokenCache cache);
    void armSensor(DictationKey key);
    void disarmSensor();
    void holdOrReleaseFn(DictationKey key);
    void refreshHint();
    void keySettingChanged();
    void watchAccessibility();
    void startForgetTick();
    void onActivated();
    QCoro::Task<> startupSync();
    QList<std::pair<QString, QString>> settingsMap() const;
    static QCoro::Task<> pollAccessibility(QPointer<DictationController> self, Platform::Clock *clock,
                                           CancelToken token);
    static QCoro::Task<> runRefill(QPointer<DictationController> self, APIClient api, quint64 generation,
                                   CancelToken token);
    static QCoro::Task<> runForgetTick(QPointer<DictationController> self, Platform::Clock *clock,
                                       QString capturesRoot, CancelToken token);

    std::unique_ptr<Platform::UserDefaults> m_ownDefaults;
    Deps m_deps;
    Settings *m_settings = nullptr;
    AskStore *m_ask = nullptr;
    SessionStore *m_sessionStore = nullptr;
    Phase m_phase = Phase::idle;
    bool m_armed = false;
    DictationWidget *m_widget;
    std::unique_ptr<KeySensor> m_sensor;
    std::unique_ptr<FnKeyUsage> m_fnUsage;
    std::unique_ptr<DictationDictionary> m_dictionary;
    std::unique_ptr<DictationHistory> m_history;
    std::unique_ptr<DictationTrace> m_trace;
    std::unique_ptr<Permissions> m_permissions;
    // KeySensor keeps its key after disarm(), so whether it listens is kept
    // here: the service's switch must be able to tell "off" from "armed".
    bool m_sensorArmed = false;
    std::optional<DictationKey> m_watchedKey;
    QList<QMetaObject::Connection> m_keyWatch;
    QMetaObject::Connection m_activation;
    TaskHandle m_axWatch;
    TaskHandle m_refill;
    bool m_refilling = false;
    quint64 m_refillGeneration = 0;
    TaskHandle m_forgetTick;
    SttTokenCache m_tokenCache;
    std::optional<QString> m_draftUnavailable;
};

} // namespace Velto
