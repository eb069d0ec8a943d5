/*
 * Runs a scriptable HTTP server that records each request and answers it from what was registered
 * beforehand. handleRequest stores and announces the request, asks replyFor for a Reply, and send
 * writes that Reply as raw HTTP, handing event streams to writeStream and slow bodies to drip.
 * Answers that wait run from timers or from a callback, and the client may be gone by then, so the
 * socket is held in a QPointer and checked before writing. m_abandoned counts the waiting answers
 * that lost their socket. The free functions and static Reply makers build what handlers return.
 */
#include "StandinServer.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtHttpServer/QHttpServerRequest>
#include <QtNetwork/QTcpSocket>

namespace Velto::Standin {

namespace {

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Connect: return "CONNECT";
    case QHttpServerRequest::Method::Trace: return "TRACE";
    default: return "UNKNOWN";
    }
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Method and path share one string, such as "GET /v1/tasks". onPrefix stores its prefix in the
// same form, so replyFor checks both with a single startsWith.
QString key(const QByteArray &method, const QString &path)
{
    return QString::fromLatin1(method) + u' ' + path;
}

} // namespace

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

// Tells a header sent with an empty value from one that was not sent; header() returns an empty
// array for both.
bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &pair : headers)
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

Reply problem(int status, const QString &detail)
{
    return Reply::json(QJsonObject{{QStringLiteral("detail"), detail}}, status);
}

Reply unauthorized()
{
    return problem(401, QStringLiteral("Not authenticated"));
}

// title and refreshTo are escaped here, but body is inserted as markup, so any plain text in it
// has to be escaped by the caller.
Reply htmlPage(const QString &title, const QString &body, const QString &refreshTo)
{
    QString head = QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>%1</title>")
                       .arg(title.toHtmlEscaped());
    if (!refreshTo.isEmpty())
        head += QStringLiteral("<meta http-equiv=\"refresh\" content=\"0;url=%1\">").arg(refreshTo.toHtmlEscaped());
    return Reply::raw(200, (head + QStringLiteral("</head><body>") + body + QStringLiteral("</body></html>")).toUtf8(),
                      "text/html; charset=utf-8");
}

std::optional<QJsonObject> bodyObject(const RecordedRequest &request)
{
    const QJsonDocument doc = QJsonDocument::fromJson(request.body);
    if (!doc.isObject())
        return std::nullopt;
    return doc.object();
}

// Splitting comes before decoding: "/v1/a%2Fb/2" gives "v1", "a/b" and "2", where decoding first
// would give four parts. Doubled or trailing slashes add no empty segment.
QStringList segments(const QString &rawPath)
{
    QStringList out;
    for (const QString &part : rawPath.split(u'/', Qt::SkipEmptyParts))
        out << QUrl::fromPercentEncoding(part.toLatin1());
    return out;
}

Reply Reply::json(const QJsonValue &body, int status)
{
    Reply r;
    r.status = status;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    if (body.isObject())
        r.body = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    else if (body.isArray())
        r.body = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    else {
        // toJson needs an object or array at the root, so a bare value is written inside an array
        // and the brackets are cut off: the string x becomes ["x"], 5 bytes, and mid(1, 3) leaves
        // "x" with its quotes.
        QByteArray wrapped = QJsonDocument(QJsonArray{body}).toJson(QJsonDocument::Compact);
        r.body = wrapped.mid(1, wrapped.size() - 2);
    }
    return r;
}

Reply Reply::raw(int status, QByteArray body, QByteArray contentType)
{
    Reply r;
    r.status = status;
    r.body = std::move(body);
    if (!contentType.isEmpty())
        r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray(contentType)));
    return r;
}

Reply Reply::noContent()
{
    Reply r;
    r.status = 204;
    return r;
}

// A non-empty chunk list is what makes send treat a reply as a stream; with no chunks it goes out
// as an ordinary reply of length 0.
Reply Reply::eventStream(std::vector<Chunk> chunks, int status)
{
    Reply r;
    r.status = status;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/event-stream")));
    r.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-cache")));
    r.stream = std::move(chunks);
    return r;
}

