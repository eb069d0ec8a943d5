// One reveal tick's reading: the blocks of an 8,000-character answer with
// 30 citations, then every block text styled (target: under 2 ms).

#include "Features/Ask/AskMarkdown.h"

#include <benchmark/benchmark.h>

using namespace Velto;

// The size is tested only before each round, so the text ends a little past 8,000 characters.
static QString longAnswer()
{
    QString text = QStringLiteral("# Launch review\n\n");
    int cite = 0;
    while (text.size() < 8000) {
        // Runs through 1 to 30 and starts again: cite 0 gives 1, 29 gives 30 and 30 gives 1.
        const int n = cite++ % 30 + 1;
        // The second marker is the next number, and 30 is followed by 1. The percent signs in the
        // prose have no digit after them, so arg() leaves them alone.
        text += QStringLiteral("Revenue rose **12%** in Q3 after the *pricing* change [%1]. Costs fell by `4%` [%2].\n")
                    .arg(n)
                    .arg(n % 30 + 1);
        if (cite % 6 == 0)
            text += QStringLiteral("\n- Ship on Friday [%1]\n- [x] Book the room\n1. Call Ada\n\n| A | B "
                                   "|\n|---|---|\n| x [%1] | y |\n\n")
                        .arg(n);
    }
    return text;
}

static void ReadAndStyle(benchmark::State &state)
{
    const QString text = longAnswer();
    QSet<int> known;
    // Every marker in the text is known, so each can become a link.
    for (int i = 1; i <= 30; ++i)
        known.insert(i);
    for (auto _ : state) {
        const QList<AskBlock> blocks = AskMarkdown::blocks(text);
        int runs = 0;
        for (const AskBlock &b : blocks) {
            // Lists and tables keep their text in items and cells, so these are styled one by one.
            if (b.kind == AskBlock::Kind::list) {
                for (const AskListItem &item : b.items)
                    runs += int(AskMarkdown::styled(item.text, known, 3).spans.size());
            } else if (b.kind == AskBlock::Kind::table) {
                for (const QStringList &row : b.rows)
                    for (const QString &cell : row)
                        runs += int(AskMarkdown::styled(cell, known, 3).spans.size());
            } else if (b.kind != AskBlock::Kind::code && b.kind != AskBlock::Kind::rule) {
                runs += int(AskMarkdown::styled(b.text, known, 3).spans.size());
            }
        }
        benchmark::DoNotOptimize(runs);
    }
}
BENCHMARK(ReadAndStyle)->Unit(benchmark::kMicrosecond);
