// Seconds from an upload to its note's transcript: a two-channel recording
// of 1 and of 10 minutes, phrases spoken by espeak-ng taking turns on the
// two channels with short pauses, transcribed by the stand-in as an upload
// is. The note turns "ready" readyAfterMs (1.5 s) after its transcript.

#include "HeardNote.h"
#include "Hearing.h"
#include "RecordingTranscriber.h"
#include "Support/Spoken.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Velto;

namespace {

// The count is even, so a phrase stays on one channel: entries 0, 2 and 4 go to channel 0, entries
// 1, 3 and 5 to channel 1.
const char *const kPhrases[] = {
    "please send the report by friday",
    "the budget meeting moved to tuesday afternoon",
    "i'll book the room for the review",
    "can you check the numbers for the third quarter",
    "we agreed to ship the new version next week",
    "the customer asked for a shorter contract",
};

QString recording(const QString &path, int minutes)
{
    std::vector<std::vector<float>> phrases;
    for (const char *p : kPhrases)
        phrases.push_back(Testing::spoken(QString::fromLatin1(p)));
    // Samples per channel at 16 kHz: 960000 for one minute.
    const size_t length = size_t(minutes) * 60 * 16000;
    std::vector<float> channels[2] = {std::vector<float>(length, 0.0f), std::vector<float>(length, 0.0f)};
    size_t at = 8000;
    // The position grows by at least 12800 a turn, so the loop ends even if a phrase is empty.
    for (size_t i = 0; at < length; ++i) {
        const std::vector<float> &p = phrases[i % phrases.size()];
        // The last phrase is cut at the end of the recording, which keeps the copy inside the
        // channel.
        const size_t n = std::min(p.size(), length - at);
        std::copy(p.begin(), p.begin() + qsizetype(n), channels[i % 2].begin() + qsizetype(at));
        at += n + 12800; // 0.8 s between turns
    }
    auto writer = Platform::FfmpegAudioFiles().create(path, {16000, 2, 96000, false});
    for (size_t from = 0; from < length; from += 1024) {
        const float *planes[] = {channels[0].data() + from, channels[1].data() + from};
        // The last block may be short: one minute is 937 full blocks and one of 512 samples.
        writer->write(planes, int(std::min<size_t>(1024, length - from)));
    }
    return path;
}

void BM_UploadToTranscript(benchmark::State &state)
{
    QString why;
    const auto hearing = Standin::Hearing::installed(&why);
    // Checked before the recording is built, since without speech the channels would be silent.
    if (!hearing || Testing::spoken(QStringLiteral("test")).empty()) {
        state.SkipWithError("the speech models or espeak-ng are not installed");
        return;
    }
    QTemporaryDir dir;
    const QString path = recording(dir.filePath(QStringLiteral("recording.m4a")), int(state.range(0)));
    Standin::RecordingTranscriber transcriber(hearing);
    for (auto _ : state) {
        QEventLoop loop;
        QList<Standin::HeardTurn> heard;
        QElapsedTimer timer;
        timer.start();
        // The callback fills locals by reference, so exec() must hold this iteration until it has
        // run. quit() ends only a loop that is already running.
        transcriber.transcribe(path, [&](const QList<Standin::HeardTurn> &turns, const QString &) {
            heard = turns;
            loop.quit();
        });
        loop.exec();
        // Building the note happens before the timer is read, so it counts in the reported time.
        benchmark::DoNotOptimize(Standin::heardNote(heard));
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["turns"] = double(heard.size());
    }
}

} // namespace

// The argument is the length in minutes. Manual time makes the benchmark report what
// SetIterationTime receives, once per length.
BENCHMARK(BM_UploadToTranscript)->Arg(1)->Arg(10)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
