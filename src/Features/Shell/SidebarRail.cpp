/*
 * Computes the sidebar's contents as plain values from the account, the page shown, the role and
 * whether it is collapsed. layout() fills the main rows, then the workspace rows that
 * Pages::workspace() allows, then the account part. Nothing is kept between calls, so a change to
 * an input needs a new layout.
 */
#include "Features/Shell/SidebarRail.h"

#include "Design/Icons.h"

namespace Velto {

namespace {
// Only spaces and tabs count, so a name made of a line break is kept as a name.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

SidebarRow row(Page page, Page shown, bool collapsed)
{
    SidebarRow r;
    r.page = page;
    r.title = Pages::rawValue(page);
    r.symbol = SidebarRail::symbol(page);
    r.selected = page == shown;
    // The tooltip carries the title only when collapsed.
    r.tooltip = collapsed ? r.title : QString();
    return r;
}
} // namespace

QString SidebarAccount::nameOf(const QString &name, const QString &email)
{
    // The name kept is the half-open range [from, to). For "  ab " the size is 5, from stops at 2
    // and to at 4, so mid(2, 2) gives "ab".
    qsizetype from = 0, to = name.size();
    while (from < to && isBlank(name[from]))
        ++from;
    while (to > from && isBlank(name[to - 1]))
        --to;
    // The ends meet when the name is empty or all blanks, and the email stands in for it.
    return from == to ? email : name.mid(from, to - from);
}

namespace SidebarRail {

QString sidebarKeys()
{
    return QStringLiteral("Ctrl+\\");
}

QString symbol(Page page)
{
    switch (page) {
    case Page::notes: return QStringLiteral("doc.text");
    case Page::ask: return QStringLiteral("bubble.left.and.text.bubble.right");
    case Page::dictation: return QStringLiteral("mic");
    case Page::tasks: return QStringLiteral("checklist");
    case Page::members: return QStringLiteral("person.2");
    case Page::admin: return QStringLiteral("rectangle.3.group");
    case Page::integrations: return QStringLiteral("powerplug");
    case Page::settings: return QStringLiteral("gearshape");
    }
    return {};
}

SidebarLayout layout(const QString &name, const QString &email, const QString &initials, bool collapsed, Page page,
                     const std::optional<QString> &role)
{
    SidebarLayout out;
    for (Page p : {Page::notes, Page::ask, Page::dictation, Page::tasks})
        out.mainRows.append(row(p, page, collapsed));
    out.groupHeading = collapsed ? QString() : QStringLiteral("Workspace");
    for (Page p : Pages::workspace(role))
        out.workspaceRows.append(row(p, page, collapsed));
    out.hint = collapsed ? QString() : sidebarKeys() + QStringLiteral(" hides the sidebar");
    out.chevronSymbol = collapsed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.left");
    out.chevronTooltip =
        (collapsed ? QStringLiteral("Show sidebar (") : QStringLiteral("Hide sidebar (")) + sidebarKeys() + u')';

    SidebarAccount &a = out.account;
    a.initials = initials.isEmpty() ? QStringLiteral("?") : initials;
    a.name = SidebarAccount::nameOf(name, email);
    // When the email already serves as the name, this line stays empty so it isn't shown twice.
    a.email = a.name == email ? QString() : email;
    // Settings has no row of its own in either list, so the account part shows it as selected.
    a.selected = page == Page::settings;
    a.tooltip = collapsed ? QStringLiteral("Settings (") + a.name + u')' : QStringLiteral("Settings");
    a.accessibleName = QStringLiteral("Settings, signed in as ") + a.name;
    return out;
}

} // namespace SidebarRail
} // namespace Velto
