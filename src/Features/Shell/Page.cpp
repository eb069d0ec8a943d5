/*
 * Ties each page to its title and picks the workspace rows for a role. Lookup by title walks
 * allCases() and compares with rawValue(), so a new page needs an entry in both to be found.
 */
#include "Features/Shell/Page.h"

namespace Velto::Pages {

QList<Page> allCases()
{
    return {Page::notes,   Page::ask,   Page::dictation,    Page::tasks,
            Page::members, Page::admin, Page::integrations, Page::settings};
}

QString rawValue(Page page)
{
    switch (page) {
    case Page::notes: return QStringLiteral("Notes");
    case Page::ask: return QStringLiteral("Ask Velto");
    case Page::dictation: return QStringLiteral("Dictation");
    case Page::tasks: return QStringLiteral("Tasks");
    case Page::members: return QStringLiteral("Members");
    case Page::admin: return QStringLiteral("Admin dashboard");
    case Page::integrations: return QStringLiteral("Integrations");
    case Page::settings: return QStringLiteral("Settings");
    }
    return {};
}

std::optional<Page> fromRawValue(const QString &raw)
{
    for (Page page : allCases())
        if (rawValue(page) == raw)
            return page;
    return std::nullopt;
}

// Integrations is left out because workspace() lists it even without a role.
bool isWorkspacePage(Page page)
{
    return page == Page::members || page == Page::admin;
}

QList<Page> workspace(const std::optional<QString> &role)
{
    // Only a missing role counts as no workspace; an empty role string still gets Members and
    // Integrations.
    if (!role)
        return {Page::integrations};
    // The comparison is case-sensitive: "Owner" gets the list without the admin page.
    if (*role == u"owner" || *role == u"admin")
        return {Page::members, Page::admin, Page::integrations};
    return {Page::members, Page::integrations};
}

} // namespace Velto::Pages

#include "moc_Page.cpp"
