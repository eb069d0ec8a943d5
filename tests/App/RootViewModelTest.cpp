#include "App/RootViewModel.h"
#include "Features/Shell/Navigation.h"
#include "App/ShellModel.h"

#include "Features/Onboarding/OnboardingSync.h"
#include "Features/Update/UpdateStore.h"
#include "ShellFixture.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace Velto;
using Shown = RootViewModel::Shown;
using State = SessionStore::State;

TEST(RootViewModel, ChoosesSpinnerFlowOrShell)
{
    const struct {
        State state;
        bool done;
        Shown shown;
    } rows[] = {
        {State::Restoring, true, Shown::progress},
        {State::Restoring, false, Shown::onboarding},
        {State::SignedOut, true, Shown::onboarding},
        {State::SignedOut, false, Shown::onboarding},
        {State::WaitingForBrowser, true, Shown::onboarding},
        {State::WaitingForBrowser, false, Shown::onboarding},
        {State::SignedIn, true, Shown::shell},
        {State::SignedIn, false, Shown::onboarding},
    };
    for (const auto &r : rows)
        EXPECT_EQ(RootViewModel::choose(r.state, r.done), r.shown) << int(r.state) << " " << r.done;
}

class RootViewTest : public Testing::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        server.on("PATCH", QStringLiteral("/v1/users/me/onboarding"), Standin::Reply::json(QJsonObject{}));
    }
    int onboardingSends() { return server.requests("PATCH", QStringLiteral("/v1/users/me/onboarding")).size(); }
    RootViewModel &view() const { return *model->rootView(); }
};

TEST_F(RootViewTest, FollowsTheSessionAndTheStoredFlag)
{
    EXPECT_TRUE(view().showsOnboarding()) << "a first launch shows the flow at once, while restoring";

    setOnboardingDone(true);
    EXPECT_TRUE(view().showsProgress());
    QSignalSpy shown(&view(), &RootViewModel::shownChanged);
    signIn(QStringLiteral("u1"));
    EXPECT_TRUE(view().showsShell());
    EXPECT_EQ(view().userName(), QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(view().userEmail(), QStringLiteral("u1@example.com"));
    EXPECT_EQ(view().userInitials(), QStringLiteral("AL"));
    EXPECT_GE(shown.count(), 1);

    Testing::runTask(model->session()->signOut());
    EXPECT_TRUE(view().showsOnboarding()) << "signing out leads back into the flow";
    EXPECT_EQ(view().userEmail(), QString());
}

TEST_F(RootViewTest, FinishingStoresTheFlagReportsOncePerUserAndOpensTheNote)
{
    signIn(QStringLiteral("u2"));
    ASSERT_TRUE(view().showsOnboarding());
    model->navigation()->setPage(Page::tasks);

    view().finish(QStringLiteral("n7"));
    EXPECT_TRUE(services.defaults->boolValue(QStringLiteral("onboardingDone")));
    EXPECT_TRUE(view().showsShell());
    EXPECT_TRUE(model->onboarding()->completedFor.contains(QStringLiteral("u2")));
    EXPECT_EQ(model->navigation()->page(), Page::notes);
    ASSERT_TRUE(model->navigation()->noteRequest());
    EXPECT_EQ(model->navigation()->noteRequest()->id, QStringLiteral("n7"));
    EXPECT_EQ(model->navigation()->noteRequest()->startMs, std::nullopt);
    EXPECT_EQ(model->navigation()->noteRequest()->returnTo, std::nullopt);
    ASSERT_TRUE(Testing::waitUntil([&] { return onboardingSends() == 1; }));

    // Again as the same user: nothing is marked or sent, and without a note
    // the page and request stay. A send would be in flight from finish() on.
    ASSERT_TRUE(Testing::waitUntil([&] { return !model->onboarding()->inFlight(); }));
    const auto request = model->navigation()->noteRequest();
    model->navigation()->setPage(Page::ask);
    view().finish(QVariant());
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->onboarding()->inFlight());
    EXPECT_EQ(onboardingSends(), 1);
    EXPECT_EQ(model->navigation()->page(), Page::ask);
    EXPECT_EQ(model->navigation()->noteRequest(), request);
}

TEST_F(RootViewTest, FinishingWhileSignedOutMarksAndSendsWithoutAUser)
{
    const int turns = model->sessionLoopRuns();
    Testing::runTask(model->session()->signOut());
    // The sign-out steps run first, in the session's next turn.
    ASSERT_TRUE(Testing::waitUntil([&] { return model->sessionLoopRuns() > turns; }));
    view().finish(QVariant());
    EXPECT_TRUE(model->onboarding()->completedFor.isEmpty());
    ASSERT_TRUE(Testing::waitUntil([&] { return onboardingSends() == 1; }));
    const QByteArray body = server.requests("PATCH", QStringLiteral("/v1/users/me/onboarding")).constFirst().body;
    EXPECT_TRUE(body.contains("\"completed\":true")) << body.toStdString();
    EXPECT_TRUE(view().showsOnboarding());
}

