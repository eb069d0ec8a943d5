/*
 * Runs one live transcription from token to finished turns. start() fetches a token, opens a
 * socket and spawns two loops: one sends audio chunks from the feed, the other passes text
 * messages to handle(), which updates the ledger, the finished turns and the partial line. stop()
 * ends both and rebuilds the turn list from the ledger. Since a co_await can outlast this object
 * or a stop, the coroutines check a weak pointer afterwards, and start() also compares m_stops
 * with the count it noted at the beginning.
 */
#include "Features/Capture/LiveWords.h"

#include "Backend/APIClient.h"
#include "Backend/APIError.h"
#include "Backend/Endpoints.h"
#include "Core/Async/Tasks.h"
#include "Features/Capture/LiveSocket.h"
#include "Platform/Clock.h"
#include "Platform/WebSocket/WebSocket.h"

#include <algorithm>

namespace Velto {

namespace {

/// What a failed socket says in the log. Built from the classified error
/// alone: the socket URL carries the speech token, and Qt's own error texts
/// of a failed handshake may quote it.
QString describe(const Platform::WebSocketError &error)
{
    using Kind = Platform::WebSocketError::Kind;
    switch (error.kind) {
    case Kind::Offline: return QStringLiteral("The network connection was lost.");
    case Kind::Timeout: return QStringLiteral("The connection timed out.");
    case Kind::Dropped: break;
    }
    // Offline and timeout have returned by now; for a dropped socket the close code is looked at
    // before the error code.
    if (error.closeCode > 0)
        return QStringLiteral("The service closed the socket.");
    if (error.errorCode >= 0)
        return QStringLiteral("The socket failed (error %1).").arg(error.errorCode);
    return QStringLiteral("The socket failed.");
}

} // namespace

QString LiveWords::State::text() const
{
    switch (kind) {
    case Kind::idle: return QStringLiteral("idle");
    case Kind::connecting: return QStringLiteral("connecting");
    case Kind::listening: return QStringLiteral("listening");
    case Kind::off: return QStringLiteral("off");
    }
    return {};
}

LiveWords::LiveWords(Who who, QString name, Cloud::TurnProfile profile, QObject *parent)
    : QObject(parent), m_who(who), m_name(std::move(name)), m_profile(profile)
{
}

LiveWords::~LiveWords()
{
    // The loops hold this object weakly and end by themselves.
    if (m_sender)
        m_sender->cancel();
}

LiveWords::TokenSource LiveWords::tokenFrom(const APIClient &api)
{
    return [api]() -> QCoro::Task<SttToken> { co_return co_await api.send(Endpoints::sttToken<SttToken>()); };
}

void LiveWords::log(const QString &line) const
{
    if (m_deps.log)
        m_deps.log(line);
}

QCoro::Task<> LiveWords::start(Stream<QByteArray> feed, std::function<qint64()> clock)
{
    // Off is not idle, so after a failed start or a drop stop() must run before another start does
    // anything.
    if (m_state.kind != State::Kind::idle)
        co_return;
    QPointer<LiveWords> self(this);
    const quint64 stops = m_stops;
    m_clock = std::move(clock);
    setTurns({}, {});
    setPartial(QString());
    m_ledger = Cloud::TurnLedger(Cloud::SpeechModel::Universal35Pro);
    m_stamps.clear();
    m_open.clear();
    setState(State{State::Kind::connecting, {}});

    if (startGate) {
        // A local copy keeps the callable alive while it is suspended, even if startGate is
        // replaced meanwhile.
        auto gate = startGate;
        co_await gate();
        if (!self || m_stops != stops)
            co_return;
    }

    if (!m_deps.token || !m_deps.sockets) {
        setState(State::off(QString::fromUtf8(failedText)));
        co_return;
    }
    std::optional<SttToken> answer;
    std::optional<QString> offReason;
    try {
        answer = co_await m_deps.token();
    } catch (const APIError &e) {
        // The reason is only noted here. It is applied after the check below, because the object
        // may be gone or stopped by the time the token call fails.
        offReason = QString::fromUtf8(e.kind() == APIError::Kind::Transport ? offlineText : failedText);
    } catch (const std::exception &) {
        offReason = QString::fromUtf8(failedText);
    }
    // A stop while the token was on its way ended this start: no socket,
    // the state stays idle, and the next start begins afresh.
    if (!self || m_stops != stops)
        co_return;
    if (offReason) {
        setState(State::off(*offReason));
        co_return;
    }
    if (answer->onDeviceOnly) {
        setState(State::off(QString::fromUtf8(settingsText)));
        co_return;
    }

    const QStringList keyterms = Cloud::keytermBudget(m_deps.speechBase, answer->token,
                                                      Cloud::SpeechModel::Universal35Pro, answer->keyterms, {},
                                                      m_profile);
    const QUrl url =
        Cloud::socketUrl(m_deps.speechBase, answer->token, Cloud::SpeechModel::Universal35Pro, keyterms, {}, m_profile);
    // Parented to this object, so a socket that no stop() has closed is deleted along with it.
    auto *socket = new LiveSocket(m_deps.sockets->create(), this);
    m_socket = socket;
    socket->open(url);
    // Listening is set without waiting for the handshake to end. Audio sent in between waits
    // inside LiveSocket, and a handshake that fails reaches receiveLoop as a failure.
    setState(State{State::Kind::listening, {}});
    log(QString::fromUtf8("live open model=") + Cloud::wireName(Cloud::SpeechModel::Universal35Pro)
        + QString::fromUtf8(" keyterms=")
        + QString::number(std::min<qsizetype>(Cloud::maxKeyterms, answer->keyterms.size())));

    m_sender = std::make_unique<CancelSource>();
    spawn(sendLoop(self, socket, std::move(feed), m_sender->token()));
    m_receiving = true;
    spawn(receiveLoop(self, socket));
}

QCoro::Task<> LiveWords::sendLoop(QPointer<LiveWords> self, QPointer<LiveSocket> socket, Stream<QByteArray> feed,
                                  CancelToken cancel)
{
    while (true) {
        std::optional<QByteArray> chunk;
        try {
            chunk = co_await feed.next(cancel);
        } catch (const Cancelled &) {
            co_return;
        }
        if (!chunk || cancel.isCancelled())
            co_return;
        // stop() empties m_socket and a new start sets another one, so a loop left over from an
        // earlier start ends here instead of sending on.
        if (!self || !socket || self->m_socket != socket)
            co_return;
        // A failed send ends this loop only; the receiver decides whether
        // the socket dropped.
        if (!co_await socket->sendBinary(std::move(*chunk)))
            co_return;
    }
}

QCoro::Task<> LiveWords::receiveLoop(QPointer<LiveWords> self, QPointer<LiveSocket> socket)
{
    while (self && socket && self->m_socket == socket) {
        LiveSocket::Received received = co_await socket->next();
        if (!self)
            co_return;
        using Kind = LiveSocket::Received::Kind;
        if (received.kind == Kind::Text) {
            self->handle(received.text);
            continue;
        }
        if (received.kind == Kind::Binary)
            continue;
        // Failed, or the socket went away.
        if (!socket || self->m_socket != socket)
            co_return;
        // A service error handled earlier has already switched the state to off, so the drop that
        // follows it is neither logged nor shown again.
        if (self->m_state.kind == State::Kind::listening) {
            self->log(QString::fromUtf8("live drop ") + describe(received.error) + QString::fromUtf8(" closeCode=")
                      + QString::number(socket->closeCode()));
            self->setState(State::off(QString::fromUtf8(droppedText)));
        }
        co_return;
    }
}

void LiveWords::handle(const QString &text)
{
    const auto message = Cloud::CloudTurnMessage::decode(text.toUtf8());
    if (!message)
        return;
    if (message->isFailure() && m_state.kind == State::Kind::listening) {
        log(QStringLiteral("live error ") + *message->error);
        setState(State::off(QString::fromUtf8(droppedText)));
        return;
    }
    if (message->type != QStringLiteral("Turn") || !message->turnOrder)
        return;
    const qint64 order = *message->turnOrder;
    const auto held = m_ledger.turns().find(order);
    // A repeat of a committed turn is dropped before the ledger sees it, so finished text stays as
    // it is.
    if (held != m_ledger.turns().end() && held->second.committed)
        return;
    // The stamp is taken at the first message with visible words and then kept. Say turn 3 comes
    // blank at 1000 ms, with a word at 1200 and a longer text at 1500: its stamp is 1200.
    if (!m_stamps.count(order) && !message->transcript.value_or(QString()).trimmed().isEmpty())
        m_stamps[order] = now();
    m_ledger.apply(*message);

    // Committed turns never change again: one that commits now joins the
    // finished list in its place (at the end, as they come), and the partial
    // line is looked for among the turns still open only, so a two-hour call
    // costs no more per message than its first minute.
    const auto turn = m_ledger.turns().find(order);
    if (turn != m_ledger.turns().end() && turn->second.committed) {
        m_open.erase(order);
        if (!turn->second.text.isEmpty())
            addTurn(turn->second);
    } else {
        m_open.insert(order);
    }
    // The highest turn with words that has not ended yet.
    QString partial;
    // Walks from the highest order down. With turns 4, 5 and 6 open and 6 still empty, the partial
    // line shows turn 5.
    for (auto it = m_open.rbegin(); it != m_open.rend(); ++it) {
        const Cloud::TurnLedger::Turn &open = m_ledger.turns().at(*it);
        if (!open.text.isEmpty()) {
            partial = open.text;
            break;
        }
    }
    setPartial(partial);
}

QCoro::Task<> LiveWords::stop()
{
    QPointer<LiveWords> self(this);
    // Counted before the first co_await, so a start still waiting for its gate or token sees the
    // change and gives up.
    ++m_stops;
    if (auto sender = std::move(m_sender))
        sender->cancel();
    m_receiving = false;

    // Taking the socket out of m_socket first means a failure during the wait below finds a
    // mismatch in receiveLoop and does not turn the state off.
    if (QPointer<LiveSocket> socket = std::exchange(m_socket, nullptr)) {
        co_await socket->sendText(Cloud::terminateMessage());
        if (!self)
            co_return;
        if (m_deps.clock)
            co_await m_deps.clock->sleep(std::chrono::milliseconds(terminateWaitMs));
        if (!self)
            co_return;
        if (socket) {
            socket->close();
            socket->deleteLater();
        }
    }

    // The ledger also holds the turns still open, which m_turns lacks, so the final list is built
    // from it.
    const QList<Cloud::TurnLedger::Turn> all = m_ledger.ordered();
    log(QString::fromUtf8("live close turns=") + QString::number(all.size()) + QString::fromUtf8(" state=")
        + m_state.text());
    QList<Turn> turns;
    QList<qint64> orders;
    for (const auto &turn : all) {
        turns << makeTurn(turn);
        orders << turn.order;
    }
    setTurns(std::move(turns), std::move(orders));
    m_open.clear();
    setPartial(QString());
    setState(State{});
}

Turn LiveWords::makeTurn(const Cloud::TurnLedger::Turn &turn) const
{
    Turn t;
    // The id depends on the side and the order alone, so the rebuild in stop() gives a turn the
    // same id it had while live; order 3 ends in "-3".
    t.id = Turn::sideText(m_who, m_name) + QLatin1Char('-') + QString::number(turn.order);
    t.who = m_who;
    t.name = m_who == Who::other ? m_name : QString();
    const auto stamp = m_stamps.find(turn.order);
    // A turn that never had visible words has no stamp and takes the current time.
    t.atMs = stamp != m_stamps.end() ? stamp->second : now();
    t.text = turn.text;
    return t;
}

void LiveWords::setState(State state)
{
    if (m_state == state)
        return;
    m_state = std::move(state);
    emit stateChanged();
}

void LiveWords::setTurns(QList<Turn> turns, QList<qint64> orders)
{
    m_turnOrders = std::move(orders);
    if (m_turns == turns)
        return;
    m_turns = std::move(turns);
    emit turnsChanged();
}

void LiveWords::addTurn(const Cloud::TurnLedger::Turn &turn)
{
    // m_turns and m_turnOrders run in parallel and stay ascending, so both change at the same
    // index. With orders 0, 1 and 4, turn 2 goes in at index 2, while turn 4 replaces the entry
    // there.
    const auto at = std::lower_bound(m_turnOrders.cbegin(), m_turnOrders.cend(), turn.order);
    const qsizetype index = at - m_turnOrders.cbegin();
    if (at != m_turnOrders.cend() && *at == turn.order) {
        m_turns[index] = makeTurn(turn);
    } else {
        m_turnOrders.insert(index, turn.order);
        m_turns.insert(index, makeTurn(turn));
    }
    emit turnsChanged();
}

void LiveWords::setPartial(const QString &partial)
{
    if (m_partial == partial)
        return;
    m_partial = partial;
    emit partialChanged();
}

} // namespace Velto

#include "moc_LiveWords.cpp"
