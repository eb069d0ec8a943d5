/*
 * Plays back a scripted recognition session in place of a speech engine. The recogniser builds
 * decoders, and a decoder turns the amount of audio fed into queued results, then closes the
 * utterance after endAudio(). The utterance number and the open flag tie these steps together:
 * queued work checks both when it runs, so cancel() or a begin() with another number silences what
 * is still pending. Failures are thrown as SpeechError from the setup calls, or emitted as
 * failed() at the end.
 */
#include "Platform/Sim/ScriptedSpeech.h"

#include "Core/Async/Tasks.h"

#include <QtCore/QMetaObject>

namespace Velto::Platform::Sim {

ScriptedDecoder::ScriptedDecoder(QString locale, Clock &clock) : m_locale(std::move(locale)), m_clock(clock) {}

void ScriptedDecoder::later(std::function<void(ScriptedDecoder &)> fn)
{
    // Posted to the event loop even on the same thread, so no slot runs inside feed() or
    // endAudio(); Qt drops the call if the decoder is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, fn = std::move(fn)] { fn(*this); }, Qt::QueuedConnection);
}

void ScriptedDecoder::setContext(const QStringList &terms)
{
    if (refuseContext)
        throw SpeechError("the context was refused");
    contexts.append(terms);
}

void ScriptedDecoder::begin(quint64 utterance, SpeechShape shape)
{
    if (refuseBegin)
        throw SpeechError("the recogniser would not start");
    m_utterance = utterance;
    m_open = true;
    m_next = 0;
    fed.clear();
    begun.append(utterance);
    shapes.append(shape);
}

void ScriptedDecoder::feed(const QList<float> &samples)
{
    if (!m_open)
        return;
    fed.append(samples);
    const quint64 u = m_utterance;
    // Stops at the first entry not yet reached, so the script must be sorted by atSample. With
    // entries at 1600 and 3200, feeding 2000 samples queues only the first.
    while (m_next < script.size() && script[m_next].atSample <= fed.size()) {
        SpeechResult r = script[m_next++].result;
        later([u, r](ScriptedDecoder &d) {
            if (d.m_open && d.m_utterance == u)
                emit d.result(u, r);
        });
    }
}

void ScriptedDecoder::endAudio()
{
    ++ends;
    if (!m_open || !finaliseAfter)
        return;
    const quint64 u = m_utterance;
    auto deliver = [u](ScriptedDecoder &d) {
        if (d.m_utterance != u || !d.m_open)
            return;
        // Closed before any signal goes out, so slots already see isIdle() as true.
        d.m_open = false;
        if (d.failAtEnd) {
            emit d.failed(u, *d.failAtEnd);
            return;
        }
        for (const SpeechResult &r : d.atEnd)
            emit d.result(u, r);
        emit d.ended(u);
    };
    if (finaliseAfter->count() == 0) {
        later(deliver);
        return;
    }
    // The values go in as parameters because the coroutine frame keeps those, while captures would
    // die with the temporary lambda. The clock is passed by reference and must outlive the wait.
    spawn([](QPointer<ScriptedDecoder> self, Clock &clock, std::chrono::milliseconds wait,
             std::function<void(ScriptedDecoder &)> fn) -> QCoro::Task<> {
        co_await clock.sleep(wait);
        if (self)
            fn(*self);
    }(QPointer<ScriptedDecoder>(this), m_clock, *finaliseAfter, deliver));
}

void ScriptedDecoder::cancel()
{
    ++cancels;
    m_open = false;
}

void ScriptedDecoder::emitLate(quint64 utterance, const SpeechResult &result)
{
    emit this->result(utterance, result);
}

ScriptedRecognizer::ScriptedRecognizer(Clock &clock) : m_clock(clock) {}

bool ScriptedRecognizer::supportsOnDevice(const QString &locale) const
{
    return supportedLocale(locale).has_value() && !notOnDevice.contains(normalizedLocale(locale));
}

QCoro::Task<bool> ScriptedRecognizer::assetsMissing(const QString &locale)
{
    if (assetsCheckFails)
        throw SpeechError(assetsCheckFails->toStdString());
    co_return missingAssets.contains(locale);
}

QCoro::Task<> ScriptedRecognizer::installAssets(const QString &locale)
{
    if (installTakes.count() > 0)
        co_await m_clock.sleep(installTakes);
    if (installFails)
        throw SpeechError(installFails->toStdString());
    missingAssets.remove(locale);
    installed.append(locale);
}

QCoro::Task<std::unique_ptr<SpeechDecoder>> ScriptedRecognizer::build(const QString &locale)
{
    ++builds;
    if (buildTakes.count() > 0)
        co_await m_clock.sleep(buildTakes);
    if (buildFails)
        throw SpeechError(buildFails->toStdString());
    built.append(locale);
    auto decoder = std::make_unique<ScriptedDecoder>(locale, m_clock);
    // Runs before the caller gets the decoder, so a script set here is in place for the first
    // begin().
    if (setUp)
        setUp(*decoder);
    lastDecoder = decoder.get();
    co_return std::unique_ptr<SpeechDecoder>(std::move(decoder));
}

SpeechResult stretchResult(const QList<std::tuple<QString, qint64, qint64>> &words, bool isFinal)
{
    SpeechResult r;
    r.isFinal = isFinal;
    QStringList texts;
    for (const auto &[text, start, end] : words) {
        texts.append(text);
        r.runs.append(SpeechRun{text, true, start / 1000.0, end / 1000.0});
    }
    r.text = texts.join(QLatin1Char(' '));
    if (!words.isEmpty()) {
        r.rangeStartSeconds = std::get<1>(words.first()) / 1000.0;
        r.rangeEndSeconds = std::get<2>(words.last()) / 1000.0;
    }
    return r;
}

} // namespace Velto::Platform::Sim

#include "moc_ScriptedSpeech.cpp"
