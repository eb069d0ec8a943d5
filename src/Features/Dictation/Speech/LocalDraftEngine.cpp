/*
 * Turns a stream of audio chunks into live text and a final result with word timings, on a decoder
 * made ready before the draft. prepare() has one built and adopted, start() opens a numbered
 * utterance and feeds it, the decoder's signals lead to absorb(), and finish() or cancel() sets
 * the decoder aside as the spare and primes the next build. One build runs at a time, and start()
 * waits for it. The engine can be destroyed while a coroutine is suspended, so the coroutines hold
 * a QPointer and test it after waking.
 */
#include "Features/Dictation/Speech/LocalDraftEngine.h"

#include "Features/Dictation/Foundation/DictationLog.h"
#include "Platform/Speech/SpeechStretches.h"

#include <QtCore/QPointer>

#include <cmath>

namespace Velto {

namespace {

QString noModelSentence(const QString &locale)
{
    return QStringLiteral("No on-device model for %1. The cloud pass still works.")
        .arg(Platform::localeDisplayName(locale));
}

QString notReadySentence()
{
    return DraftError(DraftError::Kind::notReady).description();
}

QString line(const char *text, const QString &value)
{
    return QString::fromUtf8(text) + value;
}

bool numeric(double v)
{
    return std::isfinite(v);
}

} // namespace

LocalDraftEngine::LocalDraftEngine(Platform::SpeechRecognizer &recognizer, Platform::Clock &clock, DictationLog &log,
                                   QObject *parent)
    : DraftEngine(parent), m_log(log), m_recognizer(recognizer), m_clock(clock)
{
}

LocalDraftEngine::~LocalDraftEngine()
{
    // Ends the live streams, so that a reader is not left waiting on an engine that is gone.
    m_live.finishAll();
}

std::optional<QString> LocalDraftEngine::resolve(const Platform::SpeechRecognizer &recognizer, const QString &wanted)
{
    if (auto equal = recognizer.supportedLocale(wanted))
        return equal;
    const QString language = Platform::localeLanguage(wanted);
    // Without this, an empty language would match a candidate whose own language comes out empty.
    if (language.isEmpty())
        return std::nullopt;
    for (const QString &candidate : recognizer.supportedLocales()) {
        if (Platform::localeLanguage(candidate) == language)
            return candidate;
    }
    return std::nullopt;
}

// Shares each run's span among its words by length. "hi there" from 1.0 s to 1.7 s has 7 letters
// over 700 ms, so "hi" takes 2/7 and runs 1000 to 1200, and "there" takes 5/7 and runs 1200 to
// 1700.
QList<WordTiming> LocalDraftEngine::timings(const QList<Platform::SpeechRun> &runs)
{
    QList<WordTiming> out;
    for (const Platform::SpeechRun &run : runs) {
        if (!run.timed)
            continue;
        const QStringList words = Draft::tidy(run.text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        // A start that is NaN or infinite counts as 0. An end before the start is pulled up to it,
        // so the span below is never negative.
        const qint64 start = numeric(run.startSeconds) ? Draft::roundedMs(run.startSeconds) : 0;
        const qint64 end = numeric(run.endSeconds) ? std::max(Draft::roundedMs(run.endSeconds), start)
                                                   : std::max<qint64>(start, 0);
        qint64 total = 0;
        for (const QString &w : words)
            total += w.size();
        qint64 cursor = start;
        for (const QString &w : words) {
            const double share = total < 1 ? 1.0 / double(words.size()) : double(w.size()) / double(total);
            const qint64 duration = std::llround(share * double(end - start));
            // Rounded shares can add up to more than the span. Three equal words in 5 ms get 2 ms
            // each, so the last would end at 6 and is held to 5.
            const qint64 wordEnd = std::min(cursor + duration, end);
            out.append(WordTiming{w, cursor, std::max(wordEnd, cursor)});
            cursor = wordEnd;
        }
    }
    return out;
}

QCoro::Task<> LocalDraftEngine::prepare(QString locale, QStringList contextualTerms)
{
    QPointer<LocalDraftEngine> self(this);
    // Stored before the first wait, and also while a draft runs, because prime() builds from these
    // two once the draft is over.
    m_wantedLocale = locale;
    m_wantedTerms = contextualTerms;
    // A build in progress is joined, then the question is asked again.
    while (m_prepareJob) {
        // Copied out of the job, which is reset while this coroutine waits. Another waiter may
        // start a build before this one resumes, hence a loop rather than a single test.
        auto done = m_prepareJob->done;
        co_await Draft::opened(done);
        if (!self)
            co_return;
    }
    // Compared with what was asked for, not with what it resolved to: an
    // en_GB build that runs en_US is still the build en_GB wants.
    if (m_ready && !m_running && m_builtFor && m_builtTerms == contextualTerms
        && Platform::normalizedLocale(*m_builtFor) == Platform::normalizedLocale(locale))
        co_return;
    if (m_running)
        co_return; // built after the draft, by prime()
    auto done = startBuild(locale, contextualTerms);
    co_await Draft::opened(done);
}

std::shared_ptr<Draft::Latch> LocalDraftEngine::startBuild(const QString &locale, const QStringList &terms)
{
    auto done = std::make_shared<Draft::Latch>();
    QPointer<LocalDraftEngine> self(this);
    // Stored before the task runs, so that an immediate end finds it.
    m_prepareJob = Job{done, {}};
    TaskHandle handle = Velto::start([self, locale, terms, done](CancelToken) -> QCoro::Task<> {
        // Opens the latch on each way out of the task, an exception included. As a local it is
        // destroyed after the job has been cleared below, so those who wake on the latch normally
        // find no job.
        struct OpenAtEnd {
            std::shared_ptr<Draft::Latch> latch;
            ~OpenAtEnd() { latch->open(); }
        } openAtEnd{done};
        if (!self)
            co_return;
        co_await self->build(locale, terms);
        // The latch identifies the job, so a task clears only its own and not one that has taken
        // its place.
        if (self && self->m_prepareJob && self->m_prepareJob->done == done) {
            // Moved out first, so that the handle is destroyed at the end of the block, when the
            // member is already empty.
            auto finished = std::move(*self->m_prepareJob);
            self->m_prepareJob.reset();
            Q_UNUSED(finished);
        }
    });
    // A task that ended inside the call above has cleared its job, and its handle must not be put
    // into an empty or a different one.
    if (m_prepareJob && m_prepareJob->done == done)
        m_prepareJob->handle = std::move(handle);
    return done;
}

// Makes a decoder for the locale and adopts it, reusing the spare when it has the same locale.
// m_ready is false from the start and becomes true only as the last step, so a build that fails at
// any point leaves start() refusing with notReady. A missing locale or a SpeechError is not thrown
// on but kept as the text of unavailableReason().
QCoro::Task<> LocalDraftEngine::build(QString locale, QStringList terms)
{
    QPointer<LocalDraftEngine> self(this);
    ++m_builds;
    m_ready = false;
    m_unavailable.reset();
    // A decoder that is ready but was built for other terms becomes the spare, so a change of
    // terms alone need not load the model again.
    if (m_decoder)
        m_spare = std::move(m_decoder);
    const auto resolved = resolve(m_recognizer, locale);
    if (!resolved) {
        m_unavailable = noModelSentence(locale);
        log(line("draft: no on-device locale for ", locale));
        drop();
        co_return;
    }
    std::unique_ptr<Platform::SpeechDecoder> decoder;
    try {
        const bool missing = co_await m_recognizer.assetsMissing(*resolved);
        if (!self)
            co_return;
        if (missing) {
            log(line("draft: installing assets for ", *resolved));
            m_downloading = true;
            try {
                co_await m_recognizer.installAssets(*resolved);
            } catch (...) {
                // Without this reset downloading() would stay true after a failed install. The
                // error goes on to the outer handler, which records the reason.
                if (self)
                    self->m_downloading = false;
                throw;
            }
            if (!self)
                co_return;
            log(line("draft: assets installed for ", *resolved));
            m_downloading = false;
        }
        // Builds repeat after each draft, and the set keeps reserve() to one call per locale for
        // the life of the engine.
        if (!m_reserved.contains(*resolved)) {
            m_reserved.insert(*resolved);
            m_recognizer.reserve(*resolved);
        }
        bool reused = false;
        if (m_spare && m_spare->locale() == *resolved) {
            // A fresh utterance on the loaded recogniser is as good as a new one.
            decoder = std::move(m_spare);
            // After a finish that hit its cap the spare may still be decoding the last utterance.
            if (!decoder->isIdle())
                decoder->cancel();
            // Makes setContext() run below even for an empty list, since a reused decoder could
            // otherwise keep the terms of the previous draft.
            reused = true;
        } else {
            // A spare for another locale is freed before the new decoder is built, so the two are
            // not held together.
            m_spare.reset();
            decoder = co_await m_recognizer.build(*resolved);
            if (!self)
                co_return;
        }
        // A recogniser that can't favour words (Moonshine) ignores them; the
        // formatter's dictionary pass still applies the user's words.
        if (!terms.isEmpty() || reused)
            decoder->setContext(terms);
        adopt(std::move(decoder));
        m_builtLocale = *resolved;
        m_builtTerms = terms;
        m_builtFor = locale;
        m_ready = true;
    } catch (const Platform::SpeechError &e) {
        if (!self)
            co_return;
        log(line("draft: prepare failed for ", *resolved) + QString::fromUtf8(": ") + QString::fromUtf8(e.what()));
        m_unavailable = notReadySentence();
        // An error after the decoder was obtained leaves it in this local, and keeping it as the
        // spare saves the next build a load.
        if (decoder && !m_spare)
            m_spare = std::move(decoder);
        drop();
    }
}

void LocalDraftEngine::adopt(std::unique_ptr<Platform::SpeechDecoder> decoder)
{
    // A reused decoder still has the connections of its last adoption. Without this, each result
    // would be absorbed twice.
    decoder->disconnect(this);
    connect(decoder.get(), &Platform::SpeechDecoder::result, this,
            [this](quint64 utterance, const Platform::SpeechResult &result) {
                // The number drops late results of earlier utterances, and m_reading drops those
                // of the current one once finish() has given up on it or cancel() has run.
                if (m_reading && utterance == m_session)
                    absorb(result);
            });
    connect(decoder.get(), &Platform::SpeechDecoder::unfinished, this, [this](quint64 utterance, int stretches) {
        if (m_reading && utterance == m_session && stretches != m_unfinished) {
            m_unfinished = stretches;
            emit unfinishedChanged(stretches);
        }
    });
    // A failure ends the utterance just as a normal end does: finish() stops waiting and returns
    // the text gathered so far.
    auto over = [this](quint64 utterance) {
        if (utterance == m_session && m_resultsEnded)
            m_resultsEnded->open();
    };
    connect(decoder.get(), &Platform::SpeechDecoder::ended, this, over);
    connect(decoder.get(), &Platform::SpeechDecoder::failed, this,
            [over](quint64 utterance, const QString &) { over(utterance); });
    m_decoder = std::move(decoder);
}

// Starts the next build without anyone waiting for it, as start() joins it if it is still going.
// It uses the latest wish, so a locale or terms asked for during a draft take effect here.
void LocalDraftEngine::prime()
{
    if (m_prepareJob || !m_wantedLocale)
        return;
    startBuild(*m_wantedLocale, m_wantedTerms);
}

// Only the decoder and the flags change. The text and the words stay, so another finish() returns
// them again until start() clears them.
void LocalDraftEngine::drop()
{
    if (m_decoder)
        m_spare = std::move(m_decoder);
    m_reading = false;
    m_ready = false;
}

QCoro::Task<> LocalDraftEngine::start(Stream<QByteArray> frames)
{
    QPointer<LocalDraftEngine> self(this);
    if (m_running)
        throw DraftError(DraftError::Kind::busy);
    while (m_prepareJob) {
        auto done = m_prepareJob->done;
        co_await Draft::opened(done);
        if (!self)
            throw DraftError(DraftError::Kind::notReady);
    }
    // Asked again because another start() may have got in first while this one waited for the
    // build.
    if (m_running)
        throw DraftError(DraftError::Kind::busy);
    if (!m_ready || !m_decoder)
        throw DraftError(DraftError::Kind::notReady);
    m_settled = {};
    m_volatile.clear();
    m_words.clear();
    m_framesFed = 0;
    if (std::exchange(m_unfinished, 0) != 0)
        emit unfinishedChanged(0);
    m_inputOpen = true;
    m_running = true;
    const quint64 session = ++m_session;
    m_reading = true;
    // Made before begin(), so that an end reported from within that call finds this draft's latch
    // and not the last one's.
    m_resultsEnded = std::make_shared<Draft::Latch>();
    try {
        m_decoder->begin(session, Platform::SpeechShape::stretches);
    } catch (const Platform::SpeechError &) {
        // Nothing will be reported; the caller's finish() or cancel() ends it.
        m_reading = false;
        m_resultsEnded->open();
        throw;
    }
    // The callback may run after the engine has gone or a newer draft has begun. It gives false in
    // the first case, and in the second skips the chunk, so old audio never enters the new
    // utterance.
    m_feeder.emplace(std::move(frames), [self, session](const QByteArray &chunk) {
        if (!self)
            return false;
        if (self->m_session == session)
            self->feed(chunk);
        return true;
    });
}

void LocalDraftEngine::feed(const QByteArray &chunk)
{
    if (!m_inputOpen || !m_decoder)
        return;
    // The recogniser reads floats at the wire's rate: each chunk is
    // converted; a chunk without a whole sample gives nothing and is dropped.
    const QList<float> samples = Draft::floats(chunk);
    if (samples.isEmpty())
        return;
    feedSamples(samples);
}

void LocalDraftEngine::feedSamples(const QList<float> &samples)
{
    m_decoder->feed(samples);
    m_framesFed += samples.size();
}

void LocalDraftEngine::feedSilence(int ms)
{
    if (!m_inputOpen || !m_decoder)
        return;
    // At 16000 samples a second, 350 ms gives 5600 zeros. They are floats already and so go past
    // the conversion in feed().
    feedSamples(QList<float>(qsizetype(16000LL * ms / 1000), 0.0f));
}

// A final result is added to the settled text for good and clears the volatile words, while a
// volatile one replaces the volatile words before it. Either way the live streams get the whole
// text so far and not just the change.
void LocalDraftEngine::absorb(const Platform::SpeechResult &result)
{
    if (m_verbose) {
        log(QStringLiteral("draft result final=%1 range=%2-%3 settled=\"%4\" text=\"%5\"")
                .arg(result.isFinal ? QStringLiteral("true") : QStringLiteral("false"))
                .arg(qint64(result.rangeStartSeconds * 1000.0))
                .arg(qint64(result.rangeEndSeconds * 1000.0))
                .arg(settled(), result.text));
    }
    if (result.isFinal) {
        // The pause runs from the end of the last timed final to the start of this one: an end at
        // 2.0 s and a start at 2.4 s give 0.4.
        const bool timed = !result.runs.isEmpty() && result.runs.first().timed;
        // Finals without times count as a sentence's pause apart.
        const double pause = timed && m_settled.endOfLast ? result.runs.first().startSeconds - *m_settled.endOfLast
                                                          : 1.0;
        m_settled.append(result.text, pause);
        if (timed)
            m_settled.endOfLast = result.runs.last().endSeconds;
        m_volatile.clear();
        m_words += timings(result.runs);
    } else {
        m_volatile = result.text;
    }
    m_live.yield(current());
}

void LocalDraftEngine::Joined::append(const QString &after, double pauseSeconds)
{
    // "wonder" followed by "ful" gives "wonderful", but "wonder " followed by "ful" gives "wonder
    // ful", because endsInSpace remembers the space that tidying took away.
    if (text.isEmpty() || after.isEmpty() || !after.front().isSpace()) {
        // Goes on with the word, or starts the text: the two as they are,
        // tidied.
        const QString words = Draft::tidy(after);
        if (!words.isEmpty()) {
            if (!text.isEmpty() && (endsInSpace || after.front().isSpace()))
                text += QLatin1Char(' ');
            text += words;
        }
        if (!after.isEmpty())
            endsInSpace = after.back().isSpace();
        return;
    }
    QString tail = Draft::tidy(after);
    endsInSpace = false;
    if (tail.isEmpty())
        return;
    const Platform::Stretches::Seam seam = Platform::Stretches::seam(text, tail, pauseSeconds);
    if (seam.dropsStop) {
        text.chop(1);
        // A full stop that stood as a word leaves its space behind.
        if (!text.isEmpty() && text.back() == QLatin1Char(' '))
            text.chop(1);
    }
    if (seam.lowersFirst)
        tail[0] = tail.front().toLower();
    // The text can be empty by now if it was nothing but the full stop just removed.
    if (!text.isEmpty())
        text += QLatin1Char(' ');
    text += tail;
}

QString LocalDraftEngine::current() const
{
    // Joined on a copy, so volatile words never get into the settled text.
    Joined all = m_settled;
    all.append(m_volatile, 1.0);
    return all.text;
}

// The order matters: the feeder is stopped first so that no speech follows the silence, the
// silence goes in while the input is still open, and only then is the audio ended and the last
// result awaited.
QCoro::Task<DraftResult> LocalDraftEngine::finish()
{
    QPointer<LocalDraftEngine> self(this);
    // With no draft running this returns what the last one left, which is empty before the first.
    if (!m_running || !m_decoder)
        co_return DraftResult{current(), m_words};
    m_running = false;
    // Moved out of the member before the wait, so a cancel() in the meantime does not touch the
    // feeder being stopped.
    if (std::optional<Draft::Feeder> feeder = std::exchange(m_feeder, std::nullopt)) {
        const bool ended = co_await Draft::stop(m_clock, std::move(*feeder), feederCap);
        if (!self)
            co_return DraftResult{};
        if (!ended)
            log(QString::fromUtf8("draft: the frame feeder did not finish in 120 ms, taking what it fed"));
    }
    feedSilence(trailingSilenceMs);
    // Tested again because cancel() may have closed the input while the feeder was being stopped.
    if (m_inputOpen && m_decoder)
        m_decoder->endAudio();
    m_inputOpen = false;
    if (m_resultsEnded) {
        // A recogniser that still decodes stretches of what it heard gets
        // the time those take on top of the cap: what is left, never the
        // whole utterance.
        const auto cap = finaliseCap + (m_decoder ? m_decoder->finishAllowance() : std::chrono::milliseconds{});
        // With an allowance of 400 ms, for example, the wait is at most 650 ms.
        const bool ended = co_await Draft::waitFor(m_clock, m_resultsEnded, cap);
        if (!self)
            co_return DraftResult{};
        if (!ended) {
            log(QStringLiteral("draft: finish hit the %1 ms cap, taking the best text so far").arg(cap.count()));
            // From here late results of this utterance are refused, though its number is still the
            // current one.
            m_reading = false;
        }
    }
    DraftResult result{current(), m_words};
    drop();
    prime();
    co_return result;
}

void LocalDraftEngine::cancel()
{
    // The feeder goes first, so that no further chunk is on its way to a cancelled decoder. Unlike
    // finish(), this does not wait for it.
    if (m_feeder) {
        m_feeder->cancel();
        m_feeder.reset();
    }
    m_inputOpen = false;
    if (m_decoder)
        m_decoder->cancel();
    m_reading = false;
    m_running = false;
    drop();
    prime();
}

} // namespace Velto

#include "moc_LocalDraftEngine.cpp"
