// Nothing of a user outlives their session: a load under way at sign-out
// writes nothing when its answer comes, the next user finds no trace of the
// last one in any store, and a recording waiting to upload waits for the
// account it was made in. Runs the whole app against the seeded stand-in.

#include "Features/Shell/Navigation.h"
#include "Features/Ask/AskStore.h"
#include "App/AppModel.h"

#include "App/NoteReadyNotifier.h"
#include "Auth/SessionStore.h"
#include "Backend/Backend.h"
#include "Features/Capture/RecordingFiles.h"
#include "Features/Command/CommandStore.h"
#include "Features/Integrations/IntegrationsStore.h"
#include "Features/Notes/NotesStore.h"
#include "Features/Notes/ShapesStore.h"
#include "Features/Onboarding/OnboardingSync.h"
#include "Features/Spotter/SpotterController.h"
#include "Features/Tasks/TasksStore.h"
#include "Features/Uploads/UploadCenter.h"
#include "Features/Workspace/WorkspaceStore.h"
#include "Platform/Http/HttpTransport.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/Sim/SimNotifications.h"
#include "Platform/Sim/MemoryKeychain.h"
#include "Platform/Sim/SimServices.h"
#include "Seed.h"
#include "StandinServer.h"
#include "Support/RunTask.h"
#include "Support/ServiceAddress.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrlQuery>

#include <functional>

using namespace Velto;
using namespace std::chrono_literals;
using Standin::Reply;
using Testing::runTask;
using Testing::waitUntil;

namespace {

// The ids under which the seeded accounts are looked up; the sign-in page takes the same ids in
// its "account" parameter.
const QString ada = QStringLiteral("usr_demo");
const QString grace = QStringLiteral("usr_grace");

Standin::SeedAccount account(const QString &id)
{
    for (const Standin::SeedAccount &a : Standin::seedAccounts())
        if (a.user.value(QStringLiteral("id")).toString() == id)
            return a;
    // An id that is not seeded gives an empty account and no failure, so a mistyped id shows up
    // later as empty notes or a missing workspace.
    return {};
}

/// Long enough that the sign-out always comes first, even on a busy machine.
constexpr int holdMs = 1500;

// Gives the reply back with its sending put off by holdMs, which leaves the test that long to sign
// the user out while the request is open.
Reply held(Reply reply)
{
    reply.delayMs = holdMs;
    return reply;
}

// Keeps the order of the store, which the last comparison of the second-user test depends on.
QStringList noteIds(const NotesStore &notes)
{
    QStringList ids;
    for (const NoteSummary &note : notes.notes())
        ids << note.id;
    return ids;
}

// Not derived from a GoogleTest class, so it can be combined with TestWithParam as well as with
// the plain Test. The price is that each derived class must call setUpApp() from its own SetUp().
class SignOutFixture {
protected:
    void setUpApp()
    {
        // The order matters: the server must run before its address is known, and the services
        // must point at it before the AppModel is built, because the model starts its session loop
        // on its own. Waiting for one run of that loop lets the tests begin from a settled,
        // signed-out app.
        ASSERT_NE(server.start(), 0);
        Standin::seed(server);
        services = Platform::Sim::makeServices(dir.path());
        Testing::serveFrom(services, server.baseUrl());
        model = std::make_unique<AppModel>(services, notifications, autostart);
        ASSERT_TRUE(waitUntil([&] { return model->sessionLoopRuns() >= 1; }));
    }

    // Blocks until the answer is in and returns the body whatever the status was, so a failed
    // request shows up as a body the caller cannot use.
    QByteArray fetch(Platform::HttpRequest request) { return runTask(services.http->send(std::move(request))).body; }

