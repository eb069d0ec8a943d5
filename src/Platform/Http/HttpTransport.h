#pragma once

#include "Core/Async/Cancellation.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

namespace Velto::Platform {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

/// Defaults of what one answer may cost; docs/architecture.md explains them.
inline constexpr qsizetype kMaxAnswerBytes = 32 * 1024 * 1024;
inline constexpr std::chrono::milliseconds kRequestDeadline{120'000};

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    /// Redirects are followed to https, or to plain http on this computer
    /// from plain http; any other is a transport failure, as is one past ten
    /// hops. A request that carries "Authorization" follows them only within
    /// its own origin (scheme, host and port), so the token never reaches
    /// another host. The answer is the last hop's.
    HttpHeaders headers;
    std::optional<QByteArray> body;
    /// Longest pause without any data before the request fails.
    std::chrono::milliseconds timeout{60'000};
    /// send() only: the longest the whole request may take, however steadily
    /// a slow server drips its answer. Streams keep only the pause limit.
    std::optional<std::chrono::milliseconds> deadline = kRequestDeadline;
    /// send() only: a longer answer body fails the request instead of being
    /// read into memory.
    qsizetype maxBodyBytes = kMaxAnswerBytes;
};

/// Any HTTP answer, whatever its status: a 401 or a 500 is an answer, not a
/// transport failure.
struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const;
};

/// The request did not get an answer: no connection, name lookup, TLS, a
/// time-out, a connection cut in the middle of the answer, a refused
/// redirect, or an answer over its size limit.
class TransportError : public std::runtime_error {
public:
    explicit TransportError(const QString &description, bool timedOut = false, bool notHttp = false)
        : std::runtime_error(description.toStdString()), m_description(description), m_timedOut(timedOut),
          m_notHttp(notHttp)
    {
    }
    QString description() const { return m_description; }
    bool timedOut() const { return m_timedOut; }
    /// The request went out and no HTTP response came back: the peer spoke
    /// something else, or closed without a status line.
    bool notHttp() const { return m_notHttp; }

private:
    QString m_description;
    bool m_timedOut;
    bool m_notHttp;
};

/// An answer read as it arrives (server-sent events). Destroying it aborts
/// the request if it is still running.
class HttpStream {
public:
    virtual ~HttpStream() = default;
    /// The answer's status, whatever it is (a 401 is an answer too).
    virtual int status() const = 0;
    /// The body's length as the server announced it; -1 when it announced none.
    virtual qint64 announcedLength() const { return -1; }
    /// The next bytes of the body as they arrive; nullopt once the body has
    /// ended. Throws TransportError when the connection breaks or stalls, and
    /// Cancelled when `token` was cancelled (the request is aborted then).
    virtual QCoro::Task<std::optional<QByteArray>> read(CancelToken token = {}) = 0;
};

/// Sends HTTP requests over one shared connection pool. Used from the main thread.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    /// Sends `request` and reads the whole answer. Throws TransportError, or
    /// Cancelled when `token` was cancelled (the request is aborted then).
    virtual QCoro::Task<HttpResponse> send(HttpRequest request, CancelToken token = {}) = 0;
    /// Sends `request` and returns once the answer's status has arrived; the
    /// body is then read piece by piece. Throws like send().
    virtual QCoro::Task<std::unique_ptr<HttpStream>> openStream(HttpRequest request, CancelToken token = {}) = 0;
};

} // namespace Velto::Platform
