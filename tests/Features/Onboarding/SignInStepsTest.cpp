// The first run's account and closing screens as their models decide them,
// and the browser sign-in through them against the stand-in on loopback.

#include "Features/Onboarding/OnboardingFlow.h"
#include "Features/Onboarding/ReadyTexts.h"
#include "Features/Onboarding/SignInSteps.h"

#include "Auth.h"
#include "Auth/SessionStore.h"
#include "Features/Notes/NotesStore.h"
#include "Features/Onboarding/OnboardingSync.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Http/HttpTransport.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/Sim/SimServices.h"
#include "Seed.h"
#include "StandinServer.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrlQuery>

using namespace Velto;
using Intent = SessionStore::Intent;
using State = SessionStore::State;
using Testing::runTask;
using Testing::waitUntil;

namespace {

// Checks the sign-in screens in two layers: first the texts as plain functions of their input,
// then the flow through a real session. The text tests are tables over seeded users, hosts and key
// bindings and need no server. The flow tests start a server on loopback, press a button of the
// welcome, read the page that was "opened", follow its links, and hand the app's link back to the
// session. After each move they look at the flow's key, the session's state and the requests the
// server received.
const QString kHost = QStringLiteral("app.velto.test");

std::optional<QString> none()
{
    return std::nullopt;
}

User seeded(const QString &id)
{
    for (const Standin::SeedAccount &account : Standin::seedAccounts())
        if (account.user.value(QStringLiteral("id")).toString() == id)
            return User::fromJson(account.user);
    // An unknown id fails the test but still returns an empty user: gtest's fatal checks return
    // without a value, which a function with a result cannot do.
    ADD_FAILURE() << "no seeded account " << id.toStdString();
    return {};
}

} // namespace

TEST(SignInTexts, TheWelcomeInBothLayouts)
{
    const QString error = QStringLiteral("That sign-in link was not for this computer.");
    // Both layouts, each with and without an error. The error rows repeat the texts of the row
    // above, since an error may change nothing but the error field.
    const struct {
        std::optional<QString> updatedTo, error;
        QString title, subtitle, primary;
        Intent primaryIntent;
        QString secondary;
        bool footNote;
    } rows[] = {
        {none(), none(), "Velto for Linux", "Your meetings and dictation, on this computer.", "Create my account",
         Intent::SignUp, "I already have an account", true},
        {none(), error, "Velto for Linux", "Your meetings and dictation, on this computer.", "Create my account",
         Intent::SignUp, "I already have an account", true},
        {QStringLiteral("2.4.1"), none(), "Velto 2.4.1", "Sign in to pick up where you left off.", "Sign in",
         Intent::SignIn, "Create an account", false},
        {QStringLiteral("2.4.1"), error, "Velto 2.4.1", "Sign in to pick up where you left off.", "Sign in",
         Intent::SignIn, "Create an account", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.title.toStdString() + (row.error ? " with an error" : ""));
        const auto w = SignInTexts::welcome(row.updatedTo, row.error);
        EXPECT_EQ(w.title, row.title);
        EXPECT_EQ(w.subtitle, row.subtitle);
        EXPECT_EQ(w.primary, (SignInTexts::Action{row.primary, row.primaryIntent})) << "the default button";
        // The second button's intent is checked only by being unlike the first, so the two can
        // never lead to the same page.
        EXPECT_NE(w.secondary.intent, w.primary.intent);
        EXPECT_EQ(w.secondary.text, row.secondary);
        // The layout hangs on the version alone: no version means a first run, error or not.
        EXPECT_EQ(w.firstRun, !row.updatedTo);
        EXPECT_EQ(w.footNote.has_value(), row.footNote);
        EXPECT_EQ(w.error, row.error);
    }
    // The table asks only whether there is a foot note; its words are checked here, once.
    EXPECT_EQ(SignInTexts::welcome(none(), none()).footNote,
              QStringLiteral("Your browser opens just for the account. The rest happens here."));
}

TEST(SignInTexts, TheWaitFollowsThePageTheBrowserWasSentTo)
{
    const struct {
        Intent intent;
        const char *title, *subtitle;
    } rows[] = {
        {Intent::SignIn, "Finish in your browser", "Sign in on app.velto.test and it will bring you back here."},
        {Intent::SignUp, "Create your account in the browser",
         "Use Google or your email; app.velto.test brings you back here."},
    };
    for (const auto &row : rows) {
        // The host is passed in and has to turn up inside the sentence, which is why the expected
        // texts spell out the value of `kHost`.
        const auto w = SignInTexts::waiting(row.intent, kHost);
        EXPECT_EQ(w.title, QString::fromUtf8(row.title));
        EXPECT_EQ(w.subtitle, QString::fromUtf8(row.subtitle));
    }
}

