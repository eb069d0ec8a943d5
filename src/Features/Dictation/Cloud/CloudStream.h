#pragma once

#include "Core/Async/Tasks.h"
#include "Features/Dictation/Cloud/CloudSendQueue.h"
#include "Backend/Speech/TurnLedger.h"
#include "Features/Dictation/Foundation/DictationTypes.h"
#include "Core/Async/Stream.h"

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace Velto::Platform {
class Clock;
class WebSocket;
class WebSockets;
struct WebSocketError;
} // namespace Velto::Platform

namespace Velto::Cloud {

/// A dictation session's client of the streaming speech service. start()
/// opens the socket and sends the microphone's frames (held back, at most
/// 100, until the service says "Begin"); turns are folded into a ledger and
/// published as they come; endTurn() drains the audio, forces the endpoint,
/// waits a bounded time for the final turn, terminates and answers one
/// CloudResult. It never throws: every failure ends up in that result.
/// Lives on the main thread; one stream serves one session.
class CloudStream : public QObject {
    Q_OBJECT
public:
    struct Opening {
        QString token;
        SpeechModel model = SpeechModel::Universal35Pro;
        QStringList keyterms;
        QStringList languages;
    };

    /// How the stream stands, for the race watch.
    struct RaceView {
        bool opened = false;
        bool failed = false;
        /// Sent audio (100 ms a frame) with no heard word yet; none before "Begin".
        std::optional<qint64> lagMs;
        /// Since the endpoint was forced; none before.
        std::optional<qint64> sinceForceMs;
        bool operator==(const RaceView &) const = default;
    };

    using Log = std::function<void(const QString &)>;

    static constexpr int maxHeldFrames = 100;
    /// The reason recorded when audio had to be dropped before "Begin": the
    /// service then hears the session with a hole in it.
    static QString overflowReason() { return QStringLiteral("overflow"); }

    /// `base`: the speech service's socket base (Backend::BaseUrls::speech).
    /// `log`: where the "cloud ..." lines go (the dictation log).
    CloudStream(Platform::WebSockets &sockets, Platform::Clock &clock, QUrl base, Log log, QObject *parent = nullptr);
    ~CloudStream() override;

    /// Opens the socket and starts sending `frames`; returns at once. An
    /// empty token fails the stream with noToken. `language` is not used by
    /// the stream.
    void start(const QString &token, const QString &language, const QStringList &speechCodes,
               const QStringList &keyterms, Stream<QByteArray> frames);

    /// The reading ends of the output streams (each taken once): the whole
    /// current text after every turn message, each committed turn once, and
    /// the text when the audio drain ended (newest only).
    Stream<QString> takeLiveText();
    Stream<TurnLedger::Turn> takeCommittedTurns();
    Stream<QString> takeDrained();

    /// Ends the turn and answers; the stream is torn down before it answers.
    QCoro::Task<CloudResult> endTurn();
    RaceView raceView() const;
    /// Tears the stream down ("cloud cancel" when a socket existed).
    void cancel();

    int turnCount() const { return int(m_ledger.ordered().size()); }
    std::optional<qint64> openedMs() const { return m_openedMs; }
    bool lastTurnComplete() const { return m_lastTurnComplete; }
    bool lastTurnFormatted() const { return m_lastTurnFormatted; }
    std::optional<CloudFailure> failure() const { return m_failure; }
    bool isFinished() const { return m_finished; }
    bool isOpen() const { return m_open; }

    /// One received text frame (the receiver's path; public for tests).
    void handle(const QString &text);

private:
    void connectSocket();
    QCoro::Task<bool> deliver(CloudSendQueue::Item item);
    void dropped(const Platform::WebSocketError &error, Platform::WebSocket *socket);
    void flushBuffered();
    void finish();
    void record(const CloudFailure &failure);
    void retireSocket();
    QCoro::Task<> drainAudio(qint64 deadline);
    QCoro::Task<> sleepTick();
    static QCoro::Task<> senderLoop(QPointer<CloudStream> self, Stream<QByteArray> frames, CancelToken token);
    void senderStopped();

    Platform::WebSockets &m_sockets;
    Platform::Clock &m_clock;
    const QUrl m_base;
    const Log m_log;

    TurnLedger m_ledger;
    std::unique_ptr<Platform::WebSocket> m_socket;
    TaskHandle m_sender;
    bool m_sendingDone = false;
    std::shared_ptr<CloudSendQueue> m_out;
    QList<QByteArray> m_buffered;
    bool m_lostBeforeOpen = false;
    bool m_open = false;
    bool m_terminated = false;
    bool m_finished = false;
    int m_endsAtForce = 0;
    int m_messagesAtForce = 0;
    int m_messagesSeen = 0;
    std::shared_ptr<StreamState<QString>> m_live;
    std::shared_ptr<StreamState<TurnLedger::Turn>> m_committed;
    std::shared_ptr<StreamState<QString>> m_drained;
    bool m_liveTaken = false, m_committedTaken = false, m_drainedTaken = false;
    std::set<qint64> m_committedOrders;
    int m_sentFrames = 0;
    qint64 m_lastHeardMs = 0;
    std::optional<qint64> m_forcedAt;
    std::optional<Opening> m_opening;
    bool m_mayRetryWithoutLanguages = false;
    QDateTime m_startedAt;
    std::optional<CloudFailure> m_failure;
    std::optional<qint64> m_openedMs;
    bool m_lastTurnFormatted = false;
    bool m_lastTurnComplete = false;
};

} // namespace Velto::Cloud
