/*
 * Plays scripted sentences back to dictation sockets by measuring how loud the audio is, without
 * recognising any of it. Binary frames go through frame(), which counts loud ones per socket and
 * commits the next sentence; control messages go through text(), which turns that sentence into
 * the final turn. The position in the list is shared by all sockets, while the speech count, turn
 * number and finished flag belong to one socket.
 */
#include "SelfTestSeed.h"

#include "SpeechPeer.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QtEndian>

#include <cmath>

namespace Velto::Standin {

const QStringList &SelfTestSeed::sentences()
{
    static const QStringList list{
        QStringLiteral("the onboarding words show up in this box"),
        QStringLiteral("move it to thursday and call me when you land here"),
        QStringLiteral("send the notes after the call"),
        QStringLiteral("I will review it tonight"),
        QStringLiteral("new paragraph"),
        QStringLiteral("this should never land"),
        QStringLiteral("hands free works as well"),
        QStringLiteral("move this button up here and put the panel over there"),
        QStringLiteral("this field takes words but not pictures"),
        QStringLiteral("never on the clipboard"),
    };
    return list;
}

// A trailing odd byte is ignored, and fewer than two bytes give 0 instead of a division by zero.
// Dividing by 32768 maps the sample -32768 to -1.0.
double SelfTestSeed::rms(const QByteArray &pcm16)
{
    const qsizetype count = pcm16.size() / 2;
    if (count == 0)
        return 0;
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const double s = qFromLittleEndian<qint16>(pcm16.constData() + 2 * i) / 32768.0;
        sum += s * s;
    }
    return std::sqrt(sum / double(count));
}

QString SelfTestSeed::formatted(const QString &sentence)
{
    if (sentence.isEmpty() || sentence == QStringLiteral("new paragraph"))
        return sentence;
    return sentence.left(1).toUpper() + sentence.mid(1) + u'.';
}

QStringList SelfTestSeed::frame(int socket, const QByteArray &pcm16)
{
    Socket &s = m_sockets[socket];
    // Quiet frames neither count nor reset the count, so loud frames need not be consecutive. A
    // socket commits at most one sentence.
    if (s.finished || s.sentence >= 0 || rms(pcm16) < speechRms)
        return {};
    if (++s.speech < speechFrames)
        return {};
    // Past the list the last sentence comes again rather than nothing.
    s.sentence = std::min<int>(m_next++, int(sentences().size()) - 1);
    m_last = s.sentence;
    return {SpeechPeer::turn(s.order, sentences().at(s.sentence), false, false)};
}

// Text that is not a JSON object has an empty type and gets no answer. After ForceEndpoint has
// finished the turn, Terminate brings just the termination message.
SelfTestSeed::Answer SelfTestSeed::text(int socket, const QString &json)
{
    Socket &s = m_sockets[socket];
    const QString type = QJsonDocument::fromJson(json.toUtf8()).object().value(QStringLiteral("type")).toString();
    if (type == u"ForceEndpoint") {
        if (s.finished)
            return {};
        s.finished = true;
        // A socket that heard no speech ends its turn empty, as the service
        // does, so the client is not left waiting for words.
        const QString final = s.sentence >= 0 ? formatted(sentences().at(s.sentence)) : QString();
        return {{SpeechPeer::turn(s.order++, final, true, true)}, false};
    }
    if (type == u"Terminate") {
        Answer answer{{}, true};
        // A committed sentence not yet final still comes, as the service
        // flushes what it heard before it ends.
        if (s.sentence >= 0 && !s.finished) {
            s.finished = true;
            answer.texts << SpeechPeer::turn(s.order++, formatted(sentences().at(s.sentence)), true, true);
        }
        answer.texts << SpeechPeer::termination();
        return answer;
    }
    return {};
}

bool SelfTestSeed::holdsSpeech(const QByteArray &pcm16)
{
    // 100 ms at 16 kHz is 1600 samples of two bytes, so 3200 bytes; the last piece may be shorter.
    constexpr qsizetype frameBytes = 3200;
    int loud = 0;
    for (qsizetype at = 0; at < pcm16.size(); at += frameBytes)
        if (rms(pcm16.mid(at, frameBytes)) >= speechRms && ++loud >= speechFrames)
            return true;
    return false;
}

QString SelfTestSeed::secondHearing(const QByteArray &pcm16) const
{
    return m_last >= 0 && holdsSpeech(pcm16) ? formatted(sentences().at(m_last)) : QString();
}

} // namespace Velto::Standin
