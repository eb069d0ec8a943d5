// Opening a saved conversation of 200 turns on the Ask page and drawing its
// first frame offscreen (target under 500 ms), against the stand-in's chat
// on a loopback port. The page's model alone is measured too, so the share
// of the views shows; the counters split an opening into the load, the
// turn views and the first frame.

#include "AskStoreFixture.h"
#include "Features/Ask/AskPageHost.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/SimClipboard.h"
#include "Platform/UserDefaults.h"
#include "Support/QmlLoadCheck.h"

#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <memory>

using namespace Velto;
using namespace Velto::Testing;

namespace {

constexpr int kTurns = 200;

// The store's fixture, set up once: seeding 200 answered turns takes seconds.
struct Rig : AskStoreTest {
    void TestBody() override {}
    Rig()
    {
        SetUp();
        chat->chunkMs = 0;
        store = std::make_unique<AskStore>(api());
        for (int i = 0; i < kTurns; ++i) {
            const int loads = listLoads();
            store->send(QStringLiteral("Question %1 about the launch?").arg(i));
            answered(*store, QStringLiteral("page"), loads);
        }
        id = store->page().threadID.value_or(QString());
        store->newChat();
        AskPageHost::Deps deps;
        deps.store = store.get();
        deps.kit = {&clock, &clipboard, nullptr};
        deps.defaults = &defaults;
        deps.webBase = server.baseUrl();
        host = std::make_unique<AskPageHost>(deps);
    }
    ~Rig() override { TearDown(); }

    /// Back to a new chat, its rows gone, outside the timing.
    bool reset()
    {
        store->newChat();
        return waitUntil([&] { return host->turns()->rowCount() == 0 && !store->page().loading; });
    }
    bool open()
    {
        store->openThread(id);
        return waitUntil([&] { return !store->page().loading && host->turns()->rowCount() == kTurns; });
    }

    QTemporaryDir dir;
    Platform::UserDefaults defaults{dir.filePath("defaults.json")};
    Platform::Sim::FakeClock clock;
    Platform::Sim::SimClipboard clipboard;
    std::unique_ptr<AskStore> store;
    std::unique_ptr<AskPageHost> host;
    QString id;
};

Rig &rig()
{
    static Rig made;
    return made;
}

} // namespace

// The load and the page's model with no view: the floor under the views.
static void OpenTwoHundredTurnsModelOnly(benchmark::State &state)
{
    Rig &r = rig();
    if (r.id.isEmpty()) {
        state.SkipWithError("the conversation was not seeded");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        r.reset();
        state.ResumeTiming();
        if (!r.open()) {
            state.SkipWithError("the conversation did not open");
            return;
        }
    }
}
BENCHMARK(OpenTwoHundredTurnsModelOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);

// The page drawn offscreen at 1200×800: the conversation opens and its first
// frame is grabbed; then the earlier turns are made in batches after it, and
// the frame with every turn made is grabbed too. With the argument 0 every
// turn is made before the first frame, for comparison.
static void OpenAndDrawTwoHundredTurns(benchmark::State &state)
{
    Rig &r = rig();
    if (r.id.isEmpty()) {
        state.SkipWithError("the conversation was not seeded");
        return;
    }
    QQmlEngine engine;
    prepareEngine(engine);
    QQuickWindow window;
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Velto/Ask/AskPage.qml")));
    std::unique_ptr<QQuickItem> view(qobject_cast<QQuickItem *>(component.create(engine.rootContext())));
    if (!view) {
        state.SkipWithError(component.errorString().toUtf8().constData());
        return;
    }
    view->setProperty("host", QVariant::fromValue<QObject *>(r.host.get()));
    view->setParentItem(window.contentItem());
    window.resize(1200, 800);
    view->setSize({1200, 800});
    if (state.range(0) == 0)
        r.host->turns()->setFirstScreen(kTurns);
    window.show();
    window.grabWindow();
    double loadMs = 0, frameMs = 0, allMs = 0, changes = 0, rowChanges = 0;
    QObject::connect(r.store.get(), &AskStore::conversationsChanged, &window, [&] { ++changes; });
    QObject::connect(r.host->turns(), &QAbstractItemModel::dataChanged, &window,
                     [&](const QModelIndex &from, const QModelIndex &to) { rowChanges += to.row() - from.row() + 1; });
    for (auto _ : state) {
        state.PauseTiming();
        r.reset();
        window.grabWindow();
        changes = rowChanges = 0;
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        if (!r.open()) {
            state.SkipWithError("the conversation did not open");
            return;
        }
        loadMs += double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        window.grabWindow(); // the first frame, the turns in view laid out
        frameMs += double(timer.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        timer.restart();
        if (!waitUntil([&] { return r.host->turns()->buildFrom() == 0; })) {
            state.SkipWithError("the earlier turns were not made");
            return;
        }
        window.grabWindow(); // every turn made and laid out
        allMs += double(timer.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
    }
    r.host->turns()->setFirstScreen(12);
    state.counters["open_ms"] = benchmark::Counter(loadMs, benchmark::Counter::kAvgIterations);
    state.counters["frame_ms"] = benchmark::Counter(frameMs, benchmark::Counter::kAvgIterations);
    // From the first frame until every turn is made and drawn (not timed).
    state.counters["rest_ms"] = benchmark::Counter(allMs, benchmark::Counter::kAvgIterations);
    // Of the last opening: the store's changes and the rows they restyled.
    state.counters["changes"] = changes;
    state.counters["rows_changed"] = rowChanges;
    view.reset(); // before the page's model goes
}
BENCHMARK(OpenAndDrawTwoHundredTurns)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