// A failed check of the saved session is said in the spinner's place while
// it is retried; the spinner turns only while nothing went wrong.
TEST_F(RootViewTest, TheProgressScreenSaysWhyTheSessionIsNotBackYet)
{
    setOnboardingDone(true);
    ASSERT_TRUE(view().showsProgress());
    EXPECT_TRUE(view().spins());
    EXPECT_EQ(view().progressLine(), QString());

    server.on("GET", QStringLiteral("/v1/users/me"), Standin::Reply::raw(503, "{}"));
    Platform::Sim::memoryKeychain(services)->item = QByteArray("token-u1");
    QSignalSpy changed(&view(), &RootViewModel::sessionChanged);
    Testing::runTask(model->session()->restore());
    ASSERT_TRUE(view().showsProgress());
    EXPECT_FALSE(view().spins());
    EXPECT_FALSE(view().progressLine().isEmpty());
    EXPECT_EQ(view().progressLine(), model->session()->error());
    EXPECT_GE(changed.count(), 1);

    setOnboardingDone(false); // the flow shows the sentence itself
    EXPECT_EQ(view().progressLine(), QString());
}

TEST_F(RootViewTest, WithoutABrowserTheFlowShowsTheAddressToCopy)
{
    Testing::runTask(model->session()->signOut());
    Platform::Sim::recordingOpener(services)->succeeds = false;
    view().signIn(false);
    ASSERT_TRUE(Testing::waitUntil([&] { return model->session()->state() == State::WaitingForBrowser; }));
    EXPECT_EQ(view().waitingLine(), RootViewModel::browserDidNotOpen());
    const QString page = model->session()->signInPage().toString(QUrl::FullyEncoded);
    EXPECT_TRUE(page.startsWith(server.baseUrl().toString())) << page.toStdString();
    EXPECT_EQ(view().signInAddress(), page);
    EXPECT_FALSE(view().addressCopied());
    view().copySignInAddress();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), page);
    EXPECT_TRUE(view().addressCopied());

    // The browser opens after all: the usual sentence, no address.
    Platform::Sim::recordingOpener(services)->succeeds = true;
    model->session()->reopenBrowser();
    EXPECT_EQ(view().waitingLine(), RootViewModel::waitingInBrowser());
    EXPECT_EQ(view().signInAddress(), QString());
    EXPECT_FALSE(view().addressCopied());

    view().cancelSignIn();
    EXPECT_EQ(view().waitingLine(), QString());
}

// "Update" on the island or in the tray opens the update page; before anyone
// is signed in the shell that holds it isn't there, so the root view shows it
// over the first run instead of nothing at all.
TEST_F(RootViewTest, AnUpdateOpenedBeforeSignInShowsOverTheFirstRun)
{
    ASSERT_TRUE(view().showsOnboarding());
    EXPECT_FALSE(view().showsUpdate());

    UpdateFeed::Release release;
    release.version = QStringLiteral("2.0");
    release.build = 200;
    QSignalSpy changes(&view(), &RootViewModel::showsUpdateChanged);
    model->updates()->setOffered(release);
    model->updates()->openWelcome();
    EXPECT_TRUE(view().showsUpdate());
    EXPECT_GE(changes.count(), 1);

    model->updates()->setWelcomeOpen(false);
    EXPECT_FALSE(view().showsUpdate()) << "closing the page leaves the first run";

    model->updates()->openWelcome();
    setOnboardingDone(true);
    signIn(QStringLiteral("u1"));
    ASSERT_TRUE(view().showsShell());
    EXPECT_FALSE(view().showsUpdate()) << "signed in, the shell shows it in its page area";
}

// The page a launch opens by itself (a newer build since the last run) never
// covers the first run: the first run keeps the window and its clicks, and
// the page waits for the home screen.
TEST_F(RootViewTest, ThePageALaunchOpensWaitsForTheEndOfTheFirstRun)
{
    ASSERT_TRUE(view().showsOnboarding());
    UpdateFeed::Release release;
    release.version = QStringLiteral("2.0");
    release.build = 200;
    model->updates()->setOffered(release);
    model->updates()->setWelcomeOpen(true);
    EXPECT_FALSE(view().showsUpdate());
    EXPECT_FALSE(model->updates()->welcomeAsked());

    // Update asked for on the island then: it shows over the first run.
    QSignalSpy changes(&view(), &RootViewModel::showsUpdateChanged);
    model->updates()->openWelcome();
    EXPECT_TRUE(view().showsUpdate());
    EXPECT_GE(changes.count(), 1);
    model->updates()->setWelcomeOpen(false);
    EXPECT_FALSE(view().showsUpdate());

    model->updates()->setWelcomeOpen(true);
    setOnboardingDone(true);
    signIn(QStringLiteral("u1"));
    ASSERT_TRUE(view().showsShell());
    EXPECT_TRUE(model->shell()->showsWelcome()) << "the home screen shows the page that waited";
}
