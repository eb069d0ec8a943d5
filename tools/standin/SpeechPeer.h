#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <functional>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace Velto::Standin {

class Hearing;
class HeardSpeech;
class SelfTestSeed;

/// The stand-in of the streaming speech service: a WebSocket peer on an
/// ephemeral loopback port. It opens only with a token `accept` knows
/// (the ones the HTTP stand-in minted); others get a refused handshake
/// (401). It records every connection (path, query items, binary and text
/// frames, close code) and plays a script of steps keyed on the
/// connection, the n-th binary frame, a text frame or time. Without a
/// script it behaves like the service for hand runs: "Begin" at once, a
/// sentence in turns as audio arrives, the turn's end on ForceEndpoint,
/// "Termination" and a close on Terminate. Cues bend that hand-run
/// behaviour the way a troubled service would (see Cues). Given a Hearing,
/// the hand-run peer recognises the audio it receives instead (HeardSpeech)
/// and cues no longer apply.
class SpeechPeer : public QObject {
    Q_OBJECT
public:
    using Accept = std::function<bool(const QString &token)>;

    struct Action {
        enum class Kind { Text, Binary, Drop, Close };
        Kind kind = Kind::Text;
        QByteArray payload;
        int closeCode = 1000;
        int delayMs = 0;

        static Action text(const QString &json, int delayMs = 0) { return {Kind::Text, json.toUtf8(), 1000, delayMs}; }
        static Action binary(const QByteArray &bytes) { return {Kind::Binary, bytes, 1000, 0}; }
        /// Drops the TCP connection without a close frame.
        static Action drop(int delayMs = 0) { return {Kind::Drop, {}, 1000, delayMs}; }
        static Action close(int code, int delayMs = 0) { return {Kind::Close, {}, code, delayMs}; }
    };

    struct Step {
        enum class On { Connect, Frame, TextFrame, Elapsed };
        On on = On::Connect;
        int n = 0;    ///< Frame: the n-th binary frame (from 1); Elapsed: ms after the connection
        QString text; ///< TextFrame: the frame's exact text
        QList<Action> actions;

        static Step onConnect(QList<Action> a) { return {On::Connect, 0, {}, std::move(a)}; }
        static Step onFrame(int n, QList<Action> a) { return {On::Frame, n, {}, std::move(a)}; }
        static Step onText(const QString &t, QList<Action> a) { return {On::TextFrame, 0, t, std::move(a)}; }
        static Step after(int ms, QList<Action> a) { return {On::Elapsed, ms, {}, std::move(a)}; }
    };

    /// What one connection brought.
    struct Record {
        QString path;
        QList<std::pair<QString, QString>> query; ///< decoded, in order
        bool refused = false;                     ///< the handshake was refused
        QList<QByteArray> frames;                 ///< binary frames, in order
        QStringList texts;                        ///< text frames, in order
        std::optional<int> closeCode;             ///< the client's close frame
        bool ended = false;                       ///< the connection is gone
        std::optional<QString> item(const QString &name) const;
    };

    /// Message builders.
    static QString begin();
    static QString termination();
    /// One "Turn": every word final, times 300 ms apart from `startMs`.
    static QString turn(int order, const QString &transcript, bool endOfTurn, bool formatted, int startMs = 0);

    explicit SpeechPeer(Accept accept, QObject *parent = nullptr);
    ~SpeechPeer() override;

    /// Listens on 127.0.0.1:`port` (0 picks one); 0 when it can't.
    quint16 start(quint16 port = 0);
    /// ws://127.0.0.1:<port>
    QUrl url() const;

    /// How the hand-run behaviour misbehaves for every later connection
    /// (a script replaces it, cues and all). Delays are real time.
    struct Cues {
        /// "Begin" this long after the connection (late: the client waits).
        int beginDelayMs = 0;
        /// Every word reported ends this far behind the audio received so
        /// far (100 ms a frame): a stream that lags the speaker.
        int lagMs = 0;
        /// The final turn this long after ForceEndpoint; a Terminate before
        /// it is answered only after the final.
        int finalDelayMs = 0;
        /// The connection is dropped (no close frame) on this binary frame,
        /// mid-turn, before any final.
        std::optional<int> dropOnFrame;
    };
    void setCues(Cues cues) { m_cues = cues; }

