#include "Platform/Http/QtHttpTransport.h"

#include <QCoro/QCoroNetworkReply>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <memory>

namespace Velto::Platform {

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
    const QNetworkRequest r = toNetworkRequest(request);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        request.body ? m_manager->sendCustomRequest(r, request.method, *request.body)
                     : m_manager->sendCustomRequest(r, request.method),
        [](QNetworkReply *p) { p->deleteLater(); });
    {
        QNetworkReply *raw = reply.get();
        CancelHookScope hook(token, [raw] { raw->abort(); });
        if (!raw->isFinished())
            co_await qCoro(raw).waitForFinished();
    }
    token.throwIfCancelled();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The status wins over QNetworkReply's error: Qt reports every 4xx and
    // 5xx as an error too. A reply cut off mid-body is a transport failure.
    const auto error = reply->error();
    const bool cutOff = error == QNetworkReply::RemoteHostClosedError || error == QNetworkReply::TimeoutError
                        || error == QNetworkReply::OperationCanceledError
                        || error == QNetworkReply::NetworkSessionFailedError
                        || error == QNetworkReply::UnknownNetworkError;
    if (!status.isValid() || cutOff)
        throw TransportError(reply->errorString(), error == QNetworkReply::TimeoutError
                                                       || error == QNetworkReply::OperationCanceledError);
    HttpResponse response;
    response.status = status.toInt();
    response.body = reply->readAll();
    for (const auto &pair : reply->rawHeaderPairs())
        response.headers.append(pair);
    co_return response;
}

} // namespace Velto::Platform
