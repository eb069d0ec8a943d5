// `alignedCandidates` at its full table size (400,000 word pairs), as the
// edit watch runs it on the main thread: the typed words against the whole
// field. Target: under 20 ms.

#include "Features/Dictation/Records/AutoLearn.h"

#include <benchmark/benchmark.h>

#include <QtCore/QStringList>

using namespace Velto;

namespace {

const QStringList &vocabulary()
{
    static const QStringList words =
        QStringLiteral(
            "the review moves to Thursday afternoon and we send notes slides to everyone on list before lunch thanks "
            "please check numbers in table attach card layouts remember engine analytical Bernoulli Lovelace")
            .split(u' ');
    return words;
}

// `count` words of prose with sentence ends and some punctuation.
QString prose(int count, int seed)
{
    QStringList out;
    const QStringList &v = vocabulary();
    for (int i = 0; i < count; ++i) {
        QString w = v.at((i * 7 + seed) % v.size());
        if (i % 11 == 10)
            w += u'.';
        else if (i % 5 == 4)
            w += u',';
        out << w;
    }
    return out.join(u' ');
}

// The kept text: the typed one with every `every`-th word corrected.
QString corrected(const QString &typed, int every)
{
    QStringList words = typed.split(u' ');
    for (int i = every / 2; i < words.size(); i += every)
        words[i] = words[i] + QStringLiteral("x");
    return words.join(u' ');
}

void run(benchmark::State &state, const QString &typed, const QString &kept)
{
    for (auto _ : state) {
        auto got = AutoLearn::alignedCandidates(typed, kept, 4);
        benchmark::DoNotOptimize(got);
    }
}

// 632 x 632 words: the square table just under the limit, a few corrections.
void BM_AlignedSquare(benchmark::State &state)
{
    const QString typed = prose(632, 0);
    run(state, typed, corrected(typed, 120));
}
BENCHMARK(BM_AlignedSquare)->Unit(benchmark::kMillisecond);

// A short dictation in a long field: 20 typed words, 20,000 in the field.
void BM_AlignedShortInLongField(benchmark::State &state)
{
    const QString typed = prose(20, 3);
    const QString field = prose(9990, 1) + u' ' + corrected(typed, 7) + u' ' + prose(9990, 5);
    run(state, typed, field);
}
BENCHMARK(BM_AlignedShortInLongField)->Unit(benchmark::kMillisecond);

// A rewrite: nothing in common, every cell a mismatch.
void BM_AlignedRewrite(benchmark::State &state)
{
    QStringList a, b;
    for (int i = 0; i < 632; ++i) {
        a << QStringLiteral("a%1").arg(i);
        b << QStringLiteral("b%1").arg(i);
    }
    run(state, a.join(u' '), b.join(u' '));
}
BENCHMARK(BM_AlignedRewrite)->Unit(benchmark::kMillisecond);

} // namespace
