/*
 * Builds a whole app model over simulated services and a local server, and checks how its stores
 * act on one another through sign-in, uploads, navigation, updates and shortcut presses. The model
 * reacts in loops that run on later turns of the event loop and merge several changes into one
 * run. Tests therefore change a store, then turn the loop or wait on a run counter before they
 * read the result. Server routes and the keychain token have to be in place before the session is
 * restored, because restoring is what signs in. Tests that need a receipt or an update feed
 * prepare it first and build their own model.
 */
#include "App/AppModel.h"
#include "App/ShellModel.h"
#include "Features/Shell/Navigation.h"

#include "App/NoteReadyNotifier.h"
#include "Auth/SessionStore.h"
#include "Backend/Backend.h"
#include "Features/Ask/AskStore.h"
#include "Features/Capture/CaptureStore.h"
#include "Features/Uploads/UploadCenter.h"
#include "Features/Uploads/UploadGate.h"
#include "Features/Dictation/Keys/KeyPicker.h"
#include "Features/Dictation/Session/DictationController.h"
#include "Features/Dictation/Session/ShortcutPresses.h"
#include "Features/Notes/NotesStore.h"
#include "Features/Onboarding/OnboardingSync.h"
#include "Features/Command/CommandStore.h"
#include "Features/Dictation/Records/DictationStore.h"
#include "Features/Integrations/IntegrationsStore.h"
#include "Features/Meetings/MeetingDetector.h"
#include "Features/Notes/AudioPlayer.h"
#include "Features/Notes/ShapesStore.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Spotter/SpotterController.h"
#include "Features/Tasks/TasksStore.h"
#include "Features/Update/UpdateIslandController.h"
#include "Features/Update/UpdateStore.h"
#include "Features/Update/UpdateReceipt.h"
#include "Features/Update/UpdateWelcomeModel.h"
#include "Features/Dictation/HUD/DictationWidget.h"
#include "Features/Workspace/WorkspaceStore.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/Sim/SimNotifications.h"
#include "Platform/Sim/MemoryKeychain.h"
#include "Platform/Sim/SimServices.h"
#include "Platform/UserDefaults.h"
#include "StandinServer.h"
#include "UpdateFeedRoute.h"
#include "Support/RunTask.h"
#include "Support/ServiceAddress.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace Velto;
using Standin::Reply;
using Testing::runTask;
using Testing::waitUntil;

namespace {
// An empty `onboarded` leaves the key out altogether, which is a different record from one that
// says false.
QJsonObject user(const QString &id, std::optional<bool> onboarded = true)
{
    QJsonObject u{{QStringLiteral("id"), id}, {QStringLiteral("email"), id + QStringLiteral("@example.com")}};
    if (onboarded)
        u.insert(QStringLiteral("onboarded"), *onboarded);
    return u;
}

// The creation time is a fixed number too large for 32 bits, hence the explicit qint64.
QJsonObject note(const QString &id, const QString &status)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("status"), status},
            {QStringLiteral("createdAt"), qint64(1736900000000)}};
}
} // namespace

class AppModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order is fixed: the base address is read after the server has started, and the
        // services must point at it before the model is built on them. A failed start returns 0,
        // and the fatal assertion then keeps the test body from running.
        ASSERT_NE(server.start(), 0);
        services = Platform::Sim::makeServices(dir.path());
        Testing::serveFrom(services, server.baseUrl());
        model = std::make_unique<AppModel>(services, notifications, autostart);
    }
    // Signs in the way a returning user does: the user route and the stored token come first, then
    // the restore picks them up. Without a token the restore would end signed out.
    void signIn(const QString &id, std::optional<bool> onboarded = true)
    {
        server.on("GET", QStringLiteral("/v1/users/me"), Reply::json(user(id, onboarded)));
        Platform::Sim::memoryKeychain(services)->item = QByteArray("token-") + id.toUtf8();
        runTask(model->session()->restore());
        ASSERT_EQ(model->session()->state(), SessionStore::State::SignedIn);
    }
    QTemporaryDir dir;
    Standin::StandinServer server;
    Platform::Services services;
    Platform::Sim::SimNotifications notifications;
    Platform::Sim::SimAutostart autostart;
    // Declared last so that it is destroyed first, while the services, notifications and autostart
    // it was built with still exist.
    std::unique_ptr<AppModel> model;
};

