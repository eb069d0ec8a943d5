// How fast the on-device recogniser is: the time to prepare a decoder (load
// the model), and the CPU it spends per second of recorded speech fed in
// 100 ms chunks the way the draft engines feed it.

#include "Features/Dictation/Speech/DraftEngine.h"
#include "Platform/Speech/PocketsphinxRecognizer.h"

#include <benchmark/benchmark.h>

#include <QCoro/QCoroTask>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QTimer>

#include <ctime>

using namespace Velto;

namespace {

const char *kPhrase = "/usr/share/pocketsphinx/test/data/goforward.raw";

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

QByteArray phrase()
{
    QFile f(QString::fromUtf8(kPhrase));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void PrepareDecoder(benchmark::State &state)
{
    Platform::PocketsphinxRecognizer recognizer;
    if (!recognizer.modelInstalled()) {
        state.SkipWithError("pocketsphinx-en-us is not installed");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto decoder = QCoro::waitFor(recognizer.build(QStringLiteral("en_US")));
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(decoder.get());
    }
}
BENCHMARK(PrepareDecoder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Arg 0: the analyser's shape (stretches), 1: the legacy shape (transcription).
void RealTimeFactor(benchmark::State &state)
{
    Platform::PocketsphinxRecognizer recognizer;
    const QByteArray once = phrase();
    if (!recognizer.modelInstalled() || once.isEmpty()) {
        state.SkipWithError("pocketsphinx-en-us or pocketsphinx-testdata is not installed");
        return;
    }
    const auto shape = state.range(0) == 0 ? Platform::SpeechShape::stretches : Platform::SpeechShape::transcription;
    auto decoder = QCoro::waitFor(recognizer.build(QStringLiteral("en_US")));
    // About 11 seconds of speech with pauses.
    QByteArray audio;
    for (int i = 0; i < 4; ++i)
        audio += once;
    const double audioSeconds = double(audio.size()) / 32000.0;
    quint64 utterance = 0;
    double cpuTotal = 0;
    for (auto _ : state) {
        const quint64 u = ++utterance;
        QEventLoop loop;
        QObject::connect(decoder.get(), &Platform::SpeechDecoder::ended, &loop, [&](quint64 ended) {
            if (ended == u)
                loop.quit();
        });
        const double cpuBefore = processCpuSeconds();
        decoder->begin(u, shape);
        for (qsizetype at = 0; at < audio.size(); at += 3200)
            decoder->feed(Draft::floats(audio.mid(at, 3200)));
        decoder->endAudio();
        loop.exec();
        const double cpu = processCpuSeconds() - cpuBefore;
        cpuTotal += cpu;
        state.SetIterationTime(cpu);
    }
    state.counters["audio_s"] = audioSeconds;
    state.counters["rtf"] = cpuTotal / double(state.iterations()) / audioSeconds;
}
BENCHMARK(RealTimeFactor)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
