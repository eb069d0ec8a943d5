// How well and how fast the on-device recogniser works:
// - WordErrorRate/{0 tiny, 1 base}: word error rate of the final decode over
//   a fixed set (the phrases in phrases.txt spoken by espeak-ng in two
//   voices, and the recorded clips in clips.txt), its real-time factor on
//   one core (CPU seconds per second of audio, one thread), and the peak
//   memory of the process;
// - KeyUpToFinal: a 5-second phrase fed at the microphone's pace into the
//   on-device draft pinned to one core, then the time from key-up (finish())
//   to the final text; p50 over the iterations.
// - DictationMemory: resident memory before the first dictation, at its
//   highest over three 15-second dictations at the microphone's pace
//   through the on-device draft, and once the models were let go after the
//   idle time (shortened to 3 s); each also as the growth over the first.
// - DictationCpu: the process's CPU time (user and system, every thread)
//   per second of speech over 20 five-second dictations at the
//   microphone's pace through the on-device draft; with the first one,
//   which loads the models, and without it; and the time from key-up to
//   the final text (p50 of the 19 after the first).

#include "Features/Dictation/Speech/LocalDraft.h"
#include "Platform/Clock.h"
#include "Platform/Speech/MoonshineRecognizer.h"

#include <benchmark/benchmark.h>

#include <QCoro/QCoroTask>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>

using namespace Velto;

namespace {

const QString kClips = QStringLiteral("/usr/share/pocketsphinx/test/data/");
const QStringList kVoices{QStringLiteral("en-us"), QStringLiteral("en-gb")};

struct Sample {
    QString name;
    QList<float> audio; // 16 kHz mono
    QString words;
    bool human = false;
};

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

QStringList lines(const QString &file)
{
    QFile f(QStringLiteral(VELTO_SPEECH_BENCH_DIR "/") + file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty() && !line.startsWith(QLatin1Char('#')))
            out.append(line.trimmed());
    }
    return out;
}

QList<float> pcm16(const QByteArray &bytes)
{
    QList<float> out;
    const auto *s = reinterpret_cast<const qint16 *>(bytes.constData());
    for (qsizetype i = 0; i < bytes.size() / 2; ++i)
        out.append(s[i] / 32768.0f);
    return out;
}

/// The samples of a 16-bit mono WAV file and its rate.
std::pair<QList<float>, int> readWav(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    if (all.size() < 44 || !all.startsWith("RIFF"))
        return {};
    int rate = 0;
    for (qsizetype at = 12; at + 8 <= all.size();) {
        const QByteArray id = all.mid(at, 4);
        const quint32 size = *reinterpret_cast<const quint32 *>(all.constData() + at + 4);
        if (id == "fmt ")
            rate = int(*reinterpret_cast<const quint32 *>(all.constData() + at + 12));
        // espeak-ng writing to a file leaves the data size open (0 or ~0).
        if (id == "data")
            return {pcm16(all.mid(at + 8, size == 0 || size > quint32(all.size()) ? -1 : qsizetype(size))), rate};
        at += 8 + qsizetype(size) + (size & 1);
    }
    return {};
}

/// To 16 kHz through a windowed sinc low-pass at 95 % of the new Nyquist
/// frequency, as a sound server's resampler would hand the microphone over.
QList<float> to16k(const QList<float> &in, int rate)
{
    if (rate == 16000 || rate <= 0)
        return in;
    constexpr int kHalf = 24; // taps either side
    const double step = double(rate) / 16000.0;
    const double cutoff = 0.95 / step; // of the input's Nyquist frequency
    QList<float> out;
    for (double at = 0; at < double(in.size()); at += step) {
        const auto centre = qsizetype(at);
        double sum = 0;
        for (qsizetype k = centre - kHalf; k <= centre + kHalf; ++k) {
            if (k < 0 || k >= in.size())
                continue;
            const double x = at - double(k);
            const double sinc = x == 0 ? 1.0 : std::sin(M_PI * cutoff * x) / (M_PI * cutoff * x);
            const double window = 0.5 + 0.5 * std::cos(M_PI * x / (kHalf + 1));
            sum += double(in[k]) * cutoff * sinc * window;
        }
        out.append(float(sum));
    }
    return out;
}

