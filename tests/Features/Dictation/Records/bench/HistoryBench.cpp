// `rewritten` and `recent` on a heavy year of history (about 20 MB).

#include "Features/Dictation/Records/DictationHistory.h"
#include "Platform/Paths.h"

#include <benchmark/benchmark.h>

#include <QCoro/QCoroTask>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

using namespace Velto;

namespace {

constexpr qint64 kDay = 86'400'000;
constexpr qint64 kYearStart = 1'735'689'600'000; // 2025-01-01

// About 140 dictations a day for a year, each with its words kept.
const QByteArray &yearOfHistory()
{
    // Built on the first call and then shared by all benchmarks. They fetch it ahead of their
    // timed loops, so making the 51,100 lines is not measured.
    static const QByteArray bytes = [] {
        QByteArray out;
        const QString text = QStringLiteral("Let's move the review to Thursday afternoon and send the notes/slides to "
                                            "everyone on the list before lunch, thanks.");
        for (int day = 0; day < 365; ++day) {
            for (int i = 0; i < 140; ++i) {
                // Entries lie five minutes apart, so the 140 of a day span under twelve hours:
                // time stamps keep rising and no day runs into the next.
                HistoryLine l{kYearStart + day * kDay + i * 300'000, QStringLiteral("inserted"),
                              QStringLiteral("%1-%2").arg(kYearStart + day * kDay + i).arg(i, 6, 16, QLatin1Char('0'))};
                l.method = QStringLiteral("ax");
                l.source = QStringLiteral("cloud");
                l.app = QStringLiteral("Firefox");
                l.appId = QStringLiteral("firefox.desktop");
                l.modeKey = QStringLiteral("default");
                l.language = QStringLiteral("English");
                l.chars = text.size();
                l.words = 22;
                l.durationMs = 6400;
                l.text = text;
                out += *DictationHistory::encode(l) + '\n';
            }
        }
        return out;
    }();
    return bytes;
}

// Forgetting words older than a week: nearly every line changes.
std::optional<HistoryLine> stripOld(const HistoryLine &l)
{
    // Days 358 to 364 keep their words, so 50,120 of the 51,100 lines change. A line that has no
    // words is passed through as it is.
    if (l.ts >= kYearStart + 358 * kDay || !l.text)
        return l;
    HistoryLine s = l;
    // Only the words go; the counts, app and other fields stay in the line.
    s.text.reset();
    return s;
}

void BM_RewrittenStripYear(benchmark::State &state)
{
    const QByteArray &bytes = yearOfHistory();
    for (auto _ : state)
        benchmark::DoNotOptimize(DictationHistory::rewritten(bytes, bytes.size() / 2, stripOld));
    state.counters["MB"] = double(bytes.size()) / 1e6;
}
BENCHMARK(BM_RewrittenStripYear)->Unit(benchmark::kMillisecond);

// The callback hands every line back as it came, which leaves the cost of going through the
// history without any edits.
void BM_RewrittenNothingChanges(benchmark::State &state)
{
    const QByteArray &bytes = yearOfHistory();
    for (auto _ : state)
        benchmark::DoNotOptimize(DictationHistory::rewritten(bytes, bytes.size() / 2,
                                                             [](const HistoryLine &l) { return std::optional(l); }));
}
BENCHMARK(BM_RewrittenNothingChanges)->Unit(benchmark::kMillisecond);

void BM_Recent200(benchmark::State &state)
{
    QTemporaryDir dir;
    DictationHistory history(DictationFiles(Platform::Paths::under(dir.path())));
    // The folder has to exist before the file in it can be opened for writing.
    DictationFiles(Platform::Paths::under(dir.path())).ensureRoot();
    QFile file(history.path());
    file.open(QIODevice::WriteOnly);
    file.write(yearOfHistory());
    // Closing writes out what is still buffered, so `recent` finds the whole year.
    file.close();
    for (auto _ : state) {
        const QList<HistoryLine> lines = QCoro::waitFor(history.recent(200));
        // A short result would make the timing meaningless, so it is reported as an error.
        if (lines.size() != 200)
            state.SkipWithError("expected 200 lines");
    }
}
BENCHMARK(BM_Recent200)->Unit(benchmark::kMillisecond);

} // namespace
