// One streamed summary of about 30 KB in 600 pieces, read whole after each
// piece as the shapes store does: the whole stream, and the last read alone.

#include "Models/SummaryWire.h"

#include <benchmark/benchmark.h>

namespace {

QString summaryText()
{
    QString text;
    for (int s = 0; text.size() < 30'000; ++s) {
        text += QStringLiteral("## section_%1 | Section %1\n").arg(s);
        text += QStringLiteral("A paragraph line that opens the section {{t:%1}}\nand a second line of it.\n").arg(s * 1000);
        for (int b = 0; b < 6; ++b)
            text += QStringLiteral("- **Point** %1 of section %2, with a few more words {{t:%3}}\n").arg(b).arg(s).arg(b * 500);
        text += QStringLiteral("- \u201cA quoted line said in the meeting\u201d | Ann {{t:42000}}\n");
        text += QStringLiteral("| **Owner** | **Task** |\n|---|---|\n| Ann | Write it up {{t:9000}} |\n| Bo | Check it |\n\n");
    }
    return text.left(30'000);
}

void WholeStream(benchmark::State &state)
{
    const QString text = summaryText();
    const qsizetype piece = text.size() / 600;
    for (auto _ : state) {
        for (qsizetype at = piece; at <= text.size(); at += piece)
            benchmark::DoNotOptimize(Velto::SummaryWire::parse(text.left(at)));
    }
}
BENCHMARK(WholeStream)->Unit(benchmark::kMillisecond);

void LastParse(benchmark::State &state)
{
    const QString text = summaryText();
    for (auto _ : state)
        benchmark::DoNotOptimize(Velto::SummaryWire::parse(text));
}
BENCHMARK(LastParse)->Unit(benchmark::kMicrosecond);

} // namespace
