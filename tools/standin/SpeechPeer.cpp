/*
 * Accepts TCP connections on loopback, judges each upgrade request itself, then drives the
 * accepted WebSockets from one of several sources of answers. inspect() appends a record plus its
 * slots in the parallel lists, and onSocket() later pairs the opened socket with that index and
 * wires up its frames. A script goes first; without one, a Seed, the self-test, hearing or the
 * seeded sentence answers, tried in that order when the socket opens. Timers and handlers remember
 * connections by index, so entries in these lists are appended and never removed. Answers pass
 * through perform(), apart from an immediate "Begin", and it ignores a connection that has ended.
 */
#include "SpeechPeer.h"

#include "HeardSpeech.h"
#include "Hearing.h"
#include "SelfTestSeed.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTextStream>
#include <QtCore/QTimer>
#include <QtCore/QUrlQuery>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtWebSockets/QWebSocket>
#include <QtWebSockets/QWebSocketServer>

#include <algorithm>
#include <utility>

namespace Velto::Standin {

namespace {

// What the hand-run peer hears, a word per five frames (half a second).
const QStringList &sentence()
{
    static const QStringList words{QStringLiteral("the"),   QStringLiteral("stand-in"), QStringLiteral("heard"),
                                   QStringLiteral("every"), QStringLiteral("word"),     QStringLiteral("you"),
                                   QStringLiteral("said")};
    return words;
}

constexpr int framesPerWord = 5;
// Bounds how much of an unfinished request head inspect() will wait for before it gives the
// connection up.
constexpr qint64 maxHandshakeBytes = 16 * 1024;

QString compact(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace

// The first match wins when a name is repeated. nullopt means the name is absent, while a name
// with no value gives an empty string, and inspect() relies on that difference for
// "language_codes".
std::optional<QString> SpeechPeer::Record::item(const QString &name) const
{
    for (const auto &[k, v] : query)
        if (k == name)
            return v;
    return std::nullopt;
}

QString SpeechPeer::begin()
{
    return compact(
        {{QStringLiteral("type"), QStringLiteral("Begin")}, {QStringLiteral("id"), QStringLiteral("standin")}});
}

QString SpeechPeer::termination()
{
    return compact({{QStringLiteral("type"), QStringLiteral("Termination")}});
}

// Each word lasts 250 ms and the next starts 300 ms after it, so "you said" from 0 gives 0-250 and
// 300-550. seededTurn() rewrites these times when a lag is set.
QString SpeechPeer::turn(int order, const QString &transcript, bool endOfTurn, bool formatted, int startMs)
{
    QJsonArray words;
    int t = startMs;
    // Skipping empty parts makes an empty transcript yield an empty "words" array instead of one
    // blank word.
    for (const QString &w : transcript.split(u' ', Qt::SkipEmptyParts)) {
        words.append(QJsonObject{{QStringLiteral("text"), w},
                                 {QStringLiteral("start"), t},
                                 {QStringLiteral("end"), t + 250},
                                 {QStringLiteral("word_is_final"), true}});
        t += 300;
    }
    return compact({{QStringLiteral("type"), QStringLiteral("Turn")},
                    {QStringLiteral("turn_order"), order},
                    {QStringLiteral("transcript"), transcript},
                    {QStringLiteral("end_of_turn"), endOfTurn},
                    {QStringLiteral("turn_is_formatted"), formatted},
                    {QStringLiteral("words"), words}});
}

// Only m_tcp listens. m_ws is given sockets by inspect(), so no WebSocket opens without its token
// having been checked first. Both servers are children of this object.
SpeechPeer::SpeechPeer(Accept accept, QObject *parent)
    : QObject(parent), m_accept(std::move(accept)), m_tcp(new QTcpServer(this)),
      m_ws(new QWebSocketServer(QStringLiteral("velto-standin speech"), QWebSocketServer::NonSecureMode, this))
{
    connect(m_tcp, &QTcpServer::newConnection, this, &SpeechPeer::onTcp);
    connect(m_ws, &QWebSocketServer::newConnection, this, &SpeechPeer::onSocket);
}

SpeechPeer::~SpeechPeer() = default;

quint16 SpeechPeer::start(quint16 port)
{
    if (!m_tcp->listen(QHostAddress::LocalHost, port))
        return 0;
    return m_tcp->serverPort();
}

// Meaningful only after start() has succeeded, because the server port is 0 while nothing is
// listening.
QUrl SpeechPeer::url() const
{
    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_tcp->serverPort());
    return url;
}

void SpeechPeer::onTcp()
{
    // One newConnection signal can stand for several waiting connections, so the queue is drained.
    while (QTcpSocket *tcp = m_tcp->nextPendingConnection()) {
        // The request head may arrive in pieces, so inspect() runs on each readyRead until it has
        // seen the whole head.
        connect(tcp, &QTcpSocket::readyRead, this, [this, tcp] { inspect(tcp); });
        connect(tcp, &QTcpSocket::disconnected, tcp, &QObject::deleteLater);
    }
}

// Reads the upgrade request without taking it off the socket, decides, and
// either refuses it with an HTTP status or hands the socket to the
// WebSocket server, which reads the same request again.
void SpeechPeer::inspect(QTcpSocket *tcp)
{
    // Peeking leaves the bytes in place for the WebSocket handshake. Reading them here would leave
    // handleConnection() without a request to answer.
    const QByteArray head = tcp->peek(maxHandshakeBytes);
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        // A head still lacking its blank line at 16384 bytes is dropped without a record; a
        // shorter one waits for more data.
        if (head.size() >= maxHandshakeBytes)
            tcp->abort();
        return;
    }
    // The head is complete and is judged once. Left connected, later bytes would run this again
    // and record the same connection twice.
    disconnect(tcp, &QTcpSocket::readyRead, this, nullptr);
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    // value(1) gives an empty target when the request line has no second part, which leads to an
    // empty token and so to the 401 below.
    const QUrl target(QString::fromLatin1(requestLine.value(1)));
    Record record;
    record.path = target.path();
    for (const auto &[k, v] : QUrlQuery(target).queryItems(QUrl::FullyDecoded))
        record.query.append({k, v});
    const QString token = record.item(QStringLiteral("token")).value_or(QString());

