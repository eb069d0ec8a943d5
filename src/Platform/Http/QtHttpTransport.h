#pragma once

#include "Platform/Http/HttpTransport.h"
#include "Platform/Http/Wakeup.h"

#include <QtCore/QObject>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace Velto::Platform {

class QtHttpStream;

/// HttpTransport over one QNetworkAccessManager (the process's shared
/// session). Lives on the main thread.
class QtHttpTransport final : public QObject, public HttpTransport {
    Q_OBJECT
public:
    explicit QtHttpTransport(QObject *parent = nullptr);
    ~QtHttpTransport() override;

    QCoro::Task<HttpResponse> send(HttpRequest request, CancelToken token = {}) override;
    QCoro::Task<std::unique_ptr<HttpStream>> openStream(HttpRequest request, CancelToken token = {}) override;

    QNetworkAccessManager *manager() const { return m_manager; }
    /// The request as QNetworkAccessManager takes it.
    static QNetworkRequest toNetworkRequest(const HttpRequest &request);

private:
    /// Sends `request`, following allowed redirects by hand, and returns the
    /// final answer's stream once its status is known.
    QCoro::Task<std::unique_ptr<QtHttpStream>> follow(HttpRequest request, CancelToken token, bool withDeadline);
    QNetworkAccessManager *m_manager;
};

/// One streamed QNetworkReply; every step of the reply (status, bytes, end)
/// wakes the read that waits for it.
class QtHttpStream final : public QObject, public HttpStream {
    Q_OBJECT
public:
    explicit QtHttpStream(QNetworkReply *reply);
    ~QtHttpStream() override;

    int status() const override;
    qint64 announcedLength() const override;
    QCoro::Task<std::optional<QByteArray>> read(CancelToken token = {}) override;

    /// Waits until the status is known or the reply ended. Throws like read().
    QCoro::Task<> waitForStatus(CancelToken token);
    /// Fails the reply as timed out once `deadline` has passed.
    void setDeadline(std::chrono::milliseconds deadline);
    QByteArray rawHeader(const QByteArray &name) const;
    HttpHeaders headers() const;

private:
    QCoro::Task<> waitForChange(const CancelToken &token);
    void throwIfFailed() const;
    QNetworkReply *m_reply;
    Wakeup m_wakeup;
};

} // namespace Velto::Platform
