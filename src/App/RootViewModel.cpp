#include "App/RootViewModel.h"

#include "App/AppModel.h"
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

RootViewModel::RootViewModel(QObject *parent) : QObject(parent) {}

RootViewModel::Shown RootViewModel::choose(SessionStore::State state, bool onboardingDone)
{
    switch (state) {
    case SessionStore::State::Restoring: return onboardingDone ? Shown::progress : Shown::onboarding;
    case SessionStore::State::SignedIn: return onboardingDone ? Shown::shell : Shown::onboarding;
    case SessionStore::State::SignedOut:
    case SessionStore::State::WaitingForBrowser: break;
    }
    return Shown::onboarding;
}

AppModel *RootViewModel::app() const
{
    return m_app;
}

void RootViewModel::setApp(AppModel *app)
{
    AppModel *model = app;
    if (model == m_app)
        return;
    if (m_app) {
        disconnect(m_app->session(), nullptr, this, nullptr);
        disconnect(m_app->updates(), nullptr, this, nullptr);
        if (m_app->defaults())
            disconnect(m_app->defaults(), nullptr, this, nullptr);
    }
    m_app = model;
    m_flow.reset(); // made with the last app's stores
    if (model) {
        connect(model->session(), &SessionStore::stateChanged, this, [this] {
            emit sessionChanged();
            refresh();
        });
        connect(model->session(), &SessionStore::errorChanged, this, &RootViewModel::sessionChanged);
        connect(model->session(), &SessionStore::intentChanged, this, &RootViewModel::sessionChanged);
        // A new page (or its browser opening after all) forgets an earlier copy.
        connect(model->session(), &SessionStore::browserChanged, this, [this] {
            m_copied = false;
            emit sessionChanged();
        });
        if (model->defaults())
            connect(model->defaults(), &Platform::UserDefaults::changed, this, [this](const QString &key) {
                if (key == kOnboardingDone)
                    refresh();
            });
        connect(model->updates(), &UpdateStore::welcomeOpenChanged, this, &RootViewModel::showsUpdateChanged);
        connect(model->updates(), &UpdateStore::offeredChanged, this, &RootViewModel::showsUpdateChanged);
    }
    emit appChanged();
    emit sessionChanged();
    refresh();
    emit showsUpdateChanged();
}

bool RootViewModel::showsUpdate() const
{
    // Only a page the user asked for shows over the first run; the one the
    // launch opens waits for the home screen.
    return m_app && !showsShell()
           && ShellModel::showsWelcome(m_app->updates()->welcomeAsked(), m_app->updates()->hasOffer());
}

bool RootViewModel::onboardingDone() const
{
    return m_app && m_app->defaults() && m_app->defaults()->boolValue(kOnboardingDone);
}

int RootViewModel::sessionState() const
{
    return int(m_app ? m_app->session()->state() : SessionStore::State::Restoring);
}

QString RootViewModel::sessionError() const
{
    return m_app ? m_app->session()->error() : QString();
}

std::optional<User> RootViewModel::user() const
{
    if (!m_app || m_app->session()->state() != SessionStore::State::SignedIn)
        return std::nullopt;
    return m_app->session()->currentUser();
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
    if (!m_app || m_app->session()->state() != SessionStore::State::WaitingForBrowser)
        return {};
    // Once the link is back the address is gone, and so is the failure.
    return signInAddress().isEmpty() ? waitingInBrowser() : browserDidNotOpen();
}

QString RootViewModel::signInAddress() const
{
    if (!m_app || m_app->session()->state() != SessionStore::State::WaitingForBrowser
        || !m_app->session()->browserFailed())
        return {};
    return m_app->session()->signInPage().toString(QUrl::FullyEncoded);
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
    const Shown next = m_app ? choose(m_app->session()->state(), onboardingDone()) : Shown::progress;
    if (next == m_shown && (next != Shown::onboarding || m_flow))
        return;
    m_shown = next;
    if (next != Shown::onboarding) {
        m_flow.reset();
    } else if (!m_flow) {
        m_flow.reset(new OnboardingFlow(m_app->onboardingFlowDeps()));
        connect(m_flow.get(), &OnboardingFlow::finished, this, &RootViewModel::finish);
    }
    emit shownChanged();
    emit showsUpdateChanged();
    emit sessionChanged(); // the progress screen's spinner and line follow what is shown
}

void RootViewModel::finish(const QVariant &noteId)
{
    if (!m_app)
        return;
    // The flag first: the guided tour's offer looks at it.
    if (m_app->defaults())
        m_app->defaults()->set(kOnboardingDone, true);
    m_app->spotter()->offerGuide();
    const auto signedIn = user();
    m_app->onboarding()->markCompleted(signedIn ? std::optional<QString>(signedIn->id) : std::nullopt);
    const QString id = noteId.isNull() ? QString() : noteId.toString();
    if (!id.isEmpty()) {
        Navigation *navigation = m_app->navigation();
        if (navigation->page() != Page::notes)
            navigation->setPage(Page::notes);
        navigation->setNoteRequest(NoteRequest{id, std::nullopt, std::nullopt});
    }
    refresh();
}

void RootViewModel::signIn(bool signUp)
{
    if (m_app)
        m_app->session()->startBrowserSignIn(signUp ? SessionStore::Intent::SignUp : SessionStore::Intent::SignIn);
}

void RootViewModel::cancelSignIn()
{
    if (m_app)
        m_app->session()->cancelBrowserSignIn();
}

} // namespace Velto

#include "moc_RootViewModel.cpp"