    QByteArray refusal;
    // The record is not appended yet, so the current list size is the index this connection is
    // about to get. A scripted connection never asks the seed.
    const bool seedRefuses = m_seed && scriptOf(int(m_records.size())).isEmpty() && m_seed->refuses(record);
    // The token is checked before the language rule, so a bad token gets 401 even when
    // "language_codes" is present too. Without an accept function every connection is refused.
    if (token.isEmpty() || !m_accept || !m_accept(token) || seedRefuses)
        refusal = "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    else if (m_refuseLanguages && record.item(QStringLiteral("language_codes")))
        refusal = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    record.refused = !refusal.isEmpty();
    record.ended = record.refused;
    // These six lists grow together, one entry per judged connection, and share the index. Refused
    // connections take an index as well, so they count towards the position in setScripts().
    m_records.append(record);
    m_sockets.append(nullptr);
    m_heardWords.append(0);
    m_turnOrder.append(0);
    m_finalPending.append(0);
    m_heard.append(nullptr);
    if (record.refused) {
        tcp->write(refusal);
        // Closes after the written refusal has been sent; the disconnected handler from onTcp()
        // then deletes the socket.
        tcp->disconnectFromHost();
    } else {
        // Queued before the handover, because onSocket() takes its index from the front of this
        // list.
        m_pending.append(int(m_records.size()) - 1);
        // The WebSocket server manages the TCP socket from here on, so the deletion set up in
        // onTcp() must not act on it as well.
        disconnect(tcp, &QTcpSocket::disconnected, tcp, &QObject::deleteLater);
        m_ws->handleConnection(tcp);
    }
    emit changed();
}

void SpeechPeer::onSocket()
{
    while (QWebSocket *socket = m_ws->nextPendingConnection()) {
        // A socket with no waiting record has no index to file its frames under, so it is turned
        // away.
        if (m_pending.isEmpty()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        const int index = m_pending.takeFirst();
        socket->setParent(this);
        m_sockets[index] = socket;
        // Shared by the error and disconnected handlers below, which both outlive this loop pass.
        auto errorSeen = std::make_shared<bool>(false);
        connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                [errorSeen](QAbstractSocket::SocketError) { *errorSeen = true; });
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, index](const QByteArray &bytes) {
            Record &r = m_records[index];
            r.frames.append(bytes);
            // Counted after the append, so the first frame is 1, matching the numbering of
            // Step::onFrame().
            const int n = int(r.frames.size());
            emit changed();
            if (m_seed && scriptOf(index).isEmpty()) {
                m_seed->frame(*this, index);
                return;
            }
            // Whether a connection is heard was settled when it opened, so a self-test installed
            // later does not take it over. A Seed installed later does, since it is asked first on
            // each frame.
            if (HeardSpeech *heard = m_heard.value(index)) {
                heard->audio(bytes);
                return;
            }
            if (scriptOf(index).isEmpty() && m_selfTest) {
                for (const QString &answer : m_selfTest->frame(index, bytes))
                    perform(index, Action::text(answer));
                return;
            }
            if (scriptOf(index).isEmpty()) {
                seededFrame(index);
                return;
            }
            // Every matching step runs, in script order, not just the first one.
            for (const Step &s : scriptOf(index))
                if (s.on == Step::On::Frame && s.n == n)
                    run(index, s.actions);
        });
        connect(socket, &QWebSocket::textMessageReceived, this, [this, index](const QString &text) {
            m_records[index].texts.append(text);
            emit changed();
            if (m_seed && scriptOf(index).isEmpty()) {
                m_seed->text(*this, index, text);
                return;
            }
            if (HeardSpeech *heard = m_heard.value(index)) {
                heardText(index, heard, text);
                return;
            }
            if (scriptOf(index).isEmpty() && m_selfTest) {
                selfTestText(index, text);
                return;
            }
            if (scriptOf(index).isEmpty()) {
                seededText(index, text);
                return;
            }
            for (const Step &s : scriptOf(index))
                if (s.on == Step::On::TextFrame && s.text == text)
                    run(index, s.actions);
        });
        connect(socket, &QWebSocket::disconnected, this, [this, index, socket, errorSeen] {
            Record &r = m_records[index];
            // QWebSocket reads 1000 before any close frame: only a
            // disconnect without an error before it carries the client's code.
            if (!*errorSeen && !r.closeCode)
                r.closeCode = int(socket->closeCode());
            // From here perform() ignores this index, so actions still waiting on timers do
            // nothing.
            r.ended = true;
            if (HeardSpeech *heard = m_heard.value(index))
                heard->deleteLater();
            socket->deleteLater();
            emit changed();
        });
        if (scriptOf(index).isEmpty() && m_seed) {
            m_seed->opened(*this, index);
            continue;
        }
        if (scriptOf(index).isEmpty() && m_selfTest) {
            socket->sendTextMessage(begin());
            continue;
        }
        // If hear() cannot set up recognition, m_heard stays null for this index and its frames
        // fall through to the seeded sentence. "Begin" is sent in both cases.
        if (scriptOf(index).isEmpty() && m_hearing) {
            hear(index);
            socket->sendTextMessage(begin());
            continue;
        }
        if (scriptOf(index).isEmpty()) {
            if (m_cues.beginDelayMs > 0)
                QTimer::singleShot(m_cues.beginDelayMs, this, [this, index] { perform(index, Action::text(begin())); });
            else
                socket->sendTextMessage(begin());
            continue;
        }
        for (const Step &s : scriptOf(index)) {
            if (s.on == Step::On::Connect)
                run(index, s.actions);
            else if (s.on == Step::On::Elapsed)
                QTimer::singleShot(s.n, this, [this, index, actions = s.actions] { run(index, actions); });
        }
    }
}

