// The settings page on the root object against the stand-in: the Account
// pane's person, "Manage" and "Sign out", and the rail writing the root
// object's tab.

#include "Features/Shell/Navigation.h"
#include "App/ShellFixture.h"
#include "Auth.h"
#include "NotesBook.h"
#include "NotesService.h"

#include "Features/Settings/Page/AccountPane.h"
#include "Features/Settings/Page/SettingsPageHost.h"
#include "Features/Settings/Page/SettingsPageModel.h"
#include "Platform/Http/HttpTransport.h"
#include "Support/RunTask.h"

#include <QtCore/QJsonObject>

using namespace Velto;
using Testing::runTask;
using Testing::waitUntil;

namespace {

class SettingsAccountTest : public Testing::ShellFixture {
protected:
    /// Signs in through the stand-in's own accounts (`user` first).
    void signInAt(const QJsonObject &user)
    {
        accounts = Standin::installAuth(server, {user});
        // The token admitted here is the one put in the keychain below, so the restore presents a
        // token the service knows. Both have to be in place before `restore()` runs.
        accounts->admit(QStringLiteral("standin_restored"));
        Standin::installNotes(server, std::make_shared<Standin::NotesBook>(), Standin::accountOwner(accounts));
        Platform::Sim::memoryKeychain(services)->item = QByteArray("standin_restored");
        runTask(model->session()->restore());
        ASSERT_EQ(model->session()->state(), SessionStore::State::SignedIn);
    }

    // Sends a request of its own and returns only the HTTP status. An empty token leaves the
    // Authorization header out, so the same helper serves the page check and the bearer check.
    int status(const QUrl &url, const QByteArray &token = {})
    {
        Platform::HttpRequest request;
        request.url = url;
        if (!token.isEmpty())
            request.headers.append({QByteArray("Authorization"), "Bearer " + token});
        return runTask(services.http->send(request)).status;
    }

    std::shared_ptr<Standin::Accounts> accounts;
};

} // namespace

TEST_F(SettingsAccountTest, ManageOpensTheWebAccountSettingsAndSignOutEndsSignedOutAtTheService)
{
    signInAt(Standin::demoUser());
    AccountPane pane;
    pane.setHost(model->settingsHost());
    EXPECT_EQ(pane.initials(), QStringLiteral("AL"));
    EXPECT_EQ(pane.name(), QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(pane.email(), QStringLiteral("ada@example.com"));

    pane.manage();
    auto *opener = Platform::Sim::recordingOpener(services);
    ASSERT_TRUE(waitUntil([&] { return opener->opened.size() == 1; }));
    const QUrl page = opener->opened.first();
    EXPECT_EQ(page.path(), QStringLiteral("/dashboard/settings"));
    // Only the path is stripped from both addresses, so scheme, host and port must match the
    // configured web base.
    EXPECT_EQ(page.adjusted(QUrl::RemovePath), model->baseUrls().web.adjusted(QUrl::RemovePath));
    EXPECT_EQ(status(page), 200) << "the web app has the page";

    pane.signOut();
    EXPECT_TRUE(pane.signingOut()) << "the loading look shows from the press on";
    pane.signOut(); // a second press sends nothing more
    ASSERT_TRUE(waitUntil([&] { return model->session()->state() == SessionStore::State::SignedOut; }));
    // The state is already SignedOut while the pane still reports signing out, so the loading look
    // must not depend on the session state alone.
    EXPECT_TRUE(pane.signingOut());
    // The session ends here at once, then the service is told.
    ASSERT_TRUE(waitUntil([&] { return !server.requests("POST", QStringLiteral("/api/auth/sign-out")).isEmpty(); }));
    // The wait above ends as soon as one request is there; the exact count shows that two presses
    // sent one.
    EXPECT_EQ(server.requests("POST", QStringLiteral("/api/auth/sign-out")).size(), 1);
    EXPECT_EQ(status(server.baseUrl().resolved(QUrl(QStringLiteral("/v1/users/me"))), "standin_restored"), 401)
        << "the service forgot the token";
}

TEST_F(SettingsAccountTest, AUserWithoutANameShowsTheAddressTwiceAndOneLetter)
{
    signInAt(QJsonObject{{QStringLiteral("id"), QStringLiteral("usr_grace")},
                         {QStringLiteral("email"), QStringLiteral("grace.hopper@example.com")},
                         {QStringLiteral("onboarded"), true}});
    AccountPane pane;
    pane.setHost(model->settingsHost());
    // The address stands in for the name, and the dot in "grace.hopper" does not split it, so the
    // result is "G" and not "GH".
    EXPECT_EQ(pane.initials(), QStringLiteral("G")) << "split on spaces only";
    EXPECT_EQ(pane.name(), QStringLiteral("grace.hopper@example.com"));
    EXPECT_EQ(pane.email(), QStringLiteral("grace.hopper@example.com"));
}

TEST_F(SettingsAccountTest, TheRailWritesTheRootObjectsTabAndFollowsIt)
{
    SettingsPageModel page;
    page.setHost(model->settingsHost());
    EXPECT_EQ(page.paneName(), QStringLiteral("general"));
    page.select(QStringLiteral("Account"));
    EXPECT_EQ(model->navigation()->settingsTab(), SettingsTab::account);
    EXPECT_EQ(page.paneName(), QStringLiteral("account"));
    // The id "calls" maps to the meetings tab. The tab is written on the navigation and not
    // through `select()`, so the page has to follow changes it did not make.
    model->navigation()->setSettingsTab(settingsTabFromSettingID(QStringLiteral("calls")));
    EXPECT_EQ(page.paneName(), QStringLiteral("meetings"));
}
