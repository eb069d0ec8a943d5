/*
 * Derives the screen on show from two values, the session's state and m_step, and keeps a model
 * object for a step that needs one. The step buttons' handlers check the current step, then go
 * through advance() or setStep(), which stores the step, lets screenChanged() drop and make
 * models, and emits changed() so views reread the properties. A session change takes the same path
 * but leaves m_step alone, so signing out drops the step models and signing in again resumes at
 * the same step. Models report back through callbacks that check the flow is still there.
 */
#include "Features/Onboarding/OnboardingFlow.h"

#include "Auth/SessionStore.h"
#include "Core/Async/Tasks.h"
#include "Features/Notes/NotesStore.h"
#include "Features/Onboarding/OnboardingAnswers.h"
#include "Features/Onboarding/OnboardingSync.h"
#include "Features/Onboarding/ReadyTexts.h"
#include "Features/Settings/Store/Settings.h"

#include <QtCore/QVariantMap>

namespace Velto {

using Step = OnboardingStep;

OnboardingFlow::OnboardingFlow(Deps deps, QObject *parent)
    : QObject(parent), m_deps(std::move(deps)),
      m_signIn(std::make_unique<SignInSteps>(m_deps.session, m_deps.justUpdatedTo, m_deps.webHost))
{
    // Models are swapped before the signal goes out, so a view that rereads firstNote or question
    // on changed() finds the one for the new state.
    const auto refresh = [this] {
        screenChanged();
        emit changed();
    };
    connect(m_deps.session, &SessionStore::stateChanged, this, refresh);
    // Notes, answers and settings alter what the getters return but not which screen shows, so
    // these connections skip screenChanged().
    connect(m_deps.notes, &NotesStore::loadedChanged, this, &OnboardingFlow::changed);
    connect(m_deps.notes, &NotesStore::notesChanged, this, &OnboardingFlow::changed);
    connect(m_deps.sync, &OnboardingSync::roleChanged, this, &OnboardingFlow::changed);
    connect(m_deps.sync, &OnboardingSync::sourceChanged, this, &OnboardingFlow::changed);
    connect(m_deps.settings, &Settings::dictationKeyChanged, this, &OnboardingFlow::changed);
    if (m_deps.shortcut)
        connect(m_deps.shortcut, &DictationShortcut::changed, this, &OnboardingFlow::changed);
    // The ready screen's foot note says what closing the window does.
    connect(m_deps.settings, &Settings::trayShownChanged, this, &OnboardingFlow::changed);
    connect(m_deps.settings, &Settings::keepRunningChanged, this, &OnboardingFlow::changed);
    // The session may already be signed in here, in which case no stateChanged would come to start
    // the first screen's work.
    screenChanged();
}

OnboardingFlow::~OnboardingFlow()
{
    // Gone with the flow, not at some later turn: its watcher waits on a
    // clock that may not outlive this object.
    if (m_firstNote)
        delete m_firstNote.release();
    if (m_testNote)
        delete m_testNote.release();
    if (m_permissionsStep)
        delete m_permissionsStep.release();
    if (m_voiceStep)
        delete m_voiceStep.release();
    if (m_question)
        delete m_question.release();
}

bool OnboardingFlow::signedIn() const
{
    return m_deps.session->state() == SessionStore::State::SignedIn;
}

int OnboardingFlow::sessionState() const
{
    // The enum's numbers go straight to the views, so reordering SessionStore::State changes what
    // they read.
    return int(m_deps.session->state());
}

QString OnboardingFlow::key() const
{
    switch (m_deps.session->state()) {
    case SessionStore::State::Restoring: return QStringLiteral("restoring");
    case SessionStore::State::SignedOut: return QStringLiteral("welcome");
    case SessionStore::State::WaitingForBrowser: return QStringLiteral("waiting");
    case SessionStore::State::SignedIn: break;
    }
    return stepName();
}

User OnboardingFlow::user() const
{
    return m_deps.session->currentUser();
}

bool OnboardingFlow::hasNotes() const
{
    // Tests whether a value was stored, not what it is: a stored false also wins over notes that
    // arrive later.
    if (m_hadNotes)
        return *m_hadNotes;
    return m_deps.notes->loaded() && !m_deps.notes->notes().isEmpty();
}

bool OnboardingFlow::showsDots() const
{
    return signedIn();
}

QList<OnboardingStep> OnboardingFlow::dots() const
{
    if (!signedIn())
        return {};
    // The questions counted as the account stood when the welcome was left:
    // the answers given on the way (read back during the test recording)
    // must not take their dots away under the user.
    const User current = user();
    // The ids are compared because another account may have signed in since; that one gets dots
    // from its own answers.
    const User asked = m_dotsUser && m_dotsUser->id == current.id ? *m_dotsUser : current;
    return OnboardingSteps::screens(asked, hasNotes());
}

int OnboardingFlow::dotIndex() const
{
    // The test recording shares the first-note step's dot. With firstNote at index 3 of 5 dots,
    // both screens read "Step 4 of 5".
    const Step current = m_step == Step::test ? Step::firstNote : m_step;
    // indexOf gives -1 for a step without a dot, or when signed out with no dots at all; that
    // becomes 0.
    return std::max<int>(0, int(dots().indexOf(current)));
}

QString OnboardingFlow::progressLabel() const
{
    return showsDots() ? QStringLiteral("Step %1 of %2").arg(dotIndex() + 1).arg(dotCount()) : QString();
}

QString OnboardingFlow::chosen() const
{
    if (m_step == Step::role)
        return m_deps.sync->roleText();
    if (m_step == Step::source)
        return m_deps.sync->sourceText();
    return {};
}

bool OnboardingFlow::canGoBack() const
{
    return m_step == Step::source && OnboardingSteps::asksRole(user());
}

std::optional<QString> OnboardingFlow::testRole() const
{
    // The answer given in this flow wins; it is not written into the account.
    if (const auto role = m_deps.sync->role())
        return role;
    return user().onboardingRole;
}

QString OnboardingFlow::testPrompt() const
{
    return OnboardingAnswers::testPrompt(testRole());
}

QVariantMap OnboardingFlow::readyMap() const
{
    const ArmedKey key = m_deps.armedKey ? m_deps.armedKey() : armedKeyOf(nullptr, m_deps.settings->dictationKey());
    // The voice step counts a try only of the key that is armed, not of
    // the one it watched in Velto's window while none was.
    return ReadyTexts::toMap(ReadyTexts::ready(user(), m_testNoteId, m_testPending, key, m_deps.webHost, m_voiceTried,
                                               m_deps.settings->trayShown(), m_deps.settings->keepRunning()));
}

QString OnboardingFlow::keyLabel() const
{
    return OnboardingSteps::keyLabel(m_deps.settings->dictationKey());
}

void OnboardingFlow::next()
{
    if (!signedIn() || (m_step != Step::welcomeBack && m_step != Step::permissions && m_step != Step::voice))
        return;
    advance();
}

void OnboardingFlow::pick(const QString &id)
{
    if (!signedIn())
        return;
    // The answer is stored before advance(), which picks the next step from the account and the
    // notes, not from this id.
    if (m_step == Step::role)
        m_deps.sync->answerRole(id);
    else if (m_step == Step::source)
        m_deps.sync->answerSource(id);
    else
        return;
    advance();
}

void OnboardingFlow::picked(OnboardingStep question, const QString &id)
{
    if (!signedIn())
        return;
    if (question == Step::role)
        m_deps.sync->answerRole(id);
    else if (question == Step::source)
        m_deps.sync->answerSource(id);
    else
        return;
    // Skipped or gone back meanwhile: the answer counts, the screen stays.
    if (m_step == question)
        advance();
}

void OnboardingFlow::skip()
{
    if (signedIn() && (m_step == Step::role || m_step == Step::source))
        advance();
}

void OnboardingFlow::back()
{
    if (signedIn() && canGoBack())
        setStep(Step::role);
}

void OnboardingFlow::testFinished(const QVariant &noteId)
{
    if (!signedIn() || m_step != Step::test)
        return;
    // A null and an empty id both mean there is no note yet: m_testNoteId stays unset and
    // m_testPending turns true for the ready screen.
    const QString id = noteId.isNull() ? QString() : noteId.toString();
    m_testNoteId = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    m_testPending = !m_testNoteId;
    setStep(Step::ready);
}

void OnboardingFlow::finish()
{
    if (!signedIn() || m_step != Step::ready)
        return;
    emit finished(m_testNoteId ? QVariant(*m_testNoteId) : QVariant());
}

void OnboardingFlow::useAnotherAccount()
{
    if (signedIn())
        m_deps.session->startSignOut();
}

void OnboardingFlow::reopenBrowser()
{
    m_deps.session->reopenBrowser();
}

void OnboardingFlow::advance()
{
    // Must run before setStep() below, which emits changed() and has the dots read again.
    if (m_step == Step::welcomeBack && signedIn())
        m_dotsUser = user();
    // Stored before the next step is worked out, because hasNotes() feeds that choice. Notes not
    // loaded by now count as none from here on.
    if (m_step == Step::voice && !m_hadNotes)
        m_hadNotes = m_deps.notes->loaded() && !m_deps.notes->notes().isEmpty();
    setStep(OnboardingSteps::next(m_step, user(), hasNotes()));
}

void OnboardingFlow::setStep(OnboardingStep step)
{
    // Setting the current step again does nothing, so its model is not rebuilt and no signal is
    // sent.
    if (m_step == step)
        return;
    m_step = step;
    screenChanged();
    emit changed();
}

void OnboardingFlow::screenChanged()
{
    // The welcome-back screen makes sure the notes are known before the
    // voice step is left, each time it comes on screen.
    const bool welcome = signedIn() && m_step == Step::welcomeBack;
    // m_welcomeShown remembers the last call's result, so the refresh starts when the screen comes
    // on and not again on further session changes while it stays.
    if (welcome && !m_welcomeShown && !m_deps.notes->loaded())
        spawn(m_deps.notes->refresh());
    m_welcomeShown = welcome;

    const bool choosing = signedIn() && (m_step == Step::firstNote);
    if (choosing && !m_firstNote) {
        QPointer<OnboardingFlow> self(this);
        FirstNoteStep::Deps deps{m_deps.makePermissions(), m_deps.clock, m_deps.settings, m_deps.askNotifications};
        m_firstNote.reset(new FirstNoteStep(
            std::move(deps),
            [self] {
                // The test leads to a side screen outside the usual order, so the step is set
                // directly; waiting goes through advance() instead.
                if (self && self->signedIn() && self->m_step == Step::firstNote)
                    self->setStep(Step::test);
            },
            [self] {
                if (self && self->signedIn() && self->m_step == Step::firstNote)
                    self->advance();
            }));
    } else if (!choosing && m_firstNote) {
        // reset() merely schedules the deletion, so leave() is needed to stop the polling now. The
        // late deletion matters as well: this can run inside the step's own test() or wait(),
        // which must still return.
        m_firstNote->leave();
        m_firstNote.reset();
    }
    testScreenChanged();
    setupStepsChanged();
    questionChanged();
}

void OnboardingFlow::questionChanged()
{
    const bool asking = signedIn() && (m_step == Step::role || m_step == Step::source);
    const auto kind = m_step == Step::role ? QuestionStepModel::Kind::role : QuestionStepModel::Kind::source;
    // Going from role to source keeps asking true but changes the kind, so the old model is
    // dropped here and a new one made below in the same call.
    if (m_question && (!asking || m_question->kind() != kind)) {
        m_question->leave();
        m_question.reset();
    }
    if (!asking || m_question)
        return;
    QPointer<OnboardingFlow> self(this);
    const Step step = m_step;
    QuestionStepModel::Actions actions;
    // The question is captured by value, since m_step may have changed by the time the tap is
    // handed on; picked() compares the two.
    actions.pick = [self, step](const QString &id) {
        if (self)
            self->picked(step, id);
    };
    actions.skip = [self] {
        if (self)
            self->skip();
    };
    // Left unset on the role question, and on the source question when the role was not asked.
    if (canGoBack())
        actions.back = [self] {
            if (self)
                self->back();
        };
    const auto chosen = step == Step::role ? m_deps.sync->role() : m_deps.sync->source();
    m_question.reset(new QuestionStepModel(kind, chosen, m_deps.clock, std::move(actions)));
}

void OnboardingFlow::testScreenChanged()
{
    // Without these three stores no model is made and testNote() stays null, though the step
    // itself still shows.
    const bool testing = signedIn() && m_step == Step::test && m_deps.test.capture && m_deps.test.uploads
                         && m_deps.test.notes;
    if (testing && !m_testNote) {
        QPointer<OnboardingFlow> self(this);
        m_testNote.reset(new TestNoteStep(m_deps.test, testPrompt(), [self](std::optional<QString> noteId) {
            if (self)
                self->testFinished(noteId ? QVariant(*noteId) : QVariant());
        }));
        // Called once m_testNote is set, so that a step ending at once would be found and dropped
        // by the nested screenChanged().
        m_testNote->appear();
    } else if (!testing && m_testNote) {
        m_testNote->leave();
        m_testNote.reset();
    }
}

void OnboardingFlow::setupStepsChanged()
{
    QPointer<OnboardingFlow> self(this);
    // Ties a callback to the step it was made for: a second "Continue" after the flow has moved
    // from permissions to voice does not skip the voice step.
    const auto advanceFrom = [self](Step step) {
        return [self, step] {
            if (self && self->signedIn() && self->m_step == step)
                self->advance();
        };
    };
    const bool permissions = signedIn() && m_step == Step::permissions;
    if (permissions && !m_permissionsStep && m_deps.makeStepPermissions) {
        PermissionsStepModel::Deps deps{m_deps.makeStepPermissions(), m_deps.clock, m_deps.grantsChanged};
        m_permissionsStep.reset(new PermissionsStepModel(std::move(deps), advanceFrom(Step::permissions)));
        m_permissionsStep->show();
    } else if (!permissions && m_permissionsStep) {
        m_permissionsStep->leave();
        m_permissionsStep.reset();
    }
    const bool voice = signedIn() && m_step == Step::voice;
    if (voice && !m_voiceStep && m_deps.voice.pickers && m_deps.voice.settings) {
        m_voiceStep.reset(new VoiceStepModel(m_deps.voice, advanceFrom(Step::voice)));
        m_voiceStep->show();
    } else if (!voice && m_voiceStep) {
        // Read before the model goes. The "or" keeps an earlier success when the step is shown
        // again, for example after a new sign-in, and left without a try.
        m_voiceTried = m_voiceTried || m_voiceStep->tried();
        m_voiceStep->leave();
        m_voiceStep.reset();
    }
}

} // namespace Velto

#include "moc_OnboardingFlow.cpp"