TEST(AppModelConstruction, BuildsEveryStoreAndTakesTheUpdateReceiptOnce)
{
    QTemporaryDir dir;
    Platform::Services services = Platform::Sim::makeServices(dir.path());
    QFile receipt(UpdateReceipt::url(services.paths));
    // Written before the model exists, because the constructor is what takes the receipt.
    ASSERT_TRUE(receipt.open(QIODevice::WriteOnly));
    // The trailing newline is not part of the version: the model reports plain "2.4.1".
    receipt.write("2.4.1\n");
    receipt.close();
    Platform::Sim::SimNotifications notifications;
    Platform::Sim::SimAutostart autostart;
    // A QPointer becomes null when its object is destroyed, which is how the check after the inner
    // scope sees that the store went with the model.
    QPointer<CaptureStore> capture;
    {
        AppModel model(services, notifications, autostart);
        capture = model.capture();
        EXPECT_FALSE(QFile::exists(UpdateReceipt::url(services.paths))) << "the receipt is read once and removed";
        EXPECT_EQ(model.justUpdatedTo(), QStringLiteral("2.4.1"));
        EXPECT_EQ(model.capture()->settings(), model.settings()) << "the capture store is given the settings";
        // Navigation is not in this list, as the checks below already call through it.
        const QList<QObject *> members{model.session(),
                                       model.settings(),
                                       model.notes(),
                                       model.dictation(),
                                       model.player(),
                                       model.command(),
                                       model.ask(),
                                       model.workspace(),
                                       model.onboarding(),
                                       model.noteReady(),
                                       model.integrations(),
                                       model.tasks(),
                                       model.shapes(),
                                       model.capture(),
                                       model.uploads(),
                                       model.meetings(),
                                       model.dictationController(),
                                       model.spotter(),
                                       model.updates(),
                                       model.updateIsland()};
        for (QObject *member : members)
            EXPECT_NE(member, nullptr);
        EXPECT_EQ(model.navigation()->page(), Page::notes);
        EXPECT_EQ(model.navigation()->settingsTab(), SettingsTab::general);
        EXPECT_FALSE(model.navigation()->noteRequest());
    }
    EXPECT_EQ(capture, nullptr) << "the stores go with the root object";
    // Built on the same services and so the same paths, this second model stands for the next
    // launch.
    AppModel next(services, notifications, autostart);
    EXPECT_EQ(next.justUpdatedTo(), std::nullopt) << "the next launch finds no receipt";
}

TEST_F(AppModelTest, LoopsRunOnceAfterConstructionAndCoalesceChanges)
{
    // No event has been processed since the model was built, so a run counted here would have
    // happened inside the constructor.
    EXPECT_EQ(model->sessionLoopRuns(), 0) << "nothing runs inside the constructor";
    ASSERT_TRUE(waitUntil([&] { return model->sessionLoopRuns() == 1 && model->notesLoopRuns() == 1; }));
    // Not waited for: the update loop has had its first run by the time the other two have.
    EXPECT_EQ(model->updateLoopRuns(), 1);
    EXPECT_EQ(model->navigation()->page(), Page::notes);
    EXPECT_FALSE(model->uploads()->gate().state().signedIn) << "restoring counts as signed out";

    // Several changes in one turn give one run.
    emit model->session()->stateChanged();
    emit model->session()->stateChanged();
    emit model->session()->stateChanged();
    // Two turns, so that a second run, had the signals not been merged, would have time to be
    // counted.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // One run from start-up plus one for the three signals together; a run for each signal would
    // give 4.
    EXPECT_EQ(model->sessionLoopRuns(), 2);
}

