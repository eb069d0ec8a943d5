// Main-thread time the on-device draft takes per final result of a long
// dictation (toggle mode, a stretch every few seconds), after 100 to 800
// stretches: the result joined onto the text so far and the live text
// handed on. Run by hand:
//   build/tests/Features/Dictation/Speech/bench/velto_draft_join_bench

#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Speech/LocalDraftEngine.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/ScriptedSpeech.h"

#include <benchmark/benchmark.h>

#include <QCoro/QCoroTask>
#include <QtCore/QTemporaryDir>

using namespace Velto;

namespace {

// Sentences that end, and ones a stretch cut off, as a speaker's do.
Platform::SpeechResult stretch(int i)
{
    static const QStringList texts{QStringLiteral(" We looked at the numbers for the last quarter."),
                                   QStringLiteral(" And the team thinks that the."),
                                   QStringLiteral(" Launch should wait until the review is done."),
                                   QStringLiteral(" I will send the notes to everyone, with the plan.")};
    Platform::SpeechResult r;
    r.isFinal = true;
    r.text = texts[i % texts.size()];
    const double start = 4.0 * i;
    r.runs = {Platform::SpeechRun{r.text.trimmed(), true, start, start + 3.8}};
    return r;
}

void PerResult(benchmark::State &state)
{
    QTemporaryDir dir;
    Platform::Sim::FakeClock clock;
    Platform::Sim::ScriptedRecognizer recognizer(clock);
    DictationLog log(dir.filePath(QStringLiteral("dictation.log")));
    LocalDraftEngine engine(recognizer, clock, log);
    QCoro::waitFor(engine.prepare(QStringLiteral("en_US"), {}));
    auto frames = std::make_shared<StreamState<QByteArray>>(16);
    QCoro::waitFor(engine.start(Stream<QByteArray>(frames)));
    Platform::Sim::ScriptedDecoder &decoder = *recognizer.lastDecoder;
    const quint64 utterance = decoder.begun.last();
    // Someone reads the live text, as the island does.
    Stream<QString> live = engine.live().subscribe(4);
    const int before = int(state.range(0));
    for (int i = 0; i < before; ++i) {
        decoder.emitLate(utterance, stretch(i));
        while (live.tryNext()) {
        }
    }
    int i = before;
    qsizetype length = 0;
    for (auto _ : state) {
        decoder.emitLate(utterance, stretch(i++));
        while (auto text = live.tryNext())
            length = text->size();
    }
    state.counters["characters"] = double(length);
    engine.cancel();
}

} // namespace

BENCHMARK(PerResult)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Iterations(10)->Unit(benchmark::kMillisecond);
