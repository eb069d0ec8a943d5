#pragma once

#include "Features/Capture/Turn.h"
#include "Backend/Speech/SpeechProtocol.h"
#include "Backend/Speech/TurnLedger.h"
#include "Core/Async/Stream.h"
#include "Models/Dictation/DictationRecords.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <map>
#include <set>

namespace Velto {

class APIClient;
class LiveSocket;

namespace Platform {
class Clock;
class WebSockets;
} // namespace Platform

/// The live words of one side of a recording: streams the side's 16 kHz
/// audio to the speech service over its own socket (a fresh token per
/// start) and folds the service's turns into finished `turns` and the
/// `partial` line still being spoken, each stamped on the caller's clock
/// when its first words arrived. Whatever fails, it switches `off` with a
/// sentence for the user; the recording goes on. Main thread only.
class LiveWords : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString partial READ partial NOTIFY partialChanged)
    /// The reason of an off state, empty otherwise.
    Q_PROPERTY(QString offReason READ offReason NOTIFY stateChanged)
    Q_PROPERTY(bool listening READ listening NOTIFY stateChanged)
public:
    using Who = Turn::Who;

    struct State {
        enum class Kind { idle, connecting, listening, off };
        Kind kind = Kind::idle;
        QString reason; ///< for off
        static State off(QString reason) { return {Kind::off, std::move(reason)}; }
        /// As the close log line writes it: "idle", "connecting", "listening", "off".
        QString text() const;
        bool operator==(const State &) const = default;
    };

    /// Asks the service for a speech token; throws APIError.
    using TokenSource = std::function<QCoro::Task<SttToken>()>;

    /// What the object runs on. Without a token source or sockets every
    /// start ends off with the could-not-start sentence.
    struct Deps {
        TokenSource token;
        Platform::WebSockets *sockets = nullptr;
        /// The 300 ms after Terminate (continuous time); none: no wait.
        Platform::Clock *clock = nullptr;
        /// Scheme, host and port of the speech service.
        QUrl speechBase;
        /// Where the "live ..." lines go (the app: the dictation log); none: nowhere.
        std::function<void(const QString &)> log;
    };

    static inline const char *const offlineText = "Live words are off while offline. The note still gets everything.";
    static inline const char *const failedText = "Live words could not start. The note still gets everything.";
    static inline const char *const settingsText =
        "Live words are off in your dictation settings. The note still gets everything.";
    static inline const char *const droppedText = "Live words dropped. The note still gets everything.";

    static constexpr int terminateWaitMs = 300;

    explicit LiveWords(Who who, QString name = {}, QObject *parent = nullptr)
        : LiveWords(who, std::move(name), Cloud::TurnProfile::Dictation, parent)
    {
    }
    LiveWords(Who who, QString name, Cloud::TurnProfile profile, QObject *parent = nullptr);
    ~LiveWords() override;

    /// A token source that asks `api` for a fresh token each time.
    static TokenSource tokenFrom(const APIClient &api);

    void setDeps(Deps deps) { m_deps = std::move(deps); }

    Who who() const { return m_who; }
    QString name() const { return m_name; }
    Cloud::TurnProfile turnProfile() const { return m_profile; }
    State state() const { return m_state; }
    bool running() const { return m_state.kind != State::Kind::idle; }
    bool listening() const { return m_state.kind == State::Kind::listening; }
    QString offReason() const { return m_state.kind == State::Kind::off ? m_state.reason : QString(); }
    const QList<Turn> &turns() const { return m_turns; }
    QString partial() const { return m_partial; }

    /// Starts from idle: token, socket, the sender and receiver loops.
    /// Returns once the socket is open and its loops run, or an off state
    /// is set. Any other state: nothing.
    QCoro::Task<> start(Stream<QByteArray> feed, std::function<qint64()> clock);
    /// Ends the socket (Terminate, 300 ms, close 1000), keeps every turn,
    /// open ones included, and goes idle. Any state.
    QCoro::Task<> stop();
    /// One text message of the socket.
    void handle(const QString &text);

    /// Awaited at the beginning of start() after the state turned to
    /// connecting: tests hold a start here to see what a stop does meanwhile.
    std::function<QCoro::Task<>()> startGate;

signals:
    void stateChanged();
    void turnsChanged();
    void partialChanged();

private:
    static QCoro::Task<> sendLoop(QPointer<LiveWords> self, QPointer<LiveSocket> socket, Stream<QByteArray> feed,
                                  CancelToken cancel);
    static QCoro::Task<> receiveLoop(QPointer<LiveWords> self, QPointer<LiveSocket> socket);

    void setState(State state);
    void setTurns(QList<Turn> turns, QList<qint64> orders);
    void addTurn(const Cloud::TurnLedger::Turn &turn);
    void setPartial(const QString &partial);
    Turn makeTurn(const Cloud::TurnLedger::Turn &turn) const;
    void log(const QString &line) const;
    qint64 now() const { return m_clock ? m_clock() : 0; }

    Who m_who;
    QString m_name;
    Cloud::TurnProfile m_profile;
    Deps m_deps;
    State m_state;
    QList<Turn> m_turns;
    /// The ledger's order of each of m_turns, ascending.
    QList<qint64> m_turnOrders;
    /// Turns of the ledger not committed yet.
    std::set<qint64> m_open;
    QString m_partial;
    QPointer<LiveSocket> m_socket;
    std::unique_ptr<CancelSource> m_sender;
    bool m_receiving = false;
    std::function<qint64()> m_clock;
    Cloud::TurnLedger m_ledger;
    std::map<qint64, qint64> m_stamps;
    /// Grows with every stop, so a start that waited through one gives up.
    quint64 m_stops = 0;
};

} // namespace Velto