TEST_F(AppModelTest, SigningInRunsTheSignInStepsOncePerUser)
{
    // Lets the start-up turn pass while signed out, so that signing in afterwards is seen as a
    // change.
    QCoreApplication::processEvents();
    signIn(QStringLiteral("u1"));
    ASSERT_TRUE(waitUntil([&] { return model->dictationController()->armed(); }));
    EXPECT_TRUE(model->uploads()->gate().state().signedIn);
    ASSERT_TRUE(waitUntil([&] { return !server.requests("GET", QStringLiteral("/v1/workspaces/current")).isEmpty(); }))
        << "the workspace is loaded at sign-in";

    // The same user again (a refreshed record) runs no sign-in step.
    model->dictationController()->stop();
    runTask(model->session()->refreshUser());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->dictationController()->armed());

    // Signing out on a workspace page leaves it; signed-out steps close the gate.
    model->navigation()->setPage(Page::members);
    runTask(model->session()->signOut());
    ASSERT_TRUE(waitUntil([&] { return model->navigation()->page() == Page::notes; }));
    EXPECT_FALSE(model->uploads()->gate().state().signedIn);

    model->navigation()->setPage(Page::settings);
    // Still signed out, so the session loop runs once more and has the chance to leave the page;
    // it must leave settings alone.
    emit model->session()->stateChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(model->navigation()->page(), Page::settings) << "settings is not a workspace page";
}

TEST_F(AppModelTest, TheFinishedFirstRunIsReportedOncePerUser)
{
    // Set before sign-in: the first run is finished on this machine while the server's record for
    // u2 still says it is not, and that difference is what gets reported.
    services.defaults->set(QStringLiteral("onboardingDone"), true);
    server.on("PATCH", QStringLiteral("/v1/users/me/onboarding"), Reply::json(QJsonObject{}));
    QCoreApplication::processEvents();
    signIn(QStringLiteral("u2"), false);
    ASSERT_TRUE(
        waitUntil([&] { return server.requests("PATCH", QStringLiteral("/v1/users/me/onboarding")).size() == 1; }));
    // This local record is what prevents a repeat. The user route keeps answering onboarded false,
    // so a refresh alone would look like an unreported first run.
    EXPECT_TRUE(model->onboarding()->completedFor.contains(QStringLiteral("u2")));
    // The first report has to be over, or the later check that nothing is in flight could trip
    // over it.
    ASSERT_TRUE(waitUntil([&] { return !model->onboarding()->inFlight(); }));
    // The refreshed user passes through the session's turn, where a second
    // report would start (and be in flight) if it were sent.
    const int turns = model->sessionLoopRuns();
    runTask(model->session()->refreshUser());
    ASSERT_TRUE(waitUntil([&] { return model->sessionLoopRuns() > turns; }));
    EXPECT_FALSE(model->onboarding()->inFlight());
    EXPECT_EQ(server.requests("PATCH", QStringLiteral("/v1/users/me/onboarding")).size(), 1);
}

TEST_F(AppModelTest, AReadyNoteIsAnnouncedAndOpensFromItsNotification)
{
    int opened = 0;
    QObject::connect(model->navigation(), &Navigation::mainWindowWanted, [&] { ++opened; });
    server.on("GET", QStringLiteral("/v1/users/me"), Reply::json(user(QStringLiteral("u3"))));
    // A finished upload is what puts a note on the watch list; the refresh below then finds it
    // ready.
    model->uploads()->done()->uploaded(QStringLiteral("n1"));
    EXPECT_TRUE(model->noteReady()->watched().contains(QStringLiteral("n1")));

    server.on("GET", QStringLiteral("/v1/notes"),
              Reply::json(QJsonObject{
                  {QStringLiteral("items"), QJsonArray{note(QStringLiteral("n1"), QStringLiteral("ready"))}}}));
    runTask(model->notes()->refresh());
    ASSERT_TRUE(waitUntil([&] { return notifications.posted.size() == 1; }));

    // Moved away from notes, or the click's return to that page would not show.
    model->navigation()->setPage(Page::ask);
    notifications.click(notifications.posted[0].userInfo);
    EXPECT_EQ(model->navigation()->page(), Page::notes);
    ASSERT_TRUE(model->navigation()->noteRequest());
    EXPECT_EQ(model->navigation()->noteRequest()->id, QStringLiteral("n1"));
    // Copied by value, because the second click replaces the stored request.
    const auto first = *model->navigation()->noteRequest();
    notifications.click(notifications.posted[0].userInfo);
    // Both requests name n1 yet compare unequal, so a view can tell a repeated click from one it
    // has already handled.
    EXPECT_NE(*model->navigation()->noteRequest(), first) << "every request is new";
    // Each of the two clicks asks for the main window once.
    EXPECT_EQ(opened, 2);

    // Once told, an upload of the same note is not watched again.
    model->uploads()->done()->uploaded(QStringLiteral("n1"));
    // The announcement is remembered by note, so a second upload of n1 can't lead to a second
    // notification.
    EXPECT_FALSE(model->noteReady()->watched().contains(QStringLiteral("n1")));
}

