#pragma once

#include <QtCore/QObject>
#include "Core/Rows/RowsModel.h"
#include "Features/Spotter/SpotterDemoKit.h"
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace Velto {

class Permissions;

/// The permissions demo's rows over a permission holder of its own (made by
/// the kit, never the application's shared one): the screen, the microphone
/// and this computer's sound, each granted or with "Allow". While `active`
/// the holder re-reads every second on the kit's clock; otherwise it does not
/// poll. Main thread.
class SpotterPermissionsDemoModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(Velto::SpotterDemoKit *kit READ kit WRITE setKit NOTIFY kitChanged)
    /// The demo is on screen.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    /// The rows in the order of Row (roles symbol, title, detail, granted).
    Q_PROPERTY(QAbstractListModel *rows READ rowsModel CONSTANT)
    /// What to do by hand after a request nothing here could answer.
    Q_PROPERTY(QString help READ help NOTIFY helpChanged)
public:
    enum Row { screen, microphone, systemAudio };
    Q_ENUM(Row)

    explicit SpotterPermissionsDemoModel(QObject *parent = nullptr);
    ~SpotterPermissionsDemoModel() override;

    SpotterDemoKit *kit() const { return m_kit; }
    void setKit(SpotterDemoKit *kit);
    bool active() const { return m_active; }
    void setActive(bool active);
    struct DemoRow {
        QString symbol;
        QString title;
        QString detail;
        bool granted = false;
        bool operator==(const DemoRow &) const = default;
    };
    QList<DemoRow> rows() const;
    QAbstractListModel *rowsModel() { return &m_rows; }
    bool granted(Row row) const;
    QString help() const;
    /// The holder, once the demo came on screen.
    Permissions *permissions() const { return m_permissions.get(); }
    bool watching() const;

    /// "Allow" on a row: asks for that permission.
    Q_INVOKABLE void allow(int row);

    void classBegin() override { m_complete = false; }
    void componentComplete() override;

signals:
    void kitChanged();
    void activeChanged();
    void rowsChanged();
    void helpChanged();

private:
    void follow();

    QPointer<SpotterDemoKit> m_kit;
    std::unique_ptr<Permissions> m_permissions;
    bool m_active = false;
    bool m_complete = true;
    RowsModel<DemoRow> m_rows{{
        {"symbol", [](const DemoRow &r) { return QVariant(r.symbol); }},
        {"title", [](const DemoRow &r) { return QVariant(r.title); }},
        {"detail", [](const DemoRow &r) { return QVariant(r.detail); }},
        {"granted", [](const DemoRow &r) { return QVariant(r.granted); }},
    }};
};

} // namespace Velto
