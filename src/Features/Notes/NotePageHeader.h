#pragma once

#include "Core/Rows/RowsModel.h"
#include "Features/Notes/NotePageRules.h"

#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

namespace Velto {

class NoteDetailPage;

/// The note page's header and toolbar: the title and its rename, the meta
/// line, the workspace badge, the read-only label, the tools and the more
/// menu with what their items do. It reads the note from its page.
class NotePageHeader : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool renaming READ renaming WRITE setRenaming NOTIFY changed)
    Q_PROPERTY(QString draftTitle READ draftTitle WRITE setDraftTitle NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QStringList metaItems READ metaItems NOTIFY changed)
    Q_PROPERTY(QString readOnlyLabel READ readOnlyLabel NOTIFY changed)
    Q_PROPERTY(bool toolbarShown READ toolbarShown NOTIFY changed)
    Q_PROPERTY(bool badgeShown READ badgeShown NOTIFY changed)
    Q_PROPERTY(bool badgeVisible READ badgeVisible NOTIFY changed)
    Q_PROPERTY(QVariantList badgeMenu READ badgeMenu NOTIFY changed)
    Q_PROPERTY(bool namedActions READ namedActions NOTIFY changed)
    Q_PROPERTY(QString activeShapeRef READ activeShapeRef NOTIFY changed)
    Q_PROPERTY(QString activeShapeName READ activeShapeName NOTIFY changed)
    /// The toolbar's tools (roles key, title, symbol, help).
    Q_PROPERTY(QAbstractListModel *tools READ toolsModel CONSTANT)
    Q_PROPERTY(QVariantList menu READ menu NOTIFY changed)
    Q_PROPERTY(QString moreTip READ moreTip NOTIFY changed)
    Q_PROPERTY(QString backTip READ backTip CONSTANT)
    Q_PROPERTY(QString renameTip READ renameTip NOTIFY changed)
    Q_PROPERTY(QString closeTip READ closeTip CONSTANT)
public:
    explicit NotePageHeader(NoteDetailPage *page);

    bool renaming() const { return m_renaming; }
    void setRenaming(bool on);
    QString draftTitle() const { return m_draftTitle; }
    void setDraftTitle(const QString &text);

    QString title() const;
    QStringList metaItems() const;
    QString readOnlyLabel() const;
    bool toolbarShown() const;
    bool badgeShown() const;
    bool badgeVisible() const;
    QVariantList badgeMenu() const;
    bool namedActions() const;
    /// The shape of the summary being written (the shapes store's stream for
    /// this note), else of the detail's active summary, else the brief.
    QString activeShapeRef() const;
    QString activeShapeName() const;
    QList<NotePage::Item> toolList() const;
    QList<NotePage::Item> menuList() const;
    QAbstractListModel *toolsModel();
    QVariantList menu() const;
    QString moreTip() const;
    /// Tooltips with the keys in this desktop's form.
    QString backTip() const;
    QString renameTip() const;
    QString closeTip() const;

    Q_INVOKABLE void titleClicked();
    Q_INVOKABLE void commitRename();
    Q_INVOKABLE void cancelRename();
    /// The badge's menu: private at once, the workspace after a confirmation.
    Q_INVOKABLE void changeVisibility(bool visible);
    /// A tool or an item of the more menu.
    Q_INVOKABLE void menuAction(const QString &key);

signals:
    void changed();
    /// The title field opened: take the focus.
    void titleFocusRequested();

private:
    NoteDetailPage *m_page;
    bool m_renaming = false;
    QString m_draftTitle;
    bool m_toolsRead = false;
    RowsModel<NotePage::Item> m_tools{{
        {"key", [](const NotePage::Item &i) { return QVariant(i.key); }},
        {"title", [](const NotePage::Item &i) { return QVariant(i.title); }},
        {"symbol", [](const NotePage::Item &i) { return QVariant(i.symbol); }},
        {"help", [](const NotePage::Item &i) { return QVariant(i.help); }},
    }};
};

} // namespace Velto
