#pragma once

#include "Features/Shell/Page.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace Velto {

/// The account row at the foot of the sidebar: who is signed in, and the
/// way to the settings page.
struct SidebarAccount {
    QString initials;      ///< "?" when the user has none
    QString name;          ///< the trimmed name, else the e-mail
    QString email;         ///< the second line; empty when it would repeat the name
    bool selected = false; ///< the settings page is shown
    QString tooltip;
    QString accessibleName;

    /// The name with spaces and tabs trimmed from both ends (line breaks
    /// kept); the e-mail when that leaves nothing.
    static QString nameOf(const QString &name, const QString &email);
    bool operator==(const SidebarAccount &) const = default;
};

/// One page row of the sidebar.
struct SidebarRow {
    Page page = Page::notes;
    QString title;
    QString symbol;
    bool selected = false;
    QString tooltip; ///< the title when collapsed, else empty
    bool operator==(const SidebarRow &) const = default;
};

/// Everything the sidebar column shows, top to bottom, for one state.
struct SidebarLayout {
    QList<SidebarRow> mainRows;
    QString groupHeading; ///< "Workspace" when expanded; empty when collapsed (a hairline instead)
    QList<SidebarRow> workspaceRows;
    QString hint; ///< the keyboard hint; empty when collapsed
    QString chevronSymbol;
    QString chevronTooltip;
    SidebarAccount account;
};

namespace SidebarRail {

/// The keys that hide and show the sidebar, as the hint and tooltips name
/// them: Ctrl and backslash.
QString sidebarKeys();

/// The page's symbol name in the sidebar ("doc.text", "mic", ...).
QString symbol(Page page);

/// The column for a user (`name`, `email`, `initials`) in the `collapsed`
/// form with `page` shown and `role` the workspace role (none outside a
/// workspace).
SidebarLayout layout(const QString &name, const QString &email, const QString &initials, bool collapsed, Page page,
                     const std::optional<QString> &role);

} // namespace SidebarRail
} // namespace Velto