    /// Later unscripted connections recognise their audio with `hearing`
    /// (none: the seeded sentence again).
    void hearWith(std::shared_ptr<Hearing> hearing) { m_hearing = std::move(hearing); }

    /// Later unscripted connections hear the dictation self-test's
    /// sentences from `seed` (before any hearing).
    void selfTestWith(std::shared_ptr<SelfTestSeed> seed) { m_selfTest = std::move(seed); }

    /// Every later connection plays `steps` instead of the hand-run behaviour.
    void setScript(QList<Step> steps) { m_script = std::move(steps); }
    /// The n-th connection (from 0) plays `perConnection[n]`, so two sockets
    /// of one client, such as the two sides of a conversation, hear different
    /// turns; connections past the list play the common script.
    void setScripts(QList<QList<Step>> perConnection) { m_scripts = std::move(perConnection); }
    /// Refuses the handshake (403) of a connection whose URL has "language_codes".
    void setRefuseLanguageCodes(bool refuse) { m_refuseLanguages = refuse; }

    const QList<Record> &connections() const { return m_records; }

    /// Plays every later unscripted connection in place of the hand-run
    /// behaviour and of hearing: the answers a self-test's run is built on.
    class Seed {
    public:
        virtual ~Seed() = default;
        /// Whether the handshake of this connection is refused (401).
        virtual bool refuses(const Record &) { return false; }
        /// The connection `index` is open.
        virtual void opened(SpeechPeer &peer, int index) = 0;
        /// A binary frame arrived on `index` (it is in its record).
        virtual void frame(SpeechPeer &peer, int index) = 0;
        /// A text frame arrived on `index`.
        virtual void text(SpeechPeer &peer, int index, const QString &text) = 0;
    };
    void seedWith(std::shared_ptr<Seed> seed) { m_seed = std::move(seed); }
    /// Carries out `action` on connection `index` now (for seeds).
    void act(int index, const Action &action) { perform(index, action); }

signals:
    /// Something was recorded.
    void changed();
    /// A text frame went out on connection `index` (timing measurements).
    void textSent(int index, const QString &text);

private:
    struct Live;
    void onTcp();
    void inspect(QTcpSocket *tcp);
    void onSocket();
    void run(int index, const QList<Action> &actions);
    void perform(int index, const Action &action);
    void hear(int index);
    void heardText(int index, HeardSpeech *heard, const QString &text);
    void seededFrame(int index);
    void seededText(int index, const QString &text);
    QString seededTurn(int index, const QString &transcript, bool endOfTurn, bool formatted) const;

    Accept m_accept;
    QTcpServer *m_tcp;
    QWebSocketServer *m_ws;
    QList<Step> m_script;
    QList<QList<Step>> m_scripts;
    const QList<Step> &scriptOf(int index) const
    {
        return index < m_scripts.size() && !m_scripts[index].isEmpty() ? m_scripts[index] : m_script;
    }
    bool m_refuseLanguages = false;
    QList<Record> m_records;
    QList<QPointer<QWebSocket>> m_sockets; // by record index
    QList<int> m_pending;                  // record index of each connection handed over, in order
    QList<int> m_heardWords;               // hand-run: words of the sentence spoken so far
    QList<int> m_turnOrder;                // hand-run: the current turn
    QList<int> m_finalPending;             // hand-run: 1 while a slow final is on its way, 2 with a Terminate behind it
    Cues m_cues;
    std::shared_ptr<Hearing> m_hearing;
    std::shared_ptr<Seed> m_seed;
    QList<QPointer<HeardSpeech>> m_heard; // by record index: the connections heard for real
    std::shared_ptr<SelfTestSeed> m_selfTest;
    void selfTestText(int index, const QString &text);
};

} // namespace Velto::Standin
