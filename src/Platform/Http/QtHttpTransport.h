#pragma once

#include "Platform/Http/HttpTransport.h"

#include <QtCore/QObject>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace Velto::Platform {

/// HttpTransport over one QNetworkAccessManager (the process's shared
/// session). Lives on the main thread.
class QtHttpTransport final : public QObject, public HttpTransport {
    Q_OBJECT
public:
    explicit QtHttpTransport(QObject *parent = nullptr);
    ~QtHttpTransport() override;

    QCoro::Task<HttpResponse> send(HttpRequest request, CancelToken token = {}) override;

    QNetworkAccessManager *manager() const { return m_manager; }
    /// The request as QNetworkAccessManager takes it.
    static QNetworkRequest toNetworkRequest(const HttpRequest &request);

private:
    QNetworkAccessManager *m_manager;
};

} // namespace Velto::Platform
