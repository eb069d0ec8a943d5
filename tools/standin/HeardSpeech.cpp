/*
 * Turns the PCM of one socket into JSON turn messages. audio() hands samples to the decoder and
 * judges each chunk by its loudness; a long enough pause ends the open turn and begins the next at
 * once. The decoder's results come back under an utterance number and fill that turn's text, and
 * the end of the utterance sends the final message and drops the turn. So m_turns holds the open
 * utterance beside earlier ones still being decoded, and terminate() waits for those earlier ones
 * only.
 */
#include "HeardSpeech.h"

#include "Hearing.h"

#include "Platform/Speech/SpeechRecognizer.h"
#include "Platform/Speech/SpeechStretches.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>

#include <cmath>

namespace Velto::Standin {

namespace {

// An utterance that has heard nothing this long starts again, so hours of
// quiet are not kept for a decode.
constexpr qint64 kQuietRestartMs = 10'000;

// Partials come as a streaming service sends them: lower case, without
// the punctuation only the final formatting adds.
QString unformatted(const QString &text)
{
    static const QRegularExpression marks(QStringLiteral("[^\\w\\s'-]"));
    return QString(text).remove(marks).toLower().simplified();
}

bool endsSentence(const QString &text)
{
    const QString t = text.trimmed();
    return !t.isEmpty() && (t.endsWith(u'.') || t.endsWith(u'?') || t.endsWith(u'!'));
}

// The words of `text` over [fromMs, toMs], each as long as its letters say.
QJsonArray timedWords(const QString &text, qint64 fromMs, qint64 toMs, bool final)
{
    // Each word weighs its letters plus one for the gap after it. "go home" over 0 to 800 ms
    // weighs 3 + 5 = 8, so "go" runs from 0 to 200 and "home" from 300 to 700. Empty text skips
    // both loops, so the zero total is never divided by.
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    qsizetype letters = 0;
    for (const QString &w : words)
        letters += w.size() + 1;
    QJsonArray out;
    // A range that runs backwards counts as no time, which puts every word at fromMs.
    const double span = double(std::max<qint64>(0, toMs - fromMs));
    qsizetype before = 0;
    for (const QString &w : words) {
        const qint64 start = fromMs + qint64(std::llround(span * double(before) / double(letters)));
        before += w.size() + 1;
        const qint64 end = fromMs + qint64(std::llround(span * double(before - 1) / double(letters)));
        out.append(QJsonObject{{QStringLiteral("text"), w},
                               {QStringLiteral("start"), start},
                               {QStringLiteral("end"), std::max(start, end)},
                               {QStringLiteral("word_is_final"), final}});
    }
    return out;
}

QString turnMessage(int order, const QString &transcript, bool final, const QJsonArray &words)
{
    // One flag fills both end_of_turn and turn_is_formatted: a final is formatted, a partial is
    // not.
    const QJsonObject o{{QStringLiteral("type"), QStringLiteral("Turn")}, {QStringLiteral("turn_order"), order},
                        {QStringLiteral("transcript"), transcript},       {QStringLiteral("end_of_turn"), final},
                        {QStringLiteral("turn_is_formatted"), final},     {QStringLiteral("words"), words}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace

// The longer silence is raised to the shorter one if it is set below it. Without a decoder no turn
// is opened, and the other methods check for that.
HeardSpeech::HeardSpeech(std::shared_ptr<Hearing> hearing, int minSilenceMs, int maxSilenceMs, Send send,
                         QObject *parent)
    : QObject(parent), m_hearing(std::move(hearing)), m_minSilenceMs(minSilenceMs),
      m_maxSilenceMs(std::max(minSilenceMs, maxSilenceMs)), m_send(std::move(send))
{
    m_decoder = m_hearing->decoder(Hearing::Use::socket, &m_why);
    if (!m_decoder)
        return;
    connect(m_decoder.get(), &Platform::SpeechDecoder::result, this, &HeardSpeech::onResult);
    connect(m_decoder.get(), &Platform::SpeechDecoder::ended, this, &HeardSpeech::onEnded);
    connect(m_decoder.get(), &Platform::SpeechDecoder::failed, this, [this](quint64 utterance, const QString &error) {
        // An utterance already dropped, such as a cancelled one, reports nothing to the client.
        if (!m_turns.contains(utterance))
            return;
        m_send(QString::fromUtf8(
            QJsonDocument(QJsonObject{{QStringLiteral("error"), error}}).toJson(QJsonDocument::Compact)));
        // A failure also ends a finishing turn, otherwise terminate() would wait for it for good.
        onEnded(utterance);
    });
    begin();
}

HeardSpeech::~HeardSpeech()
{
    if (!m_decoder)
        return;
    // Whatever it still decodes for this socket is dropped; its models stay
    // loaded for the next one.
    m_decoder->cancel();
    // The decoder may outlive this object in the hearing's store, so its signals are cut before it
    // is handed over.
    m_decoder->disconnect(this);
    m_hearing->keep(std::move(m_decoder));
}

void HeardSpeech::begin()
{
    // Numbers come from the shared hearing, so a decoder kept from an earlier socket cannot report
    // under a number used here.
    m_open = m_hearing->nextUtterance();
    // Entered before the decoder starts, since results are looked up here. The start time turns
    // the decoder's times, counted from the utterance, into socket time.
    m_turns.insert(m_open, Turn{-1, msOf(m_samples)});
    m_quietSinceMs = -1;
    try {
        m_decoder->begin(m_open, Platform::SpeechShape::stretches);
    } catch (const std::exception &e) {
        m_why = QString::fromUtf8(e.what());
    }
}

void HeardSpeech::audio(const QByteArray &pcm16)
{
    if (!m_decoder || m_terminating)
        return;
    const QList<float> samples = Hearing::samples(pcm16);
    if (samples.isEmpty())
        return;
    m_decoder->feed(samples);
    double sum = 0;
    for (float s : samples)
        sum += double(s) * double(s);
    // Taken before and after the chunk is counted, so a chunk of 1600 samples covers 100 ms. The
    // whole chunk is either sound or quiet.
    const qint64 fromMs = msOf(m_samples);
    m_samples += samples.size();
    const qint64 toMs = msOf(m_samples);
    // Not to be used after begin(), whose insert can move the hash's entries.
    Turn &turn = m_turns[m_open];
    if (std::sqrt(sum / double(samples.size())) >= kSpeechRms) {
        if (turn.soundFromMs < 0)
            turn.soundFromMs = fromMs;
        turn.soundToMs = toMs;
        m_quietSinceMs = -1;
        return;
    }
    if (turn.soundFromMs < 0) {
        // Nothing said yet: quiet only, started again now and then (when
        // no earlier turn is still being decoded, which a cancel would drop).
        if (toMs - turn.startMs >= kQuietRestartMs && m_turns.size() == 1) {
            m_decoder->cancel();
            m_turns.remove(m_open);
            begin();
        }
        return;
    }
    // The pause counts from the start of the first quiet chunk, and any loud chunk resets it.
    if (m_quietSinceMs < 0)
        m_quietSinceMs = fromMs;
    const qint64 quiet = toMs - m_quietSinceMs;
    // turn.live keeps its punctuation though partials go out without it. With limits of 400 and
    // 1200 ms, "Yes." ends after 400 ms of quiet and "and then" after 1200.
    if (quiet >= m_maxSilenceMs || (quiet >= m_minSilenceMs && endsSentence(turn.live)))
        endTurn();
}

void HeardSpeech::endTurn()
{
    Turn &turn = m_turns[m_open];
    // A turn without sound stays open, so forcing an endpoint in silence does nothing.
    if (turn.soundFromMs < 0)
        return;
    // Marked before begin() runs, as the reference may not outlive the insert there.
    turn.ended = true;
    m_decoder->endAudio();
    begin();
}

void HeardSpeech::forceEndpoint()
{
    if (m_decoder)
        endTurn();
}

void HeardSpeech::terminate(std::function<void()> done)
{
    if (m_decoder)
        endTurn();
    // Set after endTurn(), which has opened a fresh utterance. That one gets no audio and is not
    // waited for.
    m_terminating = true;
    m_terminated = std::move(done);
    finishIfDone();
}

int HeardSpeech::orderOf(Turn &turn)
{
    // Numbered on first use, so turns that never produce words leave no gap in turn_order.
    if (turn.order < 0)
        turn.order = m_nextOrder++;
    return turn.order;
}

void HeardSpeech::onResult(quint64 utterance, const Platform::SpeechResult &result)
{
    const auto it = m_turns.find(utterance);
    if (it == m_turns.end())
        return;
    Turn &turn = *it;
    const QString text = result.text.simplified();
    if (!result.isFinal) {
        if (turn.ended)
            return; // its finals are on the way
        // A volatile result holds only the words no final holds yet.
        const QString live = Platform::Stretches::join(turn.settled, text, 1.0);
        // A result that changes nothing is not sent again.
        if (live == turn.live)
            return;
        turn.live = live;
        const QString words = unformatted(live);
        if (!words.isEmpty())
            m_send(
                turnMessage(orderOf(turn), words, false, timedWords(words, turn.soundFromMs, turn.soundToMs, false)));
        return;
    }
    if (text.isEmpty())
        return;
    // A long turn comes in stretches, each with a final of its own: they
    // are joined and sent as the turn's one final when it ends.
    double pause = 1.0;
    for (const Platform::SpeechRun &run : result.runs) {
        if (run.timed && std::isfinite(run.startSeconds) && std::isfinite(run.endSeconds)) {
            const qint64 fromMs = turn.startMs + qint64(std::llround(run.startSeconds * 1000));
            const qint64 toMs = turn.startMs + qint64(std::llround(run.endSeconds * 1000));
            // The gap is read before settledToMs moves on: a stretch ending at 4200 ms and the
            // next starting at 5700 give a pause of 1.5 s. Without times it stays at one second.
            if (turn.settledToMs >= 0)
                pause = double(fromMs - turn.settledToMs) / 1000.0;
            if (turn.settledFromMs < 0)
                turn.settledFromMs = fromMs;
            turn.settledToMs = toMs;
            break;
        }
    }
    turn.settled = Platform::Stretches::join(turn.settled, text, pause);
    // Volatile words are replaced by the final ones, so the sentence check in audio() now reads
    // the final text.
    turn.live = turn.settled;
}

void HeardSpeech::onEnded(quint64 utterance)
{
    const auto it = m_turns.find(utterance);
    if (it == m_turns.end() || utterance == m_open)
        return;
    Turn &turn = *it;
    // Run times are preferred and the measured sound fills in for missing ones. A turn with
    // neither final text nor an order number goes without a message.
    if (!turn.settled.isEmpty()) {
        const qint64 fromMs = turn.settledFromMs >= 0 ? turn.settledFromMs : turn.soundFromMs;
        const qint64 toMs = turn.settledToMs >= 0 ? turn.settledToMs : turn.soundToMs;
        m_send(turnMessage(orderOf(turn), turn.settled, true, timedWords(turn.settled, fromMs, toMs, true)));
    } else if (turn.order >= 0) {
        // Words went out but no final came: end the turn on them.
        m_send(turnMessage(turn.order, turn.live, true, timedWords(turn.live, turn.soundFromMs, turn.soundToMs, true)));
    }
    m_turns.erase(it);
    finishIfDone();
}

void HeardSpeech::finishIfDone()
{
    if (!m_terminated)
        return;
    for (auto it = m_turns.cbegin(); it != m_turns.cend(); ++it)
        if (it.key() != m_open)
            return;
    // Emptied before the call, so `done` runs once even if it leads back here.
    if (auto done = std::exchange(m_terminated, {}))
        done();
}

} // namespace Velto::Standin

#include "moc_HeardSpeech.cpp"