QList<Sample> fixedSet(QString *error)
{
    QList<Sample> set;
    QTemporaryDir dir;
    int n = 0;
    for (const QString &voice : kVoices) {
        for (const QString &phrase : lines(QStringLiteral("phrases.txt"))) {
            const QString wav = dir.filePath(QStringLiteral("%1.wav").arg(++n));
            if (QProcess::execute(QStringLiteral("espeak-ng"),
                                  {QStringLiteral("-v"), voice, QStringLiteral("-w"), wav, phrase})
                != 0) {
                *error = QStringLiteral("espeak-ng is not installed");
                return {};
            }
            const auto [audio, rate] = readWav(wav);
            set.append({voice + QLatin1Char(' ') + phrase.left(20), to16k(audio, rate), phrase, false});
        }
    }
    for (const QString &line : lines(QStringLiteral("clips.txt"))) {
        const QString path = kClips + line.section(QLatin1Char('\t'), 0, 0);
        QList<float> audio;
        if (path.endsWith(QLatin1String(".raw"))) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                audio = pcm16(f.readAll());
        } else {
            audio = readWav(path).first;
        }
        if (audio.isEmpty()) {
            *error = QStringLiteral("pocketsphinx-testdata is not installed");
            return {};
        }
        set.append({line.section(QLatin1Char('\t'), 0, 0), audio, line.section(QLatin1Char('\t'), 1), true});
    }
    return set;
}

