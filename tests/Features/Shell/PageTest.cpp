/*
 * Pins the exact text of page names, which must survive the way to text and back, and the
 * workspace pages each role gets.
 */
#include "Features/Shell/Page.h"

#include <gtest/gtest.h>

using namespace Velto;

TEST(Page, TitlesAreExactAndWorkspacePagesFollowTheRole)
{
    EXPECT_EQ(Pages::fromRawValue(QStringLiteral("Notes")), Page::notes);
    EXPECT_EQ(Pages::fromRawValue(QStringLiteral("notes")), std::nullopt);
    EXPECT_EQ(Pages::fromRawValue(QStringLiteral("Ask Velto")), Page::ask);
    EXPECT_EQ(Pages::allCases().size(), 8);
    for (Page page : Pages::allCases())
        EXPECT_EQ(Pages::fromRawValue(Pages::rawValue(page)), page);

    // No role at all gives only integrations, while an empty one counts as a role and adds
    // members. Roles match by case: "Owner" gets no admin page.
    const struct {
        std::optional<QString> role;
        QList<Page> pages;
    } rows[] = {
        {std::nullopt, {Page::integrations}},
        {QStringLiteral("owner"), {Page::members, Page::admin, Page::integrations}},
        {QStringLiteral("admin"), {Page::members, Page::admin, Page::integrations}},
        {QStringLiteral("Owner"), {Page::members, Page::integrations}},
        {QString(), {Page::members, Page::integrations}},
    };
    for (const auto &row : rows)
        EXPECT_EQ(Pages::workspace(row.role), row.pages) << row.role.value_or(QStringLiteral("<none>")).toStdString();
    // workspace() lists integrations for each role above, yet it does not count as a workspace
    // page.
    EXPECT_FALSE(Pages::isWorkspacePage(Page::integrations));
    EXPECT_FALSE(Pages::isWorkspacePage(Page::settings));
    EXPECT_TRUE(Pages::isWorkspacePage(Page::admin));
}
