// One playback tick over a long note's sections: the position moves four
// times a second and every time-linked row re-reads it. 300 rows (takeaways,
// action items, decisions) bound to one position, as the note page binds them.
#include "Support/QmlLoadCheck.h"

#include <VeltoQmlPlugins.h>

#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>

#include <benchmark/benchmark.h>

#include <memory>

namespace {
const QByteArray kRows = R"(
import QtQuick
import Velto.Notes
Item {
    id: page
    property var currentMs
    width: 640
    Column {
        width: 640
        Repeater {
            model: 100
            TakeawayRow { width: 640; first: index === 0; text: "Budget: approved for the quarter"
                          startMs: index * 3000; currentMs: page.currentMs }
        }
        Repeater {
            model: 100
            ActionItemRow { width: 640; currentMs: page.currentMs
                            item: ({ text: "Send the deck", status: "open", assignee: "Ada", startMs: index * 3000 + 1000 }) }
        }
        Repeater {
            model: 100
            DecisionRow { width: 640; text: "Ship in June"; context: "After the audit"
                          startMs: index * 3000 + 2000; currentMs: page.currentMs }
        }
    }
})";
} // namespace

static void TickOverThreeHundredRows(benchmark::State &state)
{
    QQmlEngine engine;
    Velto::Testing::prepareEngine(engine);
    QQmlComponent component(&engine);
    component.setData(kRows, QUrl(QStringLiteral("qrc:/velto-bench/Rows.qml")));
    std::unique_ptr<QObject> page(component.create());
    if (!page) {
        state.SkipWithError(component.errorString().toUtf8().constData());
        return;
    }
    qint64 ms = 0;
    for (auto _ : state) {
        ms = (ms + 250) % 300000;
        // Every fourth tick lands on a row's start, so rows turn current and back.
        page->setProperty("currentMs", double(ms % 1000 == 0 ? ms : ms + 1));
    }
}
BENCHMARK(TickOverThreeHundredRows)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
