#pragma once

#include "Auth/SessionStore.h"
#include "Features/Onboarding/OnboardingFlow.h"

#include <QtCore/QObject>
#include <QtCore/QVariant>
#include <QtQml/qqml.h>

namespace Velto {

class Navigation;
class SpotterController;
class UpdateStore;

namespace Platform {
class UserDefaults;
} // namespace Platform

/// The first-run flow as the root view knows it (the root view's model
/// makes it; its own views come from their module when first shown).
struct OnboardingFlowForeign {
    Q_GADGET
    QML_FOREIGN(Velto::OnboardingFlow)
    QML_NAMED_ELEMENT(OnboardingFlowModel)
    QML_UNCREATABLE("made by the root view")
};

/// The session as the app's views read it.
struct SessionStoreForeign {
    Q_GADGET
    QML_FOREIGN(Velto::SessionStore)
    QML_ANONYMOUS
};

/// What the main window shows: a spinner while a computer that finished the
/// first run restores its session (the check's failure in its place while
/// it is retried), the first-run flow while nobody is signed in or the flow
/// was never finished, else the shell. Also carries out what finishing the
/// flow does, and what the browser sign-in says while it waits.
class RootViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the root object")
    Q_PROPERTY(Shown shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(bool showsProgress READ showsProgress NOTIFY shownChanged)
    Q_PROPERTY(bool showsOnboarding READ showsOnboarding NOTIFY shownChanged)
    Q_PROPERTY(bool showsShell READ showsShell NOTIFY shownChanged)
    Q_PROPERTY(bool onboardingDone READ onboardingDone NOTIFY shownChanged)
    /// The update page over the first run or the progress view: the shell
    /// shows it in its page area, but an update opened from the island or
    /// the tray before anyone is signed in has nowhere else to show.
    Q_PROPERTY(bool showsUpdate READ showsUpdate NOTIFY showsUpdateChanged)
    /// The session: 0 signed in, 1 restoring, 2 signed out, 3 waiting for the browser.
    Q_PROPERTY(int sessionState READ sessionState NOTIFY sessionChanged)
    Q_PROPERTY(QString sessionError READ sessionError NOTIFY sessionChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY sessionChanged)
    Q_PROPERTY(QString userEmail READ userEmail NOTIFY sessionChanged)
    Q_PROPERTY(QString userInitials READ userInitials NOTIFY sessionChanged)
    /// The progress screen turns its spinner only while no failure is shown.
    Q_PROPERTY(bool spins READ spins NOTIFY sessionChanged)
    /// The progress screen's sentence: why the saved session isn't back yet.
    Q_PROPERTY(QString progressLine READ progressLine NOTIFY sessionChanged)
    /// While waiting for the browser: what the flow says.
    Q_PROPERTY(QString waitingLine READ waitingLine NOTIFY sessionChanged)
    /// The sign-in page's address, shown to copy when no browser opened it.
    Q_PROPERTY(QString signInAddress READ signInAddress NOTIFY sessionChanged)
    Q_PROPERTY(bool addressCopied READ addressCopied NOTIFY sessionChanged)
    /// The first-run flow while it is shown: a new one each time, so its
    /// steps start over.
    Q_PROPERTY(Velto::OnboardingFlow *flow READ flow NOTIFY shownChanged)
public:
    enum class Shown { progress, onboarding, shell };
    Q_ENUM(Shown)

    /// What the root view reads and acts on, made before it by the root
    /// object. Without user defaults the flow is never taken as finished.
    struct Parts {
        SessionStore *session = nullptr;
        UpdateStore *updates = nullptr;
        Platform::UserDefaults *defaults = nullptr;
        SpotterController *spotter = nullptr;
        OnboardingSync *onboarding = nullptr;
        Navigation *navigation = nullptr;
        /// What each new first-run flow is made with.
        OnboardingFlowDeps flow;
    };

    explicit RootViewModel(Parts parts, QObject *parent = nullptr);
    ~RootViewModel() override;

    /// The table of the root view.
    static Shown choose(SessionStore::State state, bool onboardingDone);

    Shown shown() const { return m_shown; }
    bool showsProgress() const { return m_shown == Shown::progress; }
    bool showsOnboarding() const { return m_shown == Shown::onboarding; }
    bool showsShell() const { return m_shown == Shown::shell; }
    bool showsUpdate() const;
    bool onboardingDone() const;
    int sessionState() const;
    QString sessionError() const;
    QString userName() const;
    QString userEmail() const;
    QString userInitials() const;
    bool spins() const;
    QString progressLine() const;
    QString waitingLine() const;
    QString signInAddress() const;
    bool addressCopied() const { return m_copied; }
    OnboardingFlow *flow() const { return m_flow.get(); }

    static QString waitingInBrowser();
    static QString browserDidNotOpen();

    /// The first-run flow is complete; `noteId` is the note its test
    /// recording made, or null/empty.
    Q_INVOKABLE void finish(const QVariant &noteId = {});
    /// Starts the browser sign-in (or sign-up), and cancels a waiting one.
    Q_INVOKABLE void signIn(bool signUp = false);
    Q_INVOKABLE void cancelSignIn();
    /// Puts the sign-in page's address on the clipboard.
    Q_INVOKABLE void copySignInAddress();

signals:
    void shownChanged();
    void sessionChanged();
    void showsUpdateChanged();

private:
    void refresh();
    std::optional<User> user() const;

    Parts m_parts;
    Shown m_shown = Shown::progress;
    bool m_copied = false;
    struct Later {
        void operator()(QObject *object) const { object->deleteLater(); }
    };
    std::unique_ptr<OnboardingFlow, Later> m_flow;
};

} // namespace Velto
