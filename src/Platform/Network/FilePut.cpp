/*
 * Uploads a file or a byte array with one HTTP PUT and reduces the result to a PutOutcome. Both
 * entry points check the address and the cancel token, open a body device and pass it to send(),
 * which starts the request and suspends until the reply finishes. Meanwhile progress signals feed
 * a StallWatchdog that a timer polls. A stall and a cancellation both end in abort(), which
 * finishes the reply and so resumes the coroutine at the same place as a normal answer.
 */
#include "Platform/Network/FilePut.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include <memory>

namespace Velto::Platform {

StallWatchdog::StallWatchdog(std::chrono::milliseconds limit, std::chrono::milliseconds afterSendLimit, Time start)
    : m_limit(limit), m_afterSendLimit(afterSendLimit), m_last(start)
{
}

void StallWatchdog::reported(qint64 sent, qint64 expected, Time now)
{
    std::lock_guard lock(m_lock);
    m_last = now;
    // An expected size of 0 or below, such as Qt's -1 for an unknown length, never counts as all
    // sent, so the shorter-phase limit m_limit stays in force.
    m_allSent = expected > 0 && sent >= expected;
}

bool StallWatchdog::check(Time now)
{
    std::lock_guard lock(m_lock);
    // Once fired, later checks return false, so the caller aborts a single time; fired() keeps the
    // fact for the outcome.
    if (m_fired)
        return false;
    // The comparison is strict: with a limit of 30000 ms, a gap of exactly 30000 doesn't fire and
    // 30001 does.
    if (now - m_last > (m_allSent ? m_afterSendLimit : m_limit)) {
        m_fired = true;
        return true;
    }
    return false;
}

bool StallWatchdog::fired() const
{
    std::lock_guard lock(m_lock);
    return m_fired;
}

FilePut::FilePut(Limits limits) : m_limits(limits), m_manager(new QNetworkAccessManager) {}

FilePut::~FilePut()
{
    delete m_manager;
}

bool FilePut::allowed(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QCoro::Task<PutOutcome> FilePut::put(QString path, QUrl url, Progress progress, CancelToken cancel,
                                     QByteArray contentType)
{
    if (!allowed(url))
        co_return PutOutcome::failed(QString::fromUtf8("The upload address is not secure."));
    if (cancel.isCancelled())
        co_return PutOutcome::failed(QString::fromUtf8("Operation canceled"));

    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        co_return PutOutcome::failed(file->errorString());
    co_return co_await send(file.release(), url, contentType, progress, cancel);
}

QCoro::Task<PutOutcome> FilePut::putBytes(QByteArray data, QUrl url, QByteArray contentType, CancelToken cancel)
{
    if (!allowed(url))
        co_return PutOutcome::failed(QString::fromUtf8("The upload address is not secure."));
    if (cancel.isCancelled())
        co_return PutOutcome::failed(QString::fromUtf8("Operation canceled"));
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    // send() takes the progress function by reference, so this empty one must live in this frame
    // until the await ends.
    const Progress none;
    co_return co_await send(buffer.release(), url, contentType, none, cancel);
}

QCoro::Task<PutOutcome> FilePut::send(QIODevice *body, QUrl url, QByteArray contentType, const Progress &progress,
                                      CancelToken cancel)
{
    std::unique_ptr<QIODevice> file(body);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setTransferTimeout(int(m_limits.transferTimeout.count()));
    // A redirect is not followed, so the body goes only to the address that allowed() checked; a
    // 302 comes back as a status outcome.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // HTTP/2 would need the body buffered for a possible replay; the PUT
    // must stream.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    QPointer<QNetworkReply> reply = m_manager->put(request, file.get());
    // Qt reads the body while the transfer runs, so it must live as long as the reply. As the
    // reply's child it is freed with it, and the release() below keeps the unique_ptr from
    // deleting it too.
    file->setParent(reply);
    QIODevice *owned = file.release();
    Q_UNUSED(owned);

    // Shared ownership lets the lambdas below hold the watchdog until the reply is destroyed,
    // which happens after this coroutine has returned.
    auto watchdog =
        std::make_shared<StallWatchdog>(m_limits.stall, m_limits.afterSend, std::chrono::steady_clock::now());
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [watchdog, progress](qint64 sent, qint64 expected) {
        // Qt signals (0, 0) once the reply is done; it is
        // no report of bytes sent.
        if (sent == 0 && expected == 0)
            return;
        watchdog->reported(sent, expected, std::chrono::steady_clock::now());
        if (progress)
            progress(sent, expected);
    });
    auto *timer = new QTimer(reply);
    timer->setInterval(int(m_limits.checkEvery.count()));
    QObject::connect(timer, &QTimer::timeout, reply, [watchdog, reply] {
        if (watchdog->check(std::chrono::steady_clock::now()) && reply)
            reply->abort();
    });
    timer->start();
    const int hook = cancel.onCancel([reply] {
        // invokeMethod runs the abort in the reply's own thread, whichever thread cancels.
        QMetaObject::invokeMethod(reply, [reply] {
            if (reply)
                reply->abort();
        });
    });

    // A reply that has already finished won't signal again, so waiting for it would never end.
    if (!reply->isFinished())
        co_await qCoro(reply.data(), &QNetworkReply::finished);
    cancel.removeHook(hook);
    timer->stop();

    PutOutcome outcome;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An HTTP status wins over an error or a stall, since the server did answer: 204 gives done,
    // 403 gives status 403. The watchdog is asked only when there was no status, to tell its own
    // abort from other failures.
    if (reply->error() == QNetworkReply::NoError || (status.isValid() && status.toInt() > 0)) {
        const int code = status.isValid() ? status.toInt() : 0;
        outcome = code >= 200 && code <= 299 ? PutOutcome::done() : PutOutcome::withStatus(code);
    } else if (watchdog->fired()) {
        outcome = PutOutcome::stalled();
    } else {
        outcome = PutOutcome::failed(reply->errorString());
    }
    // Deletion is deferred because this code may be resumed from within the reply's finished
    // signal.
    reply->deleteLater();
    co_return outcome;
}

} // namespace Velto::Platform
