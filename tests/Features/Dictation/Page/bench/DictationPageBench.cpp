// The dictation page with a year of history: this computer's history
// (100,000 lines written through the history writer) read up to the store,
// one render's decisions over it (pick, top apps, weeks, fit, every
// square's shade, month labels and foot for a 365-day year), and the page's
// first render offscreen.

#include "Features/Dictation/Page/DictationPageHost.h"
#include "Features/Dictation/Records/DictationHistory.h"
#include "Features/Dictation/Records/DictationStore.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Paths.h"
#include "Platform/Sim/FakeLocalKeyMonitor.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/UserDefaults.h"
#include "Support/OffscreenWindow.h"

#include <VeltoQmlPlugins.h>

#include <benchmark/benchmark.h>

#include <QCoro/QCoroTask>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtTest/QSignalSpy>

using namespace Velto;

namespace {

constexpr qint64 kDay = 86'400'000;
constexpr int kLines = 100'000;

/// The history folder, written once: 100,000 dictations over the last year
/// in six applications, through the history writer.
struct YearOfHistory {
    QTemporaryDir dir;
    DictationFiles files{Platform::Paths::under(dir.path())};
    std::unique_ptr<DictationHistory> history;

    YearOfHistory()
    {
        files.ensureRoot();
        history = std::make_unique<DictationHistory>(files);
        const QStringList apps{"Firefox", "Thunderbird", "Kate", "Slack", "Terminal", "LibreOffice Writer"};
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const QString text = QStringLiteral("Let's move the review to Thursday afternoon, thanks.");
        for (int i = 0; i < kLines; ++i) {
            HistoryLine l{now - qint64(kLines - i) * (365 * kDay / kLines), QStringLiteral("inserted"),
                          DictationHistory::newClientKey()};
            l.app = apps.at(i % apps.size());
            l.words = 8;
            l.chars = text.size();
            l.durationMs = 3000;
            l.text = text;
            // Queued in order on the history's own thread; waited for below.
            QCoro::waitFor(history->append(l));
        }
        history->drain();
    }
};

YearOfHistory &year()
{
    static YearOfHistory y;
    return y;
}

DictationStats yearStats()
{
    DictationStats s;
    const QDate today = QDate::currentDate();
    for (int d = 0; d < 365; ++d) {
        const qint64 words = (d * 37) % 1400;
        s.days.append({today.addDays(-d).toString(QStringLiteral("yyyy-MM-dd")), 1 + d % 3, words});
        s.totals.sessions += 1 + d % 3;
        s.totals.words += words;
    }
    s.totals.medianWpm = 150;
    s.streak = DictationStats::Streak{12, 40};
    return s;
}

/// A store loaded with a year and this computer's history, and the page's
/// model over it.
struct LoadedPage {
    Platform::UserDefaults defaults;
    Platform::Sim::SimAutostart autostart;
    Settings settings{&defaults, &autostart};
    Platform::Keys::FakeLocalKeyMonitor monitor;
    KeyPickerActivity pickers{monitor};
    std::unique_ptr<DictationStore> store;
    std::unique_ptr<DictationPageHost> host;

    LoadedPage()
    {
        DictationStore::Operations ops;
        ops.stats = [](QString range, CancelToken) -> QCoro::Task<DictationStats> {
            DictationStats s = yearStats();
            s.range = range;
            co_return s;
        };
        ops.sessions = [](qint64, std::optional<qint64>, CancelToken) -> QCoro::Task<DictationSessions> {
            co_return DictationSessions{};
        };
        ops.dictionary = [](CancelToken) -> QCoro::Task<DictionaryList> { co_return DictionaryList{}; };
        store = std::make_unique<DictationStore>(std::nullopt, std::move(ops));
        QCoro::waitFor(store->loadLocal(*year().history));
        QCoro::waitFor(store->refresh());
        host = std::make_unique<DictationPageHost>(
            DictationPageHost::Deps{.store = store.get(), .settings = &settings, .pickers = &pickers});
        host->setGridWidth(780);
    }
};

void BM_LoadLocal(benchmark::State &state)
{
    YearOfHistory &y = year();
    DictationStore store;
    for (auto _ : state) {
        QCoro::waitFor(store.loadLocal(*y.history));
        if (store.local().size() != 200)
            state.SkipWithError("expected 200 dictations");
    }
}
BENCHMARK(BM_LoadLocal)->Unit(benchmark::kMillisecond);

// What the page decides on every change of the store, on the main thread.
void BM_RenderDecisions(benchmark::State &state)
{
    LoadedPage page;
    for (auto _ : state) {
        page.host->update();
        benchmark::DoNotOptimize(page.host->gridColumns());
    }
    if (page.host->gridColumns().size() != 53 || page.host->apps().size() != 5)
        state.SkipWithError("the page did not fill");
}
BENCHMARK(BM_RenderDecisions)->Unit(benchmark::kMicrosecond);

// The page made, laid out and drawn once in a 1440 by 900 window.
void BM_FirstRender(benchmark::State &state)
{
    LoadedPage page;
    Testing::useSoftwareScene();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Velto/Dictation/Page/DictationPage.qml")));
    if (!component.isReady()) {
        state.SkipWithError(component.errorString().toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(
            component.createWithInitialProperties({{QStringLiteral("host"), QVariant::fromValue(page.host.get())}})));
        auto window = Testing::showInWindow(root.get(), QSize(1440, 900));
        QSignalSpy frames(window.get(), &QQuickWindow::frameSwapped);
        if (!frames.wait(5000))
            state.SkipWithError("no frame");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        root.reset();
    }
}
BENCHMARK(BM_FirstRender)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
