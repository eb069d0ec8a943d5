// What the Members page and the admin dashboard show, decided over the
// workspace store as the stand-in fills it.

#include "Features/Workspace/Pages/AdminView.h"
#include "Features/Workspace/Pages/MembersView.h"
#include "Support/ModelRoles.h"
#include "WorkspaceStandin.h"

#include <QtCore/QJsonObject>

using namespace Velto;
using namespace Velto::Testing;

namespace {
// Finds a row by address and returns it as a map of its role names, or an empty map when no row
// matches. Both columns are compared because the address moves: a named member carries it in the
// subtitle, while a nameless member or an invitation carries it in the title. Reading a flag from
// an empty map gives false, so check isEmpty() first wherever false is also the expected answer.
QVariantMap rowOf(MembersView &view, const QString &email)
{
    const QVariantList rows =
        rowMaps(*view.rowsModel(), {"kind", "rowId", "initials", "title", "subtitle", "pending", "role", "roleText",
                                    "pill", "pillEnabled", "menu", "menuEnabled", "menuItem", "help", "status", "lit"});
    for (const QVariant &row : rows) {
        const QVariantMap map = row.toMap();
        if (map.value("subtitle") == email || map.value("title") == email)
            return map;
    }
    return {};
}

// Reads the value of each tile in row order, so a test can compare the whole strip with one list
// and notice a tile that is added, dropped or moved.
QStringList values(const QAbstractItemModel *tiles)
{
    QStringList out;
    for (int i = 0; i < tiles->rowCount(); ++i)
        out << role(*tiles, i, "value").toString();
    return out;
}

// Stays a QVariant so that a tile without a hint, which is an invalid variant, can be told apart
// from one whose hint is an empty text.
QVariant hint(const QAbstractItemModel *tiles, int index)
{
    return role(*tiles, index, "hint");
}
} // namespace

// Editing needs a strictly higher role: an owner may edit everyone except an owner, an admin may
// edit members and guests, and a member may edit nobody.
TEST(MembersRules, WhoMayEditWhom)
{
    struct Case {
        const char *viewer;
        const char *member;
        bool edit;
    };
    // The last two cases pin that role names are compared with their exact case: a viewer called
    // "Admin" or "Owner" gets no rights at all, even over roles the lowercase spelling could edit.
    for (const Case &c :
         {Case{"owner", "owner", false}, Case{"owner", "admin", true}, Case{"owner", "member", true},
          Case{"owner", "guest", true}, Case{"admin", "owner", false}, Case{"admin", "admin", false},
          Case{"admin", "member", true}, Case{"admin", "guest", true}, Case{"member", "member", false},
          Case{"member", "admin", false}, Case{"Admin", "member", false}, Case{"Owner", "admin", false}}) {
        EXPECT_EQ(MembersView::canEdit(c.viewer, c.member), c.edit) << c.viewer << " on " << c.member;
    }
}

// Roles outside the four known ones still get a label. Only the first letter is raised, so
// "billing lead" reads "Billing lead", and an empty role gives an empty label instead of failing
// on a first letter that is not there.
TEST(MembersRules, RoleLabels)
{
    EXPECT_EQ(MembersView::roleLabel("owner"), QStringLiteral("Owner"));
    EXPECT_EQ(MembersView::roleLabel("admin"), QStringLiteral("Admin"));
    EXPECT_EQ(MembersView::roleLabel("member"), QStringLiteral("Member"));
    EXPECT_EQ(MembersView::roleLabel("guest"), QStringLiteral("Guest"));
    EXPECT_EQ(MembersView::roleLabel("billing lead"), QStringLiteral("Billing lead"));
    EXPECT_EQ(MembersView::roleLabel(""), QString());
}

using MembersPageDecisions = WorkspaceStandin;

