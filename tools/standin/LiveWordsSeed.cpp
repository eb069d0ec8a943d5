/*
 * Plays a scripted speech service over a SpeechPeer, sending fixed lines instead of recognising
 * audio. install() hands the seed to the peer; from then on opened() picks the connection's case,
 * frame() counts loud frames and sends the first line, and text() sends what is left on Terminate.
 * They share one Connection record per index, whose ended flag silences frame() and text() after a
 * drop or a Terminate. The mode, fixed at construction, decides which steps are changed or left
 * out.
 */
#include "LiveWordsSeed.h"

#include "DictationService.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QtEndian>

#include <algorithm>
#include <cstdlib>

namespace Velto::Standin {

namespace {

const std::pair<LiveWordsSeed::Mode, const char *> modeTable[] = {
    {LiveWordsSeed::Mode::words, "words"},
    {LiveWordsSeed::Mode::romanised, "romanised"},
    {LiveWordsSeed::Mode::lateCommit, "late-commit"},
    {LiveWordsSeed::Mode::refusedToken, "refused-token"},
    {LiveWordsSeed::Mode::settingsOff, "settings-off"},
    {LiveWordsSeed::Mode::dropped, "dropped"},
    {LiveWordsSeed::Mode::silent, "silent"},
};

int peakOf(const QByteArray &pcm)
{
    // Samples are 16-bit little-endian, so a lone last byte is skipped and an empty frame peaks at
    // 0. Widening to int first lets abs turn -32768 into 32768.
    int peak = 0;
    for (qsizetype at = 0; at + 1 < pcm.size(); at += 2)
        peak = std::max(peak, std::abs(int(qFromLittleEndian<qint16>(pcm.constData() + at))));
    return peak;
}

} // namespace

QList<LiveWordsSeed::Heard> LiveWordsSeed::cases(bool romanised)
{
    const Heard hindi =
        romanised ? Heard{QStringLiteral("Namaste, aaj ki meeting mein hum Keemat ke baare mein baat karenge."),
                          QStringLiteral("Kya aapko koi dikkat hai?")}
                  : Heard{QStringLiteral("नमस्ते, आज की मीटिंग में हम कीमत के बारे में बात करेंगे।"),
                          QStringLiteral("क्या आपको कोई दिक्कत है?")};
    // opened() picks from this list modulo 3, so a change in its length must be matched there.
    return {hindi,
            {QStringLiteral("Kya dikkat hai yaar,"), QStringLiteral("let's discuss the pricing tomorrow morning.")},
            {QStringLiteral("Send me the notes after the call"), QStringLiteral("and book the demo for Friday.")}};
}

std::optional<LiveWordsSeed::Mode> LiveWordsSeed::modeNamed(const QString &name)
{
    for (const auto &[mode, text] : modeTable)
        if (name == QLatin1String(text))
            return mode;
    return std::nullopt;
}

QStringList LiveWordsSeed::modeNames()
{
    QStringList names;
    for (const auto &entry : modeTable)
        names << QString::fromLatin1(entry.second);
    return names;
}

std::shared_ptr<LiveWordsSeed> LiveWordsSeed::install(SpeechPeer &peer, DictationService *dictation, Mode mode)
{
    auto seed = std::make_shared<LiveWordsSeed>(mode);
    peer.seedWith(seed);
    // Apart from this switch the mode plays the same lines as words; with a null `dictation` only
    // the switch is skipped.
    if (dictation && mode == Mode::settingsOff)
        dictation->setOnDeviceOnly(true);
    return seed;
}

void LiveWordsSeed::opened(SpeechPeer &peer, int index)
{
    // The counter spans all connections: the fourth one gets 3 % 3 = 0, the first case again.
    m_connections[index].caseIndex = m_taken++ % 3;
    if (m_mode != Mode::silent)
        peer.act(index, SpeechPeer::Action::text(SpeechPeer::begin()));
}

void LiveWordsSeed::frame(SpeechPeer &peer, int index)
{
    Connection &c = m_connections[index];
    // Quiet frames return before the count, so a pause neither advances nor resets it.
    if (m_mode == Mode::silent || c.ended || peakOf(peer.connections()[index].frames.constLast()) < speechLevel)
        return;
    ++c.speechFrames;
    const Heard heard = cases(m_mode == Mode::romanised).value(c.caseIndex);
    if (m_mode == Mode::dropped) {
        c.ended = true;
        peer.act(index, SpeechPeer::Action::drop());
        return;
    }
    // Speech frame 1 sends turn 0 with both flags false, frame 2 sends nothing, and frame 3
    // repeats turn 0 with both flags true. Testing for equality keeps later frames from committing
    // again.
    if (c.speechFrames == 1) {
        peer.act(index, SpeechPeer::Action::text(SpeechPeer::turn(0, heard.first, false, false)));
    } else if (c.speechFrames == commitAfterFrames && m_mode != Mode::lateCommit) {
        c.committed = true;
        peer.act(index, SpeechPeer::Action::text(SpeechPeer::turn(0, heard.first, true, true)));
    }
}

void LiveWordsSeed::text(SpeechPeer &peer, int index, const QString &text)
{
    Connection &c = m_connections[index];
    const QString type = QJsonDocument::fromJson(text.toUtf8()).object().value(QStringLiteral("type")).toString();
    if (type != u"Terminate" || m_mode == Mode::silent || c.ended)
        return;
    c.ended = true;
    // The final words come in one message: a client reads one more after
    // its Terminate, then closes.
    const Heard heard = cases(m_mode == Mode::romanised).value(c.caseIndex);
    // After a commit the rest is a new turn, 1. With only two speech frames, or in lateCommit,
    // turn 0 is still open and carries both lines; without speech no turn is sent, just the
    // termination and the close.
    if (c.committed)
        peer.act(index, SpeechPeer::Action::text(SpeechPeer::turn(1, heard.rest, true, true)));
    else if (c.speechFrames > 0)
        peer.act(index, SpeechPeer::Action::text(SpeechPeer::turn(0, heard.first + u' ' + heard.rest, true, true)));
    peer.act(index, SpeechPeer::Action::text(SpeechPeer::termination()));
    peer.act(index, SpeechPeer::Action::close(1000));
}

} // namespace Velto::Standin
