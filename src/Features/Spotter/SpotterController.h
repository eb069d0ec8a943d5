#pragma once

#include "Backend/APIClient.h"
#include "Features/Spotter/ProactiveEngine.h"
#include "Features/Spotter/SpotterEars.h"
#include "Features/Spotter/SpotterHandovers.h"
#include "Features/Spotter/SpotterLearnFlow.h"
#include "Features/Spotter/SpotterModes.h"
#include "Features/Spotter/SpotterShortcut.h"
#include "Features/Spotter/SpotterStore.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QSet>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

namespace Velto {

class CaptureStore;
class Settings;
namespace Platform {
class UserDefaults;
class EdgePanel;
class EdgePanels;
class ScreenSource;
class ApplicationHost;
namespace Keys {
class HotKeys;
class LocalKeyMonitor;
} // namespace Keys
} // namespace Platform

/// The floating assistant: whether it is armed for the signed-in account,
/// its panel (shown, expanded, placed where the user left it), its global
/// shortcuts and the panel's own keys, and its questions.
class SpotterController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool allowed READ allowed NOTIFY allowedChanged)
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
    Q_PROPERTY(bool expanded READ expanded NOTIFY expandedChanged)
    Q_PROPERTY(int focusToken READ focusToken NOTIFY focusTokenChanged)
    Q_PROPERTY(bool learned READ learned NOTIFY learnedChanged)
    Q_PROPERTY(bool learning READ learning NOTIFY learnChanged)
    Q_PROPERTY(bool listening READ listening NOTIFY listeningChanged)
    Q_PROPERTY(bool canListen READ canListen NOTIFY canListenChanged)
