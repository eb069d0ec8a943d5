/*
 * Times what the transcript does while someone types in find or listens, with no store, server or
 * page involved. texts() and starts() build the same made-up meeting before each timed loop. The
 * match search and the current-turn lookup run first as free functions on those lists. The last
 * benchmark loads the same words into a whole TranscriptModel and moves its position, so its cost
 * can be set against the bare lookup.
 */
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
// The transcript's per-keystroke and per-tick work over a two-hour meeting
// (3,000 turns of about twenty words).
#include "Features/Notes/TranscriptModel.h"

#include <benchmark/benchmark.h>

using namespace Velto;

namespace {
// Turn 0 reads "we the review plan ...", from indexes 0, 3, 6 and 9. Each turn holds each word
// once, and the texts repeat every twenty turns.
QList<QString> texts()
{
    static const QStringList words{"we",      "should", "ship",   "the",     "release", "after", "review",
                                   "Banana",  "budget", "plan",   "quarter", "numbers", "Ada",   "said",
                                   "latency", "looks",  "better", "than",    "before",  "thanks"};
    QList<QString> out;
    for (int i = 0; i < 3000; ++i) {
        QString t;
        for (int w = 0; w < 20; ++w)
            t += words.at((i * 7 + w * 3) % words.size()) + u' ';
        out.append(t);
    }
    return out;
}
// The last of the starts is 2999 * 2400 = 7,197,600 ms.
QList<std::optional<qint64>> starts()
{
    QList<std::optional<qint64>> out;
    for (int i = 0; i < 3000; ++i)
        out.append(qint64(i) * 2400);
    return out;
}
} // namespace

static void MatchesPerKeystroke(benchmark::State &state)
{
    const auto all = texts();
    const QStringList queries{"an", "ban", "bana", "budget", "re"};
    int q = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(transcriptMatches(all, queries.at(q++ % queries.size())));
}
BENCHMARK(MatchesPerKeystroke)->Unit(benchmark::kMillisecond);

// Positions run from 7,000,000 to 7,199,750 and wrap after 800 ticks, which keeps the answer
// between turns 2916 and 2999.
static void CurrentTurnPerTick(benchmark::State &state)
{
    const auto all = starts();
    qint64 ms = 0;
    for (auto _ : state) {
        // The worst case is late in the meeting: the walk covers every turn.
        benchmark::DoNotOptimize(currentTurnAt(all, 7'000'000 + (ms += 250) % 200'000));
    }
}
BENCHMARK(CurrentTurnPerTick)->Unit(benchmark::kMicrosecond);

static void ModelTickPerTick(benchmark::State &state)
{
    TranscriptModel model;
    QJsonArray turns;
    const auto all = texts();
    for (int i = 0; i < all.size(); ++i)
        turns.append(QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                 {"speaker", QString::number(i % 3)},
                                 {"text", all.at(i)},
                                 {"start", qint64(i) * 2400}});
    // The note is read and set before the loop, so only the position changes are timed.
    model.setNote(NoteDetail::fromJson(QJsonObject{
                      {"id", "n"}, {"status", "ready"}, {"transcriptJson", QJsonObject{{"utterances", turns}}}}),
                  {});
    model.setPlaying(true);
    qint64 ms = 7'000'000;
    for (auto _ : state)
        model.setCurrentMs(ms += 250);
}
BENCHMARK(ModelTickPerTick)->Unit(benchmark::kMicrosecond);
