#pragma once

#include "Backend/APIClient.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

namespace Velto {

namespace Platform {
class UrlOpener;
}

/// Integrations and their connections. The catalogue and connecting are not
/// built yet; the store keeps its page opener and is reset at sign-out.
class IntegrationsStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
public:
    IntegrationsStore(APIClient api, Platform::UrlOpener *openPage, QObject *parent = nullptr);

    bool loaded() const { return m_loaded; }
    QString error() const { return m_error; }

    /// Opens `url` in the browser.
    void openPage(const QUrl &url) const;
    /// Clears all integration state (sign-out).
    void reset();

signals:
    void changed();

private:
    APIClient m_api;
    Platform::UrlOpener *m_openPage = nullptr;
    bool m_loaded = false;
    QString m_error;
};

} // namespace Velto
