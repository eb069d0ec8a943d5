/*
 * Checks how a socket's traffic and endings reach the app: the error classifier by table, then a
 * real QtWebSocket against a scripted local peer, and last messages around the size limit sent by
 * a plain QWebSocketServer. The fixture starts the peer before each of its tests; a test sets the
 * script and connects the signals before it opens the socket, since the scripts here play on
 * connect. Results arrive through signals into lists, so tests wait for a condition before they
 * check.
 */
#include "Platform/WebSocket/QtWebSocket.h"

#include "SpeechPeer.h"
#include "Support/RunTask.h"

#include <QtNetwork/QTcpServer>
#include <QtWebSockets/QWebSocket>
#include <QtWebSockets/QWebSocketServer>

#include <gtest/gtest.h>

using namespace Velto;
using namespace Velto::Platform;
using Velto::Standin::SpeechPeer;
using Kind = WebSocketError::Kind;
using E = QAbstractSocket::SocketError;

namespace {

TEST(WebSocketErrorTable, ClassifiesQtErrors)
{
    struct Case {
        E error;
        bool reachedPeer;
        int closeCode;
        Kind kind;
        QString code;
    };
    // The code is a word for offline and timeout, else a number: the close code when there is one,
    // otherwise Qt's error number. UnknownSocketError is -1, so it gives "-1" with close code 0
    // but "4001" with 4001. ConnectionRefusedError is listed twice because reachedPeer decides it:
    // false is offline, true is dropped with its own number, 0.
    const QList<Case> cases{
        {E::HostNotFoundError, false, 0, Kind::Offline, "offline"},
        {E::ConnectionRefusedError, false, 0, Kind::Offline, "offline"},
        {E::RemoteHostClosedError, true, 0, Kind::Offline, "offline"},
        {E::NetworkError, true, 0, Kind::Offline, "offline"},
        {E::SocketTimeoutError, true, 0, Kind::Timeout, "timeout"},
        // The peer refused the handshake (an expired token): never offline.
        {E::ConnectionRefusedError, true, 0, Kind::Dropped, "0"},
        {E::SslHandshakeFailedError, true, 0, Kind::Dropped, QString::number(int(E::SslHandshakeFailedError))},
        {E::UnknownSocketError, true, 0, Kind::Dropped, "-1"},
        {E::UnknownSocketError, true, 4001, Kind::Dropped, "4001"},
    };
    for (const Case &c : cases) {
        const WebSocketError e = classifySocketError(c.error, c.reachedPeer, c.closeCode);
        EXPECT_EQ(e.kind, c.kind) << int(c.error);
        EXPECT_EQ(e.code(), c.code) << int(c.error);
    }
}

class QtWebSocketTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(peer.start(), 0); }
    QUrl url(const QString &token = "good") const
    {
        QUrl u = peer.url();
        u.setPath("/v3/ws");
        u.setQuery("token=" + token);
        return u;
    }
    // Has to run before open(), or early signals are lost. A test that leaves it out keeps the
    // lists empty, and a check such as errors.isEmpty() would then prove nothing.
    void watch()
    {
        QObject::connect(&socket, &WebSocket::opened, [this] { opened = true; });
        QObject::connect(&socket, &WebSocket::textReceived, [this](const QString &t) { texts << t; });
        QObject::connect(&socket, &WebSocket::failed, [this](const WebSocketError &e) { errors << e; });
    }

    SpeechPeer peer{[](const QString &t) { return t == "good"; }};
    QtWebSocket socket;
    bool opened = false;
    QStringList texts;
    QList<WebSocketError> errors;
};

