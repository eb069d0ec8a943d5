#pragma once

#include "Core/Rows/RowsModel.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

namespace Velto {

class Permissions;
class SettingsPageModel;

/// One permission row of the General pane.
struct PermissionRow {
    QString title;
    /// What the permission is for, or why a request did not hold.
    QString note;
    /// Granted: the row says "On" rather than offering "Allow".
    bool on = false;
    bool operator==(const PermissionRow &) const = default;
};

/// The General pane: the three permission rows with "On" or "Allow", and
/// "Open at login", which is no observable value: it is read from the login
/// item when the pane is shown and after each change.
class GeneralPane : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("Features/Settings/Page/SettingsPageModel.h")
    Q_PROPERTY(Velto::SettingsPageModel *page READ page WRITE setPage NOTIFY pageChanged)
    /// The permission rows in the order of Row (roles title, note, on).
    Q_PROPERTY(QAbstractListModel *rows READ rowsModel CONSTANT)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin NOTIFY launchAtLoginChanged)
public:
    enum Row { microphone, accessibility, systemAudio };
    Q_ENUM(Row)
    /// What a row's "Allow" asks for.
    enum class Request { microphone, accessibility, askSystemAudio, openSystemAudio };

    explicit GeneralPane(QObject *parent = nullptr);
    ~GeneralPane() override;

    /// Whether `row` shows "On" for these grants. System audio counts once
    /// it was asked; event posting and screen recording have no row.
    static bool isOn(Row row, bool microphone, bool accessibility, const QString &systemAudioGrant);
    /// The request "Allow" makes on `row`: a denied system-audio grant only
    /// opens the settings, any other asks.
    static Request request(Row row, const QString &systemAudioGrant);

    SettingsPageModel *page() const { return m_page; }
    void setPage(SettingsPageModel *page);
    QList<PermissionRow> rows() const;
    QAbstractListModel *rowsModel() { return &m_rows; }
    bool launchAtLogin() const { return m_launchAtLogin; }

    /// The row's "Allow".
    Q_INVOKABLE void allow(int row);
    /// The switch was flipped: the autostart entry changes, then is read again.
    Q_INVOKABLE void setLaunchAtLogin(bool on);
    /// Reads the autostart entry again (the pane came on screen).
    Q_INVOKABLE void reread();

signals:
    void pageChanged();
    void rowsChanged();
    void launchAtLoginChanged();

private:
    Permissions *permissions() const;

    QPointer<SettingsPageModel> m_page;
    bool m_launchAtLogin = false;
    RowsModel<PermissionRow> m_rows{{
        {"title", [](const PermissionRow &r) { return QVariant(r.title); }},
        {"note", [](const PermissionRow &r) { return QVariant(r.note); }},
        {"on", [](const PermissionRow &r) { return QVariant(r.on); }},
    }};
};

} // namespace Velto