TEST_F(AppModelTest, NavigationStateAndActions)
{
    QSignalSpy pages(model->navigation(), &Navigation::pageChanged);
    // Notes is already the current page, and setting the same page again must not signal.
    model->navigation()->setPage(Page::notes);
    EXPECT_EQ(pages.count(), 0);
    // With no note open, asking moves to the ask page and requests focus for its composer.
    model->navigation()->focusAsk();
    EXPECT_EQ(model->navigation()->page(), Page::ask);
    EXPECT_FALSE(model->ask()->composerFocusRequest().isNull());

    model->navigation()->setPage(Page::notes);
    model->navigation()->setOpenNoteID(QStringLiteral("n9"));
    // With a note open on the notes page the same call stays there and raises the other focus
    // request, so the user keeps the note in view.
    model->navigation()->focusAsk();
    EXPECT_EQ(model->navigation()->page(), Page::notes);
    EXPECT_FALSE(model->ask()->focusRequest().isNull());
    EXPECT_TRUE(model->noteReady()->screen()->noteOpen(QStringLiteral("n9")));
    // The open note's ID is not cleared here: leaving the notes page is enough for the note to
    // count as not on screen.
    model->navigation()->setPage(Page::tasks);
    EXPECT_FALSE(model->noteReady()->screen()->noteOpen(QStringLiteral("n9")));

    model->keyTarget()->take(DictationKey::leftSuper);
    EXPECT_EQ(model->settings()->dictationKey(), DictationKey::leftSuper) << "the key picker writes the setting";

    // Read first, so the test holds whichever way the sidebar starts.
    const bool collapsed = model->settings()->sidebarCollapsed();
    model->shell()->toggleSidebar();
    EXPECT_EQ(model->settings()->sidebarCollapsed(), !collapsed);
    // The setting above is the value in memory; this one checks that the toggle was also written
    // to the defaults, as a Bool.
    EXPECT_EQ(services.defaults->object(QStringLiteral("sidebarCollapsed")), Platform::DefaultsValue(!collapsed));
}