void SpeechPeer::hear(int index)
{
    const Record &r = m_records[index];
    // Takes a turn-silence limit in milliseconds from the connection's URL. A missing,
    // non-numeric, zero or negative value uses the fallback: min_turn_silence=250 gives 250, while
    // -5 gives 400.
    const auto setting = [&r](const char *name, int fallback) {
        bool ok = false;
        const int ms = r.item(QLatin1String(name)).value_or(QString()).toInt(&ok);
        return ok && ms > 0 ? ms : fallback;
    };
    auto *heard = new HeardSpeech(
        m_hearing, setting("min_turn_silence", 400), setting("max_turn_silence", 1100),
        [this, index](const QString &json) { perform(index, Action::text(json)); }, this);
    if (!heard->ok()) {
        QTextStream(stderr) << "velto-standin: speech is not heard (" << heard->why()
                            << "): this socket gets the seeded sentence" << Qt::endl;
        delete heard;
        return;
    }
    m_heard[index] = heard;
}

// Text that is not a JSON object has an empty type and is ignored. On Terminate the closing
// messages wait for HeardSpeech to call back, instead of being sent here.
void SpeechPeer::heardText(int index, HeardSpeech *heard, const QString &text)
{
    const QString type = QJsonDocument::fromJson(text.toUtf8()).object().value(QStringLiteral("type")).toString();
    if (type == u"ForceEndpoint") {
        heard->forceEndpoint();
    } else if (type == u"Terminate") {
        heard->terminate([this, index] {
            perform(index, Action::text(termination()));
            perform(index, Action::close(1000));
        });
    }
}

void SpeechPeer::selfTestText(int index, const QString &text)
{
    const SelfTestSeed::Answer answer = m_selfTest->text(index, text);
    for (const QString &reply : answer.texts)
        perform(index, Action::text(reply));
    if (answer.close)
        perform(index, Action::close(1000));
}

// Each delay counts from this call, not from the action before it. Delays of 200, 0 and 300 ms
// send the second action at once, the first at 200 ms and the third at 300 ms.
void SpeechPeer::run(int index, const QList<Action> &actions)
{
    for (const Action &a : actions) {
        if (a.delayMs > 0)
            QTimer::singleShot(a.delayMs, this, [this, index, a] { perform(index, a); });
        else
            perform(index, a);
    }
}

