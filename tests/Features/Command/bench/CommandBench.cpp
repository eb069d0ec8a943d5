// One keystroke's worth of palette work over 10,000 listed notes and 2,000
// dictations with 20 search hits: the groups for an empty, a one-word and a
// three-word query, the flattened items and the selected item, and the
// matched line over a cached 2,000-turn transcript; and the highlight of
// every listed row's title and subtitle for a two-word query.

#include "Features/Command/CommandItems.h"
#include "Features/Command/CommandText.h"

#include <benchmark/benchmark.h>

using namespace Velto;

namespace {

// Holds the data all the benchmarks share: sources and state for building groups, and one note
// detail for the transcript search. The query is part of the sources and changes between runs, so
// a benchmark that builds groups must set its own first.
struct Fixture {
    CommandSources sources;
    CommandState state;
    NoteDetail detail;

    Fixture()
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (int i = 0; i < 10'000; ++i) {
            NoteSummary n;
            n.id = QStringLiteral("note_%1").arg(i);
            n.title = QStringLiteral("Weekly sync number %1 with the design team").arg(i);
            n.abstract = QStringLiteral("They went over the roadmap, the budget and the hiring plan.");
            n.summaryBullets = QStringList{QStringLiteral("Budget approved"), QStringLiteral("Hiring paused")};
            n.durationMs = 30 * 60'000;
            n.meetingPlatform = QStringLiteral("zoom");
            // One note per hour back from now, so the list spans about 416 days. The cast matters:
            // 9,999 times 3,600,000 is about 36 billion, far beyond a 32-bit int.
            n.createdAt = now - qint64(i) * 3'600'000;
            sources.notes << n;
        }
        // Steps of 499 spread the hits over the list. The last is 19 times 499, or 9,481, so every
        // hit names a note that is also listed.
        for (int i = 0; i < 20; ++i)
            sources.hits << SearchHit{QStringLiteral("note_%1").arg(i * 499),
                                      QStringLiteral("Hit %1").arg(i),
                                      QStringLiteral("the budget and the roadmap"),
                                      {},
                                      {},
                                      0.5,
                                      now};
        // One dictation per minute, which reaches back a little over 33 hours.
        for (int i = 0; i < 2'000; ++i)
            state.sessions << DictationSession{QStringLiteral("d%1").arg(i),
                                               now - qint64(i) * 60'000,
                                               QStringLiteral("inserted"),
                                               QStringLiteral("Slack"),
                                               40,
                                               QStringLiteral("Please send the notes from the planning call to "
                                                              "the whole group before Friday, number %1")
                                                   .arg(i)};
        // As the store does: each start's clock label is made once.
        state.clockOf = [labels = std::make_shared<QHash<qint64, QString>>(), dates = state.dates](qint64 ms) {
            // Each label is made on the first request for its time and looked up after that. The
            // map sits behind a shared pointer, so the function can fill it although its captures
            // are const, and copies of the function share the same labels.
            if (!labels->contains(ms))
                labels->insert(ms, DateLabels::clockLabel(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC), dates));
            return labels->value(ms);
        };
        Transcript t;
        QList<Utterance> turns;
        for (int i = 0; i < 2'000; ++i)
            turns << Utterance{QUuid(), QStringLiteral("A"),
                               QStringLiteral("A line of the meeting about nothing in particular, turn %1").arg(i),
                               qint64(i) * 4'000};
        // No other turn contains "budget" or "roadmap", so a search from the front passes 1,999
        // turns before it finds a match. The change must come before the turns are copied into the
        // transcript below, or it would not reach it.
        turns.last().text = QStringLiteral("And finally the budget review for the roadmap");
        t.utterances = turns;
        detail.transcriptJson.value = t;
    }

    // Builds the groups for a query and joins their items in group order. The query stays set in
    // the shared sources afterwards.
    QList<CommandItem> items(const QString &query)
    {
        sources.query = query;
        QList<CommandItem> out;
        for (const CommandGroup &g : CommandItems::groups(sources, state))
            out << g.items;
        return out;
    }
};

// Built on the first call and kept until the program ends, so the large lists are made once.
// Callers fetch it before their timed loop, which keeps that cost out of the measurements.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

void Groups(benchmark::State &s, const char *query)
{
    Fixture &f = fixture();
    // Set outside the loop so that the time covers building the groups and not converting the
    // query.
    f.sources.query = QString::fromUtf8(query);
    for (auto _ : s)
        benchmark::DoNotOptimize(CommandItems::groups(f.sources, f.state));
}
// The second argument becomes part of the benchmark's name, as in Groups/empty, and keeps the
// three queries apart in the results.
BENCHMARK_CAPTURE(Groups, empty, "")->Unit(benchmark::kMicrosecond)->Repetitions(10);
BENCHMARK_CAPTURE(Groups, oneWord, "budget")->Unit(benchmark::kMicrosecond)->Repetitions(10);
BENCHMARK_CAPTURE(Groups, threeWords, "planning group friday")->Unit(benchmark::kMicrosecond)->Repetitions(10);

void ItemsAndSelected(benchmark::State &s)
{
    Fixture &f = fixture();
    for (auto _ : s) {
        // Setting the query, building the groups and joining them all happen inside the timed
        // loop.
        const QList<CommandItem> all = f.items(QStringLiteral("the notes"));
        // Picks index 7, or the last item when there are fewer than eight. The list must not be
        // empty, since the upper bound would then be -1.
        benchmark::DoNotOptimize(all.at(std::clamp(7, 0, int(all.size()) - 1)));
    }
}
BENCHMARK(ItemsAndSelected)->Unit(benchmark::kMicrosecond)->Repetitions(10);

void MatchedLine(benchmark::State &s)
{
    Fixture &f = fixture();
    // The words are split once beforehand, so only the search through the transcript is timed.
    const QStringList words = CommandItems::words(QStringLiteral("Budget roadmap"));
    for (auto _ : s)
        benchmark::DoNotOptimize(CommandItems::matchedLine(f.detail, {}, words));
}
BENCHMARK(MatchedLine)->Unit(benchmark::kMicrosecond)->Repetitions(10);

void HighlightRows(benchmark::State &s)
{
    Fixture &f = fixture();
    // Items and words are prepared outside the loop, which leaves only the highlighting of each
    // item's title to be timed.
    const QList<CommandItem> all = f.items(QStringLiteral("the notes"));
    const QStringList words = CommandItems::words(QStringLiteral("the notes"));
    for (auto _ : s) {
        // The run counts are added up and handed to the benchmark library so that the compiler
        // cannot drop the highlighting as unused work.
        int marks = 0;
        for (const CommandItem &item : all)
            marks += int(CommandText::highlighted(item.title(), words).size());
        benchmark::DoNotOptimize(marks);
    }
}
BENCHMARK(HighlightRows)->Unit(benchmark::kMicrosecond)->Repetitions(10);

} // namespace
