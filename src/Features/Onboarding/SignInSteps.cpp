/*
 * Words the account screens and passes their buttons on to the session store. The SignInTexts
 * functions build each screen from their arguments alone; the SignInSteps getters read the store
 * to supply those arguments, and the map getters flatten the results for QML. State, error and
 * intent changes in the store all come out as the single changed signal, which makes bindings to
 * the three map properties read again.
 */
#include "Features/Onboarding/SignInSteps.h"

namespace Velto {

namespace SignInTexts {

using Intent = SessionStore::Intent;

Welcome welcome(const std::optional<QString> &updatedTo, const std::optional<QString> &error)
{
    Welcome w;
    // Copied before the branch so that both layouts can show it.
    w.error = error;
    // The early return leaves footNote unset, which welcomeMap() turns into an empty string. The
    // two intents swap places between the layouts, so each label must stay paired with its own
    // intent.
    if (updatedTo) {
        // Someone who used this computer before: signing in comes first.
        w.title = QStringLiteral("Velto ") + *updatedTo;
        w.subtitle = QStringLiteral("Sign in to pick up where you left off.");
        w.primary = {QStringLiteral("Sign in"), Intent::SignIn};
        w.secondary = {QStringLiteral("Create an account"), Intent::SignUp};
        w.firstRun = false;
        return w;
    }
    w.title = QStringLiteral("Velto for Linux");
    w.subtitle = QStringLiteral("Your meetings and dictation, on this computer.");
    w.primary = {QStringLiteral("Create my account"), Intent::SignUp};
    w.secondary = {QStringLiteral("I already have an account"), Intent::SignIn};
    w.footNote = QStringLiteral("Your browser opens just for the account. The rest happens here.");
    return w;
}

Waiting waiting(Intent intent, const QString &webHost)
{
    // Every intent other than SignUp gets the sign-in wording.
    if (intent == Intent::SignUp)
        return {QStringLiteral("Create your account in the browser"),
                QStringLiteral("Use Google or your email; ") + webHost + QStringLiteral(" brings you back here.")};
    return {QStringLiteral("Finish in your browser"),
            QStringLiteral("Sign in on ") + webHost + QStringLiteral(" and it will bring you back here.")};
}

SignedIn signedIn(const User &user)
{
    return {QStringLiteral("Welcome, ") + user.firstName(), user.email, user.initials()};
}

} // namespace SignInTexts

SignInSteps::SignInSteps(SessionStore *session, std::optional<QString> updatedTo, QString webHost, QObject *parent)
    : QObject(parent), m_session(session), m_updatedTo(std::move(updatedTo)), m_webHost(std::move(webHost))
{
    // The store has to exist here for its signals to be wired. The null tests in the methods below
    // cover one destroyed later, when the QPointer turns null.
    connect(session, &SessionStore::stateChanged, this, &SignInSteps::changed);
    connect(session, &SessionStore::errorChanged, this, &SignInSteps::changed);
    connect(session, &SessionStore::intentChanged, this, &SignInSteps::changed);
}

SignInTexts::Welcome SignInSteps::welcome() const
{
    // The error text is passed on only while hasError() holds; otherwise the screen gets nullopt,
    // whatever error() would return.
    const bool failed = m_session && m_session->hasError();
    return SignInTexts::welcome(m_updatedTo, failed ? std::optional<QString>(m_session->error()) : std::nullopt);
}

SignInTexts::Waiting SignInSteps::waiting() const
{
    return SignInTexts::waiting(m_session ? m_session->intent() : SessionStore::Intent::SignIn, m_webHost);
}

SignInTexts::SignedIn SignInSteps::signedIn() const
{
    // With the store gone, a default-constructed User stands in, so the map keeps its three keys.
    return SignInTexts::signedIn(m_session ? m_session->currentUser() : User{});
}

QVariantMap SignInSteps::welcomeMap() const
{
    const auto w = welcome();
    // Intents travel as ints, so a view can hand the same number back to begin().
    return {{QStringLiteral("title"), w.title},
            {QStringLiteral("subtitle"), w.subtitle},
            {QStringLiteral("primary"), w.primary.text},
            {QStringLiteral("primaryIntent"), int(w.primary.intent)},
            {QStringLiteral("secondary"), w.secondary.text},
            {QStringLiteral("secondaryIntent"), int(w.secondary.intent)},
            {QStringLiteral("firstRun"), w.firstRun},
            {QStringLiteral("error"), w.error.value_or(QString())},
            {QStringLiteral("footNote"), w.footNote.value_or(QString())}};
}

QVariantMap SignInSteps::waitingMap() const
{
    const auto w = waiting();
    return {{QStringLiteral("title"), w.title}, {QStringLiteral("subtitle"), w.subtitle}};
}

QVariantMap SignInSteps::signedInMap() const
{
    const auto s = signedIn();
    return {{QStringLiteral("title"), s.title},
            {QStringLiteral("subtitle"), s.subtitle},
            {QStringLiteral("initials"), s.initials}};
}

void SignInSteps::begin(int intent)
{
    // Compared before the cast, so a number from QML that matches neither intent is ignored and
    // never becomes an enum value.
    if (m_session && (intent == int(SessionStore::Intent::SignIn) || intent == int(SessionStore::Intent::SignUp)))
        m_session->startBrowserSignIn(SessionStore::Intent(intent));
}

void SignInSteps::reopen()
{
    if (m_session)
        m_session->reopenBrowser();
}

void SignInSteps::cancel()
{
    if (m_session)
        m_session->cancelBrowserSignIn();
}

void SignInSteps::signOut()
{
    // Once the state has moved off SignedIn, a further press does nothing.
    if (m_session && m_session->state() == SessionStore::State::SignedIn)
        m_session->startSignOut();
}

} // namespace Velto

#include "moc_SignInSteps.cpp"
