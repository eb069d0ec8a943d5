/*
 * Works out which of three screens the main window shows from the session state and the saved
 * first-run flag. Changes to either lead to refresh(), which also creates or drops the first-run
 * flow to match. The flow's finished signal comes back through finish(), which saves the flag,
 * hands over the recorded note and refreshes again. The other getters read the stores afresh on
 * each call, so the signals sent here only tell views to read them again.
 */
#include "App/RootViewModel.h"

#include "Features/Shell/Navigation.h"
#include "App/ShellModel.h"
#include "Features/Update/UpdateStore.h"
#include "Features/Onboarding/OnboardingSync.h"
#include "Features/Spotter/SpotterController.h"
#include "Platform/UserDefaults.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace Velto {

namespace {
const QString kOnboardingDone = QStringLiteral("onboardingDone");
}

// The session and the updates store are used unchecked and must be set, while the defaults may be
// null. The closing refresh() creates the first flow if one is needed, since the shown value
// starts as progress and differs from onboarding.
RootViewModel::RootViewModel(Parts parts, QObject *parent) : QObject(parent), m_parts(std::move(parts))
{
    SessionStore *session = m_parts.session;
    connect(session, &SessionStore::stateChanged, this, [this] {
        emit sessionChanged();
        refresh();
    });
    connect(session, &SessionStore::errorChanged, this, &RootViewModel::sessionChanged);
    connect(session, &SessionStore::intentChanged, this, &RootViewModel::sessionChanged);
    // A new page (or its browser opening after all) forgets an earlier copy.
    connect(session, &SessionStore::browserChanged, this, [this] {
        m_copied = false;
        emit sessionChanged();
    });
    if (m_parts.defaults)
        connect(m_parts.defaults, &Platform::UserDefaults::changed, this, [this](const QString &key) {
            // Other keys are ignored. Clearing the flag also lands here and brings the first-run
            // flow back.
            if (key == kOnboardingDone)
                refresh();
        });
    connect(m_parts.updates, &UpdateStore::welcomeOpenChanged, this, &RootViewModel::showsUpdateChanged);
    connect(m_parts.updates, &UpdateStore::offeredChanged, this, &RootViewModel::showsUpdateChanged);
    refresh();
}

// Gone with the root object, before the stores its flow reads: at once, not
// on a later turn of the event loop.
RootViewModel::~RootViewModel()
{
    // The smart pointer's own deleter only calls deleteLater(), so the flow is released from it
    // and deleted directly.
    delete m_flow.release();
}

RootViewModel::Shown RootViewModel::choose(SessionStore::State state, bool onboardingDone)
{
    // With the flag set, a launch goes from Restoring (progress) to SignedIn (shell). If the
    // session ends as SignedOut instead, the flow is shown although it was finished before.
    switch (state) {
    case SessionStore::State::Restoring: return onboardingDone ? Shown::progress : Shown::onboarding;
    case SessionStore::State::SignedIn: return onboardingDone ? Shown::shell : Shown::onboarding;
    case SessionStore::State::SignedOut:
    case SessionStore::State::WaitingForBrowser: break;
    }
    return Shown::onboarding;
}

bool RootViewModel::showsUpdate() const
{
    // Only a page the user asked for shows over the first run; the one the
    // launch opens waits for the home screen.
    return !showsShell() && ShellModel::showsWelcome(m_parts.updates->welcomeAsked(), m_parts.updates->hasOffer());
}

bool RootViewModel::onboardingDone() const
{
    return m_parts.defaults && m_parts.defaults->boolValue(kOnboardingDone);
}

int RootViewModel::sessionState() const
{
    return int(m_parts.session->state());
}

QString RootViewModel::sessionError() const
{
    return m_parts.session->error();
}

std::optional<User> RootViewModel::user() const
{
    // Outside SignedIn there is no user here, so the name, email and initials all read as empty
    // strings.
    if (m_parts.session->state() != SessionStore::State::SignedIn)
        return std::nullopt;
    return m_parts.session->currentUser();
}

