#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>

namespace Velto::Platform {
class SpeechDecoder;
struct SpeechResult;
} // namespace Velto::Platform

namespace Velto::Standin {

class Hearing;

/// One speech socket heard for real: the audio goes to a decoder of the
/// app's recogniser and the words come back as the streaming service sends
/// them. A turn opens when sound starts; while it grows the live results
/// go out as unformatted partials; it ends after a pause of
/// `max_turn_silence` (or `min_turn_silence` once the words so far end a
/// sentence), on ForceEndpoint, or before Terminate, and its final turn is
/// the formatted whole. Word times run from the first sample of the socket,
/// spread over the turn's sound in proportion to the words' lengths since
/// the recogniser gives none.
class HeardSpeech : public QObject {
    Q_OBJECT
public:
    using Send = std::function<void(const QString &json)>;

    /// `minSilenceMs`/`maxSilenceMs`: the socket's turn-silence settings.
    HeardSpeech(std::shared_ptr<Hearing> hearing, int minSilenceMs, int maxSilenceMs, Send send,
                QObject *parent = nullptr);
    ~HeardSpeech() override;

    /// False when no decoder could be had (`why()` says what happened).
    bool ok() const { return m_decoder != nullptr; }
    QString why() const { return m_why; }

    void audio(const QByteArray &pcm16);
    /// {"type":"ForceEndpoint"}: the open turn ends now.
    void forceEndpoint();
    /// {"type":"Terminate"}: `done` runs once every final is out.
    void terminate(std::function<void()> done);

private:
    struct Turn {
        int order = -1;     ///< given when the turn first says something
        qint64 startMs = 0; ///< where its utterance began on the socket's clock
        qint64 soundFromMs = -1;
        qint64 soundToMs = -1;
        bool ended = false; ///< no more audio: its final is being decoded
        QString live;       ///< its latest words, finals and volatile together
        QString settled;    ///< its final stretches joined, sent when it ends
        qint64 settledFromMs = -1;
        qint64 settledToMs = -1;
    };
    void begin();
    void endTurn();
    void onResult(quint64 utterance, const Platform::SpeechResult &result);
    void onEnded(quint64 utterance);
    void finishIfDone();
    int orderOf(Turn &turn);

    std::shared_ptr<Hearing> m_hearing;
    std::unique_ptr<Platform::SpeechDecoder> m_decoder;
    QString m_why;
    int m_minSilenceMs;
    int m_maxSilenceMs;
    Send m_send;
    qint64 m_samples = 0;         ///< received on the socket so far
    quint64 m_open = 0;           ///< the utterance taking audio
    QHash<quint64, Turn> m_turns; ///< open and finishing utterances
    qint64 m_quietSinceMs = -1;
    int m_nextOrder = 0;
    bool m_terminating = false;
    std::function<void()> m_terminated;
};

} // namespace Velto::Standin
