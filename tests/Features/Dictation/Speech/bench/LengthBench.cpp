// How key-up to text grows with the length of a dictation. Each of the
// fixed texts in passages.txt (about 5, 15, 45 and 90 seconds) is spoken by
// espeak-ng at 150 words a minute and fed at the microphone's pace (100 ms
// chunks) into the on-device draft over the installed models, with the
// base model deciding the words, followed by a short pause before key-up as
// a user lets go; then finish() is timed: key-up to the final text.
// Reported per length: p50 and max over the runs, the words right
// (reference words less word edits, in per cent, after lower-casing and
// dropping punctuation), and the process's CPU seconds per second of speech
// from the first chunk to the final text. Run it under `taskset -c` to pin
// it to some cores; `cores` says how many it had.

#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Speech/LocalDraft.h"
#include "Platform/Clock.h"
#include "Platform/Speech/MoonshineRecognizer.h"

#include "Support/Spoken.h"

#include <benchmark/benchmark.h>

#include <QCoro/QCoroTask>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>

#include <sched.h>

#include <algorithm>
#include <ctime>
#include <memory>

using namespace Velto;

namespace {

constexpr int kWordsPerMinute = 150;
constexpr double kPauseBeforeKeyUp = 0.3;
constexpr int kChunkBytes = 3200; // 100 ms of 16 kHz 16-bit audio
const int kRuns[] = {5, 3, 3, 2};

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

int cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    return CPU_COUNT(&set);
}

QStringList passages()
{
    QFile f(QStringLiteral(VELTO_LENGTH_BENCH_DIR "/passages.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty() && !line.startsWith(QLatin1Char('#')))
            out.append(line.trimmed());
    }
    return out;
}

/// Lower-case words without punctuation; small numbers as words, since the
/// recogniser writes digits.
QStringList normalised(const QString &text)
{
    static const QStringList numbers{QStringLiteral("zero"),  QStringLiteral("one"),   QStringLiteral("two"),
                                     QStringLiteral("three"), QStringLiteral("four"),  QStringLiteral("five"),
                                     QStringLiteral("six"),   QStringLiteral("seven"), QStringLiteral("eight"),
                                     QStringLiteral("nine"),  QStringLiteral("ten")};
    QString plain = text.toLower();
    plain.replace(QRegularExpression(QStringLiteral("[^a-z0-9' ]+")), QStringLiteral(" "));
    QStringList out;
    for (const QString &w : plain.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool isNumber = false;
        const int value = w.toInt(&isNumber);
        out.append(isNumber && value >= 0 && value < numbers.size() ? numbers[value] : w);
    }
    return out;
}

/// Word edits (substitutions, insertions, deletions) from `ref` to `hyp`.
int editDistance(const QStringList &ref, const QStringList &hyp)
{
    QList<int> row(hyp.size() + 1);
    for (qsizetype j = 0; j <= hyp.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= ref.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= hyp.size(); ++j) {
            const int up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (ref[i - 1] == hyp[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[hyp.size()];
}

void pause(int ms)
{
    QEventLoop wait;
    QTimer::singleShot(std::max(ms, 0), &wait, &QEventLoop::quit);
    wait.exec();
}

struct Run {
    double keyUpMs = 0;
    double cpuSeconds = 0;
    QString text;
};

/// One dictation of `audio` at the microphone's pace, then key-up.
Run dictate(LocalDraft &draft, const QByteArray &audio)
{
    auto frames = std::make_shared<StreamState<QByteArray>>(4096);
    QCoro::waitFor(draft.start(Stream<QByteArray>(frames)));
    const double cpu = processCpuSeconds();
    QElapsedTimer pace;
    pace.start();
    int chunk = 0;
    for (qsizetype at = 0; at < audio.size(); at += kChunkBytes, ++chunk) {
        frames->yield(audio.mid(at, kChunkBytes));
        pause(int((chunk + 1) * 100 - pace.elapsed()));
    }
    frames->finish();
    QElapsedTimer keyUp;
    keyUp.start();
    Run run;
    run.text = QCoro::waitFor(draft.finish()).text;
    run.keyUpMs = double(keyUp.nsecsElapsed()) / 1e6;
    run.cpuSeconds = processCpuSeconds() - cpu;
    return run;
}

struct Engine {
    Platform::MoonshineRecognizer recognizer{[] {
        Platform::MoonshineRecognizer::Options options;
        options.finalModel = Platform::MoonshineRecognizer::Model::base;
        return options;
    }()};
    Platform::SystemClock clock;
    QTemporaryDir logDir;
    DictationLog log{logDir.filePath(QStringLiteral("dictation.log"))};
    LocalDraft draft{&recognizer, clock, log, LocalDraft::Options{false, [] { return QStringLiteral("en_US"); }}};
};

void KeyUpToText(benchmark::State &state)
{
    const QStringList texts = passages();
    const auto index = qsizetype(state.range(0));
    static std::unique_ptr<Engine> engine;
    if (!engine)
        engine = std::make_unique<Engine>();
    if (!engine->recognizer.modelInstalled() || index >= texts.size()) {
        state.SkipWithError("the speech models are not installed (scripts/common.sh)");
        return;
    }
    const std::vector<float> said = Testing::spoken(texts[index], kWordsPerMinute);
    if (said.empty()) {
        state.SkipWithError("espeak-ng is not installed");
        return;
    }
    std::vector<float> samples = said;
    const std::vector<float> after = Testing::quiet(kPauseBeforeKeyUp);
    samples.insert(samples.end(), after.begin(), after.end());
    const QByteArray audio = Testing::pcm16(samples);
    const double speechSeconds = double(said.size()) / 16000.0;
    static bool warmed = false;
    if (!warmed) {
        // The first dictation loads the models; it is not counted.
        QCoro::waitFor(engine->draft.prepare(QStringLiteral("en_US"), {}));
        dictate(engine->draft, Testing::pcm16(Testing::spoken(texts.first(), kWordsPerMinute)));
        warmed = true;
    }
    const QStringList reference = normalised(texts[index]);
    for (auto _ : state) {
        QList<double> ms;
        double cpu = 0;
        int edits = 0;
        for (int i = 0; i < kRuns[std::min<qsizetype>(index, 3)]; ++i) {
            const Run run = dictate(engine->draft, audio);
            ms.append(run.keyUpMs);
            cpu += run.cpuSeconds;
            edits += editDistance(reference, normalised(run.text));
            if (i == 0)
                fprintf(stderr, "%.0f s: \"%s\"\n", speechSeconds, qPrintable(run.text));
        }
        std::sort(ms.begin(), ms.end());
        state.SetIterationTime(ms[ms.size() / 2] / 1000.0);
        const auto runs = double(ms.size());
        state.counters["speech_s"] = speechSeconds;
        state.counters["p50_ms"] = ms[ms.size() / 2];
        state.counters["max_ms"] = ms.last();
        state.counters["words_right_%"] = 100.0 * (1.0 - double(edits) / (runs * double(reference.size())));
        state.counters["cpu_s_per_speech_s"] = cpu / runs / speechSeconds;
        state.counters["runs"] = runs;
        state.counters["cores"] = cores();
    }
}
BENCHMARK(KeyUpToText)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