void SpeechPeer::perform(int index, const Action &action)
{
    QWebSocket *socket = m_sockets.value(index);
    // The socket may be gone by the time a delayed action or a recognition result arrives, so both
    // cases end quietly here.
    if (!socket || m_records[index].ended)
        return;
    switch (action.kind) {
    case Action::Kind::Text:
        socket->sendTextMessage(QString::fromUtf8(action.payload));
        emit textSent(index, QString::fromUtf8(action.payload));
        break;
    case Action::Kind::Binary: socket->sendBinaryMessage(action.payload); break;
    case Action::Kind::Drop:
        // What was sent before the drop is on the wire: abort() alone would
        // throw away frames still waiting in the socket's buffer when a
        // burst of audio brings the send and the drop in one read.
        socket->flush();
        socket->abort();
        break;
    case Action::Kind::Close: socket->close(QWebSocketProtocol::CloseCode(action.closeCode), QString()); break;
    }
}

// A hand-run turn: without a lag cue the words' times run from 0, 300 ms
// apart; with one each word ends that far (or more) behind the audio
// received, 300 ms after the one before, never before 0.
QString SpeechPeer::seededTurn(int index, const QString &transcript, bool endOfTurn, bool formatted) const
{
    QString message = turn(m_turnOrder[index], transcript, endOfTurn, formatted);
    if (m_cues.lagMs <= 0)
        return message;
    QJsonObject o = QJsonDocument::fromJson(message.toUtf8()).object();
    QJsonArray words = o.value(QStringLiteral("words")).toArray();
    // A frame counts as 100 ms of audio. With 10 frames and a lag of 300 the last word ends at
    // 700; of two words, the first then spans 150-400 and the second 450-700.
    const int lastEnd = int(m_records[index].frames.size()) * 100 - m_cues.lagMs;
    for (qsizetype i = 0; i < words.size(); ++i) {
        QJsonObject w = words.at(i).toObject();
        const int end = std::max(0, lastEnd - int(words.size() - 1 - i) * 300);
        w.insert(QStringLiteral("start"), std::max(0, end - 250));
        w.insert(QStringLiteral("end"), end);
        words.replace(i, w);
    }
    o.insert(QStringLiteral("words"), words);
    return compact(o);
}

void SpeechPeer::seededFrame(int index)
{
    const int frames = int(m_records[index].frames.size());
    // Checked before any word is added, so when the drop falls on a fifth frame, that frame's word
    // is not sent.
    if (m_cues.dropOnFrame && frames == *m_cues.dropOnFrame) {
        perform(index, Action::drop());
        return;
    }
    int &heard = m_heardWords[index];
    // Sends nothing between word boundaries or once the sentence is used up. seededText() also
    // sets the count to its maximum to stop further partial turns.
    if (frames % framesPerWord != 0 || heard >= sentence().size())
        return;
    ++heard;
    // Each partial turn repeats the sentence from its start, unformatted, under the same turn
    // order.
    perform(index, Action::text(seededTurn(index, sentence().mid(0, heard).join(u' '), false, false)));
}

void SpeechPeer::seededText(int index, const QString &text)
{
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString type = o.value(QStringLiteral("type")).toString();
    if (type == u"ForceEndpoint") {
        const int heard = m_heardWords[index];
        QString said = sentence().mid(0, heard).join(u' ');
        if (!said.isEmpty())
            said = said.left(1).toUpper() + said.mid(1) + u'.';
        // Built before the turn order goes up, so the final carries the same order as the partial
        // turns it completes.
        const QString final = seededTurn(index, said, true, true);
        ++m_turnOrder[index];
        m_heardWords[index] = int(sentence().size()); // one sentence per session
        if (m_cues.finalDelayMs <= 0) {
            perform(index, Action::text(final));
            return;
        }
        // Marks the final as on its way. With a 500 ms delay and a Terminate 100 ms after the
        // endpoint, the mark becomes 2, and the final, "Termination" and the close all go out at
        // 500 ms, in that order.
        m_finalPending[index] = 1;
        QTimer::singleShot(m_cues.finalDelayMs, this, [this, index, final] {
            perform(index, Action::text(final));
            // Reads and clears the mark in one step, so a Terminate arriving after the final is
            // answered directly.
            if (std::exchange(m_finalPending[index], 0) == 2) {
                perform(index, Action::text(termination()));
                perform(index, Action::close(1000));
            }
        });
    } else if (type == u"Terminate") {
        if (m_finalPending[index]) {
            m_finalPending[index] = 2; // answered after the final
            return;
        }
        perform(index, Action::text(termination()));
        perform(index, Action::close(1000));
    }
}

} // namespace Velto::Standin

#include "moc_SpeechPeer.cpp"
