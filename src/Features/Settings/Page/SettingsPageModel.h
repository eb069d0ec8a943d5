#pragma once

#include "Core/Async/Tasks.h"
#include "Core/Rows/RowsModel.h"
#include "Features/Shell/SettingsTab.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace Velto {

class Permissions;
class SettingsPageHost;

/// One tab of the settings rail.
struct SettingsRailRow {
    /// The tab's raw value, also its label.
    QString raw;
    QString symbol;
    bool selected = false;
    /// The dot of a tab that needs attention.
    bool badge = false;
    bool operator==(const SettingsRailRow &) const = default;
};

/// The settings page while it exists: which tabs the rail lists, which
/// carries the badge, which pane shows, and the page's own permissions
/// holder, polled each second from show() until leave(). The selection is
/// the root object's; the rail writes it through select().
class SettingsPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("Features/Settings/Page/SettingsPageHost.h")
    Q_PROPERTY(Velto::SettingsPageHost *host READ host WRITE setHost NOTIFY hostChanged)
    /// The rail's rows (roles raw, symbol, selected, badge).
    Q_PROPERTY(QAbstractListModel *sections READ sectionsModel CONSTANT)
    /// The pane shown: "general", "dictation", "meetings", "spotter" or "account".
    Q_PROPERTY(QString pane READ paneName NOTIFY changed)
public:
    explicit SettingsPageModel(QObject *parent = nullptr);
    ~SettingsPageModel() override;

    /// Every tab in order, Spotter only while it is allowed.
    static QList<SettingsTab> sections(bool spotterAllowed);
    /// The General tab until the needed permissions are settled; nothing else is ever marked.
    static QSet<SettingsTab> badges(bool allDone);
    /// The pane for `tab`: General's for a Spotter selection while Spotter isn't allowed.
    static SettingsTab pane(SettingsTab tab, bool spotterAllowed);

    SettingsPageHost *host() const { return m_host; }
    void setHost(SettingsPageHost *host);
    /// The page's own holder, made with the host (none before one is given).
    Permissions *permissions() const { return m_permissions.get(); }
    QList<SettingsTab> sections() const;
    QSet<SettingsTab> badges() const;
    SettingsTab pane() const;
    QList<SettingsRailRow> sectionRows() const;
    QAbstractListModel *sectionsModel() { return &m_rail; }
    QString paneName() const;

    /// The page came on screen: polling starts with a fresh read and the
    /// dictation store refreshes.
    Q_INVOKABLE void show();
    /// The page went: polling stops, the refresh is let go.
    Q_INVOKABLE void leave();
    bool watching() const;
    /// A rail row: the root object's tab becomes the one with raw value `raw`.
    Q_INVOKABLE void select(const QString &raw);

signals:
    void hostChanged();
    void changed();

private:
    QPointer<SettingsPageHost> m_host;
    std::unique_ptr<Permissions> m_permissions;
    TaskHandle m_refresh;
    RowsModel<SettingsRailRow> m_rail{{
        {"raw", [](const SettingsRailRow &r) { return QVariant(r.raw); }},
        {"symbol", [](const SettingsRailRow &r) { return QVariant(r.symbol); }},
        {"selected", [](const SettingsRailRow &r) { return QVariant(r.selected); }},
        {"badge", [](const SettingsRailRow &r) { return QVariant(r.badge); }},
    }};
};

} // namespace Velto