// The status, headers and body of the Reply made here are not sent: handleRequest tests later
// first and sends the Reply given to the callback.
Reply Reply::deferred(std::function<void(Answer)> work)
{
    Reply r;
    r.later = std::move(work);
    return r;
}

Reply Reply::redirect(const QUrl &location, int status)
{
    Reply r;
    r.status = status;
    r.headers.append(qMakePair(QByteArray("Location"), location.toEncoded()));
    return r;
}

StandinServer::StandinServer(QObject *parent) : QAbstractHttpServer(parent) {}
StandinServer::~StandinServer() = default;

// With port 0 the system picks the port, so m_port keeps what listen() returned. baseUrl() is
// therefore only useful after a start() that returned non-zero.
quint16 StandinServer::start(quint16 port, const QHostAddress &address)
{
    m_address = address;
    m_port = listen(address, port);
    return m_port;
}

QUrl StandinServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://%1:%2").arg(m_address.toString()).arg(m_port));
}

void StandinServer::on(const QByteArray &method, const QString &path, Reply reply)
{
    m_standing.insert(key(method, path), [reply](const RecordedRequest &) { return reply; });
}

void StandinServer::on(const QByteArray &method, const QString &path, Handler handler)
{
    m_standing.insert(key(method, path), std::move(handler));
}

void StandinServer::once(const QByteArray &method, const QString &path, Reply reply)
{
    m_once[key(method, path)].push_back(std::move(reply));
}

void StandinServer::onPrefix(const QByteArray &method, const QString &prefix, Handler handler)
{
    m_prefixes.append({key(method, prefix), std::move(handler)});
}

void StandinServer::onMatch(const QByteArray &method, const QRegularExpression &pattern, Handler handler)
{
    m_matches.append(
        {method, QRegularExpression(QRegularExpression::anchoredPattern(pattern.pattern())), std::move(handler)});
}

void StandinServer::clearScript()
{
    m_matches.clear();
    m_standing.clear();
    m_once.clear();
    m_prefixes.clear();
}

QList<RecordedRequest> StandinServer::requests(const QByteArray &method, const QString &path) const
{
    QList<RecordedRequest> out;
    for (const auto &r : m_requests)
        if (r.method == method && r.path == path)
            out << r;
    return out;
}

// Goes from the most specific source to the least: queued replies, the exact path, whole-path
// patterns, then prefixes. Patterns and prefixes are tried in the order they were registered and
// the first match wins, so a longer prefix must be registered before a shorter one that covers it.
// Patterns see rawPath; the other lookups use the decoded path.
Reply StandinServer::replyFor(const RecordedRequest &request)
{
    const QString k = key(request.method, request.path);
    auto queued = m_once.find(k);
    // A drained queue stays in the map, so finding the key does not yet mean there is a reply to
    // take.
    if (queued != m_once.end() && !queued->empty()) {
        Reply r = std::move(queued->front());
        queued->pop_front();
        return r;
    }
    if (auto it = m_standing.constFind(k); it != m_standing.constEnd())
        return (*it)(request);
    for (const Match &match : m_matches)
        if (match.method == request.method && match.pattern.match(request.rawPath).hasMatch())
            return match.handler(request);
    for (const auto &[prefix, handler] : m_prefixes)
        if (k.startsWith(prefix))
            return handler(request);
    return Reply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("Not Found")}}, 404);
}

