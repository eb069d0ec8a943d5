#include "Platform/Http/QtHttpTransport.h"

#include <QCoro/QCoroNetworkReply>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <memory>

namespace Velto::Platform {

namespace {
// The status wins over QNetworkReply's error: Qt reports every 4xx and 5xx as
// an error too. A reply cut off mid-body is a transport failure.
bool isCutOff(QNetworkReply::NetworkError error)
{
    return error == QNetworkReply::RemoteHostClosedError || error == QNetworkReply::TimeoutError
           || error == QNetworkReply::OperationCanceledError || error == QNetworkReply::NetworkSessionFailedError
           || error == QNetworkReply::UnknownNetworkError;
}

TransportError transportError(const QNetworkReply *reply)
{
    const auto error = reply->error();
    return TransportError(reply->errorString(),
                          error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError);
}

QNetworkReply *startReply(QNetworkAccessManager *manager, const HttpRequest &request)
{
    const QNetworkRequest r = QtHttpTransport::toNetworkRequest(request);
    return request.body ? manager->sendCustomRequest(r, request.method, *request.body)
                        : manager->sendCustomRequest(r, request.method);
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
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    r.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    for (const auto &[name, value] : request.headers)
        r.setRawHeader(name, value);
    return r;
}

QCoro::Task<HttpResponse> QtHttpTransport::send(HttpRequest request, CancelToken token)
{
    token.throwIfCancelled();
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(startReply(m_manager, request),
                                                                    [](QNetworkReply *p) { p->deleteLater(); });
    {
        QNetworkReply *raw = reply.get();
        CancelHookScope hook(token, [raw] { raw->abort(); });
        if (!raw->isFinished())
            co_await qCoro(raw).waitForFinished();
    }
    token.throwIfCancelled();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || isCutOff(reply->error()))
        throw transportError(reply.get());
    HttpResponse response;
    response.status = status.toInt();
    response.body = reply->readAll();
    for (const auto &pair : reply->rawHeaderPairs())
        response.headers.append(pair);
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

int QtHttpStream::status() const
{
    return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

void QtHttpStream::throwIfFailed() const
{
    if (!m_reply->isFinished())
        return;
    if (!m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() || isCutOff(m_reply->error()))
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
    if (!m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        throw transportError(m_reply);
}

QCoro::Task<std::optional<QByteArray>> QtHttpStream::read(CancelToken token)
{
    for (;;) {
        token.throwIfCancelled();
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
