/*
 * Drives a WorkspaceStore over loopback HTTP and checks two things side by side: the state the
 * store shows and the requests the server recorded. Tests take a bare store from storeFor or one
 * with workspace and roster from loaded, then run its coroutines to the end with runTask, or keep
 * the task and look at the store while the request is still open. A fault queued with
 * service->fail is used up by one request on that route, so it must be queued just before the call
 * it is meant for. Server and service are new for each test, but changes carry over between calls
 * within one.
 */
#include "WorkspaceStandin.h"

#include <QtCore/QJsonObject>

using namespace Velto;
using namespace Velto::Testing;

namespace {
// These must match the paths the store requests exactly: with a mistyped path, a check for zero
// requests would pass without testing anything.
const QString members = QStringLiteral("/v1/workspaces/members");
const QString invitations = QStringLiteral("/v1/workspaces/invitations");
const QString seats = QStringLiteral("/v1/workspaces/seats");
const QString invitePath = QStringLiteral("/v1/workspaces/members/invite");

// Returns a copy, so a member found before a call keeps its old role and id after the store's list
// has changed. The email is compared with case, and an unknown one gives nullopt, so callers may
// dereference the result only for people known to be in the roster.
std::optional<WorkspaceMember> find(const WorkspaceStore &store, const QString &email)
{
    for (const WorkspaceMember &m : store.members())
        if (m.email == email)
            return m;
    return std::nullopt;
}
} // namespace

using WorkspaceStoreScenario = WorkspaceStandin;

// The single request counted is the one from load; the roster and note loads must end on their own
// without sending, because the store already knows there is no workspace.
TEST_F(WorkspaceStoreScenario, AnAccountInNoWorkspaceIsLoadedWithoutOne)
{
    auto store = storeFor(alan);
    runTask(store->load());
    EXPECT_TRUE(store->loaded());
    EXPECT_FALSE(store->inWorkspace());
    EXPECT_FALSE(store->lastError());
    runTask(store->loadRoster());
    runTask(store->loadMemberNotes());
    EXPECT_EQ(count(), 1) << "nothing more is asked outside a workspace";
}

// Request counts run on across the three stores, as they share one server. The owner's load asks
// once for invitations and once for seats; the member's adds only a seats request, giving 1 and 2.
TEST_F(WorkspaceStoreScenario, TheRosterFollowsTheRole)
{
    auto owner = loaded(charles);
    EXPECT_EQ(owner->role(), QStringLiteral("owner"));
    EXPECT_EQ(owner->members().size(), 6);
    EXPECT_EQ(owner->invitations().size(), 1);
    ASSERT_TRUE(owner->seats());
    EXPECT_EQ(owner->seats()->available, 1);
    EXPECT_TRUE(owner->rosterLoaded());
    EXPECT_FALSE(owner->rosterLoading());
    EXPECT_EQ(count("GET", invitations), 1);

    auto member = loaded(grace);
    EXPECT_EQ(member->members().size(), 4);
    EXPECT_TRUE(member->invitations().isEmpty());
    EXPECT_EQ(count("GET", invitations), 1) << "a member never asks for the invitations";
    EXPECT_EQ(count("GET", seats), 2);

    // A role that differs only in case is not an admin's.
    auto shouting = storeFor(ada);
    // This one-off answer takes the place of the service's own, which would give this user the
    // admin role. With "Admin" instead, the invitation count has to stay at 1 and the member notes
    // must not be asked for.
    server.once("GET", "/v1/workspaces/current",
                Standin::Reply::json(QJsonObject{{"orgId", "o"}, {"name", "N"}, {"role", "Admin"}}));
    runTask(shouting->load());
    runTask(shouting->loadRoster());
    runTask(shouting->loadMemberNotes());
    EXPECT_EQ(count("GET", invitations), 1);
    EXPECT_EQ(count("GET", QStringLiteral("/v1/workspaces/notes/member-notes")), 0);
}

