// A streamed summary read as the shapes store reads it: after each piece
// that arrives, the sections of everything so far. Read whole again after
// each piece, a stream costs its length times its pieces; read as a stream,
// its length. The pieces are 48 characters each, so the text grows with
// their number (100 pieces: about 5 KB, 1600: about 77 KB).

#include "Models/SummaryWire.h"

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype kPiece = 48;

QString summaryText(qsizetype size)
{
    QString text;
    for (int s = 0; text.size() < size; ++s) {
        text += QStringLiteral("## section_%1 | Section %1\n").arg(s);
        text += QStringLiteral("A paragraph line that opens the section {{t:%1}}\nand a second line of it.\n")
                    .arg(s * 1000);
        for (int b = 0; b < 6; ++b)
            text += QStringLiteral("- **Point** %1 of section %2, with a few more words {{t:%3}}\n")
                        .arg(b)
                        .arg(s)
                        .arg(b * 500);
        text += QStringLiteral("- \u201cA quoted line said in the meeting\u201d | Ann {{t:42000}}\n");
        text += QStringLiteral(
            "| **Owner** | **Task** |\n|---|---|\n| Ann | Write it up {{t:9000}} |\n| Bo | Check it |\n\n");
    }
    return text.left(size);
}

/// The whole text read again after each piece.
void WholeTextAfterEachPiece(benchmark::State &state)
{
    const QString text = summaryText(state.range(0) * kPiece);
    for (auto _ : state) {
        QString received;
        for (qsizetype at = 0; at < text.size(); at += kPiece) {
            received += QStringView(text).sliced(at, std::min(kPiece, text.size() - at));
            benchmark::DoNotOptimize(Velto::SummaryWire::parse(received));
        }
    }
}
BENCHMARK(WholeTextAfterEachPiece)->Arg(100)->Arg(200)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);

/// Each piece appended to a stream reader, then its sections.
void StreamedPieces(benchmark::State &state)
{
    const QString text = summaryText(state.range(0) * kPiece);
    for (auto _ : state) {
        Velto::SummaryWire::StreamReader stream;
        for (qsizetype at = 0; at < text.size(); at += kPiece) {
            stream.append(QStringView(text).sliced(at, std::min(kPiece, text.size() - at)));
            benchmark::DoNotOptimize(stream.sections());
        }
    }
}
BENCHMARK(StreamedPieces)->Arg(100)->Arg(200)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);

/// One section that keeps growing: a header, then `range` bullets (or
/// paragraph lines, or table rows), each arriving in two pieces, the
/// sections read after each piece and shown until the next reading. The
/// shapes store lets go of what it shows before a piece that completes a
/// line; kept instead, every line copies the section's blocks.
template <int Kind, bool Kept>
void OneGrowingSection(benchmark::State &state)
{
    QStringList pieces{QStringLiteral("## actions | Action items\n")};
    if (Kind == 2)
        pieces << QStringLiteral("| Owner | Task |\n|---|---|\n");
    for (int b = 0; b < state.range(0); ++b) {
        const QString first = Kind == 0   ? QStringLiteral("- **Point** %1 of the only section, ")
                              : Kind == 1 ? QStringLiteral("Line %1 of the only paragraph, ")
                                          : QStringLiteral("| Ann %1 | Write ");
        pieces << first.arg(b)
               << (Kind == 2 ? QStringLiteral("it up {{t:%1}} |\n") : QStringLiteral("with more words {{t:%1}}\n"))
                      .arg(b * 500);
    }
    for (auto _ : state) {
        Velto::SummaryWire::StreamReader stream;
        QList<Velto::SummarySectionBody> shown;
        for (const QString &piece : pieces) {
            if (!Kept && piece.contains(u'\n'))
                shown = {};
            stream.append(piece);
            shown = stream.sections();
            benchmark::DoNotOptimize(shown);
        }
    }
}
BENCHMARK(OneGrowingSection<0, false>)
    ->Name("OneSectionOfBullets")
    ->Arg(400)
    ->Arg(1600)
    ->Arg(6400)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(OneGrowingSection<0, true>)
    ->Name("OneSectionOfBulletsKeptWhileAppending")
    ->Arg(400)
    ->Arg(1600)
    ->Arg(6400)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(OneGrowingSection<1, false>)
    ->Name("OneParagraph")
    ->Arg(400)
    ->Arg(1600)
    ->Arg(6400)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(OneGrowingSection<2, false>)->Name("OneTable")->Arg(400)->Arg(1600)->Arg(6400)->Unit(benchmark::kMillisecond);

/// One reading of a whole summary of about 30 KB.
void LastParse(benchmark::State &state)
{
    const QString text = summaryText(30'000);
    for (auto _ : state)
        benchmark::DoNotOptimize(Velto::SummaryWire::parse(text));
}
BENCHMARK(LastParse)->Unit(benchmark::kMicrosecond);

} // namespace
