#pragma once

#include "Core/Async/Tasks.h"
#include "Features/Dictation/Foundation/DictationTypes.h"
#include "Features/Dictation/HUD/WidgetSounds.h"
#include "Core/Async/Fanout.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <functional>
#include <memory>
#include <optional>

namespace Velto {

namespace Platform {
class Clock;
class ToneOutput;
namespace Apps {
class AppIcons;
}
} // namespace Platform

/// The letters (script) switch offered on the done receipt.
struct IslandLettersOffer {
    std::optional<QString> label; ///< the button's text; none once confirmed
    std::optional<QString> note;  ///< the line under it
    bool operator==(const IslandLettersOffer &) const = default;
};

/// The model of the dictation HUD, driven by the dictation controller:
/// set() shows a state (those with a linger return to idle on their own),
/// emit() announces one-off events with their tones and pulses, and the
/// done receipt carries its offers. It remembers the session's target
/// application and its icon. Main thread only.
class DictationWidget : public QObject {
    Q_OBJECT
    /// The case's name: "idle", "listening" ...
    Q_PROPERTY(QString stateName READ stateName NOTIFY stateChanged)
    Q_PROPERTY(bool idle READ isIdle NOTIFY stateChanged)
    /// The idle hint, shown when the pointer rests on the idle island.
    Q_PROPERTY(QString hint READ hint NOTIFY hintChanged)
    Q_PROPERTY(QString waitLabel READ waitLabelText NOTIFY waitLabelChanged)
    Q_PROPERTY(QString asSaid READ asSaidText NOTIFY asSaidChanged)
    Q_PROPERTY(QImage appIcon READ appIconImage NOTIFY appIconChanged)
    Q_PROPERTY(QImage captureThumb READ captureThumbImage NOTIFY captureThumbChanged)
    Q_PROPERTY(int capturePulse READ capturePulse NOTIFY capturePulseChanged)
    Q_PROPERTY(int sealPulse READ sealPulse NOTIFY sealPulseChanged)
    Q_PROPERTY(int correctionPulse READ correctionPulse NOTIFY correctionPulseChanged)
    Q_PROPERTY(int levelPulse READ levelPulse NOTIFY levelPulseChanged)
public:
    static constexpr int eventBuffering = 64;

    /// What the model is built on; none of it is owned.
    struct Deps {
        /// Lingers and the tones' rest run on it; the machine's by default.
        Platform::Clock *clock = nullptr;
        /// Installed applications' icons; none: no icons.
        Platform::Apps::AppIcons *icons = nullptr;
        /// Makes the tone output at the first tone allowed to play.
        std::function<std::unique_ptr<Platform::ToneOutput>()> makeTones;
        /// Asked each time a tone would play (the sounds setting); none: off.
        std::function<bool()> soundsEnabled;
        /// What keeps words from other applications now, stamped on each
        /// `needsPermission` outcome shown; none: Accessibility.
        std::function<TypingBlock()> typingBlock;
    };

    explicit DictationWidget(Deps deps, QObject *parent = nullptr);
    explicit DictationWidget(QObject *parent = nullptr);
    ~DictationWidget() override;

    const WidgetState &state() const { return m_state; }
    QString stateName() const { return m_state.caseName(); }
    bool isIdle() const { return m_state.is<WidgetState::Idle>(); }

    /// Shows `state`: cancels a pending return to idle, clears the offers,
    /// remembers the application of states that have one, and starts the
    /// state's linger. A repeated state restarts its linger.
    void set(const WidgetState &state);
    /// Publishes a one-off event, plays its tone and advances its pulse.
    void emitEvent(const WidgetEvent &event);

    QString hint() const { return m_hint; }
    /// Notifies only when the text changes; an idle HUD shows it at once.
    void setHint(const QString &hint);

    std::optional<QString> waitLabel() const { return m_waitLabel; }
    QString waitLabelText() const { return m_waitLabel.value_or(QString()); }
    void setWaitLabel(std::optional<QString> label);

    std::optional<QImage> captureThumb() const { return m_captureThumb; }
    QImage captureThumbImage() const { return m_captureThumb.value_or(QImage()); }
    void setCaptureThumb(std::optional<QImage> thumb);

    const AppInfo &lastApp() const { return m_lastApp; }
    std::optional<QImage> appIcon() const { return m_appIcon; }
    QImage appIconImage() const { return m_appIcon.value_or(QImage()); }

    // The offers of the done receipt; each does nothing unless done shows.
    std::optional<QString> asSaid() const { return m_asSaid; }
    QString asSaidText() const { return m_asSaid.value_or(QString()); }
    std::optional<IslandLettersOffer> lettersOffer() const { return m_lettersOffer; }
    void offerAsSaid(const QString &text);
    void takeAsSaid();
    void offerLetters(const IslandLettersOffer &offer);
    void takeLetters(const QString &note);

    int capturePulse() const { return m_capturePulse; }
    int sealPulse() const { return m_sealPulse; }
    int correctionPulse() const { return m_correctionPulse; }
    int levelPulse() const { return m_levelPulse; }

    /// Every event emitted from now on, in order; the newest 64 unread are kept.
    Stream<WidgetEvent> events();

    /// The tones, once one was allowed to play.
    WidgetSounds *sounds() const { return m_sounds.get(); }

    // The island's buttons.
    std::function<void()> onUndo, onUseMyWords, onSwitchLetters, onStopHandsFree, onErrorAction, onOpenAccessibility,
        onCopy, onCancel, onIdle;
    /// "Ask again": the desktop is asked once more for its keyboard.
    std::function<void()> onAskAgain;

    /// The icon of the application `app` names, 32 by 32; none without a
    /// application id or when the application is not installed.
    static std::optional<QImage> icon(Platform::Apps::AppIcons *icons, const AppInfo &app);
    /// Seconds `state` stays before idle; none for states that stay.
    static std::optional<double> linger(const WidgetState &state);
    /// Factor on every linger (tests shorten them).
    double lingerScale = 1.0;

signals:
    void stateChanged();
    void hintChanged();
    void waitLabelChanged();
    void captureThumbChanged();
    void appIconChanged();
    void lastAppChanged();
    void asSaidChanged();
    void lettersOfferChanged();
    void capturePulseChanged();
    void sealPulseChanged();
    void correctionPulseChanged();
    void levelPulseChanged();
    /// One event, as emitEvent() published it.
    void eventEmitted(const Velto::WidgetEvent &event);
    /// The island must render again (an offer, the wait label or a thumbnail).
    void renderRequested();

private:
    void store(const WidgetState &state);
    void remember(const AppInfo &app);
    void goIdle(double seconds);
    void clearOffers();
    void play(WidgetSounds::Tone tone);

    Deps m_deps;
    std::unique_ptr<Platform::Clock> m_ownClock;
    WidgetState m_state{WidgetState::Idle{}};
    QString m_hint;
    std::optional<QImage> m_appIcon;
    AppInfo m_lastApp;
    std::optional<QString> m_waitLabel;
    std::optional<QString> m_asSaid;
    std::optional<IslandLettersOffer> m_lettersOffer;
    std::optional<QImage> m_captureThumb;
    int m_capturePulse = 0;
    int m_sealPulse = 0;
    int m_correctionPulse = 0;
    int m_levelPulse = 0;
    std::shared_ptr<Fanout<WidgetEvent>> m_events;
    std::unique_ptr<Platform::ToneOutput> m_tones;
    std::unique_ptr<WidgetSounds> m_sounds;
    TaskHandle m_lingerTask;
    quint64 m_generation = 0;
};

} // namespace Velto
