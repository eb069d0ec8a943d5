/*
 * Carries one dictation session to a speech service over a web socket and turns the replies into
 * live text, committed turns and one final result. Audio frames are held until the service says
 * "Begin", then go through the send queue; incoming messages update the turn ledger and a few
 * flags. endTurn() polls those flags to bring the session to its close: wait for the opening, let
 * the audio drain, force the endpoint, wait for the last turn, then terminate. Every wait may
 * outlive the stream, so the coroutines test a QPointer before touching members again.
 */
#include "Features/Dictation/Cloud/CloudStream.h"

#include "Platform/Clock.h"
#include "Platform/WebSocket/WebSocket.h"

#include <climits>

namespace Velto::Cloud {

namespace {

constexpr std::chrono::milliseconds pollTick{20};
constexpr std::chrono::milliseconds queueTick{5};
constexpr std::chrono::milliseconds controlDrain{200};
// Covers the opening, the audio drain and the wait for the last turn together, 2000 ms in all.
// Terminating comes on top, with up to 200 ms to send the message and 300 ms to hear the answer.
constexpr qint64 endTurnBudgetMs = 1500 + 500;
constexpr qint64 audioDrainMs = 500;
constexpr qint64 forceGraceMs = 300;
constexpr qint64 terminateWaitMs = 300;

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Gives the sink a task to return when the stream is gone, since the lambda there is not a
// coroutine itself.
QCoro::Task<bool> answer(bool value)
{
    co_return value;
}

CloudFailure classify(const Platform::WebSocketError &error)
{
    switch (error.kind) {
    case Platform::WebSocketError::Kind::Offline: return CloudFailure::Offline{};
    case Platform::WebSocketError::Kind::Timeout: return CloudFailure::Timeout{};
    case Platform::WebSocketError::Kind::Dropped: break;
    }
    // The close code wins when there is one; with a close code of 0 and an error code of 7 the
    // reason reads "7".
    const int code = error.closeCode != 0 ? error.closeCode : error.errorCode;
    return CloudFailure::Dropped{QString::number(code)};
}

CloudResult failed(const CloudFailure &failure)
{
    return CloudResult::Failed{failure};
}

} // namespace

CloudStream::CloudStream(Platform::WebSockets &sockets, Platform::Clock &clock, QUrl base, Log log, QObject *parent)
    : QObject(parent), m_sockets(sockets), m_clock(clock), m_base(std::move(base)), m_log(std::move(log)),
      m_live(std::make_shared<StreamState<QString>>(INT_MAX)),
      m_committed(std::make_shared<StreamState<TurnLedger::Turn>>(INT_MAX)),
      m_drained(std::make_shared<StreamState<QString>>(1)), m_startedAt(clock.now())
{
}

CloudStream::~CloudStream()
{
    // Ends the three streams for their readers, stops the queue and lets the socket go. After an
    // earlier finish() this does nothing.
    finish();
}

Stream<QString> CloudStream::takeLiveText()
{
    // The exchange returns the old flag, so the first caller gets the real stream and later
    // callers an empty one.
    return std::exchange(m_liveTaken, true) ? Stream<QString>() : Stream<QString>(m_live);
}

Stream<TurnLedger::Turn> CloudStream::takeCommittedTurns()
{
    return std::exchange(m_committedTaken, true) ? Stream<TurnLedger::Turn>() : Stream<TurnLedger::Turn>(m_committed);
}

Stream<QString> CloudStream::takeDrained()
{
    return std::exchange(m_drainedTaken, true) ? Stream<QString>() : Stream<QString>(m_drained);
}

void CloudStream::record(const CloudFailure &failure)
{
    // The first failure is kept, so a socket drop that follows an error message does not hide the
    // cause.
    if (!m_failure)
        m_failure = failure;
}

void CloudStream::start(const QString &token, const QString &language, const QStringList &speechCodes,
                        const QStringList &keyterms, Stream<QByteArray> frames)
{
    Q_UNUSED(language)
    if (m_socket || m_finished)
        return;
    if (token.isEmpty()) {
        // Recorded before finishing, so a later endTurn() reports this failure.
        record(CloudFailure::NoToken{});
        finish();
        return;
    }
    m_ledger = TurnLedger(SpeechModel::Universal35Pro);
    // Kept as a member because a retry opens a second socket from the same values.
    m_opening = Opening{token, SpeechModel::Universal35Pro, keyterms, speechCodes};
    m_mayRetryWithoutLanguages = !speechCodes.isEmpty();
    m_startedAt = m_clock.now();

    // The queue, held by its running pump, can outlive the stream. The sink then answers false,
    // which stops the queue.
    QPointer<CloudStream> weak(this);
    m_out = CloudSendQueue::create(
        [weak](CloudSendQueue::Item item) { return weak ? weak->deliver(std::move(item)) : answer(false); }, this);

    // Has to come before the sender starts: senderLoop() gives up when it gets a frame and finds
    // no socket.
    connectSocket();
    m_log(QStringLiteral("cloud open model=%1 keyterms=%2 languages=%3")
              .arg(wireName(SpeechModel::Universal35Pro))
              .arg(std::min<qsizetype>(keyterms.size(), maxKeyterms))
              .arg(speechCodes.join(u'+')));

    m_sender = Velto::start([weak, frames = std::move(frames)](CancelToken cancel) mutable {
        return senderLoop(weak, std::move(frames), cancel);
    });
}

void CloudStream::connectSocket()
{
    const Opening &o = *m_opening;
    const QStringList terms = keytermBudget(m_base, o.token, o.model, o.keyterms, o.languages, TurnProfile::Dictation);
    const QUrl url = socketUrl(m_base, o.token, o.model, terms, o.languages, TurnProfile::Dictation);
    m_socket = m_sockets.create();
    Platform::WebSocket *socket = m_socket.get();
    connect(socket, &Platform::WebSocket::textReceived, this, &CloudStream::handle);
    // The lambda remembers which socket it belongs to, so dropped() can tell the current one from
    // one already replaced.
    connect(socket, &Platform::WebSocket::failed, this,
            [this, socket](const Platform::WebSocketError &error) { dropped(error, socket); });
    socket->open(url);
}

QCoro::Task<> CloudStream::senderLoop(QPointer<CloudStream> self, Stream<QByteArray> frames, CancelToken token)
{
    try {
        for (;;) {
            // Waiting here may outlast the stream or the session, so both are checked again before
            // the frame is used. An empty result means the microphone side has ended.
            std::optional<QByteArray> frame = co_await frames.next(token);
            if (!frame || !self || self->m_finished || !self->m_socket)
                break;
            if (self->m_open) {
                if (self->m_out)
                    self->m_out->send({CloudSendQueue::Audio{*frame}});
            } else if (self->m_buffered.size() < maxHeldFrames) {
                // Held frames keep their order, and later ones are refused when the limit is
                // reached; the exchange below makes sure that is logged once.
                self->m_buffered.append(*frame);
            } else if (!std::exchange(self->m_lostBeforeOpen, true)) {
                // The service would hear the session with a hole in it and
                // still answer a plain final: fail the stream so the draft
                // or the second hearing, which hold all the audio, decide.
                const CloudFailure overflow = CloudFailure::Dropped{overflowReason()};
                self->m_log(QString::fromUtf8("cloud drop ") + overflow.text() + QString::fromUtf8(" held=")
                            + QString::number(maxHeldFrames) + QString::fromUtf8(" open=false"));
                self->record(overflow);
            }
        }
    } catch (const Cancelled &) {
    }
    // Reached when the frames end, when the loop breaks and when it is cancelled, so drainAudio()
    // need not sit out its limit waiting for a sender that has left.
    if (self)
        self->senderStopped();
}

void CloudStream::senderStopped()
{
    m_sendingDone = true;
}

QCoro::Task<bool> CloudStream::deliver(CloudSendQueue::Item item)
{
    if (m_finished || !m_socket)
        co_return false;
    // The stream can be destroyed while the socket sends, so members are touched again only after
    // the check below.
    QPointer<CloudStream> self(this);
    const bool audio = std::holds_alternative<CloudSendQueue::Audio>(item);
    bool ok = false;
    if (audio)
        ok = co_await m_socket->sendBinary(std::get<CloudSendQueue::Audio>(item).bytes);
    else
        ok = co_await m_socket->sendText(std::get<CloudSendQueue::Control>(item).text);
    if (!self)
        co_return false;
    if (ok && audio)
        ++m_sentFrames;
    co_return ok;
}

void CloudStream::handle(const QString &text)
{
    if (m_finished)
        return;
    const auto message = CloudTurnMessage::decode(text.toUtf8());
    if (!message)
        return;
    ++m_messagesSeen;
    if (message->isFailure()) {
        m_log(QStringLiteral("cloud drop error=") + *message->error);
        // The stream is not finished here: the failure is left for endTurn(), which answers with
        // it.
        record(CloudFailure::Dropped{*message->error});
        return;
    }
    const QString type = message->type.value_or(QString());
    if (type == u"Begin") {
        // The flag and the flush follow each other without an await, so the held frames are queued
        // ahead of any frame the sender passes on directly.
        m_open = true;
        m_openedMs = m_startedAt.msecsTo(m_clock.now());
        flushBuffered();
    } else if (type == u"Termination") {
        m_terminated = true;
    } else if (type == u"Turn") {
        m_ledger.apply(*message);
        if (message->words && !message->words->isEmpty())
            for (const auto &w : *message->words)
                m_lastHeardMs = std::max(m_lastHeardMs, w.endMs);
        // Yields the whole text so far, not just the part this message changed.
        m_live->yield(m_ledger.text());
        // A message changes one turn: only it can have committed now.
        const auto turn = message->turnOrder ? m_ledger.turns().find(*message->turnOrder) : m_ledger.turns().end();
        // The insert stands last in the chain so that it marks a turn only when the turn is really
        // handed out. If turn 3 arrives open, then committed, then committed again with other
        // text, it is yielded once, on the second message.
        if (turn != m_ledger.turns().end() && turn->second.committed && !turn->second.text.isEmpty()
            && m_committedOrders.insert(turn->first).second)
            m_committed->yield(turn->second);
    }
}

void CloudStream::flushBuffered()
{
    QList<CloudSendQueue::Item> items;
    // The exchange empties the buffer, and the frames go out as one batch; an empty batch is
    // ignored by the queue.
    for (const QByteArray &frame : std::exchange(m_buffered, {}))
        items.append(CloudSendQueue::Audio{frame});
    if (m_out)
        m_out->send(std::move(items));
}

void CloudStream::dropped(const Platform::WebSocketError &error, Platform::WebSocket *socket)
{
    if (!m_socket || m_socket.get() != socket || m_finished)
        return;
    // The service closes the socket after its "Termination": that is the
    // end of a good session, not a failure.
    if (m_terminated)
        return;
    const CloudFailure failure = classify(error);
    m_log(QStringLiteral("cloud drop %1 closeCode=%2 open=%3")
              .arg(failure.text())
              .arg(socket->closeCode())
              .arg(flag(m_open)));
    // A connection refused before "Begin" gets one more try without the language codes. The held
    // frames are untouched by the switch, so the new socket still receives the audio from the
    // start.
    if (!m_open && m_mayRetryWithoutLanguages && m_opening) {
        m_mayRetryWithoutLanguages = false;
        m_log(QStringLiteral("cloud retry without language_codes=") + m_opening->languages.join(u'+'));
        m_opening->languages.clear();
        retireSocket();
        connectSocket();
        return;
    }
    // Once open, a drop is only recorded and endTurn() reports it. Before that nothing can follow,
    // so the streams are closed at once.
    record(failure);
    if (!m_open)
        finish();
}

void CloudStream::retireSocket()
{
    if (!m_socket)
        return;
    // Ownership is released first, leaving the member null, and the signals are cut before closing
    // so that the close cannot come back as a drop.
    Platform::WebSocket *socket = m_socket.release();
    disconnect(socket, nullptr, this, nullptr);
    // It may be inside its own signal: delete it from the loop.
    socket->close();
    socket->deleteLater();
}

void CloudStream::finish()
{
    // The flag is set before anything else, so a call that comes back in during the clean-up
    // returns at once.
    if (std::exchange(m_finished, true))
        return;
    if (m_out) {
        m_out->stop();
        // Drops this stream's reference only; a pump or a drained() wait still running holds its
        // own.
        m_out.reset();
    }
    m_sender.cancel();
    m_buffered.clear();
    retireSocket();
    m_live->finish();
    m_committed->finish();
    m_drained->finish();
}

void CloudStream::cancel()
{
    if (m_socket)
        m_log(QStringLiteral("cloud cancel"));
    finish();
}

CloudStream::RaceView CloudStream::raceView() const
{
    RaceView view;
    view.opened = m_open;
    view.failed = m_failure.has_value();
    // Counts 100 ms for each frame sent: 30 frames with the last heard word ending at 2400 ms give
    // a lag of 600. Word times ahead of that count give 0.
    if (m_open)
        view.lagMs = std::max<qint64>(0, qint64(m_sentFrames) * 100 - m_lastHeardMs);
    if (m_forcedAt)
        view.sinceForceMs = m_clock.uptimeMs() - *m_forcedAt;
    return view;
}

QCoro::Task<> CloudStream::sleepTick()
{
    // Waits are polls of fields the handlers change; a cancelled sleep
    // still comes back for one more look.
    try {
        co_await m_clock.sleep(pollTick);
    } catch (const Cancelled &) {
    }
}

QCoro::Task<> CloudStream::drainAudio(qint64 deadline)
{
    QPointer<CloudStream> self(this);
    Platform::Clock &clock = m_clock;
    const qint64 began = clock.uptimeMs();
    // Both waits below share this limit. If opening took 1700 of the 2000 ms, only 300 ms remain
    // here instead of 500.
    const qint64 limit = std::min(began + audioDrainMs, deadline);
    while (!m_sendingDone && clock.uptimeMs() < limit) {
        co_await sleepTick();
        if (!self)
            co_return;
    }
    bool drained = false;
    // The copy keeps the queue alive across the await even if finish() resets the member
    // meanwhile.
    if (auto out = m_out) {
        const qint64 left = std::max<qint64>(0, limit - clock.uptimeMs());
        drained = co_await out->drained(std::chrono::milliseconds(left), queueTick, clock);
        if (!self)
            co_return;
    }
    // Running out of time is not a failure: it is logged and the turn goes on with what was sent.
    if (!(m_sendingDone && drained))
        m_log(QString::fromUtf8("cloud audio still going out after ") + QString::number(clock.uptimeMs() - began)
              + QString::fromUtf8(" ms (micDone=") + flag(m_sendingDone) + QString::fromUtf8(" queueEmpty=")
              + flag(drained) + QString::fromUtf8("): forcing the endpoint anyway"));
}

QCoro::Task<CloudResult> CloudStream::endTurn()
{
    QPointer<CloudStream> self(this);
    // What a stream destroyed under a wait answers.
    const CloudResult gone = failed(CloudFailure::NoToken{});
    // A failure recorded while the user was still speaking is answered at once, without any
    // waiting.
    if (m_failure) {
        const CloudFailure f = *m_failure;
        finish();
        co_return failed(f);
    }
    // No socket and no failure means the stream was never started, or was finished or cancelled
    // before.
    if (!m_socket) {
        finish();
        co_return failed(CloudFailure::NoToken{});
    }
    Platform::Clock &clock = m_clock;
    const qint64 deadline = clock.uptimeMs() + endTurnBudgetMs;

    // A retry without language codes happens inside this wait and gets no extra time.
    while (!m_open && !m_failure && clock.uptimeMs() < deadline) {
        co_await sleepTick();
        if (!self)
            co_return gone;
    }
    if (m_failure) {
        const CloudFailure f = *m_failure;
        finish();
        co_return failed(f);
    }
    if (!m_open) {
        m_log(QString::fromUtf8("cloud timeout before open"));
        record(CloudFailure::Timeout{});
        finish();
        co_return failed(CloudFailure::Timeout{});
    }

    co_await drainAudio(deadline);
    if (!self)
        co_return gone;
    // Offers the text as it stands before the endpoint is forced, then closes that stream, so its
    // reader need not wait for the final result.
    m_drained->yield(m_ledger.text());
    m_drained->finish();

    // Both counts are taken before the message goes out, because replies may already arrive while
    // it drains and must count as coming after the force.
    m_endsAtForce = m_ledger.endsSeen();
    m_messagesAtForce = m_messagesSeen;
    if (auto out = m_out) {
        out->send({CloudSendQueue::Control{forceEndpointMessage()}});
        co_await out->drained(controlDrain, queueTick, clock);
        if (!self)
            co_return gone;
    }
    // Taken after the drain, so the time spent sending does not eat into the grace period.
    m_forcedAt = clock.uptimeMs();

    if (!m_failure) {
        for (;;) {
            const qint64 now = clock.uptimeMs();
            if (now >= deadline)
                break;
            const QList<TurnLedger::Turn> turns = m_ledger.ordered();
            const bool unfinished = !turns.isEmpty() && !turns.last().committed;
            const bool noEndSinceForce = m_ledger.endsSeen() <= m_endsAtForce;
            // With all turns committed and no message since the force, the wait ends after 300 ms.
            // One message without an end, say at 120 ms, shows the service is still answering, so
            // the wait goes on until an end is seen or the deadline passes. With no turns at all
            // it also lasts until then.
            const bool waitForEnd =
                noEndSinceForce
                && (m_messagesSeen > m_messagesAtForce || turns.isEmpty() || now - *m_forcedAt < forceGraceMs);
            if (!unfinished && !waitForEnd)
                break;
            co_await sleepTick();
            if (!self)
                co_return gone;
        }
    }

    if (!m_failure) {
        // Skipped after a failure, when there is no good session left to close. The "Termination"
        // reply sets the flag that makes dropped() ignore the socket closing.
        if (auto out = m_out) {
            out->send({CloudSendQueue::Control{terminateMessage()}});
            co_await out->drained(controlDrain, queueTick, clock);
            if (!self)
                co_return gone;
        }
        const qint64 until = clock.uptimeMs() + terminateWaitMs;
        while (!m_terminated && !m_failure && clock.uptimeMs() < until) {
            co_await sleepTick();
            if (!self)
                co_return gone;
        }
    }

    m_lastTurnFormatted = !m_ledger.hasUnformattedText();
    // Starts true and turns false at the first turn without an end, so a session with no turns
    // counts as complete.
    m_lastTurnComplete = true;
    for (const TurnLedger::Turn &t : m_ledger.ordered())
        m_lastTurnComplete = m_lastTurnComplete && t.ended;

    CloudResult result = failed(CloudFailure::NoToken{});
    // A failure at any stage outweighs the text already in the ledger: the caller gets the
    // failure, not a partial final.
    if (!m_failure) {
        result = CloudResult::Final{m_ledger.text(), m_ledger.words()};
        m_log(QString::fromUtf8("cloud close turns=") + QString::number(turnCount()) + QString::fromUtf8(" formatted=")
              + flag(m_lastTurnFormatted) + QString::fromUtf8(" complete=") + flag(m_lastTurnComplete)
              + QString::fromUtf8(" terminated=") + flag(m_terminated));
    } else {
        result = failed(*m_failure);
    }
    finish();
    co_return result;
}

} // namespace Velto::Cloud

#include "moc_CloudStream.cpp"