    /// The sign-in page for `state` as `id`, followed to its velto://auth link.
    QUrl followSignIn(QUrl page, const QString &id)
    {
        // Added to the query the page already has, so the `state` put there by whoever began the
        // sign-in is kept.
        QUrlQuery query(page);
        query.addQueryItem(QStringLiteral("account"), id);
        page.setQuery(query);
        Platform::HttpRequest request;
        request.url = page;
        const QString html = QString::fromUtf8(fetch(request));
        static const QRegularExpression link(QStringLiteral("href=\"(velto://auth\\?[^\"]+)\""));
        const QRegularExpressionMatch m = link.match(html);
        // An EXPECT, because an ASSERT cannot be used in a function that returns a value. Without
        // a match the returned link is empty, and the failure carries the page's text.
        EXPECT_TRUE(m.hasMatch()) << html.toStdString();
        // Inside HTML an ampersand is written "&amp;". Left as it is, "?code=x&amp;state=y" would
        // be split into "code" and "amp;state", and the state would be lost.
        return QUrl(m.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&")));
    }

    /// The browser sign-in the user goes through, as `id`.
    void signInAs(const QString &id)
    {
        auto *opener = Platform::Sim::recordingOpener(services);
        const qsizetype before = opener->opened.size();
        runTask(model->session()->beginBrowserSignIn(SessionStore::Intent::SignIn));
        ASSERT_EQ(opener->opened.size(), before + 1);
        runTask(model->session()->handle(followSignIn(opener->opened.last(), id)));
        // These assertions leave just this helper, not the test that called it; a failed sign-in
        // is reported here first and then again by whatever the test checks next.
        ASSERT_EQ(model->session()->state(), SessionStore::State::SignedIn);
        ASSERT_EQ(model->session()->user()->id, id);
    }

    /// A live token of `id`, minted as another machine's sign-in would be.
    QByteArray tokenOf(const QString &id)
    {
        // Goes through the sign-in page and the exchange by plain requests and not through the
        // AppModel, so the app's own session does not change while the token is made.
        QUrl page = server.baseUrl().resolved(QUrl(QStringLiteral("/desktop/sign-in")));
        page.setQuery(QStringLiteral("state=elsewhere"));
        // The link carries a code and not the token itself; the code is traded for the token in
        // the POST below. An answer without a token yields an empty byte array.
        const QString code = QUrlQuery(followSignIn(page, id)).queryItemValue(QStringLiteral("code"));
        Platform::HttpRequest exchange;
        exchange.method = "POST";
        exchange.url = server.baseUrl().resolved(QUrl(QStringLiteral("/api/auth/desktop/exchange")));
        exchange.headers = {{"Content-Type", "application/json"}};
        exchange.body = QJsonDocument(QJsonObject{{QStringLiteral("code"), code}}).toJson(QJsonDocument::Compact);
        return QJsonDocument::fromJson(fetch(exchange)).object().value(QStringLiteral("token")).toString().toUtf8();
    }

    QTemporaryDir dir;
    Standin::StandinServer server;
    Platform::Services services;
    Platform::Sim::SimNotifications notifications;
    Platform::Sim::SimAutostart autostart;
    // Declared last and so destroyed first, while the server, the services and the simulated
    // desktop parts it was built with still exist.
    std::unique_ptr<AppModel> model;
};

} // namespace

// ---- a load under way at sign-out ----

struct LoadCase {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
    const char *name;
    // Method and path are used twice: to hold back the answer and to count the requests. Both must
    // match what the store really sends, or the test waits for a load that is never counted.
    QByteArray method;
    QString path;
    /// The answer the stand-in holds back: the signed-in user's own data.
    std::function<Reply()> answer;
    /// Starts the load (the workspace's starts with the sign-in itself).
    std::function<void(AppModel &)> begin;
    /// The store holds nothing of any user.
    std::function<bool(AppModel &)> empty;
};

class SignOutDuringLoad : public SignOutFixture, public ::testing::TestWithParam<LoadCase> {
protected:
    void SetUp() override { setUpApp(); }
};

TEST_P(SignOutDuringLoad, TheAnswerThatComesAfterwardsWritesNothing)
{
    const LoadCase &c = GetParam();
    // Must be set up before the sign-in, because the workspace's load starts with it. The reply is
    // for one request, so a store's path must not be asked for by anything else before `begin`
    // runs.
    server.once(c.method, c.path, held(c.answer()));
    signInAs(ada);
    c.begin(*model);
    // Signing out before the request has left would prove nothing: there would be no answer on its
    // way.
    ASSERT_TRUE(waitUntil([&] { return server.requests(c.method, c.path).size() == 1; })) << "the load went out";

    // The sign-out finishes while the answer is still held, so an empty store at this point is the
    // work of the sign-out itself.
    runTask(model->session()->signOut());
    EXPECT_TRUE(waitUntil([&] { return c.empty(*model); })) << "signing out empties the store";

    // The held answer comes due: it finds the request withdrawn, or, were
    // the load not cancelled, it lands and fills the store.
    ASSERT_TRUE(waitUntil([&] { return server.abandonedConnections() == 1 || !c.empty(*model); },
                          std::chrono::milliseconds(holdMs) + 10s));
    // One more round of the event loop lets an answer that has already arrived reach the store
    // before the final look.
    QCoreApplication::processEvents();
    EXPECT_TRUE(c.empty(*model)) << "the load of the signed-out user wrote after all";
    // An empty store alone could also mean that the answer came and was ignored; the closed
    // connection shows that the request itself was cancelled.
    EXPECT_EQ(server.abandonedConnections(), 1) << "the request was withdrawn";
}

// Each case supplies its own answer, start and test of emptiness, and the last argument names the
// tests after them, as in
// "Stores/SignOutDuringLoad.TheAnswerThatComesAfterwardsWritesNothing/notes".
INSTANTIATE_TEST_SUITE_P(
    Stores, SignOutDuringLoad,
    ::testing::Values(LoadCase{"workspace", "GET", QStringLiteral("/v1/workspaces/current"),
                               [] { return Reply::json(account(ada).workspace); }, [](AppModel &) {},
                               [](AppModel &m) { return !m.workspace()->inWorkspace() && !m.workspace()->loaded(); }},
                      LoadCase{"notes", "GET", QStringLiteral("/v1/notes"),
                               [] {
                                   return Reply::json(QJsonObject{{QStringLiteral("items"), account(ada).notes}});
                               },
                               [](AppModel &m) { spawn(m.notes()->refresh()); },
                               [](AppModel &m) {
                                   // More than the list is checked: a cancelled load must not
                                   // leave the store marked as loading, nor leave an error message
                                   // for the next user to read.
                                   return m.notes()->count() == 0 && !m.notes()->loaded() && !m.notes()->loading()
                                          && m.notes()->unheard().isEmpty() && m.notes()->error().isEmpty();
                               }},
                      // A failure would arm a retry: that too is writing.
                      LoadCase{"onboarding", "PATCH", QStringLiteral("/v1/users/me/onboarding"),
                               [] { return Reply::json(QJsonObject{}, 500); },
                               [](AppModel &m) {
                                   // The body is filled in directly and flush() sends it, which
                                   // gives a PATCH under way without going through the onboarding
                                   // screens.
                                   m.onboarding()->unsent.role = QStringLiteral("engineering");
                                   m.onboarding()->flush();
                               },
                               [](AppModel &m) {
                                   // The held answer is a 500, so if it were handled the retry
                                   // count or the pending retry would give it away, even though
                                   // the store shows no data.
                                   return !m.onboarding()->inFlight() && m.onboarding()->retries() == 0
                                          && !m.onboarding()->retryPending()
                                          && m.onboarding()->unsent == OnboardingBody{};
                               }}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- the next user ----

enum class Handover { signOutThenIn, otherUserWithoutSignOut };

class SecondUser : public SignOutFixture, public ::testing::TestWithParam<Handover> {
protected:
    void SetUp() override { setUpApp(); }
};

TEST_P(SecondUser, FindsNothingOfTheFirst)
{
    const Standin::SeedAccount first = account(ada);
    const Standin::SeedAccount second = account(grace);
    // If both accounts had the same workspace, seeing the second user's workspace would not show
    // that the first one's had gone.
    ASSERT_NE(first.workspace, second.workspace);
    QStringList secondNotes;
    for (const QJsonValue &note : second.notes)
        secondNotes << note.toObject().value(QStringLiteral("id")).toString();
    // The second user's sign-in screen may load their own notes at once, as
    // the window does; a note of anyone else's is a leak.
    const auto onlySecondsNotes = [&] {
        // An empty list passes as well, since all_of() is true for no elements. That fits a moment
        // when nothing is loaded yet, and it is why the test ends with a full comparison.
        const QStringList shown = noteIds(*model->notes());
        return std::all_of(shown.begin(), shown.end(), [&](const QString &id) { return secondNotes.contains(id); });
    };

    signInAs(ada);
    ASSERT_TRUE(waitUntil([&] { return model->workspace()->loaded(); }));
    ASSERT_EQ(model->workspace()->current()->orgId, first.workspace.value(QStringLiteral("orgId")).toString());
    runTask(model->notes()->refresh());
    // Makes sure there is something to leak: the first user's notes really are in the store before
    // the handover.
    ASSERT_EQ(noteIds(*model->notes()).size(), first.notes.size());
    // What the first user was doing.
    model->navigation()->setPage(Page::members);
    // This line and the next take the first and second note, so the seeded first account needs at
    // least two.
    model->navigation()->setOpenNoteID(noteIds(*model->notes()).at(0));
    model->navigation()->setNoteRequest(NoteRequest{noteIds(*model->notes()).at(1), std::nullopt, std::nullopt});
    model->noteReady()->watchUpload(noteIds(*model->notes()).at(0));
    model->command()->open();
    model->command()->setQuery(QStringLiteral("Bernoulli"));
    model->onboarding()->setRole(QStringLiteral("engineering"));
    // The chosen role and the unsent body are separate state, and both are checked after the
    // handover, so both are filled here.
    model->onboarding()->unsent.role = QStringLiteral("engineering");
    model->ask()->send(QStringLiteral("What did we decide about the Bernoulli table?"));
    // The turn is in the list before its answer is complete, so the wait also asks that nothing is
    // being answered any more. A stopped or failed turn is then ruled out by the state check.
    ASSERT_TRUE(waitUntil([&] { return model->ask()->page().turns.size() == 1 && !model->ask()->pageAsking(); }));
    ASSERT_EQ(model->ask()->page().turns[0].state, AskTurn::State::done());
    runTask(model->ask()->loadThreads());
    ASSERT_FALSE(model->ask()->threads().isEmpty());
    runTask(model->integrations()->refresh());
    ASSERT_FALSE(model->integrations()->connections().isEmpty());
    // And a refresh of the first user's notes still under way at the handover.
    server.once("GET", QStringLiteral("/v1/notes"),
                held(Reply::json(QJsonObject{{QStringLiteral("items"), first.notes}})));
    spawn(model->notes()->refresh());
    // The second request on this path: the first came from the completed refresh above, the second
    // is the held one. From here on an answer with the first user's notes is on its way.
    ASSERT_TRUE(waitUntil([&] { return server.requests("GET", QStringLiteral("/v1/notes")).size() == 2; }));

    bool leftSignedIn = false;
    // The states are gathered as they change because the end result cannot tell: after either
    // handover the session is signed in again. Once set, the flag stays true.
    QObject::connect(model->session(), &SessionStore::stateChanged, model.get(), [&] {
        leftSignedIn = leftSignedIn || model->session()->state() != SessionStore::State::SignedIn;
    });
    if (GetParam() == Handover::signOutThenIn) {
        runTask(model->session()->signOut());
        signInAs(grace);
    } else {
        // Another account's token turns up (say, signed in on another
        // machine's keychain sync) and the next check of the user finds it:
        // that session ends, saying why, and the second user signs in.
        Platform::Sim::memoryKeychain(services)->item = tokenOf(grace);
        // The keychain now holds the second account's token while the session still belongs to the
        // first. The check must end the session and not quietly turn it into the other user's.
        runTask(model->session()->refreshUser());
        ASSERT_EQ(model->session()->state(), SessionStore::State::SignedOut);
        EXPECT_TRUE(model->session()->error().contains(QStringLiteral("different account")));
        signInAs(grace);
    }
    // Waiting for `loaded` alone could be satisfied by the first user's workspace, so the
    // organisation's id is compared too. `current` is tested before it is read because it may be
    // empty in between.
    ASSERT_TRUE(waitUntil([&] {
        return model->workspace()->loaded() && model->workspace()->current()
               && model->workspace()->current()->orgId == second.workspace.value(QStringLiteral("orgId")).toString();
    })) << "the second user's workspace loads";
    EXPECT_TRUE(leftSignedIn) << "the first user's session ended before the second's began";

    EXPECT_TRUE(onlySecondsNotes()) << noteIds(*model->notes()).join(u' ').toStdString();
    // The first user had moved to the members page, so the notes page here means that the
    // navigation went back to its start.
    EXPECT_EQ(model->navigation()->page(), Page::notes);
    EXPECT_FALSE(model->navigation()->openNoteID());
    EXPECT_FALSE(model->navigation()->noteRequest());
    EXPECT_TRUE(model->noteReady()->watched().isEmpty());
    EXPECT_FALSE(model->command()->isOpen());
    EXPECT_TRUE(model->command()->query().isEmpty());
    EXPECT_FALSE(model->onboarding()->role());
    EXPECT_EQ(model->onboarding()->unsent, OnboardingBody{});
    EXPECT_FALSE(model->tasks()->loaded());
    EXPECT_TRUE(model->tasks()->tasks().isEmpty());
    EXPECT_FALSE(model->integrations()->loaded());
    EXPECT_TRUE(model->integrations()->connections().isEmpty());
    EXPECT_TRUE(model->integrations()->slack().isEmpty());
    EXPECT_FALSE(model->shapes()->hasLibrary());
    EXPECT_FALSE(model->spotter()->learning());
    EXPECT_TRUE(model->ask()->conversations().isEmpty());
    EXPECT_TRUE(model->ask()->threads().isEmpty());

    // The first user's refresh comes due and is dropped; the second user's
    // own list is all there is.
    ASSERT_TRUE(waitUntil([&] { return server.abandonedConnections() == 1 || !onlySecondsNotes(); },
                          std::chrono::milliseconds(holdMs) + 10s));
    QCoreApplication::processEvents();
    EXPECT_TRUE(onlySecondsNotes()) << "the first user's notes came back";
    // With the held refresh out of the way, the second user's own load must give exactly their
    // seeded notes in the seeded order. This also catches a list left empty, which the looser
    // check lets through.
    runTask(model->notes()->refresh());
    EXPECT_EQ(noteIds(*model->notes()), secondNotes);
}

INSTANTIATE_TEST_SUITE_P(Handovers, SecondUser,
                         ::testing::Values(Handover::signOutThenIn, Handover::otherUserWithoutSignOut),
                         [](const auto &info) {
                             return std::string(info.param == Handover::signOutThenIn ? "SignOutThenIn"
                                                                                      : "OtherUserWithoutSignOut");
                         });

// ---- a recording waiting to upload ----

class WaitingRecording : public SignOutFixture, public ::testing::Test {
protected:
    // Each test gets a fresh server, folder and app; the recording is added later by the test, at
    // the moment it needs it.
    void SetUp() override { setUpApp(); }

    /// A recording saved while `owner` was signed in, not uploaded yet.
    void saveRecordingOf(const Standin::SeedAccount &owner)
    {
        // Refers into the caller's account, which may be a temporary; it lives until this call
        // returns, and the values that are kept are copied into the meta.
        const QJsonObject &user = owner.user;
        RecordingMeta meta;
        meta.id = QStringLiteral("2026-01-15T08-00-00-abcdef");
        meta.title = QStringLiteral("Standup");
        meta.startedAt = QDateTime(QDate(2026, 1, 15), QTime(8, 0), Qt::UTC);
        // The times agree with each other: started at 08:00:00, ended 60 seconds later, and the
        // length below is the same 60 seconds as 60,000 ms.
        meta.endedAt = meta.startedAt.addSecs(60);
        meta.sampleRate = 48000;
        meta.finalFile = QStringLiteral("recording.m4a");
        meta.durationMs = 60'000;
        meta.account = RecordingAccount{user.value(QStringLiteral("id")).toString(),
                                        user.value(QStringLiteral("email")).toString(),
                                        user.value(QStringLiteral("name")).toString()};
        // Built from the same paths the app uses, so the upload queue finds this folder as it
        // would find one left by a real recording.
        const QString folder = RecordingFiles(services.paths).folderOf(meta.id);
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("/recording.m4a"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Filler bytes in place of real sound. The file's name must equal the meta's finalFile,
        // and it is closed before the meta is written, so the folder is complete once it has its
        // meta.
        file.write(QByteArray(4096, 'a'));
        file.close();
        ASSERT_TRUE(RecordingFiles::writeMeta(meta, folder));
        // Set last, so item() finds the recording only if all the steps above succeeded.
        id = meta.id;
    }

    // Looks the item up anew at each call and is empty while the queue does not know the id, so
    // the tests below see the present state and check for a value before they use it.
    std::optional<UploadItem> item() const { return model->uploads()->item(id); }

    QString id;
};

TEST_F(WaitingRecording, GoesUpOnlyIntoTheAccountItWasMadeIn)
{
    // Signing in and out first makes this an account that the app has known, and the recording is
    // then saved with nobody signed in.
    signInAs(grace);
    runTask(model->session()->signOut());
    saveRecordingOf(account(grace));

    // Someone else signs in: the recording waits, saying whose it is.
    const UploadQueue &queue = model->uploads()->queue();
    // Read before the sign-in, so the wait can tell the pass it starts from earlier ones. The
    // queue must also be idle again, or the state below might be that of a pass still running.
    const int passes = queue.passes();
    signInAs(ada);
    ASSERT_TRUE(waitUntil([&] { return queue.passes() > passes && !queue.running() && item(); }, 20s))
        << "the sign-in's pass";
    // Waiting is a state of its own here, neither failed nor uploaded, so the recording can still
    // go up once its owner is back.
    EXPECT_EQ(item()->upload.state, UploadInfo::State::waiting);
    EXPECT_EQ(model->uploads()->label(*item()),
              QStringLiteral("Grace Hopper's recording, waiting for them to sign in"));
    EXPECT_FALSE(model->uploads()->action(*item())) << "no \"Upload now\" into another account";
    // The label and the missing action show what the user sees; this shows what was sent, namely
    // no request to make a note.
    EXPECT_TRUE(server.requests("POST", QStringLiteral("/v1/notes")).isEmpty()) << "no note was made for Ada";

    // Its own account signs in again: it goes up into her notes.
    runTask(model->session()->signOut());
    signInAs(grace);
    ASSERT_TRUE(waitUntil([&] { return item() && item()->upload.state == UploadInfo::State::uploaded; }, 20s));
    // The id is read through the optional below, so its absence has to stop the test here.
    ASSERT_TRUE(item()->upload.noteId);
    runTask(model->notes()->refresh());
    // The list is loaded under the owner's session, so finding the id in it ties the uploaded note
    // to that account and not merely to a successful upload.
    EXPECT_TRUE(noteIds(*model->notes()).contains(*item()->upload.noteId)) << "the note is Grace's";
}