// The view is attached before anything is loaded, so the second set of checks also proves that it
// follows the store without being given it again. Alan's load succeeds but finds no workspace,
// which is a different state from still loading.
TEST_F(MembersPageDecisions, ThreeStatesAndTheirLines)
{
    // The store is declared before the view in these tests, so it is destroyed after the view that
    // was handed its bare pointer. Keep that order.
    auto store = storeFor(alan);
    MembersView view;
    view.setStore(store.get());
    EXPECT_EQ(view.state(), QStringLiteral("loading"));
    EXPECT_EQ(view.subtitle(), QStringLiteral("Manage access, roles, seats, and pending invitations."));
    runTask(store->load());
    EXPECT_EQ(view.state(), QStringLiteral("none"));
    EXPECT_EQ(view.subtitle(), QStringLiteral("You're not in a workspace yet."));
    // The stand-in's bare address names no place.
    EXPECT_EQ(view.noWorkspaceLine(),
              QStringLiteral("Turn your account into a workspace on the web to invite your team."));
}

// Follows the four tiles as the data comes in by stages: workspace, then seats, then roster, then
// one more invitation. A number that is not known yet shows as "-", never as 0.
TEST_F(MembersPageDecisions, TilesFallBackUntilTheirNumbersArrive)
{
    auto store = storeFor(charles);
    MembersView view;
    view.setStore(store.get());
    runTask(store->load());
    EXPECT_EQ(values(view.tilesModel()), (QStringList{"-", "-", "-", "-"}));
    // Before the seats are known, the seat tile has no hint at all, while the last tile already
    // says that nothing is outstanding.
    EXPECT_FALSE(hint(view.tilesModel(), 0).isValid());
    EXPECT_EQ(hint(view.tilesModel(), 3), QStringLiteral("None outstanding"));
    EXPECT_FALSE(view.isFull());

    // Seats without a roster: the admins still wait for the roster.
    runTask(store->loadMemberNotes());
    // Loading the notes also brings the seat figures. Six members and one pending invitation make
    // 7 used seats of 8, which leaves the 1 in the hint. Only the admin count stays at "-",
    // because it has to be counted from the roster.
    EXPECT_EQ(values(view.tilesModel()), (QStringList{"7 / 8", "-", "6", "1"}));
    EXPECT_EQ(hint(view.tilesModel(), 0), QStringLiteral("1 available"));
    EXPECT_EQ(hint(view.tilesModel(), 3), QStringLiteral("Awaiting acceptance"));

    runTask(store->loadRoster());
    // Only the second tile changes here: the roster supplies the 2 admins, and the seat figures
    // stay as they were.
    EXPECT_EQ(values(view.tilesModel()), (QStringList{"7 / 8", "2", "6", "1"}));
    EXPECT_TRUE(view.inviteButtonEnabled());

    // A pending invitation takes a seat just as a member does: 6 members and 2 invitations fill
    // all 8. The test asks for no reload, so the tiles have to be up to date by the time the
    // invite task ends.
    ASSERT_TRUE(runTask(store->invite("last.seat@example.org", "member")));
    EXPECT_EQ(values(view.tilesModel()), (QStringList{"8 / 8", "2", "6", "2"}));
    EXPECT_EQ(hint(view.tilesModel(), 0), QStringLiteral("Workspace is full"));
    EXPECT_TRUE(view.isFull());
    EXPECT_FALSE(view.inviteButtonEnabled()) << "a full workspace's row does not open";
    // Calls the toggle directly, past the disabled button, to get an open invite row in a full
    // workspace. The button has to work again then, or the row could not be closed.
    view.toggleInvite();
    EXPECT_TRUE(view.inviteButtonEnabled()) << "but an open one can still be closed";
    EXPECT_EQ(view.fullSentence(), QStringLiteral("This workspace has reached its 8-member limit. Remove a member or "
                                                  "revoke a pending invitation to free a seat."));
}

