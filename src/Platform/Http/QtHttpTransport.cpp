#include "Platform/Http/QtHttpTransport.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <memory>

namespace Velto::Platform {

namespace {
// Why this side ended a reply, kept on the reply so its error reads right.
const char *const kFailureProperty = "veltoFailure";
// Set once the whole request has gone out.
const char *const kSentProperty = "veltoSent";
enum class Failure { None, Deadline };

// The read buffer of one reply: past it Qt stops reading the socket until
// the reader takes bytes, so a fast server can't fill memory.
constexpr qint64 kReadBufferBytes = 1024 * 1024;

// The status wins over QNetworkReply's error: Qt reports every 4xx and 5xx as
// an error too. A reply cut off mid-body is a transport failure.
bool isCutOff(QNetworkReply::NetworkError error)
{
    return error == QNetworkReply::RemoteHostClosedError || error == QNetworkReply::TimeoutError
           || error == QNetworkReply::OperationCanceledError || error == QNetworkReply::NetworkSessionFailedError
           || error == QNetworkReply::UnknownNetworkError;
}

Failure failureOf(const QNetworkReply *reply)
{
    return Failure(reply->property(kFailureProperty).toInt());
}

TransportError transportError(const QNetworkReply *reply)
{
    switch (failureOf(reply)) {
    case Failure::Deadline: return TransportError(QStringLiteral("the answer took too long"), true);
    case Failure::None: break;
    }
    const auto error = reply->error();
    // The request went out and what came back was no HTTP answer: Qt drops
    // a connection whose first line is not an HTTP status line.
    const bool sent = reply->property(kSentProperty).toBool();
    const bool notHttp = !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()
                         && (error == QNetworkReply::ProtocolFailure || error == QNetworkReply::ProtocolUnknownError
                             || error == QNetworkReply::ProtocolInvalidOperationError
                             || (sent && error == QNetworkReply::RemoteHostClosedError));
    return TransportError(reply->errorString(),
                          error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError,
                          notHttp);
}

// Ends `reply` from outside its own signals (aborting emits finished, which
// resumes a reader that may delete what called this).
void failLater(QNetworkReply *reply, Failure failure)
{
    reply->setProperty(kFailureProperty, int(failure));
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

int defaultPort(const QUrl &url)
{
    return url.scheme() == u"https" ? 443 : url.scheme() == u"http" ? 80 : -1;
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

bool carriesToken(const HttpRequest &request)
{
    for (const auto &pair : request.headers)
        if (pair.first.compare("Authorization", Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QNetworkReply *startReply(QNetworkAccessManager *manager, const HttpRequest &request)
{
    const QNetworkRequest r = QtHttpTransport::toNetworkRequest(request);
    QNetworkReply *reply = request.body ? manager->sendCustomRequest(r, request.method, *request.body)
                                        : manager->sendCustomRequest(r, request.method);
    reply->setReadBufferSize(kReadBufferBytes);
    QObject::connect(reply, &QNetworkReply::requestSent, reply, [reply] { reply->setProperty(kSentProperty, true); });
    return reply;
}

bool isLoopbackHost(const QUrl &url)
{
    const QString host = url.host();
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

/// Why the redirect from `from` to `to` is not followed; none when it is.
std::optional<QString> refusedRedirect(const QUrl &from, const QUrl &to, bool withToken)
{
    const QString scheme = to.scheme().toLower();
    if (!to.isValid() || to.host().isEmpty() || (scheme != u"https" && scheme != u"http"))
        return QStringLiteral("refused a redirect to an address that is not http or https");
    // The token never reaches another origin.
    if (withToken && !sameOrigin(from, to))
        return QStringLiteral("refused a redirect to another origin");
    // Never from https down to plain http, and plain http only to this computer.
    if (scheme == u"http" && (from.scheme() == u"https" || !isLoopbackHost(to)))
        return QStringLiteral("refused a redirect to plain http");
    return std::nullopt;
}

// Past this many hops a chain of redirects is a loop.
constexpr int kMaxRedirects = 10;

} // namespace

QCoro::Task<std::unique_ptr<QtHttpStream>> QtHttpTransport::follow(HttpRequest request, CancelToken token,
                                                                   bool withDeadline)
{
    // Every local lives at the top: GCC 12 destroys a nested scope's locals
    // twice when one leaves it after a suspension.
    QElapsedTimer elapsed;
    elapsed.start();
    const bool withToken = carriesToken(request);
    std::unique_ptr<QtHttpStream> stream;
    std::optional<QString> refused;
    for (int hop = 0;; ++hop) {
        token.throwIfCancelled();
        stream = std::make_unique<QtHttpStream>(startReply(m_manager, request));
        if (withDeadline && request.deadline) {
            const auto left = *request.deadline - std::chrono::milliseconds(elapsed.elapsed());
            stream->setDeadline(std::max(left, std::chrono::milliseconds(0)));
        }
        co_await stream->waitForStatus(token);
        const int status = stream->status();
        const QByteArray location = stream->rawHeader("Location").trimmed();
        if (!isRedirect(status) || location.isEmpty())
            break;
        const QUrl to = request.url.resolved(QUrl::fromEncoded(location));
        refused = refusedRedirect(request.url, to, withToken);
        if (!refused && hop + 1 >= kMaxRedirects)
            refused = QStringLiteral("followed %1 redirects without an answer").arg(kMaxRedirects);
        if (refused)
            break;
        // As browsers do: a 303, and a 301 or 302 after a POST, ask again with GET.
        if (status == 303 || ((status == 301 || status == 302) && request.method == "POST")) {
            if (request.method != "HEAD")
                request.method = "GET";
            request.body.reset();
        }
        request.url = to;
    }
    if (refused)
        throw TransportError(*refused);
    co_return stream;
}

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QtHttpTransport::QtHttpTransport(QObject *parent) : QObject(parent), m_manager(new QNetworkAccessManager(this))
{
    // An unanswered 401 challenge lets the reply finish with its status.
    m_manager->setAutoDeleteReplies(false);
}

QtHttpTransport::~QtHttpTransport() = default;

QNetworkRequest QtHttpTransport::toNetworkRequest(const HttpRequest &request)
{
    QNetworkRequest r(request.url);
    r.setTransferTimeout(int(request.timeout.count()));
    // Redirects are followed by hand (QtHttpTransport::follow): Qt would send
    // every header again wherever one points, and a stream would take the
    // first hop's status for the answer's.
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    r.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    for (const auto &[name, value] : request.headers)
        r.setRawHeader(name, value);
    return r;
}

QCoro::Task<HttpResponse> QtHttpTransport::send(HttpRequest request, CancelToken token)
{
    token.throwIfCancelled();
    const qsizetype limit = request.maxBodyBytes;
    // The task in a statement of its own: GCC 12 destroys twice a temporary
    // (the request) that shares a statement with co_await.
    QCoro::Task<std::unique_ptr<QtHttpStream>> followed = follow(std::move(request), token, true);
    std::unique_ptr<QtHttpStream> stream = co_await std::move(followed);

    const auto tooLarge = [limit] {
        return TransportError(QStringLiteral("the answer is larger than %1 bytes").arg(limit));
    };
    bool lengthOk = false;
    const qlonglong announced = stream->rawHeader("Content-Length").trimmed().toLongLong(&lengthOk);
    if (lengthOk && announced > limit)
        throw tooLarge();
    HttpResponse response;
    while (const std::optional<QByteArray> chunk = co_await stream->read(token)) {
        if (chunk->size() > limit - response.body.size())
            throw tooLarge();
        response.body += *chunk;
    }
    response.status = stream->status();
    response.headers = stream->headers();
    co_return response;
}

QCoro::Task<std::unique_ptr<HttpStream>> QtHttpTransport::openStream(HttpRequest request, CancelToken token)
{
    token.throwIfCancelled();
    QCoro::Task<std::unique_ptr<QtHttpStream>> followed = follow(std::move(request), token, false);
    std::unique_ptr<QtHttpStream> stream = co_await std::move(followed);
    co_return stream;
}

QtHttpStream::QtHttpStream(QNetworkReply *reply) : m_reply(reply)
{
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] { m_wakeup.wake(); });
    connect(m_reply, &QNetworkReply::readyRead, this, [this] { m_wakeup.wake(); });
    connect(m_reply, &QNetworkReply::finished, this, [this] { m_wakeup.wake(); });
}

QtHttpStream::~QtHttpStream()
{
    disconnect(m_reply, nullptr, this, nullptr);
    if (!m_reply->isFinished())
        m_reply->abort();
    m_reply->deleteLater();
}

void QtHttpStream::setDeadline(std::chrono::milliseconds deadline)
{
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    QNetworkReply *reply = m_reply;
    connect(timer, &QTimer::timeout, reply, [reply] {
        if (!reply->isFinished())
            failLater(reply, Failure::Deadline);
    });
    timer->start(deadline);
}

int QtHttpStream::status() const
{
    return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

qint64 QtHttpStream::announcedLength() const
{
    bool ok = false;
    const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    return ok && length >= 0 ? length : -1;
}

QByteArray QtHttpStream::rawHeader(const QByteArray &name) const
{
    return m_reply->rawHeader(name);
}

HttpHeaders QtHttpStream::headers() const
{
    HttpHeaders out;
    for (const auto &pair : m_reply->rawHeaderPairs())
        out.append(pair);
    return out;
}

void QtHttpStream::throwIfFailed() const
{
    if (!m_reply->isFinished())
        return;
    if (failureOf(m_reply) != Failure::None || !m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()
        || isCutOff(m_reply->error()))
        throw transportError(m_reply);
}

QCoro::Task<> QtHttpStream::waitForChange(const CancelToken &token)
{
    token.throwIfCancelled();
    {
        // Aborting finishes the reply, which wakes the wait.
        QNetworkReply *reply = m_reply;
        CancelHookScope hook(token, [reply] { QMetaObject::invokeMethod(reply, [reply] { reply->abort(); }); });
        co_await m_wakeup.wait();
    }
    token.throwIfCancelled();
}

QCoro::Task<> QtHttpStream::waitForStatus(CancelToken token)
{
    while (!m_reply->isFinished() && !m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        co_await waitForChange(token);
    token.throwIfCancelled();
    if (failureOf(m_reply) != Failure::None || !m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        throw transportError(m_reply);
}

QCoro::Task<std::optional<QByteArray>> QtHttpStream::read(CancelToken token)
{
    for (;;) {
        token.throwIfCancelled();
        if (failureOf(m_reply) != Failure::None && m_reply->isFinished())
            throwIfFailed();
        if (m_reply->bytesAvailable() > 0)
            co_return m_reply->readAll();
        if (m_reply->isFinished()) {
            throwIfFailed();
            co_return std::nullopt;
        }
        co_await waitForChange(token);
    }
}

} // namespace Velto::Platform

#include "moc_QtHttpTransport.cpp"
