#pragma once

#include "Core/Async/Tasks.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>

namespace Velto {

class SettingsPageHost;

/// The Account pane: who is signed in, "Manage" (the web application's
/// account settings) and "Sign out", which shows its loading look from the
/// press on: signing out always ends signed out, and the page goes.
class AccountPane : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("Features/Settings/Page/SettingsPageHost.h")
    Q_PROPERTY(Velto::SettingsPageHost *host READ host WRITE setHost NOTIFY changed)
    Q_PROPERTY(QString initials READ initials NOTIFY changed)
    /// The name, or the e-mail address when the record has none.
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(bool signingOut READ signingOut NOTIFY signingOutChanged)
public:
    explicit AccountPane(QObject *parent = nullptr);
    ~AccountPane() override;

    /// The web application's account settings under `web`.
    static QUrl manageAddress(const QUrl &web);

    SettingsPageHost *host() const { return m_host; }
    void setHost(SettingsPageHost *host);
    QString initials() const;
    QString name() const;
    QString email() const;
    bool signingOut() const { return m_signingOut; }

    Q_INVOKABLE void manage();
    Q_INVOKABLE void signOut();

signals:
    void changed();
    void signingOutChanged();

private:
    QPointer<SettingsPageHost> m_host;
    bool m_signingOut = false;
};

} // namespace Velto
