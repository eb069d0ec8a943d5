/*
 * Checks the sidebar's content as computed from the user's name, email, initials, collapsed flag,
 * current page and workspace role. One layout call turns these inputs into the main rows, the
 * workspace group, the account row and the chevron and hint texts, so most tests compare its
 * result with a table. The last test covers the model on top, which keeps the inputs as properties
 * and rebuilds its row lists when one of them really changes. Its rows are then read through item
 * model roles, as a view would read them.
 */
#include "Features/Shell/SidebarRailModel.h"
#include "Support/ModelRoles.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>

using namespace Velto;

namespace {
// Reduces rows to their pages, in order, so a whole group can be compared with one list.
QList<Page> pagesOf(const QList<SidebarRow> &rows)
{
    QList<Page> out;
    for (const auto &r : rows)
        out.append(r.page);
    return out;
}
const QString kEmail = QStringLiteral("ada@example.com");
} // namespace

TEST(SidebarRail, ListsTheMainPagesThenTheWorkspaceGroupForTheRole)
{
    // No role at all stands for being outside a workspace and leaves just Integrations. A role
    // that is present but is neither "owner" nor "admin" gets Members without the admin page. The
    // match is case sensitive, so "Owner" is treated like an ordinary member.
    const struct {
        std::optional<QString> role;
        QList<Page> group;
    } rows[] = {
        {std::nullopt, {Page::integrations}},
        {QStringLiteral("owner"), {Page::members, Page::admin, Page::integrations}},
        {QStringLiteral("admin"), {Page::members, Page::admin, Page::integrations}},
        {QStringLiteral("member"), {Page::members, Page::integrations}},
        {QStringLiteral("Owner"), {Page::members, Page::integrations}},
        {QString(), {Page::members, Page::integrations}},
    };
    for (const auto &r : rows) {
        const SidebarLayout l = SidebarRail::layout({}, kEmail, QStringLiteral("A"), false, Page::notes, r.role);
        EXPECT_EQ(pagesOf(l.mainRows), (QList<Page>{Page::notes, Page::ask, Page::dictation, Page::tasks}));
        EXPECT_EQ(pagesOf(l.workspaceRows), r.group) << r.role.value_or(QStringLiteral("<none>")).toStdString();
        EXPECT_EQ(l.groupHeading, QStringLiteral("Workspace")) << "the heading shows also outside a workspace";
    }
}

TEST(SidebarRail, RowsCarryTitlesSymbolsAndTheSelection)
{
    const SidebarLayout l = SidebarRail::layout({}, kEmail, {}, false, Page::ask, QStringLiteral("owner"));
    const QList<SidebarRow> all = l.mainRows + l.workspaceRows;
    const struct {
        Page page;
        const char *title, *symbol;
    } rows[] = {
        {Page::notes, "Notes", "doc.text"},
        {Page::ask, "Ask Velto", "bubble.left.and.text.bubble.right"},
        {Page::dictation, "Dictation", "mic"},
        {Page::tasks, "Tasks", "checklist"},
        {Page::members, "Members", "person.2"},
        {Page::admin, "Admin dashboard", "rectangle.3.group"},
        {Page::integrations, "Integrations", "powerplug"},
    };
    // This must stop the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(all.size(), std::size(rows));
    for (qsizetype i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].page, rows[i].page);
        EXPECT_EQ(all[i].title, QString::fromUtf8(rows[i].title));
        EXPECT_EQ(all[i].symbol, QString::fromUtf8(rows[i].symbol));
        EXPECT_EQ(all[i].selected, rows[i].page == Page::ask);
        EXPECT_EQ(all[i].tooltip, QString()) << "no tooltips while expanded";
    }
    // Settings has no row in either list, so its symbol is asked for directly. The account row
    // stands for that page and stays unselected while Ask is open.
    EXPECT_EQ(SidebarRail::symbol(Page::settings), QStringLiteral("gearshape"));
    EXPECT_FALSE(l.account.selected);
}