// Checks the role pill and the row menu separately, because they do not go together: an invitation
// such as Faraday's has no pill, as its role cannot be changed, but it does have a menu for
// revoking it. Nobody gets either control on their own row.
TEST_F(MembersPageDecisions, WhatEachViewerMayTouch)
{
    struct Expect {
        const char *email;
        bool pill;
        bool menu;
    };
    struct Case {
        QString user;
        bool manage;
        QList<Expect> rows;
    };
    // One user for each kind of viewer. Charles may touch all listed rows but his own, Ada is also
    // kept off the row of Menabrea, who ranks above her, and Grace manages nothing.
    const QList<Case> cases{
        {charles,
         true,
         {{"charles@example.com", false, false},
          {"john.herschel@example.org", true, true},
          {"mary.somerville@example.org", true, true},
          {"michael.faraday@example.org", false, true}}},
        {ada,
         true,
         {{"luigi.menabrea@example.org", false, false},
          {"ada@example.com", false, false},
          {"augustus.demorgan@example.org", true, true},
          {"william.king@example.org", false, true}}},
        {grace,
         false,
         {{"howard.aiken@example.org", false, false},
          {"jean.sammet@example.org", false, false},
          {"betty.holberton@example.org", false, false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user.toStdString());
        auto store = loaded(c.user);
        MembersView view;
        view.setStore(store.get());
        EXPECT_EQ(view.canManage(), c.manage);
        for (const Expect &e : c.rows) {
            const QVariantMap row = rowOf(view, e.email);
            // Must come before the flag checks. A missing row would read as no pill and no menu,
            // which is just what several cases expect, so they would pass without having seen the
            // person.
            ASSERT_FALSE(row.isEmpty()) << e.email;
            EXPECT_EQ(row.value("pill").toBool(), e.pill) << e.email;
            EXPECT_EQ(row.value("menu").toBool(), e.menu) << e.email;
        }
        if (!c.manage) {
            EXPECT_EQ(view.rowsModel()->rowCount(), store->members().size()) << "a member sees no invitations";
        }
    }
}

// Separates a blank name from a missing one. A name of three spaces is kept as the title and gives
// "?" for initials, whereas a missing name is replaced by the address, in the title, the initials
// and the help text alike.
TEST_F(MembersPageDecisions, RowsNameAndMarkEachPerson)
{
    auto store = loaded(charles);
    MembersView view;
    view.setStore(store.get());
    // This row is found through its subtitle, since its title is only spaces.
    const QVariantMap blank = rowOf(view, "george.boole@example.org");
    EXPECT_EQ(blank.value("title"), QStringLiteral("   "));
    EXPECT_EQ(blank.value("initials"), QStringLiteral("?"));
    const QVariantMap nameless = rowOf(view, "mary.somerville@example.org");
    EXPECT_EQ(nameless.value("title"), QStringLiteral("mary.somerville@example.org"));
    EXPECT_EQ(nameless.value("initials"), QStringLiteral("MS"));
    EXPECT_EQ(nameless.value("help"), QStringLiteral("Actions for mary.somerville@example.org"));
    EXPECT_EQ(nameless.value("status"), QStringLiteral("Active"));
    // This row is found through its title, because an invitation uses the subtitle for "Invitation
    // sent".
    const QVariantMap invited = rowOf(view, "michael.faraday@example.org");
    EXPECT_EQ(invited.value("subtitle"), QStringLiteral("Invitation sent"));
    EXPECT_TRUE(invited.value("pending").toBool());
    EXPECT_EQ(invited.value("status"), QStringLiteral("Invited"));
    EXPECT_EQ(invited.value("roleText"), QStringLiteral("Member"));
    EXPECT_EQ(invited.value("menuItem"), QStringLiteral("Revoke invitation"));

    // A row with a request under way: the pill waits, the menu does not.
    service->fail(Route::role, Fault{0, std::nullopt, 300});
    view.pickRole(store->members().at(2).userId, "admin");
    const QVariantMap busy = rowOf(view, "mary.somerville@example.org");
    EXPECT_EQ(busy.value("role"), QStringLiteral("admin"));
    EXPECT_FALSE(busy.value("pillEnabled").toBool());
    EXPECT_TRUE(busy.value("menuEnabled").toBool());
    // Waits until the store has no request left, then reads the row afresh, because rowOf returns
    // a copy that does not follow the model.
    ASSERT_TRUE(waitUntil([&] { return store->busy().isEmpty(); }));
    EXPECT_TRUE(rowOf(view, "mary.somerville@example.org").value("pillEnabled").toBool());
}

// Takes the invite row through a blank address, a refused one and an accepted one. Only the
// accepted one closes the row and clears the address.
TEST_F(MembersPageDecisions, TheInviteRowSendsAndClosesOnlyOnSuccess)
{
    auto store = loaded(charles);
    MembersView view;
    view.setStore(store.get());
    view.toggleInvite();
    view.setEmail(" \t ");
    EXPECT_FALSE(view.canSend());
    // Sends although canSend() is false, to show that send() itself turns away a blank address and
    // does not depend on the button being disabled.
    view.send();
    EXPECT_EQ(server.requests("POST", "/v1/workspaces/members/invite").size(), 0);

    view.setEmail("charles@example.com");
    view.setRole("admin");
    EXPECT_TRUE(view.canSend());
    view.send();
    // send() returns before the server has answered, so the refusal has to be waited for. The row
    // then stays open with its text, so that the user can correct the address.
    ASSERT_TRUE(waitUntil([&] { return store->lastError().has_value(); }));
    EXPECT_EQ(view.noticeLine(), QStringLiteral("They are already in this workspace."));
    EXPECT_TRUE(view.noticeIsError());
    EXPECT_TRUE(view.inviteOpen());
    EXPECT_EQ(view.email(), QStringLiteral("charles@example.com"));

    // This fault only holds the request up and does not refuse it, as the invitation still goes
    // through below. The delay gives the test time to see the sending state, in which a second
    // send is blocked.
    service->fail(Route::invite, Fault{0, std::nullopt, 300});
    view.setEmail("  ada.byron@example.org ");
    view.send();
    EXPECT_TRUE(view.inviting());
    EXPECT_FALSE(view.canSend());
    ASSERT_TRUE(waitUntil([&] { return !view.inviteOpen(); }));
    EXPECT_EQ(view.email(), QString());
    EXPECT_EQ(view.role(), QStringLiteral("admin")) << "the role stays as chosen";
    // The address was typed with spaces around it, yet the row is found under the bare one, so it
    // was trimmed on the way.
    EXPECT_TRUE(rowOf(view, "ada.byron@example.org").value("pending").toBool());

    // Both messages set: the error shows, and dismissing clears both.
    EXPECT_EQ(view.noticeLine(), QStringLiteral("They are already in this workspace."));
    view.dismissNotice();
    EXPECT_FALSE(view.noticeLine().isValid());
    EXPECT_FALSE(store->notice() || store->lastError());
}

// Removing a member takes two steps, askRemove and then confirmRemove with the id of that
// question. Revoking an invitation takes effect in one call.
TEST_F(MembersPageDecisions, RemovalAsksFirstAndRevokingDoesNot)
{
    auto store = loaded(charles);
    MembersView view;
    view.setStore(store.get());
    const QString herschel = rowOf(view, "john.herschel@example.org").value("rowId").toString();
    view.askRemove(herschel);
    const QVariantMap question = view.confirm();
    EXPECT_EQ(question.value("title"), QStringLiteral("Remove John Herschel?"));
    EXPECT_EQ(question.value("line"),
              QStringLiteral("They'll lose access to this workspace. Notes they shared into it become private again."));
    EXPECT_EQ(question.value("confirm"), QStringLiteral("Remove"));
    // The four requests are those made while loading the workspace, so an unchanged total means
    // that asking sent nothing. A change in what loaded() fetches changes this number too.
    EXPECT_EQ(server.requests().size(), 4) << "nothing sent before the answer";
    view.closeConfirm();
    EXPECT_TRUE(view.confirm().isEmpty());

    // The dialog closes, then confirms; an older question removes nobody.
    view.askRemove(herschel);
    // The id has to be read while the question is open, because closeConfirm empties the map.
    // Asking again about the same person gives a new id, so the id kept from the first question no
    // longer counts as an answer.
    const int asked = view.confirm().value("id").toInt();
    view.confirmRemove(question.value("id").toInt());
    EXPECT_EQ(server.requests().size(), 4);
    // The question must still be answerable after the dialog has closed, since the close comes
    // first. It can be answered only once: the second confirmRemove with the same id does nothing,
    // which the single DELETE below proves.
    view.closeConfirm();
    view.confirmRemove(asked);
    view.confirmRemove(asked);
    EXPECT_TRUE(view.confirm().isEmpty());
    ASSERT_TRUE(
        waitUntil([&] { return store->notice() == QStringLiteral("Member removed") && store->busy().isEmpty(); }));
    EXPECT_TRUE(rowOf(view, "john.herschel@example.org").isEmpty());
    EXPECT_EQ(server.requests("DELETE", "/v1/workspaces/members/usr_ws_herschel").size(), 1);

    // Revoking sets no notice of its own, so the line from the earlier removal is still showing
    // afterwards.
    view.revoke("inv_faraday");
    ASSERT_TRUE(waitUntil([&] { return store->invitations().isEmpty() && store->busy().isEmpty(); }));
    EXPECT_EQ(view.noticeLine(), QStringLiteral("Member removed"));
}

// Holds back an empty member list to look at the view both during and after the load. The loading
// row and the empty message must not show together.
TEST_F(MembersPageDecisions, TheRosterSaysLoadingThenEmpty)
{
    auto store = storeFor(charles);
    MembersView view;
    view.setStore(store.get());
    runTask(store->load());
    // The lambda is called on the spot, only so that a delay can be set on the reply before it is
    // handed over.
    server.once("GET", "/v1/workspaces/members", [] {
        Standin::Reply r = Standin::Reply::json(QJsonObject{{"members", QJsonArray{}}});
        r.delayMs = 300;
        return r;
    }());
    service->fail(Route::invitations, Fault{0, std::nullopt, 0});
    // Keeps the task instead of running it to its end at once, so that the view can be read in
    // between. It is then moved into runTask, which finishes it.
    auto loading = store->loadRoster();
    EXPECT_TRUE(view.rosterLoadingRow());
    EXPECT_FALSE(view.rosterEmpty());
    runTask(std::move(loading));
    EXPECT_FALSE(view.rosterLoadingRow());
    // No members came back, but the roster counts as empty only when there are no invitations
    // either.
    EXPECT_FALSE(view.rosterEmpty()) << "an invitation is still there";
}

// ---- The admin dashboard.

using AdminPageDecisions = WorkspaceStandin;

// Checks the gate twice: in what the page shows, and in whether the notes are requested at all.
// The last case gives Ada the role "Admin" with a capital, which does not count as admin.
TEST_F(AdminPageDecisions, OnlyOwnersAndAdminsSeeTheHealthPage)
{
    struct Case {
        QString user;
        std::optional<QJsonObject> current;
        QString state;
    };
    const QList<Case> cases{
        {ada, std::nullopt, "health"},
        {charles, std::nullopt, "health"},
        {grace, std::nullopt, "adminsOnly"},
        {alan, std::nullopt, "adminsOnly"},
        {ada, QJsonObject{{"orgId", "o"}, {"name", "N"}, {"role", "Admin"}}, "adminsOnly"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user.toStdString());
        auto store = storeFor(c.user);
        AdminView view;
        view.setStore(store.get());
        EXPECT_EQ(view.state(), QStringLiteral("loading"));
        EXPECT_EQ(view.title(), QStringLiteral("Admin dashboard"));
        EXPECT_EQ(view.subtitle(), QStringLiteral("Adoption and activity across your workspace."));
        if (c.current)
            server.once("GET", "/v1/workspaces/current", Standin::Reply::json(*c.current));
        // Taken as a baseline because earlier cases in this loop have already asked the same
        // server for notes.
        const qsizetype notesAsked = server.requests("GET", "/v1/workspaces/notes/member-notes").size();
        runTask(store->load());
        runTask(store->loadMemberNotes());
        EXPECT_EQ(view.state(), c.state);
        if (c.state == u"adminsOnly") {
            EXPECT_EQ(view.subtitle(), QStringLiteral("Only workspace admins can view this page."));
            // loadMemberNotes was called for this viewer as well, so an unchanged count shows that
            // the store itself held the request back, not merely that the page hid the result.
            EXPECT_EQ(server.requests("GET", "/v1/workspaces/notes/member-notes").size(), notesAsked);
        } else {
            EXPECT_EQ(view.title(), QStringLiteral("Workspace health"));
            EXPECT_EQ(view.subtitle(), "Adoption and activity across " + store->current()->name + ".");
        }
    }
}

// Covers where the member count comes from at each stage: the workspace answer first, then the
// seat figures once they arrive. The pending tile falls back to "0", while the notes tile shows
// "-" until its total is known.
TEST_F(AdminPageDecisions, TilesAndTheirFallbacks)
{
    auto store = storeFor(ada);
    AdminView view;
    view.setStore(store.get());
    server.once("GET", "/v1/workspaces/current",
                Standin::Reply::json(
                    QJsonObject{{"orgId", "o"}, {"name", "N"}, {"role", "admin"}, {"memberCount", 7}}));
    runTask(store->load());
    EXPECT_EQ(values(view.tilesModel()), (QStringList{"7", "-", "0"}));
    EXPECT_FALSE(hint(view.tilesModel(), 0).isValid());
    EXPECT_EQ(view.notesState(), QStringLiteral("loading"));

    server.once("GET", "/v1/workspaces/current",
                Standin::Reply::json(QJsonObject{{"orgId", "o"}, {"name", "N"}, {"role", "admin"}}));
    runTask(store->load());
    // The new answer has no member count, so the tile drops to "0". The 7 from the answer before
    // it must not linger.
    EXPECT_EQ(values(view.tilesModel()), (QStringList{"0", "-", "0"}));

    runTask(store->loadMemberNotes());
    // 4 members and 1 invitation make the 5 used seats in the hint. The 60 is the total number of
    // notes, not the length of the list, which holds 50 rows.
    EXPECT_EQ(values(view.tilesModel()), (QStringList{"4", "60", "1"}));
    EXPECT_EQ(hint(view.tilesModel(), 0), QStringLiteral("5 / 6 seats used"));
    EXPECT_EQ(hint(view.tilesModel(), 1), QStringLiteral("Workspace-context notes"));
    EXPECT_EQ(hint(view.tilesModel(), 2), QStringLiteral("Awaiting acceptance"));
    EXPECT_EQ(view.notesState(), QStringLiteral("list"));
    const QAbstractItemModel &rows = *view.rowsModel();
    ASSERT_EQ(rows.rowCount(), 50);
    // Counts the marks as well as checking the final row, so that a stray "last" in the middle of
    // the list would be noticed.
    int lasts = 0;
    for (int i = 0; i < rows.rowCount(); ++i)
        lasts += role(rows, i, "last").toBool() ? 1 : 0;
    EXPECT_EQ(lasts, 1);
    EXPECT_TRUE(role(rows, rows.rowCount() - 1, "last").toBool());
}

// Without a total in the answer, the notes tile falls back to the number of items received, so an
// empty list gives a real "0" and not the "-" of an unknown number.
TEST_F(AdminPageDecisions, AnEmptyListAndATotallessOne)
{
    auto store = storeFor(ada);
    AdminView view;
    view.setStore(store.get());
    runTask(store->load());
    server.once("GET", "/v1/workspaces/notes/member-notes", Standin::Reply::json(QJsonObject{{"items", QJsonArray{}}}));
    runTask(store->loadMemberNotes());
    EXPECT_EQ(view.notesState(), QStringLiteral("empty"));
    EXPECT_EQ(values(view.tilesModel()).at(1), QStringLiteral("0"));
    const QJsonObject note{{"id", "n"}, {"createdAt", 1}, {"ownerEmail", "e@x.org"}};
    QJsonObject other = note;
    other.insert("id", "m");
    // The same note is sent twice among three items, and the tile still says 3: the fallback
    // counts items, not distinct ids.
    server.once("GET", "/v1/workspaces/notes/member-notes",
                Standin::Reply::json(QJsonObject{{"items", QJsonArray{note, other, note}}}));
    runTask(store->loadMemberNotes());
    EXPECT_EQ(values(view.tilesModel()).at(1), QStringLiteral("3"));
}

// 2730000 ms is 2730 s, or 45 min 30 s, shown as "45:30". 3723000 ms is 1 h 2 min 3 s, and the
// hour makes the minutes two digits: "1:02:03". A zero, negative or missing length drops the
// separator along with the time, and an empty or missing name gives way to the address.
TEST(AdminRows, DetailJoinsTheOwnerAndTheLength)
{
    struct Case {
        std::optional<QString> name;
        std::optional<qint64> ms;
        QString detail;
    };
    for (const Case &c : {Case{"Ada", 2730000, "Ada \u00b7 45:30"}, Case{"Ada", 3723000, "Ada \u00b7 1:02:03"},
                          Case{"Ada", 0, "Ada"}, Case{"Ada", std::nullopt, "Ada"},
                          Case{"", 59000, "e@x.org \u00b7 0:59"}, Case{std::nullopt, -5, "e@x.org"}}) {
        MemberNote note;
        note.ownerName = c.name;
        note.ownerEmail = "e@x.org";
        note.durationMs = c.ms;
        EXPECT_EQ(AdminView::detail(note), c.detail);
    }
}

TEST_F(AdminPageDecisions, RowsShowTitleDetailAndDay)
{
    auto store = storeFor(ada);
    AdminView view;
    view.setStore(store.get());
    // Locale and time zone are fixed so that the machine's own settings do not decide the order of
    // day and month, or which day 10:00 UTC falls on.
    view.setDateContext(
        {QLocale(QLocale::English, QLocale::UnitedKingdom), QTimeZone::utc(), QDateTime::currentDateTimeUtc()});
    runTask(store->load());
    // The title is only spaces, so the row has to take its title from the first bullet, cut off
    // before the dash: "Pricing".
    const QJsonObject note{{"id", "n1"},
                           {"title", "   "},
                           {"summaryBullets", QJsonArray{"Pricing \u2014 the team tier moves"}},
                           {"durationMs", 2730000},
                           {"createdAt", QDateTime(QDate(2026, 12, 12), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch()},
                           {"ownerName", "Grace Hopper"},
                           {"ownerEmail", "grace@example.com"}};
    server.once("GET", "/v1/workspaces/notes/member-notes",
                Standin::Reply::json(QJsonObject{{"items", QJsonArray{note}}}));
    runTask(store->loadMemberNotes());
    const QAbstractItemModel &rows = *view.rowsModel();
    EXPECT_EQ(role(rows, 0, "title"), QStringLiteral("Pricing"));
    EXPECT_EQ(role(rows, 0, "detail"), QStringLiteral("Grace Hopper \u00b7 45:30"));
    EXPECT_EQ(role(rows, 0, "initials"), QStringLiteral("GH"));
    EXPECT_EQ(role(rows, 0, "date"), QStringLiteral("12 Dec"));
}

// The store keeps a notice and an error side by side. The dashboard shows and dismisses the error
// alone, unlike the Members page, where dismissing clears both.
TEST_F(AdminPageDecisions, TheErrorLineShowsErrorsOnly)
{
    auto store = storeFor(ada);
    AdminView view;
    view.setStore(store.get());
    runTask(store->load());
    store->setNotice(QStringLiteral("Invitation sent"));
    EXPECT_FALSE(view.errorLine().isValid());
    service->fail(Route::memberNotes, Fault{500});
    runTask(store->loadMemberNotes());
    EXPECT_EQ(view.errorLine(), QStringLiteral("Could not load the workspace's notes. Check your connection."));
    // After a failed first load there is still no list, so the state stays at loading and does not
    // turn to empty.
    EXPECT_EQ(view.notesState(), QStringLiteral("loading"));
    view.dismissError();
    EXPECT_FALSE(view.errorLine().isValid());
    EXPECT_EQ(store->notice(), QStringLiteral("Invitation sent")) << "the dashboard clears only the error";
}

// The order matters because the notes are requested only for an owner or admin, and the role is
// known only once the workspace has been loaded.
TEST_F(AdminPageDecisions, ShowingLoadsTheWorkspaceThenTheNotes)
{
    auto store = storeFor(ada);
    AdminView view;
    view.setStore(store.get());
    view.show();
    // show() gives the test no task to run, so the result is polled for.
    ASSERT_TRUE(waitUntil([&] { return view.notesState() == QStringLiteral("list"); }));
    const auto sent = server.requests();
    ASSERT_GE(sent.size(), 2);
    EXPECT_EQ(sent.at(0).path, QStringLiteral("/v1/workspaces/current"));

    // A second view on the same, already loaded store must still fetch the roster, which the
    // dashboard did not need.
    MembersView members;
    members.setStore(store.get());
    members.show();
    ASSERT_TRUE(waitUntil([&] { return store->rosterLoaded(); }));
}