// Before a list has been loaded once, a failed load sets an error sentence; after that, a failed
// refresh keeps the old data and stays silent. Roster and notes track this separately, so the
// notes' first failure still speaks although the roster has loaded by then.
TEST_F(WorkspaceStoreScenario, ALoadFailureSpeaksOnlyBeforeTheFirstAnswer)
{
    auto store = storeFor(charles);
    runTask(store->load());
    // Only the members request fails here, which shows that the seats are stored independently of
    // it, while rosterLoaded stays false.
    service->fail(Route::members, Fault{500});
    runTask(store->loadRoster());
    EXPECT_EQ(store->lastError(), QStringLiteral("Could not load the members. Check your connection."));
    EXPECT_FALSE(store->rosterLoaded());
    EXPECT_TRUE(store->seats()) << "the seats came anyway";

    // Cleared by hand so that the checks in the loop below can only see an error set by a later
    // load.
    store->setLastError(std::nullopt);
    runTask(store->loadRoster());
    ASSERT_EQ(store->members().size(), 6);
    // The second fault has no status but cuts the answer off, so a broken transfer is held to the
    // same rule as an error status. The seats fail in the same round, and the earlier ones must
    // survive.
    for (Fault fault : {Fault{500}, Fault{0, std::nullopt, 0, true}}) {
        service->fail(Route::members, fault);
        service->fail(Route::seats, Fault{503});
        runTask(store->loadRoster());
        EXPECT_FALSE(store->lastError());
        EXPECT_EQ(store->members().size(), 6);
        EXPECT_TRUE(store->seats());
    }

    service->fail(Route::memberNotes, Fault{500});
    runTask(store->loadMemberNotes());
    EXPECT_EQ(store->lastError(), QStringLiteral("Could not load the workspace's notes. Check your connection."));
    store->setLastError(std::nullopt);
    runTask(store->loadMemberNotes());
    service->fail(Route::memberNotes, Fault{502});
    runTask(store->loadMemberNotes());
    EXPECT_FALSE(store->lastError());
    EXPECT_EQ(store->memberNotes().size(), 50);
}

// The service holds 60 notes for an admin, but one request with limit=50 is made, so the list has
// 50 entries and the total comes from the answer, not from the list's size. A plain member's call
// sends nothing and leaves notesLoaded false.
TEST_F(WorkspaceStoreScenario, MemberNotesAreTheFirstFiftyWithTheTotal)
{
    auto member = loaded(grace);
    runTask(member->loadMemberNotes());
    EXPECT_FALSE(member->notesLoaded());
    EXPECT_EQ(count("GET", QStringLiteral("/v1/workspaces/notes/member-notes")), 0);

    auto store = storeFor(ada);
    // The load has to come first: the role it brings decides whether the notes are asked for at
    // all.
    runTask(store->load());
    runTask(store->loadMemberNotes());
    const auto asked = server.requests("GET", QStringLiteral("/v1/workspaces/notes/member-notes"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0).query.toString(), QStringLiteral("limit=50"));
    EXPECT_EQ(store->memberNotes().size(), 50);
    EXPECT_EQ(store->memberNotesTotal(), 60);
    EXPECT_TRUE(store->notesLoaded());
    EXPECT_TRUE(store->seats()) << "the seats come with the notes";
}

TEST_F(WorkspaceStoreScenario, InviteTrimsSendsOnceAndReloads)
{
    auto store = loaded(charles);
    EXPECT_FALSE(runTask(store->invite(QStringLiteral(" \t "), QStringLiteral("member"))));
    EXPECT_EQ(count("POST", invitePath), 0);
    EXPECT_FALSE(store->notice());

    // The delay keeps the first invite open long enough for the second call to meet it.
    service->fail(Route::invite, Fault{0, std::nullopt, 300});
    // A QCoro task starts running when it is called, not when it is awaited, so inviting() is
    // already true on the next line. The second invite is turned away with false while that flag
    // is up, which is why only one POST arrives.
    auto first = store->invite(QStringLiteral("\t new.person@example.org  "), QStringLiteral("admin"));
    EXPECT_TRUE(store->inviting());
    EXPECT_FALSE(runTask(store->invite(QStringLiteral("other@example.org"), QStringLiteral("member"))));
    EXPECT_TRUE(runTask(std::move(first)));
    EXPECT_FALSE(store->inviting());
    ASSERT_EQ(count("POST", invitePath), 1);
    // Compared as parsed objects, so key order does not matter; the tab and spaces around the
    // address must be gone.
    EXPECT_EQ(QJsonDocument::fromJson(server.requests("POST", invitePath).at(0).body).object(),
              (QJsonObject{{"email", "new.person@example.org"}, {"role", "admin"}}));
    EXPECT_EQ(store->notice(), QStringLiteral("Invitation sent"));
    // These figures come from the reload that invite runs before it finishes: invitations go from
    // 1 to 2 and free seats from 1 to 0.
    EXPECT_EQ(store->invitations().size(), 2);
    EXPECT_EQ(store->invitations().last().email, QStringLiteral("new.person@example.org"));
    EXPECT_EQ(store->seats()->available, 0);
    EXPECT_EQ(store->seats()->pendingInvites, 2);
}