public:
    /// Hot-key ids: the actions' places in their order, from 1.
    static int hotKeyId(SpotterAction action) { return int(action) + 1; }
    /// The shortcut an action has when the user set none.
    static SpotterShortcut defaultShortcut(SpotterAction action);

    /// What the panel and the keys need of the system; all optional.
    struct Deps {
        Platform::EdgePanels *panels = nullptr;
        Platform::ScreenSource *screens = nullptr;
        /// Where the panel's place is kept ("cueAnchorX", "cueAnchorY").
        Platform::UserDefaults *anchorStore = nullptr;
        Platform::Keys::HotKeys *hotKeys = nullptr;
        Platform::Keys::LocalKeyMonitor *localKeys = nullptr;
        /// Whether a key recorder records now: the panel's keys stand aside.
        std::function<bool()> recordingKeys;
    };

    /// What Spotter works with where this computer allows it; each part may
    /// be left out.
    struct Parts {
        Parts();
        Parts(Parts &&) noexcept;
        Parts &operator=(Parts &&) noexcept;
        ~Parts();
        /// The front window's reader the questions use (none: no window is read).
        std::unique_ptr<SpotterScreen> screen;
        /// What its ears' own audio runs on (none: it hears only recordings).
        SpotterEars::Deps ears;
        /// What speaks up on its own (none: the unavailable engine).
        std::unique_ptr<ProactiveEngine> proactive;
    };

    /// `settings` says whether Spotter is switched on; `handovers` (none:
    /// nothing happens) opens its settings.
    SpotterController(Settings *settings, CaptureStore *capture, APIClient api, Platform::UserDefaults *defaults,
                      SpotterHandovers *handovers = nullptr, Parts parts = {}, QObject *parent = nullptr);
    ~SpotterController() override;
    void setDeps(Deps deps);
    /// While signed in, each activation of the application runs an access
    /// check.
    void setHost(Platform::ApplicationHost *host);

    /// What opens Spotter's settings; none: nothing does.
    SpotterHandovers *handovers() const { return m_handovers; }
    /// The user asks for Spotter's settings.
    void showSettings()
    {
        if (m_handovers)
            m_handovers->openSpotterSettings();
    }

    bool allowed() const { return m_allowed; }
    bool armed() const { return m_armed; }
    bool visible() const { return m_visible; }
    bool expanded() const { return m_expanded; }
    /// How tall the open panel's content is (the pill and the card); the
    /// open panel is that tall, never taller than SpotterPlacement allows.
    qreal openHeight() const { return m_openHeight; }
    void setOpenHeight(qreal height);
    int focusToken() const { return m_focusToken; }
    /// Spotter hears the conversation: on its own audio or riding on a
    /// recording.
    bool listening() const;
    /// Whether pressing Listen can really start hearing.
    bool canListen() const;
    /// The heard-turns loop has taken in every change so far and waits for
    /// the next.
    bool heardCaughtUp() const { return m_heardWaiter && !m_heardDirty; }
    /// What Spotter hears with; the controller starts and stops them.
    SpotterEars *ears() const { return m_ears; }
    /// What the ears' own audio runs on (the app's microphone, system audio
    /// and speech service); taken only while not listening.
    void setEars(SpotterEars::Deps deps);
    bool learned() const { return m_learned; }
    std::optional<SpotterLearnFlow> learn() const { return m_learn; }
    bool learning() const { return m_learn.has_value(); }
    void setLearn(std::optional<SpotterLearnFlow> flow);
    SpotterKeyMap *keys() const { return m_keys; }
    SpotterModeStore *modes() const { return m_modes; }
    SpotterStore *store() const { return m_store; }
    /// The front window's reader the questions use (none: no window is
    /// read).
    SpotterScreen *screen() const { return m_screen.get(); }
    Settings *settings() const;
    /// The label of an action's shortcut, its default when the user set none.
    /// The key of `action` as shown: the desktop's words where it holds the
    /// key (Wayland), "No key" where it bound none or nothing can hold the
    /// system-wide keys, else the key map's.
    QString label(SpotterAction action) const;
    /// False where the desktop holds the keys and bound none for `action`.
    bool hasKey(SpotterAction action) const;
    /// Whether a key picked in Velto for `action` is the one that acts: the
    /// panel's own key always, the system-wide ones only where Velto grabs
    /// them itself (not where the desktop holds them, or nothing can).
    bool pickable(SpotterAction action) const;

    /// On sign-in: checks Spotter's access now and at every activation.
    QCoro::Task<> signedIn();
    /// On sign-out: withdraws access and disarms.
    void signedOut();
    /// Asks the service whether the account may use Spotter, then arms or
    /// disarms. Only a definite answer (not allowed, 401, 403) withdraws
    /// access; an unreachable service, a server error or an answer that
    /// does not read keep the state as it was.
    QCoro::Task<> refreshAccess();
    /// Switches Spotter on or off in the settings and arms or disarms.
    Q_INVOKABLE void setOn(bool on);

    /// What a pressed global shortcut does.
    void perform(SpotterAction action);
    /// Starts listening, or stops it while listening (or starting). During
    /// the guided tour it only shows the panel.
    QCoro::Task<> toggleListening();
    /// Holds the global shortcuts of the key map while armed: toggle and
    /// listen, and ask while the panel shows. Holding one again lets go of
    /// what it held first, so this may run at any time (after a recording
    /// or a reset).
    void armKeys();
    /// Lets go of every global shortcut until the next armKeys(), so that a
    /// recorder sees Spotter's own combinations.
    void releaseKeys();
    /// Every shortcut back to its default, held again.
    void resetKeys();
    /// Shows the panel where it was left, without taking the focus.
    Q_INVOKABLE void show();
    Q_INVOKABLE void hide();
    /// Shows the panel expanded to its card; `focus` also gives the
    /// question field the keyboard.
    Q_INVOKABLE void open(bool focus);
    Q_INVOKABLE void collapse();
    /// Opens the card and asks what the field holds (the standing request
    /// when empty).
    Q_INVOKABLE void ask();
    Q_INVOKABLE void newChat();
    /// Lets the panel take the keyboard.
    Q_INVOKABLE void makeKey();

    /// The proactive mode the panel's switch and mark show; the controller
    /// keeps it (one that can't watch until another is given).
    ProactiveEngine *proactive() const { return m_proactive.get(); }
    void setProactive(std::unique_ptr<ProactiveEngine> engine);
    /// Offers the guided tour when Spotter is allowed and switched on, the
    /// tour was never finished and is not showing, and "onboardingDone" is
    /// true; otherwise does nothing. The tour waits for the user to open
    /// the panel (shortcut, tray, palette): it never shows the panel itself.
    Q_INVOKABLE void offerGuide();

    // The guided tour.
    /// Starts a fresh tour, also over a running one: the panel shows
    /// expanded on its first step and takes the keyboard.
    Q_INVOKABLE void startLearning();
    /// The tour's next and previous step; the panel takes the keyboard
    /// again so the shortcuts and arrow keys reach it at once.
    Q_INVOKABLE void learnNext();
    Q_INVOKABLE void learnBack();
    /// Ends the tour as finished ("cueLearned") and opens the panel with its
    /// field focused, ready for a first question.
    Q_INVOKABLE void finishLearning();
    /// Selects a mode (picked on the tour's modes step, where the tour
    /// names it).
    void learnPick(const SpotterMode &mode);

    /// The panel's own keys: portable key code and modifier mask. True when
    /// the key was used.
    bool handleLocal(int keyCode, quint32 modifiers);
    /// Moves the panel by a step (y up), kept inside its screen, and keeps
    /// the new place.
    void move(qreal dx, qreal dy);
    /// Where the user left the panel, if anywhere (y up).
    std::optional<QPointF> savedAnchor() const;

