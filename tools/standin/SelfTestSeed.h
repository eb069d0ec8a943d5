#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace Velto::Standin {

/// What the service hears while the app's dictation self-test runs: each
/// dictation that brings speech is the next sentence of the self-test's
/// fixed list, whatever the audio says (the stand-in recognises nothing).
/// A socket commits its sentence only once speech-level audio arrived, so
/// a dead microphone feed hears nothing; the sentence is final, formatted,
/// on the client's end of turn. "new paragraph" comes back as spoken, for
/// the app to turn into a paragraph. The second hearing answers the
/// sentence of the last socket. One per stand-in; main thread.
class SelfTestSeed {
public:
    /// The self-test's sentences, in the order it speaks them.
    static const QStringList &sentences();
    /// A 100 ms frame this loud (root mean square, 0 to 1) is speech.
    static constexpr double speechRms = 0.005;
    /// Speech frames a socket needs before it commits its sentence.
    static constexpr int speechFrames = 3;

    /// The text frames to answer one binary frame of socket `socket` with.
    QStringList frame(int socket, const QByteArray &pcm16);
    /// What to answer one text frame with; `close` when the socket ends.
    struct Answer {
        QStringList texts;
        bool close = false;
    };
    Answer text(int socket, const QString &json);
    /// The second hearing's transcript of `pcm16` (16 kHz): the sentence
    /// the last socket committed, formatted, when the audio holds speech;
    /// empty for silence or before any.
    QString secondHearing(const QByteArray &pcm16) const;
    /// Whether 16 kHz PCM holds speech: enough loud 100 ms frames.
    static bool holdsSpeech(const QByteArray &pcm16);

    /// "Send the notes after the call." ("new paragraph" as spoken).
    static QString formatted(const QString &sentence);
    /// The root mean square of 16-bit little-endian PCM, 0 to 1.
    static double rms(const QByteArray &pcm16);

private:
    struct Socket {
        int speech = 0;    ///< speech frames so far
        int sentence = -1; ///< the committed sentence
        int order = 0;     ///< the current turn
        bool finished = false;
    };
    QHash<int, Socket> m_sockets;
    int m_next = 0;
    int m_last = -1;
};

} // namespace Velto::Standin
