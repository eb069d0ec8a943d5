#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>

namespace Velto {

/// The pages of the main window, in the sidebar's order.
class PageInfo {
    Q_GADGET
public:
    enum class Page { notes, ask, dictation, tasks, members, admin, integrations, settings };
    Q_ENUM(Page)
};

using Page = PageInfo::Page;

namespace Pages {

/// Every page, in order.
QList<Page> allCases();
/// The page's title: "Notes", "Ask Velto", ... (also its identity).
QString rawValue(Page page);
/// The page whose title is exactly `raw`.
std::optional<Page> fromRawValue(const QString &raw);
/// The pages that exist only through a workspace role.
bool isWorkspacePage(Page page);
/// The workspace pages to list for a role ("owner", "admin", any other
/// text), or for no workspace.
QList<Page> workspace(const std::optional<QString> &role);

} // namespace Pages
} // namespace Velto