TEST(SignInTexts, EachSeededUserIsGreetedByFirstNameWithTheirAddressAndInitials)
{
    // The last two rows are the edge cases. A name in lower case keeps its case in the greeting,
    // yet gives a capital initial. An account without a name is greeted as "there", with an empty
    // address line and no initials.
    const struct {
        const char *id, *title, *subtitle, *initials, *ready;
    } rows[] = {
        {"usr_demo", "Welcome, Ada", "ada@example.com", "AL", "You're set, Ada"},
        {"usr_new", "Welcome, Katherine", "katherine@example.com", "KJ", "You're set, Katherine"},
        {"usr_mary", "Welcome, Mary", "mary@example.com", "MW", "You're set, Mary"},
        {"usr_dorothy", "Welcome, dorothy", "dorothy@example.com", "D", "You're set, dorothy"},
        {"usr_anon", "Welcome, there", "", "", "You're set, there"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.id);
        const User user = seeded(QString::fromLatin1(row.id));
        const auto s = SignInTexts::signedIn(user);
        EXPECT_EQ(s.title, QString::fromUtf8(row.title));
        EXPECT_EQ(s.subtitle, QString::fromUtf8(row.subtitle));
        EXPECT_EQ(s.initials, QString::fromUtf8(row.initials));
        // Only the title is read here; the key and the host merely fill the arguments and do not
        // affect it.
        EXPECT_EQ(ReadyTexts::ready(user, none(), false, armedKeyOf(nullptr, DictationKey::rightAlt), kHost).title,
                  QString::fromUtf8(row.ready));
    }
}

TEST(ReadyTexts, TheButtonAndTheFootNoteAreChosenApart)
{
    const QString open = QStringLiteral("Open my first note"), velto = QStringLiteral("Open Velto");
    const QString writing = QStringLiteral("Your first note is still being written. Velto tells you when it's ready.");
    const QString tray = QStringLiteral("It keeps running in the system tray when you close the window.");
    // The note's id decides the button and `pending` decides the foot note. The fourth row has
    // both: the button opens "n1" while the foot note still speaks of writing, which a single
    // shared choice could not give.
    const struct {
        std::optional<QString> noteId;
        bool pending;
        QString button, footNote;
    } rows[] = {
        {QStringLiteral("n1"), false, open, tray},
        {none(), true, velto, writing},
        {none(), false, velto, tray},
        {QStringLiteral("n1"), true, open, writing},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.noteId.value_or(QStringLiteral("no note")).toStdString() + (row.pending ? ", pending" : ""));
        const auto r = ReadyTexts::ready(seeded(QStringLiteral("usr_demo")), row.noteId, row.pending,
                                         armedKeyOf(nullptr, DictationKey::rightAlt), kHost);
        EXPECT_EQ(r.button, row.button);
        EXPECT_EQ(r.footNote, row.footNote);
    }
}

// The foot note promises the tray only where closing the window leaves the
// app in one.
TEST(ReadyTexts, TheFootNoteSaysWhatClosingTheWindowDoes)
{
    // The `true` before the two flags says that dictation was tried; it stays fixed so that only
    // the tray and the setting vary.
    const auto with = [](bool tray, bool keepRunning) {
        return ReadyTexts::ready(seeded(QStringLiteral("usr_demo")), none(), false, ArmedKey{}, kHost, true, tray,
                                 keepRunning)
            .footNote;
    };
    EXPECT_EQ(with(true, true), QStringLiteral("It keeps running in the system tray when you close the window."));
    EXPECT_EQ(with(false, true),
              QStringLiteral("This desktop shows no tray icons, so closing the window quits Velto."));
    // Without a tray the setting makes no difference, so both calls must give one and the same
    // text.
    EXPECT_EQ(with(false, false), with(false, true));
    EXPECT_EQ(with(true, false),
              QStringLiteral("Closing the window quits Velto; Settings can keep it running in the tray."));
}