TEST(SidebarRail, CollapsedShowsSymbolsWithTitleTooltipsAndNoHint)
{
    const SidebarLayout expanded = SidebarRail::layout({}, kEmail, {}, false, Page::notes, std::nullopt);
    EXPECT_EQ(expanded.hint, QStringLiteral("Ctrl+\\ hides the sidebar"));
    EXPECT_EQ(expanded.chevronSymbol, QStringLiteral("chevron.left"));
    EXPECT_EQ(expanded.chevronTooltip, QStringLiteral("Hide sidebar (Ctrl+\\)"));

    const SidebarLayout collapsed = SidebarRail::layout({}, kEmail, {}, true, Page::notes, std::nullopt);
    EXPECT_EQ(collapsed.hint, QString());
    EXPECT_EQ(collapsed.groupHeading, QString()) << "a hairline instead";
    EXPECT_EQ(collapsed.chevronSymbol, QStringLiteral("chevron.right"));
    EXPECT_EQ(collapsed.chevronTooltip, QStringLiteral("Show sidebar (Ctrl+\\)"));
    for (const auto &r : collapsed.mainRows + collapsed.workspaceRows)
        EXPECT_EQ(r.tooltip, r.title);
}

TEST(SidebarRail, AccountRowNamesTheUser)
{
    // Spaces and tabs around a name are trimmed, but the newline in "Ada\n" is kept. When the name
    // is blank, the email takes its place and the email line goes empty, so the address isn't
    // shown twice; a name equal to the email does the same. Missing initials become "?". The
    // tooltip adds the shown name only when collapsed, where the row has no room for it.
    const struct {
        const char *name, *initials;
        bool collapsed;
        Page page;
        const char *shownName, *email, *avatar, *tooltip;
        bool selected;
    } rows[] = {
        {"  Ada Lovelace\t", "AL", false, Page::notes, "Ada Lovelace", "ada@example.com", "AL", "Settings", false},
        {"", "AD", false, Page::notes, "ada@example.com", "", "AD", "Settings", false},
        {" \t ", "AD", true, Page::notes, "ada@example.com", "", "AD", "Settings (ada@example.com)", false},
        {"ada@example.com", "", false, Page::settings, "ada@example.com", "", "?", "Settings", true},
        {"Ada\n", "A", true, Page::settings, "Ada\n", "ada@example.com", "A", "Settings (Ada\n)", true},
    };
    for (const auto &r : rows) {
        const SidebarAccount a = SidebarRail::layout(QString::fromUtf8(r.name), kEmail, QString::fromUtf8(r.initials),
                                                     r.collapsed, r.page, std::nullopt)
                                     .account;
        SCOPED_TRACE(r.name);
        EXPECT_EQ(a.name, QString::fromUtf8(r.shownName));
        EXPECT_EQ(a.email, QString::fromUtf8(r.email));
        EXPECT_EQ(a.initials, QString::fromUtf8(r.avatar));
        EXPECT_EQ(a.tooltip, QString::fromUtf8(r.tooltip));
        EXPECT_EQ(a.selected, r.selected);
        // Built from the name the row shows, so a user without a name is announced by email.
        EXPECT_EQ(a.accessibleName, QStringLiteral("Settings, signed in as ") + a.name);
    }
}

TEST(SidebarRailModel, RebuildsOnlyWhenAnInputChanges)
{
    SidebarRailModel model;
    QSignalSpy layout(&model, &SidebarRailModel::layoutChanged);
    model.setUserEmail(kEmail);
    model.setPageIndex(int(Page::settings));
    model.setInWorkspace(true);
    model.setRole(QStringLiteral("admin"));
    // Four setters with four new values give four signals. Repeating the role, or giving 99, which
    // is no page, must leave the count at four.
    EXPECT_EQ(layout.count(), 4);
    model.setRole(QStringLiteral("admin"));
    model.setPageIndex(99);
    EXPECT_EQ(layout.count(), 4);

    EXPECT_EQ(model.workspaceRows()->rowCount(), 3);
    EXPECT_TRUE(model.account().value(QStringLiteral("selected")).toBool());
    // Row 2 of the main list is Dictation, after Notes and Ask.
    EXPECT_EQ(Testing::role(*model.mainRows(), 2, "symbol").toString(), QStringLiteral("mic"));
}
