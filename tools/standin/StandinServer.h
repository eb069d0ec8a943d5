#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QPair>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>
#include <QtHttpServer/QAbstractHttpServer>
#include <QtNetwork/QHostAddress>

#include <deque>
#include <functional>
#include <optional>
#include <tuple>
#include <vector>

namespace Velto::Standin {

using Headers = QList<QPair<QByteArray, QByteArray>>;

/// One request as the stand-in received it.
struct RecordedRequest {
    QByteArray method;
    QString path;
    /// The path as sent, percent-encoding kept ("%2F" inside one segment).
    QString rawPath;
    QUrlQuery query;
    Headers headers;
    QByteArray body;

    /// The first header of that name (any case), or empty.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

/// How the stand-in answers one request.
struct Reply {
    int status = 200;
    Headers headers;
    QByteArray body;
    /// Wait before the answer starts.
    int delayMs = 0;
    /// Announce the whole body but close the connection after this many bytes.
    std::optional<qsizetype> cutAfterBytes;
    /// Write the body one byte at a time with this pause between bytes (a
    /// slow or hostile server dripping its answer).
    int dripMs = 0;

    /// A server-sent event stream: each chunk is written after its pause, then
    /// the connection closes (or stays open with holdOpen until the client goes).
    struct Chunk {
        QByteArray bytes;
        int pauseMs = 0;
    };
    std::vector<Chunk> stream;
    bool holdOpen = false;

    /// An answer worked out elsewhere: `later` is handed a callback that
    /// sends the reply it is given (or drops it when the client has gone).
    using Answer = std::function<void(Reply)>;
    std::function<void(Answer)> later;

    static Reply json(const QJsonValue &body, int status = 200);
    static Reply raw(int status, QByteArray body, QByteArray contentType = "application/json");
    static Reply noContent();
    static Reply eventStream(std::vector<Chunk> chunks, int status = 200);
    /// A redirect (301, 302, 307, 308) to `location`.
    static Reply redirect(const QUrl &location, int status = 302);
    /// An answer `work` gives later, through the callback it is handed.
    static Reply deferred(std::function<void(Answer)> work);
};

using Handler = std::function<Reply(const RecordedRequest &)>;

// Helpers every service shares.

/// An error answer as the service gives it: {"detail": <detail>}.
Reply problem(int status, const QString &detail);
/// 401 {"detail": "Not authenticated"}: no signed-in account.
Reply unauthorized();
/// A small HTML page for a browser (sign-in, connecting an integration);
/// with `refreshTo`, the page sends the browser on there at once.
Reply htmlPage(const QString &title, const QString &body, const QString &refreshTo = {});
/// The body as a JSON object; none when it is not one.
std::optional<QJsonObject> bodyObject(const RecordedRequest &request);
/// A raw path's segments, each percent-decoded on its own, so an encoded "/"
/// stays inside its segment.
QStringList segments(const QString &rawPath);

/// The local stand-in of the Velto service: a real HTTP/1.1 server on
/// loopback that tests script endpoint by endpoint. It records every
/// request. An endpoint answers, in order: its queued one-shot replies, else
/// its standing reply or handler, else 404 {"detail": "Not Found"}.
class StandinServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit StandinServer(QObject *parent = nullptr);
    ~StandinServer() override;

    /// Listens on `address` (127.0.0.1 unless told; any loopback address such
    /// as 127.0.0.2 stands for a second host); port 0 picks a free one.
    /// Returns the port, 0 on failure.
    quint16 start(quint16 port = 0, const QHostAddress &address = QHostAddress(QHostAddress::LocalHost));
    quint16 port() const { return m_port; }
    /// "http://<address>:<port>"
    QUrl baseUrl() const;

    /// The standing answer of `method path` (replaces an earlier one).
    void on(const QByteArray &method, const QString &path, Reply reply);
    void on(const QByteArray &method, const QString &path, Handler handler);
    /// An answer used once, before the standing one; several queue up.
    void once(const QByteArray &method, const QString &path, Reply reply);
    /// Answers every path under `prefix` that has no answer of its own.
    void onPrefix(const QByteArray &method, const QString &prefix, Handler handler);
    /// Answers every path, as sent (percent-encoding kept), that `pattern`
    /// matches whole; tried before the prefixes, so a sub-resource of a
    /// path another prefix owns (".../{id}/grants") can have its own answer.
    void onMatch(const QByteArray &method, const QRegularExpression &pattern, Handler handler);
    void clearScript();

    QList<RecordedRequest> requests() const { return m_requests; }
    QList<RecordedRequest> requests(const QByteArray &method, const QString &path) const;
    void clearRequests() { m_requests.clear(); }
    /// Connections whose peer went away before the answer was complete.
    int abandonedConnections() const { return m_abandoned; }

signals:
    void requestReceived(const Velto::Standin::RecordedRequest &request);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    Reply replyFor(const RecordedRequest &request);
    void send(QTcpSocket *socket, const Reply &reply);
    void writeStream(QTcpSocket *socket, std::shared_ptr<Reply> reply, size_t index);
    void drip(QTcpSocket *socket, std::shared_ptr<Reply> reply, qsizetype index);

    quint16 m_port = 0;
    QHostAddress m_address{QHostAddress::LocalHost};
    QList<RecordedRequest> m_requests;
    QMap<QString, Handler> m_standing;
    QMap<QString, std::deque<Reply>> m_once;
    QList<QPair<QString, Handler>> m_prefixes;
    struct Match {
        QByteArray method;
        QRegularExpression pattern;
        Handler handler;
    };
    QList<Match> m_matches;
    int m_abandoned = 0;
};

} // namespace Velto::Standin
