/*
 * Runs drafts on the platform's speech recogniser. prepare() finds a usable locale and builds a
 * decoder, start() opens a numbered session and pumps frames into it, and finish() closes the
 * audio and waits a bounded time for the final text. The decoder's signals all come back through
 * take(), which keeps the newest text and opens m_settled once the session is over. Ending a draft
 * moves the session number on, so answers that arrive late are ignored.
 */
#include "Features/Dictation/Speech/LegacyDraftEngine.h"

#include "Features/Dictation/Foundation/DictationLog.h"

#include <QtCore/QPointer>

#include <algorithm>
#include <cmath>

namespace Velto {

namespace {

QString noSpeechModelSentence()
{
    return QStringLiteral("To dictate on this computer, install an on-device speech model for your language. "
                          "Until then the words come from the cloud.");
}

qint64 ms(double seconds)
{
    // Guards roundedMs(), which needs a finite value; a missing time given as NaN or infinity
    // becomes 0.
    return std::isfinite(seconds) ? Draft::roundedMs(seconds) : 0;
}

} // namespace

LegacyDraftEngine::LegacyDraftEngine(Platform::SpeechRecognizer &recognizer, Platform::Clock &clock, DictationLog &log,
                                     QObject *parent)
    : DraftEngine(parent), m_log(log), m_recognizer(recognizer), m_clock(clock)
{
    // No draft is pending yet, so the latch starts open; start() swaps in a closed one for each
    // draft.
    m_settled->open();
}

LegacyDraftEngine::~LegacyDraftEngine()
{
    m_live.finishAll();
}

std::optional<QString> LegacyDraftEngine::resolve(const Platform::SpeechRecognizer &recognizer, const QString &wanted)
{
    // The wanted locale wins when it runs on the device, in the recogniser's own spelling if it
    // has one.
    if (recognizer.supportsOnDevice(wanted))
        return recognizer.supportedLocale(wanted).value_or(wanted);
    const QString language = Platform::localeLanguage(wanted);
    if (language.isEmpty())
        return std::nullopt;
    QStringList candidates;
    for (const QString &candidate : recognizer.supportedLocales()) {
        if (Platform::localeLanguage(candidate) == language)
            candidates.append(candidate);
    }
    // Sorting makes the fallback independent of the recogniser's order: with en_GB wanted and just
    // en_US and en_AU on the device, en_AU is chosen.
    std::sort(candidates.begin(), candidates.end());
    for (const QString &candidate : candidates) {
        if (recognizer.supportsOnDevice(candidate))
            return candidate;
    }
    return std::nullopt;
}

QList<WordTiming> LegacyDraftEngine::timings(const QList<Platform::SpeechRun> &segments)
{
    QList<WordTiming> out;
    for (const Platform::SpeechRun &segment : segments) {
        const qint64 start = ms(segment.startSeconds);
        // An end before its start is raised to the start, so a word never has a negative length:
        // start 1.2 s with end 0 gives 1200 to 1200.
        out.append(WordTiming{segment.text, start, std::max(ms(segment.endSeconds), start)});
    }
    return out;
}

QCoro::Task<> LegacyDraftEngine::prepare(QString locale, QStringList contextualTerms)
{
    QPointer<LegacyDraftEngine> self(this);
    // Stored even while a draft runs; start() reads the terms, so they apply from the next draft.
    m_terms = contextualTerms;
    if (m_running)
        co_return;
    // Compared with what the recogniser was made for (a request for en_GB
    // may run en_US), so asking again for the same locale changes nothing.
    if (m_ready && m_decoder && Platform::normalizedLocale(m_askedFor) == Platform::normalizedLocale(locale))
        co_return;
    // Cleared before the wait below, so a start() during the build throws notReady instead of
    // using the former decoder.
    m_ready = false;
    m_unavailable.reset();
    if (const auto resolved = resolve(m_recognizer, locale)) {
        // Another request can resolve to the locale already loaded; an idle decoder is then kept
        // and no new one is built.
        if (m_decoder && m_decoder->locale() == *resolved && m_decoder->isIdle()) {
            m_askedFor = locale;
            m_ready = true;
            log(QString::fromUtf8("draft: legacy on-device recognizer ready for ") + *resolved);
            co_return;
        }
        try {
            ++m_builds;
            auto decoder = co_await m_recognizer.build(*resolved);
            // The engine may be destroyed while the build is awaited, so self is checked before
            // any member is touched.
            if (!self)
                co_return;
            connect(decoder.get(), &Platform::SpeechDecoder::result, this,
                    [this](quint64 session, const Platform::SpeechResult &result) {
                        take(session, &result, result.isFinal);
                    });
            // Failure and end carry no result: take() keeps the text received so far and just
            // settles the draft.
            connect(decoder.get(), &Platform::SpeechDecoder::failed, this,
                    [this](quint64 session, const QString &) { take(session, nullptr, true); });
            connect(decoder.get(), &Platform::SpeechDecoder::ended, this,
                    [this](quint64 session) { take(session, nullptr, true); });
            m_decoder = std::move(decoder);
            m_askedFor = locale;
            m_ready = true;
            log(QString::fromUtf8("draft: legacy on-device recognizer ready for ") + *resolved);
            co_return;
        } catch (const Platform::SpeechError &) {
            if (!self)
                co_return;
        }
    }
    // Reached both when no locale resolves and when the build throws; m_ready stays false, so
    // start() refuses.
    m_unavailable = noSpeechModelSentence();
    log(QString::fromUtf8("draft: no on-device model for ") + locale + QString::fromUtf8(" (legacy recognizer)"));
}

void LegacyDraftEngine::take(quint64 session, const Platform::SpeechResult *result, bool isFinal)
{
    // A late answer of an ended draft finds the number moved on.
    if (session != m_session)
        return;
    if (result) {
        // Each result replaces the text and the timings as a whole; nothing is appended to earlier
        // ones.
        m_text = result->text;
        m_words = timings(result->runs);
        m_live.yield(Draft::tidy(m_text));
    }
    if (isFinal)
        settle();
}

void LegacyDraftEngine::settle()
{
    m_settled->open();
}

QCoro::Task<> LegacyDraftEngine::start(Stream<QByteArray> frames)
{
    if (m_running)
        throw DraftError(DraftError::Kind::busy);
    if (!m_ready || !m_decoder)
        throw DraftError(DraftError::Kind::notReady);
    try {
        m_decoder->setContext(m_terms.mid(0, maxContextualTerms));
    } catch (const Platform::SpeechError &) {
        // Terms are hints; a draft runs without them.
    }
    // The number, the cleared text and the new latch must be in place before begin(), so that an
    // answer to this session passes the check in take() and settles this draft, not the last one.
    const quint64 session = ++m_session;
    m_text.clear();
    m_words.clear();
    // A latch cannot be closed again, so each draft gets its own; a waiter on the former one keeps
    // its shared pointer.
    m_settled = std::make_shared<Draft::Latch>();
    m_request = true;
    m_running = true;
    try {
        m_decoder->begin(session, Platform::SpeechShape::transcription);
    } catch (const Platform::SpeechError &) {
        // Like an error from the recogniser: the draft settles with nothing.
        settle();
    }
    QPointer<LegacyDraftEngine> self(this);
    // The feeder's task can outlive the engine, hence the guarded pointer; the captured number
    // lets feed() drop chunks of a draft that has ended.
    m_feeder.emplace(std::move(frames), [self, session](const QByteArray &chunk) {
        if (!self)
            return false;
        self->feed(session, chunk);
        return true;
    });
    co_return;
}

void LegacyDraftEngine::feed(quint64 session, const QByteArray &chunk)
{
    if (!m_request || m_session != session || !m_decoder)
        return;
    // Fewer than two bytes hold no whole 16-bit sample.
    if (chunk.size() < 2)
        return;
    m_decoder->feed(Draft::floats(chunk));
}

void LegacyDraftEngine::feedSilence(int ms)
{
    if (!m_request || !m_decoder)
        return;
    // At 16000 samples a second, 500 ms makes 8000 zeros; the LL suffix keeps the product in 64
    // bits.
    m_decoder->feed(QList<float>(qsizetype(16000LL * ms / 1000), 0.0f));
}

QCoro::Task<DraftResult> LegacyDraftEngine::finish()
{
    QPointer<LegacyDraftEngine> self(this);
    // With no draft running this returns the last text at once, which also covers a second
    // finish() made while the first still waits.
    if (!m_running)
        co_return DraftResult{Draft::tidy(m_text), m_words};
    m_running = false;
    // Moved out of the member, so a cancel() during the wait finds no feeder there and goes
    // straight to end().
    if (std::optional<Draft::Feeder> feeder = std::exchange(m_feeder, std::nullopt)) {
        co_await Draft::stop(m_clock, std::move(*feeder), feederCap);
        if (!self)
            co_return DraftResult{};
    }
    // Comes after the feeder has stopped, so the silence follows the last spoken chunk, and before
    // endAudio(), which closes the input.
    feedSilence(trailingSilenceMs);
    if (m_request && m_decoder)
        m_decoder->endAudio();
    // A recogniser that still decodes what it heard at its end gets the
    // time that takes on top of the cap.
    const auto cap = settleCap + (m_decoder ? m_decoder->finishAllowance() : std::chrono::milliseconds{});
    const bool settled = co_await Draft::waitFor(m_clock, m_settled, cap);
    if (!self)
        co_return DraftResult{};
    if (!settled)
        log(QStringLiteral("draft: the legacy recognizer had no final text within %1 seconds, taking the best so far")
                .arg(double(cap.count()) / 1000.0));
    // On a timeout this holds the latest partial result, or empty text if none came.
    DraftResult result{Draft::tidy(m_text), m_words};
    end();
    co_return result;
}

void LegacyDraftEngine::end()
{
    // The request flag keeps a repeated end() from cancelling the decoder twice.
    if (m_decoder && m_request)
        m_decoder->cancel();
    m_request = false;
    // Moving the number on makes take() ignore whatever the decoder still sends for this draft.
    ++m_session;
    // Wakes a finish() still waiting on this latch, so a cancel() does not leave it there until
    // the cap.
    settle();
}

void LegacyDraftEngine::cancel()
{
    // The feeder is stopped before the session ends, so no further chunk is handed over.
    if (m_feeder) {
        m_feeder->cancel();
        m_feeder.reset();
    }
    m_running = false;
    end();
}

} // namespace Velto

#include "moc_LegacyDraftEngine.cpp"