/// Lower case words without punctuation; small numbers as words, since the
/// recogniser writes digits.
QStringList normalised(const QString &text)
{
    static const QStringList numbers{QStringLiteral("zero"),  QStringLiteral("one"),   QStringLiteral("two"),
                                     QStringLiteral("three"), QStringLiteral("four"),  QStringLiteral("five"),
                                     QStringLiteral("six"),   QStringLiteral("seven"), QStringLiteral("eight"),
                                     QStringLiteral("nine"),  QStringLiteral("ten"),   QStringLiteral("eleven"),
                                     QStringLiteral("twelve")};
    QString plain = text.toLower();
    plain.replace(QRegularExpression(QStringLiteral("[^a-z0-9' ]+")), QStringLiteral(" "));
    QStringList out;
    for (const QString &w : plain.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool isNumber = false;
        const int value = w.toInt(&isNumber);
        if (w == QLatin1String("mr"))
            out.append(QStringLiteral("mister")); // the clips' texts spell titles out
        else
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

double residentMiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? double(fields[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

QByteArray pcm16Bytes(const QList<float> &audio)
{
    QByteArray bytes;
    for (float x : audio) {
        const auto s = qint16(std::clamp(std::lround(double(x) * 32768.0), -32768L, 32767L));
        bytes.append(reinterpret_cast<const char *>(&s), 2);
    }
    return bytes;
}

/// Runs the event loop for `ms`.
void spin(qint64 ms)
{
    QEventLoop wait;
    QTimer::singleShot(std::max<qint64>(0, ms), &wait, &QEventLoop::quit);
    wait.exec();
}

/// 16-bit samples in 100 ms chunks at the microphone's pace, then the end.
void feedAtMicrophonePace(StreamState<QByteArray> &frames, const QByteArray &bytes)
{
    QElapsedTimer pace;
    pace.start();
    int chunk = 0;
    for (qsizetype at = 0; at < bytes.size(); at += 3200, ++chunk) {
        frames.yield(bytes.mid(at, 3200));
        spin((chunk + 1) * 100 - pace.elapsed());
    }
    frames.finish();
}

/// The final text of one utterance.
QString transcribe(Platform::SpeechDecoder &decoder, quint64 utterance, const QList<float> &audio)
{
    QString text;
    QEventLoop loop;
    QObject::connect(&decoder, &Platform::SpeechDecoder::result, &loop,
                     [&](quint64 u, const Platform::SpeechResult &r) {
                         if (u == utterance && r.isFinal)
                             text += r.text;
                     });
    QObject::connect(&decoder, &Platform::SpeechDecoder::ended, &loop, [&](quint64 u) {
        if (u == utterance)
            loop.quit();
    });
    QObject::connect(&decoder, &Platform::SpeechDecoder::failed, &loop, [&](quint64 u) {
        if (u == utterance)
            loop.quit();
    });
    decoder.begin(utterance, Platform::SpeechShape::stretches);
    for (qsizetype at = 0; at < audio.size(); at += 1600)
        decoder.feed(audio.mid(at, 1600));
    decoder.endAudio();
    loop.exec();
    return text;
}

void pinToOneCore()
{
    // Threads made from here on (the decoder's, onnxruntime's) inherit it.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    sched_setaffinity(0, sizeof one, &one);
}

void WordErrorRate(benchmark::State &state)
{
    using Model = Platform::MoonshineRecognizer::Model;
    Platform::MoonshineRecognizer::Options options;
    options.finalModel = state.range(0) == 0 ? Model::tiny : Model::base;
    options.finalThreads = 1;
    Platform::MoonshineRecognizer recognizer(options);
    QString error;
    const QList<Sample> set = recognizer.modelInstalled() ? fixedSet(&error) : QList<Sample>{};
    if (set.isEmpty()) {
        state.SkipWithError(recognizer.modelInstalled() ? error.toStdString().c_str()
                                                        : "the speech models are not installed");
        return;
    }
    pinToOneCore();
    auto decoder = QCoro::waitFor(recognizer.build(QStringLiteral("en_US")));
    // The first utterance loads the models; it is not counted.
    transcribe(*decoder, 1, set.first().audio);
    quint64 utterance = 1;
    for (auto _ : state) {
        int edits[2] = {0, 0};
        int words[2] = {0, 0};
        double cpu = 0;
        double audioSeconds = 0;
        for (const Sample &s : set) {
            const double before = processCpuSeconds();
            const QString heard = transcribe(*decoder, ++utterance, s.audio);
            cpu += processCpuSeconds() - before;
            audioSeconds += double(s.audio.size()) / 16000.0;
            const QStringList ref = normalised(s.words);
            const int e = editDistance(ref, normalised(heard));
            edits[s.human] += e;
            words[s.human] += int(ref.size());
            if (e > 0 && state.iterations() == 0)
                fprintf(stderr, "%s: \"%s\"\n", qPrintable(s.name), qPrintable(heard));
        }
        state.SetIterationTime(cpu);
        state.counters["wer_%"] = 100.0 * double(edits[0] + edits[1]) / double(words[0] + words[1]);
        state.counters["wer_synthetic_%"] = 100.0 * edits[0] / words[0];
        state.counters["wer_human_%"] = 100.0 * edits[1] / words[1];
        state.counters["words"] = words[0] + words[1];
        state.counters["rtf_one_core"] = cpu / audioSeconds;
    }
    state.counters["peak_rss_MiB"] = peakMiB();
}
BENCHMARK(WordErrorRate)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

void KeyUpToFinal(benchmark::State &state)
{
    Platform::MoonshineRecognizer::Options options;
    options.finalThreads = 1;
    options.finalModel = Platform::MoonshineRecognizer::Model::base;
    Platform::MoonshineRecognizer recognizer(options);
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("phrase.wav"));
    const QString phrase = QStringLiteral("please send the quarterly report to the whole team before friday");
    if (!recognizer.modelInstalled()
        || QProcess::execute(QStringLiteral("espeak-ng"),
                             {QStringLiteral("-s"), QStringLiteral("130"), QStringLiteral("-w"), wav, phrase})
               != 0) {
        state.SkipWithError("the speech models or espeak-ng are not installed");
        return;
    }
    const auto [spoken, rate] = readWav(wav);
    // The phrase in the middle of five seconds, as a user holds the key.
    QList<float> audio = to16k(spoken, rate);
    const qsizetype pad = std::max<qsizetype>(0, (80000 - audio.size()) / 2);
    audio = QList<float>(pad, 0.0f) + audio
            + QList<float>(80000 - pad - audio.size() > 0 ? 80000 - pad - audio.size() : 0, 0.0f);
    const QByteArray bytes = pcm16Bytes(audio);
    pinToOneCore();
    Platform::SystemClock clock;
    QTemporaryDir logDir;
    DictationLog log(logDir.filePath(QStringLiteral("dictation.log")));
    LocalDraft draft(&recognizer, clock, log, LocalDraft::Options{false, [] { return QStringLiteral("en_US"); }});
    QCoro::waitFor(draft.prepare(QStringLiteral("en_US"), {}));
    QList<double> ms;
    QString text;
    for (auto _ : state) {
        auto frames = std::make_shared<StreamState<QByteArray>>(1000);
        QCoro::waitFor(draft.start(Stream<QByteArray>(frames)));
        feedAtMicrophonePace(*frames, bytes);
        QElapsedTimer keyUp;
        keyUp.start();
        text = QCoro::waitFor(draft.finish()).text;
        ms.append(double(keyUp.nsecsElapsed()) / 1e6);
        state.SetIterationTime(ms.last() / 1000.0);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.last();
    state.counters["words_heard"] = double(normalised(text).size());
    fprintf(stderr, "key-up final: \"%s\"\n", qPrintable(text));
}
// The first press loads the models while the phrase plays.
BENCHMARK(KeyUpToFinal)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

/// The phrases spoken with a speaker's pauses between them, cut to
/// `seconds`, as 16-bit samples; empty when espeak-ng is missing.
QByteArray spokenPhrases(int seconds)
{
    QTemporaryDir dir;
    QList<float> audio;
    int n = 0;
    for (const QString &phrase : lines(QStringLiteral("phrases.txt"))) {
        const QString wav = dir.filePath(QStringLiteral("%1.wav").arg(++n));
        if (QProcess::execute(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), wav, phrase}) != 0)
            return {};
        const auto [spoken, rate] = readWav(wav);
        audio += to16k(spoken, rate) + QList<float>(9600, 0.0f);
        if (audio.size() >= seconds * 16000)
            break;
    }
    audio.resize(seconds * 16000, 0.0f);
    return pcm16Bytes(audio);
}

/// The on-device draft as the app runs it, dictating the spoken phrases at
/// the microphone's pace; `bytes` is empty when the models or espeak-ng
/// are missing.
struct Dictating {
    Dictating(Platform::MoonshineRecognizer::Options options, int seconds)
        : recognizer(std::move(options)), bytes(recognizer.modelInstalled() ? spokenPhrases(seconds) : QByteArray()),
          log(dir.filePath(QStringLiteral("dictation.log"))),
          draft(&recognizer, clock, log, LocalDraft::Options{false, [] { return QStringLiteral("en_US"); }})
    {
        if (!bytes.isEmpty())
            QCoro::waitFor(draft.prepare(QStringLiteral("en_US"), {}));
    }

    /// One dictation: its final text and the milliseconds from key-up to it.
    std::pair<QString, double> once()
    {
        auto frames = std::make_shared<StreamState<QByteArray>>(1000);
        QCoro::waitFor(draft.start(Stream<QByteArray>(frames)));
        feedAtMicrophonePace(*frames, bytes);
        QElapsedTimer keyUp;
        keyUp.start();
        QString text = QCoro::waitFor(draft.finish()).text;
        return {text, double(keyUp.nsecsElapsed()) / 1e6};
    }

    Platform::MoonshineRecognizer recognizer;
    QTemporaryDir dir;
    QByteArray bytes;
    Platform::SystemClock clock;
    DictationLog log;
    LocalDraft draft;
};

void DictationMemory(benchmark::State &state)
{
    using namespace std::chrono_literals;
    constexpr auto kIdle = 3s;
    Platform::MoonshineRecognizer::Options options;
    options.idleRelease = kIdle;
    Dictating dictating(options, 15);
    if (dictating.bytes.isEmpty()) {
        state.SkipWithError("the speech models or espeak-ng are not installed");
        return;
    }
    spin(500);
    const double rest = residentMiB();
    double highest = rest;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] { highest = std::max(highest, residentMiB()); });
    sample.start(50);
    for (auto _ : state) {
        for (int dictation = 0; dictation < 3; ++dictation) {
            dictating.once();
            highest = std::max(highest, residentMiB());
        }
    }
    sample.stop();
    // The idle time, then a little for the release to reach both threads.
    spin(std::chrono::milliseconds(kIdle).count() + 1500);
    const double idle = residentMiB();
    state.counters["rest_MiB"] = rest;
    state.counters["dictating_MiB"] = highest;
    state.counters["idle_MiB"] = idle;
    state.counters["dictating_growth_MiB"] = highest - rest;
    state.counters["idle_growth_MiB"] = idle - rest;
}
BENCHMARK(DictationMemory)->Unit(benchmark::kSecond)->Iterations(1);

