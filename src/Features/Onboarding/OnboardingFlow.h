#pragma once

#include "Features/Dictation/Keys/ArmedKey.h"
#include "Features/Dictation/Keys/DictationShortcut.h"
#include "Features/Onboarding/FirstNoteStep.h"
#include "Features/Onboarding/OnboardingSteps.h"
#include "Features/Onboarding/TestNoteStep.h"
#include "Features/Onboarding/PermissionsStepModel.h"
#include "Features/Onboarding/QuestionSteps.h"
#include "Features/Onboarding/SignInSteps.h"
#include "Features/Onboarding/VoiceStepModel.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace Velto {

class NotesStore;
class OnboardingSync;
class SessionStore;
class Settings;

/// What the first-run flow works with.
struct OnboardingFlowDeps {
    SessionStore *session = nullptr;
    NotesStore *notes = nullptr;
    Settings *settings = nullptr;
    OnboardingSync *sync = nullptr;
    Platform::Clock *clock = nullptr;
    /// A fresh permission watcher for the first-note step.
    std::function<std::unique_ptr<Permissions>()> makePermissions;
    std::function<QCoro::Task<>()> askNotifications;
    /// The test recording's stores and the notifier's showing note; without
    /// a capture store or an upload queue the test step runs nothing.
    TestNoteStepDeps test;
    /// A fresh permission watcher for the permissions step, and dictation's
    /// re-arming when its Accessibility grant changes.
    std::function<std::unique_ptr<Permissions>()> makeStepPermissions;
    std::function<void()> grantsChanged;
    /// What the voice step works with; without its pickers it is not made.
    VoiceStepDeps voice;
    /// The version this computer was just updated to, for the welcome.
    std::optional<QString> justUpdatedTo;
    /// The web app's host name, named where the browser or the web is.
    QString webHost;
    /// The dictation key armed now, for the last page; unset reads as the
    /// chosen key, held.
    std::function<ArmedKey()> armedKey;
    /// The desktop's keyboard shortcut for dictation, where no key can be
    /// watched (GNOME on Wayland); the last screen offers to set it up.
    DictationShortcut *shortcut = nullptr;
};

