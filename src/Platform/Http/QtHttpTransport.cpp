#include "Platform/Http/QtHttpTransport.h"

#include <QtCore/QTimer>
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
enum class Failure { None, Redirect, Deadline };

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
    case Failure::Redirect:
        return TransportError(QStringLiteral("refused a redirect to another origin"));
    case Failure::Deadline:
        return TransportError(QStringLiteral("the answer took too long"), true);
    case Failure::None:
        break;
    }
    const auto error = reply->error();
    // The request went out and what came back was no HTTP answer: Qt drops
    // a connection whose first line is not an HTTP status line.
    const bool sent = reply->property(kSentProperty).toBool();
    const bool notHttp = !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() &&
                         (error == QNetworkReply::ProtocolFailure || error == QNetworkReply::ProtocolUnknownError ||
                          error == QNetworkReply::ProtocolInvalidOperationError ||
                          (sent && error == QNetworkReply::RemoteHostClosedError));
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
    // Qt sends every header of the request again to wherever a redirect
    // points, the bearer token included; each redirect is checked here.
    // (The reply's url() already names the target when it asks.)
    const bool withToken = carriesToken(request);
    auto current = std::make_shared<QUrl>(request.url);
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, withToken, current](const QUrl &target) {
        const QUrl to = current->resolved(target);
        const bool allowed = withToken ? sameOrigin(*current, to)
                                       : !(current->scheme() == u"https" && to.scheme() != u"https");
        if (!allowed) {
            failLater(reply, Failure::Redirect);
            return;
        }
        *current = to;
        emit reply->redirectAllowed();
    });
    return reply;
}
} // namespace

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QtHttpTransport::QtHttpTransport(QObject *parent)
    : QObject(parent), m_manager(new QNetworkAccessManager(this))
{
    // An unanswered 401 challenge lets the reply finish with its status.
    m_manager->setAutoDeleteReplies(false);
}

QtHttpTransport::~QtHttpTransport() = default;

QNetworkRequest QtHttpTransport::toNetworkRequest(const HttpRequest &request)
{
    QNetworkRequest r(request.url);
    r.setTransferTimeout(int(request.timeout.count()));
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    r.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    for (const auto &[name, value] : request.headers)
        r.setRawHeader(name, value);
    return r;
}

QCoro::Task<HttpResponse> QtHttpTransport::send(HttpRequest request, CancelToken token)
{
    token.throwIfCancelled();
    const qsizetype limit = request.maxBodyBytes;
    auto stream = std::make_unique<QtHttpStream>(startReply(m_manager, request));
    if (request.deadline)
        stream->setDeadline(*request.deadline);
    co_await stream->waitForStatus(token);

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
    auto stream = std::make_unique<QtHttpStream>(startReply(m_manager, request));
    co_await stream->waitForStatus(token);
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