TEST(ReadyTexts, TheLinesNameTheWebHostAndTheKeyThatIsBound)
{
    ArmedKey desktops;
    // A label that comes with the binding is shown as it stands, here "Alt+Space", whereas the key
    // chosen in the settings is put into words further down, as "right Alt".
    desktops.kind = ArmedKey::Kind::portal;
    desktops.label = QStringLiteral("Alt+Space");
    // The argument for having tried dictation is left at its default, which counts as tried: the
    // third line ends in "You just tried it." The call with `false` below drops that.
    const auto r = ReadyTexts::ready(seeded(QStringLiteral("usr_demo")), none(), false, desktops, kHost);
    EXPECT_EQ(r.subtitle, QStringLiteral("Velto takes it from here."));
    // The entries are read by index from here on, so a wrong count has to stop the test.
    ASSERT_EQ(r.features.size(), 3);
    EXPECT_EQ(r.features.at(0), (ReadyTexts::Feature{"video", "When a call starts",
                                                     "Velto asks once, then takes notes. Nothing to remember."}));
    EXPECT_EQ(r.features.at(1).detail,
              QStringLiteral("Summary, decisions and who owes what, on this computer, your phone and app.velto.test."));
    EXPECT_EQ(r.features.at(2),
              (ReadyTexts::Feature{"mic", "Anywhere else", "Hold Alt+Space and talk. You just tried it."}));
    // The voice step skipped: nothing was tried, and the line says no more.
    const auto skipped = ReadyTexts::ready(seeded(QStringLiteral("usr_demo")), none(), false, desktops, kHost, false);
    EXPECT_EQ(skipped.features.at(2).detail, QStringLiteral("Hold Alt+Space and talk, in any app."));
    // The chosen key in a sentence, as X11 holds it.
    EXPECT_EQ(ReadyTexts::ready(seeded(QStringLiteral("usr_demo")), none(), false,
                                armedKeyOf(nullptr, DictationKey::rightAlt), kHost)
                  .features.at(2)
                  .detail,
              QStringLiteral("Hold right Alt and talk. You just tried it."));
    // Nothing bound: no key is named, and the line says what to do.
    ArmedKey unbound;
    // This advice is appended to a fixed sentence, so the line first says that no key works and
    // then what to do about it.
    unbound.missing = QStringLiteral("Give Velto's \"Dictate\" shortcut a key in the desktop's settings.");
    const QString line =
        ReadyTexts::ready(seeded(QStringLiteral("usr_demo")), none(), false, unbound, kHost).features.at(2).detail;
    EXPECT_EQ(line, QStringLiteral("No key starts dictation in this session yet. ") + unbound.missing);
    // The call above leaves the default of having tried it, so this shows that a missing key
    // outweighs it.
    EXPECT_FALSE(line.contains(QStringLiteral("tried")));
    // The desktop's shortcut: pressed, not held; offered where none is set up.
    ArmedKey shortcut;
    shortcut.kind = ArmedKey::Kind::desktopShortcut;
    // The mode picks the verb: toggle gives "Press ... and press it again", while the bindings
    // above, which leave the mode alone, give "Hold".
    shortcut.mode = ArmedKey::Mode::toggle;
    shortcut.label = QStringLiteral("Super+Alt+D");
    EXPECT_EQ(ReadyTexts::ready(seeded(QStringLiteral("usr_demo")), none(), false, shortcut, kHost, false)
                  .features.at(2)
                  .detail,
              QStringLiteral("Press Super+Alt+D, talk, and press it again, in any app."));
    // The copy keeps its `missing` advice on purpose: once a shortcut can be set up, the offer
    // takes the place of that advice.
    ArmedKey offered = unbound;
    offered.canSetUp = true;
    EXPECT_EQ(
        ReadyTexts::ready(seeded(QStringLiteral("usr_demo")), none(), false, offered, kHost).features.at(2).detail,
        QStringLiteral("Set up a keyboard shortcut to talk in any app: press it to start, and again to finish."));
}