/// The first-run flow: which screen shows for the session and the flow's own
/// step, which step follows which, the progress dots, and what each step's
/// buttons do. Screens decide nothing about order; they call in here. The
/// steps live as long as this object, also across sign-outs and sign-ins
/// while it is on screen; the root view makes a new one each time the flow
/// is shown again.
class OnboardingFlow : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(OnboardingFlowModel)
    QML_UNCREATABLE("made by the root view")
    /// The session: 0 signed in, 1 restoring, 2 signed out, 3 waiting for the browser.
    Q_PROPERTY(int sessionState READ sessionState NOTIFY changed)
    /// The screen on show: "restoring", "welcome", "waiting" or a step's name.
    Q_PROPERTY(QString key READ key NOTIFY changed)
    Q_PROPERTY(QString step READ stepName NOTIFY changed)
    Q_PROPERTY(Velto::User user READ user NOTIFY changed)
    Q_PROPERTY(bool showsDots READ showsDots NOTIFY changed)
    Q_PROPERTY(int dotCount READ dotCount NOTIFY changed)
    Q_PROPERTY(int dotIndex READ dotIndex NOTIFY changed)
    Q_PROPERTY(QString progressLabel READ progressLabel NOTIFY changed)
    /// The answer picked on this computer to the question on show; "Back"
    /// only where the role was asked.
    Q_PROPERTY(QString chosen READ chosen NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
    /// What the test recording suggests talking about.
    Q_PROPERTY(QString testPrompt READ testPrompt NOTIFY changed)
    Q_PROPERTY(QString testNoteID READ testNoteIdText NOTIFY changed)
    Q_PROPERTY(bool testPending READ testPending NOTIFY changed)
    Q_PROPERTY(QString keyLabel READ keyLabel NOTIFY changed)
    /// The first-note step while it is on screen, else null.
    Q_PROPERTY(Velto::FirstNoteStep *firstNote READ firstNote NOTIFY changed)
    /// The test recording step while it is on screen, else null.
    Q_PROPERTY(Velto::TestNoteStep *testNote READ testNote NOTIFY changed)
    /// The permissions and voice steps while on screen, else null.
    Q_PROPERTY(Velto::PermissionsStepModel *permissionsStep READ permissionsStep NOTIFY changed)
    Q_PROPERTY(Velto::VoiceStepModel *voiceStep READ voiceStep NOTIFY changed)
    /// The account screens: welcome, waiting and welcome back.
    Q_PROPERTY(Velto::SignInSteps *signIn READ signInSteps CONSTANT)
    /// The question on show, a new one each time it comes on screen; else null.
    Q_PROPERTY(Velto::QuestionStepModel *question READ question NOTIFY changed)
    /// The ready screen's texts (ReadyTexts::toMap).
    Q_PROPERTY(QVariantMap ready READ readyMap NOTIFY changed)
    /// The desktop's keyboard shortcut for dictation; null where there is none to set up.
    Q_PROPERTY(Velto::DictationShortcut *shortcut READ shortcut CONSTANT)
public:
    using Deps = OnboardingFlowDeps;

    explicit OnboardingFlow(Deps deps, QObject *parent = nullptr);
    ~OnboardingFlow() override;

    int sessionState() const;
    QString key() const;
    OnboardingStep step() const { return m_step; }
    QString stepName() const { return OnboardingSteps::name(m_step); }
    User user() const;
    bool showsDots() const;
    QList<OnboardingStep> dots() const;
    int dotCount() const { return int(dots().size()); }
    int dotIndex() const;
    QString progressLabel() const;
    /// The answers of the question on show; none on any other step.
    QString chosen() const;
    bool canGoBack() const;
    /// The role the test recording is about: answered here, else the account's.
    std::optional<QString> testRole() const;
    QString testPrompt() const;
    std::optional<QString> testNoteId() const { return m_testNoteId; }
    QString testNoteIdText() const { return m_testNoteId.value_or(QString()); }
    bool testPending() const { return m_testPending; }
    std::optional<bool> hadNotes() const { return m_hadNotes; }
    /// Whether the user has notes: frozen once the voice step is left.
    bool hasNotes() const;
    QString keyLabel() const;
    FirstNoteStep *firstNote() const { return m_firstNote.get(); }
    TestNoteStep *testNote() const { return m_testNote.get(); }
    PermissionsStepModel *permissionsStep() const { return m_permissionsStep.get(); }
    VoiceStepModel *voiceStep() const { return m_voiceStep.get(); }
    SignInSteps *signInSteps() const { return m_signIn.get(); }
    QuestionStepModel *question() const { return m_question.get(); }
    QVariantMap readyMap() const;
    DictationShortcut *shortcut() const { return m_deps.shortcut; }

    /// "Continue" on the welcome-back, permissions and voice steps.
    Q_INVOKABLE void next();
    /// A tile of the question on show.
    Q_INVOKABLE void pick(const QString &id);
    Q_INVOKABLE void skip();
    /// "Back" on the source question.
    Q_INVOKABLE void back();
    /// The test step ended, with the id of its note when it has one.
    Q_INVOKABLE void testFinished(const QVariant &noteId = {});
    /// The ready screen's button.
    Q_INVOKABLE void finish();
    /// "Use another account" on the welcome-back screen.
    Q_INVOKABLE void useAnotherAccount();
    /// "Open the page again" while waiting for the browser.
    Q_INVOKABLE void reopenBrowser();

signals:
    void changed();
    /// The user left the flow; `noteId` is the test note's id or null.
    void finished(const QVariant &noteId);

private:
    bool signedIn() const;
    void advance();
    void setStep(OnboardingStep step);
    /// Makes or drops what belongs to the screen on show.
    void screenChanged();
    /// Makes the test step when its screen comes on, drops it when it goes.
    void testScreenChanged();
    /// Makes or drops the permissions and voice steps' models.
    void setupStepsChanged();
    /// Makes a question's model when it comes on screen, drops it when it goes.
    void questionChanged();
    /// A question's tap, handed on after its pause: the answer is kept for
    /// that question, and the flow moves on only if it is still there.
    void picked(OnboardingStep question, const QString &id);

    Deps m_deps;
    OnboardingStep m_step = OnboardingStep::welcomeBack;
    std::optional<QString> m_testNoteId;
    bool m_testPending = false;
    /// A dictation came through on the voice step.
    bool m_voiceTried = false;
    std::optional<bool> m_hadNotes;
    /// The account as it stood when the welcome was left (the dots' questions).
    std::optional<User> m_dotsUser;
    /// The welcome-back screen asked for the notes while it was shown.
    bool m_welcomeShown = false;
    struct Later {
        void operator()(QObject *object) const { object->deleteLater(); }
    };
    std::unique_ptr<FirstNoteStep, Later> m_firstNote;
    std::unique_ptr<TestNoteStep, Later> m_testNote;
    std::unique_ptr<PermissionsStepModel, Later> m_permissionsStep;
    std::unique_ptr<VoiceStepModel, Later> m_voiceStep;
    std::unique_ptr<SignInSteps> m_signIn;
    std::unique_ptr<QuestionStepModel, Later> m_question;
};

} // namespace Velto