void DictationCpu(benchmark::State &state)
{
    constexpr int kDictations = 20;
    constexpr int kSeconds = 5;
    Dictating dictating({}, kSeconds);
    if (dictating.bytes.isEmpty()) {
        state.SkipWithError("the speech models or espeak-ng are not installed");
        return;
    }
    QString text;
    QList<double> keyUpMs;
    for (auto _ : state) {
        double first = 0;
        const double before = processCpuSeconds();
        for (int dictation = 0; dictation < kDictations; ++dictation) {
            const auto [heard, ms] = dictating.once();
            text = heard;
            if (dictation == 0)
                first = processCpuSeconds() - before;
            else
                keyUpMs.append(ms);
        }
        const double all = processCpuSeconds() - before;
        state.SetIterationTime(all);
        state.counters["cpu_per_speech_s"] = all / (kDictations * kSeconds);
        state.counters["cpu_per_speech_s_loaded"] = (all - first) / ((kDictations - 1) * kSeconds);
        state.counters["first_dictation_cpu_s"] = first;
    }
    std::sort(keyUpMs.begin(), keyUpMs.end());
    state.counters["key_up_p50_ms"] = keyUpMs[keyUpMs.size() / 2];
    fprintf(stderr, "last final: \"%s\"\n", qPrintable(text));
}
BENCHMARK(DictationCpu)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