QString RootViewModel::userName() const
{
    const auto u = user();
    return u && u->name ? *u->name : QString();
}
QString RootViewModel::userEmail() const
{
    const auto u = user();
    return u ? u->email : QString();
}
QString RootViewModel::userInitials() const
{
    const auto u = user();
    return u ? u->initials() : QString();
}

bool RootViewModel::spins() const
{
    // Complements progressLine(): with an empty error the spinner turns and the line is blank, and
    // with an error the spinner stops and the line shows it.
    return showsProgress() && sessionError().isEmpty();
}

QString RootViewModel::progressLine() const
{
    return showsProgress() ? sessionError() : QString();
}

QString RootViewModel::waitingInBrowser()
{
    return QStringLiteral("Finish signing in in your browser.");
}

QString RootViewModel::browserDidNotOpen()
{
    return QStringLiteral("Velto couldn't open your browser. Open this address in a browser to finish signing in.");
}

QString RootViewModel::waitingLine() const
{
    if (m_parts.session->state() != SessionStore::State::WaitingForBrowser)
        return {};
    // Once the link is back the address is gone, and so is the failure.
    return signInAddress().isEmpty() ? waitingInBrowser() : browserDidNotOpen();
}

QString RootViewModel::signInAddress() const
{
    // The address exists only while waiting and after the browser failed to open. waitingLine()
    // relies on this, taking an empty address to mean that the browser opened.
    if (m_parts.session->state() != SessionStore::State::WaitingForBrowser || !m_parts.session->browserFailed())
        return {};
    return m_parts.session->signInPage().toString(QUrl::FullyEncoded);
}

void RootViewModel::copySignInAddress()
{
    const QString address = signInAddress();
    if (address.isEmpty())
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(address);
    m_copied = true;
    emit sessionChanged();
}

void RootViewModel::refresh()
{
    const Shown next = choose(m_parts.session->state(), onboardingDone());
    // An unchanged screen needs no work, but onboarding counts as unchanged only if its flow
    // exists. Going from SignedOut to WaitingForBrowser therefore stops here and keeps the same
    // flow, with the steps already taken.
    if (next == m_shown && (next != Shown::onboarding || m_flow))
        return;
    m_shown = next;
    if (next != Shown::onboarding) {
        // This can run inside the flow's own finished signal, by way of finish(). The deleter's
        // deleteLater() keeps the sender alive until that signal has returned.
        m_flow.reset();
    } else if (!m_flow) {
        m_flow.reset(new OnboardingFlow(m_parts.flow));
        connect(m_flow.get(), &OnboardingFlow::finished, this, &RootViewModel::finish);
    }
    emit shownChanged();
    emit showsUpdateChanged();
    emit sessionChanged(); // the progress screen's spinner and line follow what is shown
}

void RootViewModel::finish(const QVariant &noteId)
{
    // The flag first: the guided tour's offer looks at it.
    if (m_parts.defaults)
        m_parts.defaults->set(kOnboardingDone, true);
    m_parts.spotter->offerGuide();
    const auto signedIn = user();
    // Someone who finished the flow without being signed in is passed on as no id at all, not as
    // an empty one.
    m_parts.onboarding->markCompleted(signedIn ? std::optional<QString>(signedIn->id) : std::nullopt);
    const QString id = noteId.isNull() ? QString() : noteId.toString();
    // A null or empty note id leaves the current page and any note request as they are.
    if (!id.isEmpty()) {
        Navigation *navigation = m_parts.navigation;
        if (navigation->page() != Page::notes)
            navigation->setPage(Page::notes);
        navigation->setNoteRequest(NoteRequest{id, std::nullopt, std::nullopt});
    }
    refresh();
}

void RootViewModel::signIn(bool signUp)
{
    m_parts.session->startBrowserSignIn(signUp ? SessionStore::Intent::SignUp : SessionStore::Intent::SignIn);
}

void RootViewModel::cancelSignIn()
{
    m_parts.session->cancelBrowserSignIn();
}

} // namespace Velto

#include "moc_RootViewModel.cpp"