signals:
    void allowedChanged();
    void visibleChanged();
    void expandedChanged();
    void focusTokenChanged();
    void learnedChanged();
    void learnChanged();
    void proactiveChanged();
    /// The panel's content is to scroll its answer by `dy` (down positive).
    void scrollRequested(qreal dy);
    void listeningChanged();
    void canListenChanged();
    /// The desktop bound other keys (or none): label() reads anew.
    void labelsChanged();

private:
    std::optional<QString> desktopLabel(SpotterAction action) const;
    void setVisible(bool visible);
    void setExpanded(bool expanded);
    qreal openHeightOrFull() const;
    void setAllowed(bool allowed);
    void applyArming();
    void stop();
    Platform::EdgePanel *ensurePanel();
    void place(bool animate);
    void saveAnchor(const QRect &windowFrame);
    void installLocalKeys();
    void removeLocalKeys();
    void watchActivation();
    // Listening.
    QCoro::Task<> startListening();
    QCoro::Task<> stopListening();
    void watchHeard();
    QCoro::Task<> heardLoop(quint64 generation);
    /// Something the heard-turns loop waits on changed: it runs a pass soon.
    void wakeHeard();
    /// Ends the running loop.
    void endHeard();
    /// Parks the loop until wakeHeard() resumes it.
    struct HeardWait {
        SpotterController *owner;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> loop) noexcept { owner->m_heardWaiter = loop; }
        void await_resume() const noexcept {}
    };
    void answerHeardQuestion();
    /// Gives the proactive engine its hooks into the ears, the store and
    /// the panel.
    void wireProactive();
    /// The body of a card's question, as the panel's questions are built.
    static QCoro::Task<std::optional<SpotterBody>> proactiveBody(QPointer<SpotterController> self, QString text);
    void newSource();
    /// Reports what the user did to a running tour.
    void tell(SpotterLearnFlow::Event event);
    /// Drops a running tour unfinished and hides its panel.
    void dropLearning();

    QPointer<Settings> m_settings;
    QPointer<CaptureStore> m_capture;
    APIClient m_api;
    Platform::UserDefaults *m_defaults = nullptr;
    SpotterHandovers *m_handovers = nullptr;
    SpotterKeyMap *m_keys;
    SpotterModeStore *m_modes;
    SpotterStore *m_store;
    std::unique_ptr<SpotterScreen> m_screen;
    Deps m_deps;
    std::unique_ptr<Platform::EdgePanel> m_panel;
    int m_localKeys = 0;
    QPointer<Platform::ApplicationHost> m_host;
    QMetaObject::Connection m_active;
    bool m_signedIn = false;
    bool m_allowed = false;
    bool m_armed = false;
    bool m_visible = false;
    bool m_expanded = false;
    // None until the view has laid the open card out: the full height.
    qreal m_openHeight = 0;
    int m_focusToken = 0;
    bool m_learned = false;
    bool m_guideOffered = false; ///< the tour starts at the next opening
    std::optional<SpotterLearnFlow> m_learn;
    std::unique_ptr<ProactiveEngine> m_proactive = std::make_unique<UnavailableProactiveEngine>();
    // Listening.
    SpotterEars *m_ears = nullptr;
    /// The running recording was started by Spotter's own listening.
    bool m_recordingForUs = false;
    /// A listening start is under way.
    bool m_listenStarting = false;
    /// Grows with every stop of listening, so a start that waited through
    /// one gives up.
    quint64 m_listenStops = 0;
    /// The running heard-turns loop's number; a new loop or a stop ends it.
    quint64 m_heardLoop = 0;
    /// A value the loop waits on changed since its pass began.
    bool m_heardDirty = false;
    /// The loop parked until the next change, and whether its resumption
    /// is already posted.
    std::coroutine_handle<> m_heardWaiter;
    bool m_heardPosted = false;
    /// Ids of heard turns the automatic answer has considered.
    QSet<QString> m_answered;
};

} // namespace Velto