TEST(AppModelUpdates, TheFirstAutomaticCheckOpensTheWelcomeOnceAndTheIslandKeepsQuietAboutItsBuild)
{
    QTemporaryDir dir;
    Standin::StandinServer server;
    ASSERT_NE(server.start(), 0);
    // Installed before the model is built, because the model starts its first check by itself.
    Standin::installUpdateFeed(server);
    Platform::Services services = Platform::Sim::makeServices(dir.path());
    Testing::serveFrom(services, server.baseUrl());
    // An earlier version ran here and fetched the feed a day ago.
    services.defaults->set(UpdateStore::lastCheckedKey, double(QDateTime::currentSecsSinceEpoch() - 86400));
    Platform::Sim::SimNotifications notifications;
    Platform::Sim::SimAutostart autostart;
    AppModel model(services, notifications, autostart);
    UpdateStore *updates = model.updates();
    UpdateIslandController *island = model.updateIsland();
    // Attached before the event loop turns, so the first opening can't slip past the spy.
    QSignalSpy opened(updates, &UpdateStore::welcomeOpenChanged);
    QSignalSpy shown(island, &UpdateIslandController::visibleChanged);

    ASSERT_TRUE(waitUntil([&] { return updates->welcomeOpen(); })) << "the seeded release opens the page";
    // The island takes the offered build as shown although it never appeared: seeing the release
    // on the page counts as the announcement.
    ASSERT_TRUE(waitUntil([&] { return island->shownBuild() == updates->offered()->build; }));
    EXPECT_FALSE(island->visible()) << "quiet while the page is open";
    EXPECT_EQ(model.updateWelcome()->title(), QStringLiteral("Velto ") + updates->offered()->version);

    updates->setWelcomeOpen(false);
    // The loop runs on a later turn, not inside the setter, so reading the counter here still
    // catches the run caused by closing the page.
    const int runs = model.updateLoopRuns();
    ASSERT_TRUE(waitUntil([&] { return model.updateLoopRuns() > runs; }));
    EXPECT_FALSE(island->visible()) << "the build seen on the page is not announced afterwards";
    EXPECT_EQ(shown.count(), 0);
    runTask(updates->check(false));
    EXPECT_FALSE(updates->welcomeOpen()) << "only the first automatic check opens the page";
    // One change for opening and one for closing; a third would mean that the later check had
    // opened the page again.
    EXPECT_EQ(opened.count(), 2);

    // A newer build appears on the feed while the app runs: the next check
    // announces it on the island, and the page stays closed.
    QNetworkAccessManager network;
    // Asks the server to switch its feed to a newer release. The reply must have arrived before
    // the check below, or the check could still read the old feed.
    std::unique_ptr<QNetworkReply> newer(network.post(
        QNetworkRequest(server.baseUrl().resolved(QUrl(QStringLiteral("/standin/appcast/newer")))), QByteArray()));
    ASSERT_TRUE(waitUntil([&] { return newer->isFinished(); }));
    ASSERT_EQ(newer->error(), QNetworkReply::NoError);
    runTask(updates->check(false));
    ASSERT_TRUE(waitUntil([&] { return island->visible(); }));
    // The new build differs from the one already marked as shown, so this time the island speaks
    // up.
    EXPECT_EQ(island->model()->release()->build, 3);
    // Run from its build folder, this copy can't install it: never "ready".
    EXPECT_EQ(island->model()->text(), QStringLiteral("Velto 0.3.0 is available"));
    EXPECT_EQ(island->model()->goLabel(), QStringLiteral("Details"));
    EXPECT_FALSE(updates->welcomeOpen());
}

TEST(AppModelUpdates, TheIslandIsQuietWhileTheWelcomeIsOpenOrTheHudIsBusy)
{
    QTemporaryDir dir;
    Standin::StandinServer server;
    ASSERT_NE(server.start(), 0);
    // Reuses the seeded release with its version lowered to 0.0.1 and its build to 0, so the feed
    // is valid yet has nothing to offer.
    server.on("GET", QStringLiteral("/downloads/linux/appcast.json"), [&server](const Standin::RecordedRequest &) {
        QJsonObject current = Standin::seededRelease(server.baseUrl());
        current[QStringLiteral("version")] = QStringLiteral("0.0.1");
        current[QStringLiteral("build")] = 0;
        return Standin::Reply::json(QJsonObject{{QStringLiteral("latest"), current}});
    });
    Platform::Services services = Platform::Sim::makeServices(dir.path());
    Testing::serveFrom(services, server.baseUrl());
    Platform::Sim::SimNotifications notifications;
    Platform::Sim::SimAutostart autostart;
    AppModel model(services, notifications, autostart);
    UpdateStore *updates = model.updates();
    UpdateIslandController *island = model.updateIsland();
    DictationWidget *hud = model.dictationController()->widget();
    ASSERT_TRUE(waitUntil([&] { return model.updateLoopRuns() >= 1; }));
    // The start-up check must be over before the offer below is scripted,
    // or its end would put the phase back: its feed offers nothing newer,
    // so its end shows as the time of the last check.
    ASSERT_TRUE(waitUntil([&] { return updates->lastChecked().isValid(); }));
    // Waits for one more run of the update loop. Call it straight after a change, before events
    // are processed: the run is still pending then, so the counter read first is the one from
    // before it.
    auto settle = [&] {
        const int runs = model.updateLoopRuns();
        return waitUntil([&] { return model.updateLoopRuns() > runs; });
    };

    UpdateFeed::Release r;
    r.version = QStringLiteral("9.0.0");
    r.build = 900;
    r.url = QUrl(QStringLiteral("https://example.com/a.tar.gz"));
    // Made busy before the offer appears, so there is no moment at which the island could show it.
    hud->set(WidgetState::Armed{});
    updates->setOffered(r);
    // The offer and the phase are set in the same turn, so the loop sees both together and never a
    // half-made state.
    updates->setPhase(UpdateStore::Phase::available(r));
    ASSERT_TRUE(settle());
    EXPECT_FALSE(island->visible()) << "the HUD is busy";
    // Keeping quiet for a busy HUD does not mark the build as shown; if it did, the announcement
    // would be lost once the HUD rests.
    EXPECT_EQ(island->shownBuild(), std::nullopt);

    hud->set(WidgetState::Idle{QStringLiteral("Hold right Alt to dictate")});
    ASSERT_TRUE(settle());
    EXPECT_TRUE(island->visible()) << "announced once the HUD rests";

    // Takes effect within the call, so the checks below need no further loop run.
    island->model()->later();
    EXPECT_FALSE(island->visible());
    EXPECT_EQ(updates->dismissedBuild(), 900) << "Later puts the build off";
    EXPECT_FALSE(updates->pending());
}

