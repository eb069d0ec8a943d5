// The Members page and the admin dashboard in the real main window over the
// stand-in's workspaces: what a user reaches from the sidebar and does
// there, with pictures of each state in the build folder (shell-shots/).

#include "Features/Shell/Navigation.h"
#include "Features/Notes/NotesStore.h"
#include "Features/Workspace/Pages/AdminView.h"
#include "Features/Workspace/Pages/MembersView.h"
#include "MainWindowFixture.h"
#include "Support/ModalKeys.h"
#include "Support/Animations.h"
#include "Support/ModelRoles.h"

#include "NotesBook.h"
#include "NotesService.h"
#include "WorkspaceService.h"

#include <QtCore/QJsonArray>

using namespace Velto;
using Velto::Standin::WorkspaceService;

// Fixture that puts a workspace service and a notes service on the base fixture's server, both
// over one shared book of notes. A test arranges server faults or fixed replies first, then calls
// openAs, moves between pages through the model's navigation, and waits for the view or model to
// catch up before it checks or takes a picture.
class WorkspacePagesWindow : public Testing::MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // The bearer token is "token-" and the user id (ShellFixture::signIn).
        const auto owner = [](const Standin::RecordedRequest &r) -> std::optional<QString> {
            // "Bearer token-" is 13 characters long, so "Bearer token-usr_grace" yields
            // "usr_grace". A header of another shape yields no user at all.
            const QByteArray auth = r.header("Authorization");
            if (!auth.startsWith("Bearer token-"))
                return std::nullopt;
            return QString::fromUtf8(auth.mid(13));
        };
        // Both services get the same function, so one token means the same user to the workspace
        // and to the notes.
        workspaces = Standin::installWorkspace(server, owner);
        workspaces->seedDemo(*book, QDateTime::currentMSecsSinceEpoch());
        notes = Standin::installNotes(server, book, owner);
        // The reader below outlives this method, so it captures a copy of the shared pointer and
        // keeps the workspace service alive with it.
        const auto service = workspaces;
        // Someone else's notes can be read only by an owner or admin of the same workspace. The
        // first test turns away a reader without a workspace; without it, two users who both have
        // none would compare as equal.
        notes->setForeignReader([service](const QString &reader, const QString &owner) {
            return service->orgOf(reader) && service->orgOf(reader) == service->orgOf(owner)
                   && (service->roleOf(reader) == u"owner" || service->roleOf(reader) == u"admin");
        });
    }

    // Onboarding is marked done before the window exists, and the sign-in comes after it. Whatever
    // the first requests should meet on the server has to be set before this call.
    void openAs(const QString &user)
    {
        setOnboardingDone(true);
        open();
        signIn(user);
    }

    // Hides the base fixture's method of the same name: it first lets running animations end, so a
    // picture doesn't catch a half-way state, and afterwards fails the test if messages have been
    // collected. The assertion leaves only this helper; the test itself goes on.
    void shoot(const QString &name)
    {
        ASSERT_TRUE(Testing::waitForAnimations(window.get())) << name.toStdString();
        MainWindowFixture::shoot(name);
        EXPECT_TRUE(messages.isEmpty()) << messages.text().toStdString();
    }

    // Looked up afresh on each call because pages come and go with navigation. Null means the page
    // isn't in the window, which is why the waits test the pointer before using it.
    MembersView *membersView() const { return window->findChild<MembersView *>(QStringLiteral("membersView")); }
    AdminView *adminView() const { return window->findChild<AdminView *>(QStringLiteral("adminView")); }

    // Sends a mouse click through the window instead of calling the item, so an item that is
    // covered or disabled doesn't react. The centre is given in scene coordinates: a 100 by 40
    // item at (200, 10) is clicked at (250, 30).
    void click(QQuickItem *item)
    {
        ASSERT_TRUE(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    /// Types `text` into the invite field and presses Return.
    void typeInvite(const QString &text)
    {
        auto *field = find("inviteEmail");
        ASSERT_TRUE(field && field->isVisible());
        // Key events go to the window's focused item, so the field needs the focus before the
        // first key.
        field->forceActiveFocus();
        // A refused address can still be in the field from an earlier try, and the new one would
        // be added to it.
        field->setProperty("text", QString());
        // Each character is sent as a Latin-1 key, so the text has to stay within that set.
        for (const QChar c : text)
            QTest::keyClick(window.get(), c.toLatin1());
        QTest::keyClick(window.get(), Qt::Key_Return);
    }

    // Made with the fixture, so SetUp can already hand it to both services.
    std::shared_ptr<Standin::NotesBook> book = std::make_shared<Standin::NotesBook>();
    std::shared_ptr<WorkspaceService> workspaces;
    std::shared_ptr<Standin::NotesService> notes;
};

TEST_F(WorkspacePagesWindow, TheOwnerInvitesFromTheMembersPage)
{
    openAs(QStringLiteral("usr_charles"));
    // The role arrives from the server some time after the sign-in.
    ASSERT_TRUE(Testing::waitUntil([&] { return model->workspace()->role() == QStringLiteral("owner"); }));
    model->navigation()->choosePage(Page::members);
    ASSERT_TRUE(Testing::waitUntil([&] { return membersView() && model->workspace()->rosterLoaded(); }));
    shoot(QStringLiteral("members-owner"));

    click(find("inviteMembersButton"));
    ASSERT_TRUE(Testing::waitUntil([&] { return membersView()->inviteOpen(); }));
    // This address already belongs to the workspace. The refusal shows up as the store's last
    // error, and the form stays open so that the address can be corrected.
    typeInvite(QStringLiteral("charles@example.com"));
    ASSERT_TRUE(Testing::waitUntil([&] { return model->workspace()->lastError().has_value(); }));
    EXPECT_EQ(find("membersNotice")->property("line").toString(),
              QStringLiteral("They are already in this workspace."));
    EXPECT_TRUE(membersView()->inviteOpen());
    shoot(QStringLiteral("members-owner-invite-open"));
    membersView()->dismissNotice();

    typeInvite(QStringLiteral("ada.byron@example.org"));
    // An accepted invitation closes the form, so its closing tells that the model has the new
    // entry.
    ASSERT_TRUE(Testing::waitUntil([&] { return !membersView()->inviteOpen(); }));
    EXPECT_EQ(model->workspace()->invitations().last().email, QStringLiteral("ada.byron@example.org"));
    // The open invitation counts towards the limit: it brings the first tile to 8 / 8, and from
    // then on the invite button is disabled.
    EXPECT_EQ(Testing::role(*membersView()->tilesModel(), 0, "value"), QStringLiteral("8 / 8"));
    EXPECT_TRUE(membersView()->isFull());
    EXPECT_FALSE(find("inviteMembersButton")->isEnabled());
    // With the button disabled, the form is toggled directly to bring up the sentence that
    // explains the full workspace.
    membersView()->toggleInvite();
    EXPECT_TRUE(find("fullSentence")->isVisible());
    shoot(QStringLiteral("members-full"));
}

TEST_F(WorkspacePagesWindow, AMemberSeesTheRosterReadOnly)
{
    openAs(QStringLiteral("usr_grace"));
    model->navigation()->choosePage(Page::members);
    ASSERT_TRUE(Testing::waitUntil([&] { return membersView() && model->workspace()->rosterLoaded(); }));
    EXPECT_FALSE(find("inviteMembersButton")->isVisible());
    // A control that was built and hidden passes, and so does a row that built none; one visible
    // control fails.
    for (QQuickItem *pill : window->findChildren<QQuickItem *>(QStringLiteral("rolePill")))
        EXPECT_FALSE(pill->isVisible());
    for (QQuickItem *menu : window->findChildren<QQuickItem *>(QStringLiteral("rowMenu")))
        EXPECT_FALSE(menu->isVisible());
    shoot(QStringLiteral("members-member"));
}

TEST_F(WorkspacePagesWindow, OutsideAWorkspaceAndWhileLoading)
{
    // Set before the sign-in, so the very first workspace request meets it and the loading state
    // lasts long enough to check and picture.
    workspaces->fail(WorkspaceService::Route::current, WorkspaceService::Fault{0, std::nullopt, 60000});
    openAs(QStringLiteral("usr_alan"));
    model->navigation()->setPage(Page::members);
    ASSERT_TRUE(Testing::waitUntil([&] { return membersView() != nullptr; }));
    EXPECT_TRUE(find("workspaceLoading")->isVisible());
    shoot(QStringLiteral("members-loading"));

    model->navigation()->setPage(Page::admin);
    ASSERT_TRUE(Testing::waitUntil([&] { return model->workspace()->loaded(); }));
    // A user without a workspace gets the same state on the dashboard as one who isn't an admin.
    EXPECT_EQ(adminView()->state(), QStringLiteral("adminsOnly"));
    shoot(QStringLiteral("admin-admins-only"));
    model->navigation()->setPage(Page::members);
    // The members page was replaced in between, so it is awaited again before its line is looked
    // up.
    ASSERT_TRUE(Testing::waitUntil([&] { return membersView() && find("noWorkspaceLine")->isVisible(); }));
    shoot(QStringLiteral("members-no-workspace"));
}

TEST_F(WorkspacePagesWindow, AMembersNoteOpensFromTheDashboard)
{
    openAs(QStringLiteral("usr_demo"));
    ASSERT_TRUE(Testing::waitUntil([&] { return model->workspace()->role() == QStringLiteral("admin"); }));
    model->navigation()->choosePage(Page::admin);
    ASSERT_TRUE(Testing::waitUntil([&] { return adminView() && adminView()->notesState() == QStringLiteral("list"); }));
    shoot(QStringLiteral("admin-notes"));

    // A copy, because the dashboard is left and its list may change before the id and summary are
    // compared. The "list" state awaited above means there is a first note.
    const MemberNote chosen = model->workspace()->memberNotes().at(0);
    QList<QUuid> tokens;
    QObject::connect(model->navigation(), &Navigation::noteRequestChanged, [&] {
        // The signal also fires when the request is cleared; only a request being made adds a
        // token.
        if (model->navigation()->noteRequest()) {
            tokens << model->navigation()->noteRequest()->token;
            EXPECT_EQ(model->navigation()->noteRequest()->returnTo, Page::admin);
            EXPECT_FALSE(model->navigation()->noteRequest()->startMs);
        }
    });
    adminView()->choose(chosen.id);
    // No wait here: choosing changes the page and puts the summary into the notes store within the
    // call.
    EXPECT_EQ(model->navigation()->page(), Page::notes);
    EXPECT_EQ(model->notes()->summary(chosen.id), chosen.asNoteSummary());
    // The notes page takes the request and opens the note, whose way back
    // is the dashboard.
    ASSERT_TRUE(Testing::waitUntil(
        [&] { return model->navigation()->openNoteID() == chosen.id && !model->navigation()->noteRequest(); }));
    shoot(QStringLiteral("admin-opened-note"));

    model->navigation()->setPage(Page::admin);
    ASSERT_TRUE(Testing::waitUntil([&] { return adminView() != nullptr; }));
    adminView()->choose(chosen.id);
    // One token for each choice. They must differ, so that choosing the same note twice counts as
    // two requests.
    ASSERT_EQ(tokens.size(), 2);
    EXPECT_NE(tokens.at(0), tokens.at(1));
}

TEST_F(WorkspacePagesWindow, AnEmptyDashboard)
{
    // Overrides the seeded notes for a single request, so it has to be in place before the
    // sign-in.
    server.once("GET", QStringLiteral("/v1/workspaces/notes/member-notes"),
                Standin::Reply::json(QJsonObject{{"items", QJsonArray{}}, {"total", 0}}));
    openAs(QStringLiteral("usr_charles"));
    model->navigation()->setPage(Page::admin);
    ASSERT_TRUE(
        Testing::waitUntil([&] { return adminView() && adminView()->notesState() == QStringLiteral("empty"); }));
    EXPECT_TRUE(find("notesEmpty")->isVisible());
    shoot(QStringLiteral("admin-empty"));
}

TEST_F(WorkspacePagesWindow, RemovingAMemberAsksOnACardThatKeepsTheKeyboard)
{
    openAs(QStringLiteral("usr_charles"));
    ASSERT_TRUE(Testing::waitUntil([&] { return model->workspace()->role() == QStringLiteral("owner"); }));
    model->navigation()->choosePage(Page::members);
    ASSERT_TRUE(Testing::waitUntil([&] { return membersView() && model->workspace()->rosterLoaded(); }));
    QString removed;
    // Picks someone with the plain member role; with several of them the last one is taken.
    for (const WorkspaceMember &m : model->workspace()->members())
        if (m.role == u"member")
            removed = m.userId;
    ASSERT_FALSE(removed.isEmpty());
    // Reads the model on every call, so it follows the roster as the removal goes through.
    auto listed = [&] {
        for (const WorkspaceMember &m : model->workspace()->members())
            if (m.userId == removed)
                return true;
        return false;
    };
    // The functions open the card, return it only while it is visible, tell whether it is still
    // open, and check the two outcomes. "Kept" asks both the model and the service, so a removal
    // that reached only one of them is noticed.
    Testing::expectConfirmationKeys(
        window.get(), {[&] { membersView()->askRemove(removed); },
                       [&]() -> QQuickItem * {
                           QQuickItem *d = find("removeConfirm");
                           return d && d->isVisible() ? d : nullptr;
                       },
                       [&] { return find("removeConfirm") && find("removeConfirm")->isVisible(); },
                       [&] { return listed() && !workspaces->roleOf(removed).isEmpty(); }, [&] { return !listed(); }});
}