namespace {

/// A first run over a real session, its browser a URL-opener double, and
/// the stand-in's sign-in pages and accounts.
class SignInStepsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server has to run first, because the API client and the web host below are both
        // taken from its address. A port of 0 means it did not start, and nothing after this would
        // make sense.
        ASSERT_NE(server.start(), 0);
        QList<QJsonObject> users;
        for (const Standin::SeedAccount &account : Standin::seedAccounts())
            users << account.user;
        Standin::installAuth(server, users);
        // An account without notes, so that a request for the list gets a proper, empty answer.
        server.on("GET", QStringLiteral("/v1/notes"), Standin::Reply::json(QJsonObject{{"items", QJsonArray{}}}));
        services = Platform::Sim::makeServices(dir.path());
        clock = Platform::Sim::fakeClock(services);
        opener = Platform::Sim::recordingOpener(services);
        const APIClient api(Backend::BaseUrls::at(server.baseUrl()), services.http.get(), services.keychain.get());
        settings = std::make_unique<Settings>(services.defaults.get(), &autostart);
        session = std::make_unique<SessionStore>(api, *services.keychain, *services.urlOpener, *services.random,
                                                 *services.clock, services.linkScheme.get());
        notes = std::make_unique<NotesStore>(api, clock);
        sync = std::make_unique<OnboardingSync>(api, clock);
        OnboardingFlowDeps deps{session.get(), notes.get(), settings.get(), sync.get(), clock, {}, {}};
        // The loopback host, not `kHost`: the waiting screen has to name the server this session
        // really talks to.
        deps.webHost = server.baseUrl().host();
        flow = std::make_unique<OnboardingFlow>(std::move(deps));
        // Restoring runs to its end before a test begins. With no session stored it leaves the
        // user signed out, so each test starts from the welcome.
        runTask(session->restore());
        ASSERT_EQ(flow->key(), QStringLiteral("welcome"));
    }
    SignInSteps &steps() const { return *flow->signInSteps(); }

    /// Presses the welcome button showing `text`, and waits for its page.
    QUrl press(const QString &text)
    {
        const auto w = steps().welcome();
        // Pages opened earlier in the same test stay in the list, so only growth beyond this count
        // shows that this press opened one.
        const qsizetype before = opener->opened.size();
        // A text that is not the primary button's counts as the secondary one, so a misspelt text
        // presses the second button rather than failing.
        steps().begin(int(w.primary.text == text ? w.primary.intent : w.secondary.intent));
        EXPECT_TRUE(waitUntil([&] { return opener->opened.size() > before; }));
        // Should the wait run out with nothing opened, the caller gets an empty URL; asking an
        // empty list for its last entry is not allowed.
        return opener->opened.isEmpty() ? QUrl() : opener->opened.last();
    }
    // Fetches the page as a browser would and returns its body as text. The status is not looked
    // at, so an error page shows itself only when a link is missing from it.
    QString load(const QUrl &url)
    {
        Platform::HttpRequest request;
        request.url = url;
        return QString::fromUtf8(runTask(services.http->send(request)).body);
    }
    /// The page's link onward ("next" on the sign-up page, the app's link on
    /// the sign-in page), as a browser follows it.
    QUrl follow(const QString &html, const char *pattern)
    {
        const QRegularExpression link(QString::fromLatin1(pattern));
        const auto m = link.match(html);
        EXPECT_TRUE(m.hasMatch()) << html.toStdString();
        return server.baseUrl().resolved(QUrl(m.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"))));
    }
    // The capture runs to the closing quote, so the link's whole query goes along to the session.
    QUrl appLinkFrom(const QUrl &signInPage) { return follow(load(signInPage), "href=\"(velto://auth\\?[^\"]+)\""); }

    QTemporaryDir dir;
    Standin::StandinServer server;
    Platform::Services services;
    Platform::Sim::FakeClock *clock = nullptr;
    Platform::Sim::RecordingUrlOpener *opener = nullptr;
    Platform::Sim::SimAutostart autostart;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<SessionStore> session;
    std::unique_ptr<NotesStore> notes;
    std::unique_ptr<OnboardingSync> sync;
    // Declared last so that it is destroyed first: it holds plain pointers to the session, notes,
    // settings and sync above it.
    std::unique_ptr<OnboardingFlow> flow;
};

} // namespace

TEST_F(SignInStepsTest, CreateMyAccountSignsUpAndTheWelcomeBackGreetsTheAccountUntilNotYou)
{
    const QUrl signUp = press(QStringLiteral("Create my account"));
    EXPECT_EQ(signUp.path(), QStringLiteral("/sign-up"));
    EXPECT_EQ(flow->key(), QStringLiteral("waiting"));
    EXPECT_EQ(steps().waiting().title, QStringLiteral("Create your account in the browser"));
    EXPECT_TRUE(steps().waiting().subtitle.contains(server.baseUrl().host()));

    // Signing up takes one page more than signing in: the sign-up page leads on to the sign-in
    // page, and only that one carries the link back to the app.
    const QUrl signIn = follow(load(signUp), "href=\"(/desktop/sign-in\\?[^\"]+)\"");
    runTask(session->handle(appLinkFrom(signIn)));
    ASSERT_EQ(session->state(), State::SignedIn);
    EXPECT_EQ(flow->key(), QStringLiteral("welcomeBack"));
    EXPECT_EQ(steps().signedIn().title, QStringLiteral("Welcome, Ada"));
    EXPECT_EQ(steps().signedIn().subtitle, QStringLiteral("ada@example.com"));

    steps().signOut();
    // The request goes out in the background, so the test waits for it to arrive before looking at
    // its header.
    ASSERT_TRUE(waitUntil([&] { return !server.requests("POST", QStringLiteral("/api/auth/sign-out")).isEmpty(); }));
    EXPECT_EQ(flow->key(), QStringLiteral("welcome"));
    const auto out = server.requests("POST", QStringLiteral("/api/auth/sign-out"));
    // Signing out must still carry the token of the session it ends, so the token may not be
    // forgotten before the request has been built.
    EXPECT_TRUE(out.at(0).header("Authorization").startsWith("Bearer standin_"))
        << "the service is told whose session ends";
}