// The desktop's shortcut may start Velto: that press dictates once the
// session is back and the key armed, or, signed out, brings the window
// forward where signing in is.
TEST_F(AppModelTest, APressThatStartedVeltoDictatesOnceReady)
{
    // The route and the token are ready but nothing is restored yet, so the press below comes
    // before the session is back.
    server.on("GET", QStringLiteral("/v1/users/me"), Reply::json(user(QStringLiteral("u1"))));
    Platform::Sim::memoryKeychain(services)->item = QByteArray("token-u1");
    QSignalSpy windowWanted(model->navigation(), &Navigation::mainWindowWanted);
    // The dictation may end at once here, for want of a microphone: each
    // phase it went through counts.
    QList<DictationController::Phase> phases;
    DictationController *controller = model->dictationController();
    // Every phase is collected, because reading the current one after the wait could miss a
    // dictation that had already ended.
    QObject::connect(controller, &DictationController::phaseChanged, controller,
                     [&] { phases << controller->phase(); });
    // The press is kept, not dropped: no phase changes until the restore has signed in and the key
    // is armed.
    model->shortcutPresses()->pressOnceReady();
    EXPECT_TRUE(phases.isEmpty()) << "nothing to dictate with yet";
    runTask(model->session()->restore());
    // Either phase proves that the press arrived; which one is seen first is left open.
    ASSERT_TRUE(waitUntil([&] {
        return phases.contains(DictationController::Phase::listening)
               || phases.contains(DictationController::Phase::armed);
    })) << "the press dictates once armed";
    EXPECT_EQ(windowWanted.count(), 0) << "Velto's window would take the keyboard from the field";
    // Ends whatever the press started before the fixture is torn down.
    model->dictationController()->stop();
}

TEST_F(AppModelTest, APressThatStartedVeltoSignedOutBringsTheWindowForward)
{
    QSignalSpy windowWanted(model->navigation(), &Navigation::mainWindowWanted);
    model->shortcutPresses()->pressOnceReady();
    // The keychain holds no token in this test, so restoring settles on signed out and the waiting
    // press turns into a request for the window.
    runTask(model->session()->restore());
    ASSERT_EQ(model->session()->state(), SessionStore::State::SignedOut);
    ASSERT_TRUE(waitUntil([&] { return windowWanted.count() == 1; }));
    EXPECT_EQ(model->dictationController()->phase(), DictationController::Phase::idle);
    // A later press, Velto running, does the same.
    EXPECT_FALSE(model->shortcutPresses()->press());
    EXPECT_EQ(windowWanted.count(), 2);
    EXPECT_EQ(model->dictationController()->phase(), DictationController::Phase::idle);
}