bool StandinServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    RecordedRequest recorded;
    recorded.method = methodName(request.method());
    recorded.path = request.url().path();
    recorded.rawPath = request.url().path(QUrl::FullyEncoded);
    recorded.query = request.query();
    recorded.headers = request.headers();
    recorded.body = request.body();
    // Recorded and announced before a reply is chosen, so a directly connected slot can still
    // register the answer to this very request.
    m_requests.append(recorded);
    emit requestReceived(recorded);

    Reply reply = replyFor(recorded);
    QPointer<QTcpSocket> guard(socket);
    // For a deferred reply delayMs is not looked at, neither here nor in the answer passed back,
    // because send does not read it.
    if (reply.later) {
        // The work may outlive this server (a test ending mid-answer).
        reply.later([self = QPointer<StandinServer>(this), guard](Reply answer) {
            if (!self)
                return;
            if (guard && guard->state() == QAbstractSocket::ConnectedState)
                self->send(guard, answer);
            else
                ++self->m_abandoned;
        });
        return true;
    }
    if (reply.delayMs > 0) {
        // With this as context the timer is dropped when the server is destroyed, so the lambda
        // can use this directly. The reply is captured by copy because the local is gone when the
        // timer fires.
        QTimer::singleShot(reply.delayMs, this, [this, guard, reply] {
            if (guard && guard->state() == QAbstractSocket::ConnectedState)
                send(guard, reply);
            else
                ++m_abandoned;
        });
    } else {
        send(socket, reply);
    }
    return true;
}

void StandinServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    send(socket, Reply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("Not Found")}}, 404));
}

// The ways to answer are tested in a fixed order: stream, drip, cut, whole body. A reply with both
// dripMs and cutAfterBytes is therefore dripped in full.
void StandinServer::send(QTcpSocket *socket, const Reply &reply)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    for (const auto &[name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    if (!reply.stream.empty()) {
        // An event stream has no length: it ends when the connection closes.
        head += "Connection: close\r\n\r\n";
        socket->write(head);
        writeStream(socket, std::make_shared<Reply>(reply), 0);
        return;
    }
    // The whole body is announced even when it will be cut: 100 bytes with cutAfterBytes 10
    // announce 100, send 10 and close, which the client sees as a broken transfer.
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
    socket->write(head);
    if (reply.dripMs > 0) {
        drip(socket, std::make_shared<Reply>(reply), 0);
        return;
    }
    if (reply.cutAfterBytes) {
        socket->write(reply.body.left(*reply.cutAfterBytes));
        socket->flush();
        socket->disconnectFromHost();
        return;
    }
    socket->write(reply.body);
}

// Each timer shot writes one chunk and sets the timer for the next, so the pauses add up: 0, 100
// and 50 ms write at about 0, 100 and 150 ms. The shared Reply lives as long as this chain. A lost
// client ends it and is counted once, however many chunks were left.
void StandinServer::writeStream(QTcpSocket *socket, std::shared_ptr<Reply> reply, size_t index)
{
    if (index >= reply->stream.size()) {
        if (!reply->holdOpen)
            socket->disconnectFromHost();
        return;
    }
    QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(reply->stream[index].pauseMs, this, [this, guard, reply, index] {
        if (!guard || guard->state() != QAbstractSocket::ConnectedState) {
            ++m_abandoned;
            return;
        }
        guard->write(reply->stream[index].bytes);
        guard->flush();
        writeStream(guard, reply, index + 1);
    });
}

} // namespace Velto::Standin

namespace Velto::Standin {

// Same chain as writeStream, with one byte per shot and no pause before the first: three bytes
// with dripMs 10 leave at about 0, 10 and 20 ms. The connection is not closed at the end, since
// Content-Length already marks where the body stops.
void StandinServer::drip(QTcpSocket *socket, std::shared_ptr<Reply> reply, qsizetype index)
{
    if (index >= reply->body.size())
        return;
    QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(index == 0 ? 0 : reply->dripMs, this, [this, guard, reply, index] {
        if (!guard || guard->state() != QAbstractSocket::ConnectedState) {
            ++m_abandoned;
            return;
        }
        guard->write(reply->body.mid(index, 1));
        guard->flush();
        drip(guard, reply, index + 1);
    });
}

} // namespace Velto::Standin

#include "moc_StandinServer.cpp"