TEST_F(SignInStepsTest, ABrowserComingBackAfterCancelSignsNobodyIn)
{
    const QUrl page = press(QStringLiteral("I already have an account"));
    EXPECT_EQ(page.path(), QStringLiteral("/desktop/sign-in"));
    EXPECT_EQ(steps().waiting().title, QStringLiteral("Finish in your browser"));
    // Taken before the cancel, so the link is a genuine one that would have signed the user in;
    // the cancel alone makes the difference.
    const QUrl link = appLinkFrom(page);
    steps().cancel();
    EXPECT_EQ(flow->key(), QStringLiteral("welcome"));
    runTask(session->handle(link));
    EXPECT_EQ(session->state(), State::SignedOut);
    EXPECT_EQ(flow->key(), QStringLiteral("welcome"));
    // The late link is turned down on this side: its code is not even sent to be exchanged.
    EXPECT_TRUE(server.requests("POST", QStringLiteral("/api/auth/desktop/exchange")).isEmpty());
}

TEST_F(SignInStepsTest, CancelReturnsToTheWelcomeWithOrWithoutAPendingSignIn)
{
    for (const bool pending : {true, false}) {
        SCOPED_TRACE(pending ? "pending" : "none pending");
        if (pending)
            press(QStringLiteral("Create my account"));
        // Makes sure of the starting point. The second pass runs on the same session, so it also
        // shows that the first cancel left nothing pending.
        ASSERT_EQ(session->pendingState().has_value(), pending);
        steps().cancel();
        EXPECT_EQ(session->state(), State::SignedOut);
        EXPECT_EQ(session->pendingState(), std::nullopt);
        EXPECT_EQ(flow->key(), QStringLiteral("welcome"));
    }
    // Cancelling ends no session on the server, so neither pass may send a sign-out.
    EXPECT_TRUE(server.requests("POST", QStringLiteral("/api/auth/sign-out")).isEmpty()) << "nothing is sent";
}

TEST_F(SignInStepsTest, OpenThePageAgainOpensTheSamePageOnlyWhileOneIsPending)
{
    steps().reopen();
    EXPECT_TRUE(opener->opened.isEmpty()) << "none pending: nothing opens";
    const QUrl page = press(QStringLiteral("I already have an account"));
    // The URL is repeated whole and no new sign-in is started, so the page opened first and the
    // one opened now belong to the same pending attempt.
    steps().reopen();
    ASSERT_TRUE(waitUntil([&] { return opener->opened.size() == 2; }));
    EXPECT_EQ(opener->opened.last(), page) << "the same page with the same state";
    steps().cancel();
    steps().reopen();
    // Still 2: the cancel took away the pending page, so there is nothing left to open again.
    EXPECT_EQ(opener->opened.size(), 2);
}

TEST_F(SignInStepsTest, AFailedSignInShowsItsErrorOnTheWelcomeUntilTheNextStart)
{
    press(QStringLiteral("Create my account"));
    // A sign-in is pending, but the link carries another state than the one it was started with,
    // so the session has to refuse it whatever the code says.
    runTask(session->handle(QUrl(QStringLiteral("velto://auth?code=abc&state=not-the-one"))));
    EXPECT_EQ(flow->key(), QStringLiteral("welcome"));
    const auto failed = steps().welcome();
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(*failed.error, session->error());
    // The map carries the same error as the typed value, so a reader of either sees one text.
    EXPECT_EQ(steps().welcomeMap().value(QStringLiteral("error")).toString(), *failed.error);
    // An error leaves the button texts as they are, so the same press works again, and starting
    // anew is what clears the error.
    press(QStringLiteral("Create my account"));
    EXPECT_EQ(steps().welcome().error, std::nullopt);
}