TEST_F(WorkspaceStoreScenario, ARefusedInviteSaysWhy)
{
    struct Case {
        QString email;
        std::optional<Fault> fault;
        QString sentence;
    };
    // The order matters, since the cases share one service with one free seat. An unknown code
    // such as weird_code falls back to the general sentence, while a readable sentence from the
    // service is shown as it is. The last case needs the seat to have been taken by the one before
    // it.
    const QList<Case> cases{
        {QStringLiteral("charles@example.com"), std::nullopt, QStringLiteral("They are already in this workspace.")},
        {QStringLiteral("michael.faraday@example.org"), std::nullopt,
         QStringLiteral("They already have an invitation.")},
        {QStringLiteral("not-an-address"), std::nullopt, QStringLiteral("Enter a valid email address.")},
        {QStringLiteral("x@example.org"), Fault{409, QStringLiteral("weird_code")},
         QStringLiteral("Couldn't send invite")},
        {QStringLiteral("x@example.org"), Fault{422, QStringLiteral("Try again tomorrow.")},
         QStringLiteral("Try again tomorrow.")},
        {QStringLiteral("x@example.org"), Fault{500}, QStringLiteral("Couldn't send invite")},
        // A cut answer fails on this side although the service took the
        // invitation, and with it the last seat.
        {QStringLiteral("x@example.org"), Fault{0, std::nullopt, 0, true}, QString()},
        {QStringLiteral("one.more@example.org"), std::nullopt,
         QStringLiteral("This workspace is full. Remove a member or revoke an invitation first.")},
    };
    auto store = loaded(charles);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.email.toStdString());
        if (c.fault)
            service->fail(Route::invite, *c.fault);
        // Without this, an error left by the previous case would satisfy the check that this one
        // failed visibly.
        store->setLastError(std::nullopt);
        EXPECT_FALSE(runTask(store->invite(c.email, QStringLiteral("member"))));
        ASSERT_TRUE(store->lastError());
        // The cut answer has no expected sentence, so there it is enough that some error is set.
        if (!c.sentence.isEmpty()) {
            EXPECT_EQ(*store->lastError(), c.sentence);
        }
        // If the flag stayed up after a failure, the next case would be refused by the store and
        // never reach the service.
        EXPECT_FALSE(store->inviting());
    }
}

TEST_F(WorkspaceStoreScenario, ARoleChangeShowsAtOnceAndComesBackWhenRefused)
{
    auto store = loaded(charles);
    const WorkspaceMember fourier = *find(*store, QStringLiteral("joseph.fourier@example.org"));
    // Asking for the role the member already has ends without a request.
    runTask(store->setRole(fourier, QStringLiteral("member")));
    EXPECT_EQ(count("PATCH", QStringLiteral("/v1/workspaces/members/usr_ws%2F..%2Ffourier/role")), 0);

    service->fail(Route::role, Fault{0, std::nullopt, 300});
    // The answer is held back, so the new role and the busy mark seen next were set before the
    // service replied.
    auto change = store->setRole(fourier, QStringLiteral("admin"));
    EXPECT_EQ(find(*store, fourier.email)->role, QStringLiteral("admin"));
    EXPECT_TRUE(store->busy().contains(fourier.userId));
    runTask(std::move(change));
    EXPECT_FALSE(store->busy().contains(fourier.userId));
    EXPECT_EQ(store->notice(), QStringLiteral("Role updated"));
    // The user id contains slashes and dots. Unless they are percent-encoded, the path would split
    // into several segments and name another resource.
    EXPECT_EQ(service->roleOf(fourier.userId), QStringLiteral("admin")) << "the id reached the service as one segment";

    for (const auto &[fault, sentence] : {std::pair{Fault{500}, QStringLiteral("Couldn't change role")},
                                          std::pair{Fault{403, QStringLiteral("Only the owner can do that.")},
                                                    QStringLiteral("Only the owner can do that.")}}) {
        service->fail(Route::role, fault);
        // The member is looked up again because the copy taken at the start still says member, the
        // very role being asked for. After each refusal the role must be back at admin.
        runTask(store->setRole(*find(*store, fourier.email), QStringLiteral("member")));
        EXPECT_EQ(find(*store, fourier.email)->role, QStringLiteral("admin"));
        EXPECT_EQ(store->lastError(), sentence);
        EXPECT_TRUE(store->busy().isEmpty());
    }
}

TEST_F(WorkspaceStoreScenario, RemoveTakesTheMemberOutBeforeTheReload)
{
    auto store = loaded(charles);
    const WorkspaceMember boole = *find(*store, QStringLiteral("george.boole@example.org"));
    const qint64 before = store->seats()->members;
    // Holding back the members answer stretches the reload that follows the delete. In that window
    // the notice is set and the member is gone from the list, yet the id stays busy until the
    // reload ends.
    service->fail(Route::members, Fault{0, std::nullopt, 400});
    auto removal = store->remove(boole);
    EXPECT_TRUE(store->busy().contains(boole.userId));
    ASSERT_TRUE(waitUntil([&] { return store->notice() == QStringLiteral("Member removed"); }));
    EXPECT_FALSE(find(*store, boole.email));
    EXPECT_TRUE(store->rosterLoading());
    EXPECT_TRUE(store->busy().contains(boole.userId));
    runTask(std::move(removal));
    EXPECT_TRUE(store->busy().isEmpty());
    EXPECT_EQ(store->seats()->members, before - 1);
    EXPECT_EQ(count("DELETE", QStringLiteral("/v1/workspaces/members/usr_ws_boole")), 1);
    EXPECT_TRUE(server.requests("DELETE", QStringLiteral("/v1/workspaces/members/usr_ws_boole")).at(0).body.isEmpty());

    // A refused removal must leave the member in the list.
    service->fail(Route::remove, Fault{500});
    runTask(store->remove(*find(*store, QStringLiteral("augusta@example.org"))));
    EXPECT_EQ(store->lastError(), QStringLiteral("Couldn't remove member"));
    EXPECT_TRUE(find(*store, QStringLiteral("augusta@example.org")));
}