TEST_F(QtWebSocketTest, SendsAndClosesWithNormalClosure)
{
    peer.setScript({SpeechPeer::Step::onConnect({SpeechPeer::Action::text(SpeechPeer::begin())})});
    watch();
    EXPECT_FALSE(Testing::runTask(socket.sendText("early"))); // not connected yet
    socket.open(url());
    ASSERT_TRUE(Testing::waitUntil([&] { return !texts.isEmpty(); }));
    EXPECT_EQ(socket.closeCode(), 0); // no close frame yet (QWebSocket itself reads 1000)
    EXPECT_TRUE(Testing::runTask(socket.sendBinary(QByteArray(3200, 'x'))));
    EXPECT_TRUE(Testing::runTask(socket.sendText(QStringLiteral(R"({"type":"Terminate"})"))));
    // The text went out after the binary message and WebSocket keeps the order, so once the text
    // is there the 3200 bytes are too and frames can be compared below.
    ASSERT_TRUE(Testing::waitUntil([&] { return peer.connections().last().texts.size() == 1; }));
    socket.close();
    // Sending is refused as soon as close() was called, without waiting for the peer's side to
    // end.
    EXPECT_FALSE(Testing::runTask(socket.sendText("late")));
    ASSERT_TRUE(Testing::waitUntil([&] { return peer.connections().last().ended; }));
    EXPECT_EQ(peer.connections().last().closeCode, 1000);
    EXPECT_EQ(peer.connections().last().frames, QList<QByteArray>{QByteArray(3200, 'x')});
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(QtWebSocketTest, EndingsAreClassified)
{
    struct Case {
        const char *name;
        QString token;
        QList<SpeechPeer::Step> script;
        Kind kind;
        int closeCode;
        QString code;
    };
    // Only the first case has a close frame, so only it has a close code. The refused handshake
    // fails before WebSocket frames exist: closeCode stays 0 and code() gives the HTTP status 401
    // instead.
    const QList<Case> cases{
        {"close frame",
         "good",
         {SpeechPeer::Step::onConnect({SpeechPeer::Action::close(1008)})},
         Kind::Dropped,
         1008,
         "1008"},
        {"abrupt drop",
         "good",
         {SpeechPeer::Step::onConnect({SpeechPeer::Action::drop(50)})},
         Kind::Offline,
         0,
         "offline"},
        {"refused handshake", "expired", {}, Kind::Dropped, 0, "401"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        peer.setScript(c.script);
        QtWebSocket s;
        QList<WebSocketError> got;
        QObject::connect(&s, &WebSocket::failed, [&](const WebSocketError &e) { got << e; });
        s.open(url(c.token));
        ASSERT_TRUE(Testing::waitUntil([&] { return !got.isEmpty(); }));
        EXPECT_EQ(got.first().kind, c.kind);
        EXPECT_EQ(got.first().closeCode, c.closeCode);
        EXPECT_EQ(got.first().code(), c.code);
        EXPECT_EQ(s.closeCode(), c.closeCode);
        // Gives a second failure still in the event queue its chance to arrive before the count is
        // checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(got.size(), 1);
    }
}

TEST_F(QtWebSocketTest, AClosedPortIsOffline)
{
    // Port 0 lets the system pick a free port; closing the probe then leaves a port where nothing
    // listens, so the connection is refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    QUrl closed = url();
    closed.setPort(probe.serverPort());
    probe.close();
    watch();
    socket.open(closed);
    ASSERT_TRUE(Testing::waitUntil([&] { return !errors.isEmpty(); }));
    EXPECT_EQ(errors.first().kind, Kind::Offline);
    EXPECT_FALSE(opened);
}

// A message past the limit, in one frame or in many, ends the socket with a
// failure and is never handed on; one at the limit arrives.
TEST(QtWebSocketLimit, AMessagePastTheLimitEndsTheSocket)
{
    struct Case {
        const char *name;
        qint64 size;
        qint64 frame;
        bool arrives;
    };
    const qint64 max = kMaxIncomingMessageBytes;
    const Case cases[] = {
        {"at the limit", max, max, true},
        {"one frame past it", max + 1, max + 1, false},
        {"many frames past it", max + 1, 256 * 1024, false},
        {"far past it", 8 * max, 512 * 1024, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWebSocketServer server(QStringLiteral("big"), QWebSocketServer::NonSecureMode);
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server, &QWebSocketServer::newConnection, &server, [&] {
            QWebSocket *peer = server.nextPendingConnection();
            // Qt would otherwise split the message at its own default frame size, and the
            // one-frame case might not test one frame.
            peer->setOutgoingFrameSize(quint64(c.frame));
            // One ASCII letter is one byte in UTF-8, so the count of characters is also the
            // message's size in bytes.
            peer->sendTextMessage(QString(qsizetype(c.size), u'x'));
        });
        QtWebSocket socket;
        QList<qsizetype> texts;
        QList<WebSocketError> errors;
        QObject::connect(&socket, &WebSocket::textReceived, [&](const QString &t) { texts << t.size(); });
        QObject::connect(&socket, &WebSocket::failed, [&](const WebSocketError &e) { errors << e; });
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(server.serverPort())));
        ASSERT_TRUE(
            Testing::waitUntil([&] { return !texts.isEmpty() || !errors.isEmpty(); }, std::chrono::seconds(20)));
        if (c.arrives) {
            EXPECT_EQ(texts, QList<qsizetype>{qsizetype(c.size)});
            EXPECT_TRUE(errors.isEmpty());
        } else {
            EXPECT_TRUE(texts.isEmpty());
            ASSERT_EQ(errors.size(), 1);
            EXPECT_EQ(errors.first().kind, Kind::Dropped);
            // 1009 is the protocol's code for a message too big.
            EXPECT_EQ(errors.first().closeCode, 1009);
        }
    }
}

} // namespace
