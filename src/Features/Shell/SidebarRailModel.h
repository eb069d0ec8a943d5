/*
 * Declares a QML element with writable inputs on one side and values read from a single stored
 * layout on the other. The setters meet in rebuild(), which refreshes the layout and the two row
 * models and then emits inputsChanged followed by layoutChanged. The row model pointers are
 * constant, so views keep the same model while its rows are replaced.
 */
#pragma once

#include "Core/Rows/RowsModel.h"
#include "Features/Shell/SidebarRail.h"

#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace Velto {

/// The sidebar column's values for QML, from plain inputs: the user, the
/// form, the page shown and the workspace role. Knows nothing of the app.
class SidebarRailModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString userName READ userName WRITE setUserName NOTIFY inputsChanged)
    Q_PROPERTY(QString userEmail READ userEmail WRITE setUserEmail NOTIFY inputsChanged)
    Q_PROPERTY(QString userInitials READ userInitials WRITE setUserInitials NOTIFY inputsChanged)
    Q_PROPERTY(bool collapsed READ collapsed WRITE setCollapsed NOTIFY inputsChanged)
    Q_PROPERTY(int page READ pageIndex WRITE setPageIndex NOTIFY inputsChanged)
    /// Whether the user is in a workspace; `role` counts only then.
    Q_PROPERTY(bool inWorkspace READ inWorkspace WRITE setInWorkspace NOTIFY inputsChanged)
    Q_PROPERTY(QString role READ role WRITE setRole NOTIFY inputsChanged)

    /// The page rows (roles page, title, symbol, selected, tooltip).
    Q_PROPERTY(QAbstractListModel *mainRows READ mainRows CONSTANT)
    Q_PROPERTY(QAbstractListModel *workspaceRows READ workspaceRows CONSTANT)
    Q_PROPERTY(QString groupHeading READ groupHeading NOTIFY layoutChanged)
    Q_PROPERTY(QString hint READ hint NOTIFY layoutChanged)
    Q_PROPERTY(QString chevronSymbol READ chevronSymbol NOTIFY layoutChanged)
    Q_PROPERTY(QString chevronTooltip READ chevronTooltip NOTIFY layoutChanged)
    /// {initials, name, email, selected, tooltip, accessibleName}.
    Q_PROPERTY(QVariantMap account READ account NOTIFY layoutChanged)
public:
    explicit SidebarRailModel(QObject *parent = nullptr);

    QString userName() const { return m_name; }
    void setUserName(const QString &v);
    QString userEmail() const { return m_email; }
    void setUserEmail(const QString &v);
    QString userInitials() const { return m_initials; }
    void setUserInitials(const QString &v);
    bool collapsed() const { return m_collapsed; }
    void setCollapsed(bool v);
    int pageIndex() const { return int(m_page); }
    // Ignores a number that is no position in the list of pages.
    void setPageIndex(int v);
    bool inWorkspace() const { return m_inWorkspace; }
    void setInWorkspace(bool v);
    QString role() const { return m_role; }
    void setRole(const QString &v);

    // A reference to the stored layout, which the next rebuild() overwrites; copy it to compare an
    // earlier state with a later one.
    const SidebarLayout &layout() const { return m_layout; }
    // Points at a member, so the model belongs to this object and must not be used after it is
    // gone.
    QAbstractListModel *mainRows() { return &m_mainRows; }
    QAbstractListModel *workspaceRows() { return &m_workspaceRows; }
    QString groupHeading() const { return m_layout.groupHeading; }
    QString hint() const { return m_layout.hint; }
    QString chevronSymbol() const { return m_layout.chevronSymbol; }
    QString chevronTooltip() const { return m_layout.chevronTooltip; }
    QVariantMap account() const;

signals:
    // Shared by all inputs: a change of one makes bindings to the others read again too.
    void inputsChanged();
    void layoutChanged();

private:
    void rebuild();

    // Held exactly as given. Trimming the name and falling back to the e-mail show up only in the
    // layout's account, so userName reads back what was written.
    QString m_name, m_email, m_initials;
    bool m_collapsed = false;
    Page m_page = Page::notes;
    bool m_inWorkspace = false;
    QString m_role;
    // Derived from the inputs above and written only by rebuild(); a change made elsewhere would
    // be lost at the next input.
    SidebarLayout m_layout;
    // One type for both lists gives their rows the same role names, so one delegate can draw
    // either.
    struct Rows : RowsModel<SidebarRow> {
        Rows();
    };
    Rows m_mainRows;
    Rows m_workspaceRows;
};

} // namespace Velto
