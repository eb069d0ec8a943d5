/*
 * Keeps the sidebar's inputs and derives the whole column from them again whenever one changes. A
 * setter that gets the value it already holds stops there; otherwise it stores the value and runs
 * rebuild(). That replaces the layout and both row models before it emits, so a handler of either
 * signal reads values that belong together.
 */
#include "Features/Shell/SidebarRailModel.h"

namespace Velto {

SidebarRailModel::Rows::Rows()
    : RowsModel<SidebarRow>({{"page", [](const SidebarRow &r) { return QVariant(int(r.page)); }},
                             {"title", [](const SidebarRow &r) { return QVariant(r.title); }},
                             {"symbol", [](const SidebarRow &r) { return QVariant(r.symbol); }},
                             {"selected", [](const SidebarRow &r) { return QVariant(r.selected); }},
                             {"tooltip", [](const SidebarRow &r) { return QVariant(r.tooltip); }}})
{
}

namespace {

template <typename T>
bool assign(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}
} // namespace

SidebarRailModel::SidebarRailModel(QObject *parent) : QObject(parent)
{
    // Gives the layout and rows content for the default inputs before a setter has run.
    rebuild();
}

void SidebarRailModel::setUserName(const QString &v)
{
    if (assign(m_name, v))
        rebuild();
}
void SidebarRailModel::setUserEmail(const QString &v)
{
    if (assign(m_email, v))
        rebuild();
}
void SidebarRailModel::setUserInitials(const QString &v)
{
    if (assign(m_initials, v))
        rebuild();
}
void SidebarRailModel::setCollapsed(bool v)
{
    if (assign(m_collapsed, v))
        rebuild();
}
void SidebarRailModel::setInWorkspace(bool v)
{
    if (assign(m_inWorkspace, v))
        rebuild();
}
void SidebarRailModel::setRole(const QString &v)
{
    if (assign(m_role, v))
        rebuild();
}

void SidebarRailModel::setPageIndex(int v)
{
    // The number is taken as a position in allCases(), while pageIndex() returns the enum's own
    // value, so the list has to follow the enum's numbering for a page to read back as written. A
    // number outside the list keeps the current page and emits nothing.
    const QList<Page> all = Pages::allCases();
    if (v < 0 || v >= all.size())
        return;
    if (assign(m_page, all[v]))
        rebuild();
}

QVariantMap SidebarRailModel::account() const
{
    const SidebarAccount &a = m_layout.account;
    return {{QStringLiteral("initials"), a.initials}, {QStringLiteral("name"), a.name},
            {QStringLiteral("email"), a.email},       {QStringLiteral("selected"), a.selected},
            {QStringLiteral("tooltip"), a.tooltip},   {QStringLiteral("accessibleName"), a.accessibleName}};
}

void SidebarRailModel::rebuild()
{
    // Outside a workspace the stored role is kept but withheld, so it counts again once
    // m_inWorkspace turns true. Inside one, an empty role is still passed as a role that is
    // present.
    m_layout = SidebarRail::layout(m_name, m_email, m_initials, m_collapsed, m_page,
                                   m_inWorkspace ? std::optional<QString>(m_role) : std::nullopt);
    m_mainRows.setRows(m_layout.mainRows);
    m_workspaceRows.setRows(m_layout.workspaceRows);
    emit inputsChanged();
    emit layoutChanged();
}

} // namespace Velto

#include "moc_SidebarRailModel.cpp"