TEST_F(WorkspaceStoreScenario, RevokeLeavesTheNoticeAlone)
{
    auto store = loaded(charles);
    store->setNotice(QStringLiteral("Role updated"));
    // Taken as a copy, since the revoke empties the list it comes from.
    const WorkspaceInvitation faraday = store->invitations().at(0);
    runTask(store->revoke(faraday));
    EXPECT_TRUE(store->invitations().isEmpty());
    EXPECT_EQ(store->notice(), QStringLiteral("Role updated"));
    EXPECT_EQ(store->seats()->pendingInvites, 0);
    const auto sent = server.requests("POST", QStringLiteral("/v1/workspaces/invitations/inv_faraday/revoke"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.at(0).body, QByteArray("{}"));
}

TEST_F(WorkspaceStoreScenario, AnEmptyIdSendsNothing)
{
    // An empty id or ".." would turn the path into one for a parent resource, so both are refused
    // with the usual error sentence. The count covers requests of every kind, so a reload would
    // show up too.
    auto store = loaded(charles);
    const qsizetype before = count();
    runTask(store->remove(
        WorkspaceMember{QString(), QStringLiteral("x@example.org"), std::nullopt, QStringLiteral("member")}));
    EXPECT_EQ(store->lastError(), QStringLiteral("Couldn't remove member"));
    runTask(store->revoke(
        WorkspaceInvitation{QStringLiteral(".."), QStringLiteral("x@example.org"), QStringLiteral("member")}));
    EXPECT_EQ(store->lastError(), QStringLiteral("Couldn't revoke invite"));
    EXPECT_EQ(count(), before);
    EXPECT_TRUE(store->busy().isEmpty());
}

// Sign-out in the middle of work: nothing of the first account reaches the
// store afterwards, and the flags that work would have cleared are clear.
TEST_F(WorkspaceStoreScenario, ResetFencesWorkUnderWay)
{
    auto store = loaded(charles);
    store->setNotice(QStringLiteral("Invitation sent"));
    store->setLastError(QStringLiteral("Couldn't change role"));
    // Three different operations are held open together, so that reset meets the inviting flag, a
    // busy member and a running notes load at once.
    service->fail(Route::invite, Fault{0, std::nullopt, 400});
    service->fail(Route::remove, Fault{0, std::nullopt, 400});
    service->fail(Route::memberNotes, Fault{0, std::nullopt, 400});
    auto invite = store->invite(QStringLiteral("late@example.org"), QStringLiteral("member"));
    auto removal = store->remove(*find(*store, QStringLiteral("augusta@example.org")));
    auto notes = store->loadMemberNotes();
    ASSERT_TRUE(store->inviting() && store->notesLoading() && !store->busy().isEmpty());
    // Waiting for the POST to arrive makes sure reset interrupts a request the service already
    // has, not one still waiting to be sent.
    ASSERT_TRUE(waitUntil([&] { return count("POST", invitePath) == 1; }));

    store->reset();
    EXPECT_FALSE(store->inviting() || store->notesLoading() || store->rosterLoading());
    EXPECT_TRUE(store->busy().isEmpty());
    EXPECT_FALSE(store->notice() || store->lastError());
    // A task cut off by reset ends by throwing Cancelled, so whoever awaits it must be ready for
    // that.
    EXPECT_THROW(runTask(std::move(invite)), Cancelled);
    EXPECT_THROW(runTask(std::move(removal)), Cancelled);
    EXPECT_THROW(runTask(std::move(notes)), Cancelled);
    // Gives late network events a chance to run before the state is checked again; a leftover
    // continuation would write its result here.
    QCoreApplication::processEvents();
    EXPECT_TRUE(store->members().isEmpty() && store->invitations().isEmpty() && store->memberNotes().isEmpty());
    EXPECT_FALSE(store->seats() || store->rosterLoaded() || store->notesLoaded() || store->loaded());
    EXPECT_FALSE(store->notice() || store->lastError());
}
