// The island's two steady costs: the 50 ms pointer poll, which runs for the
// life of the process, and one listening update (content, layout, placement).
// Its own main: measuring text needs a QGuiApplication.

#include "Features/Dictation/HUD/DictationWidget.h"
#include "Features/Dictation/HUD/IslandController.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/SimFloatingPanels.h"

#include <QtGui/QGuiApplication>

#include <benchmark/benchmark.h>

using namespace Velto;

namespace {

class OneScreen final : public Platform::IslandScreens {
public:
    QList<Platform::IslandScreen> screens() const override
    {
        return {Platform::IslandScreen{QRectF(0, 0, 1920, 1080), 1u}};
    }
    std::optional<int> mainIndex() const override { return 0; }
    QPointF pointer() const override { return {960, 1050}; }
    QRect windowRect(const QRectF &p) const override { return p.toAlignedRect(); }
};

struct Rig {
    Platform::Sim::FakeClock clock;
    Platform::Sim::SimFloatingPanels panels;
    OneScreen screens;
    DictationWidget widget{DictationWidget::Deps{&clock, nullptr, {}, {}}};
    IslandController island{IslandController::Deps{&widget, &screens, &panels, &clock, nullptr, IslandLayout(), {}}};
};

void pollTick(benchmark::State &state)
{
    Rig rig;
    rig.widget.set(WidgetState::Armed{});
    for (auto _ : state)
        rig.island.pointerTick();
}
BENCHMARK(pollTick);

void listeningUpdate(benchmark::State &state)
{
    Rig rig;
    rig.widget.set(WidgetState::Armed{});
    ListeningInfo info;
    info.app = AppInfo{QStringLiteral("Notes"), QStringLiteral("org.notes"), 3};
    info.language = QStringLiteral("English");
    int i = 0;
    for (auto _ : state) {
        info.level = (i % 10) / 10.0;
        info.liveText = QStringLiteral("so this is what I wanted to say %1").arg(i++);
        rig.island.apply(WidgetState::Listening{info});
    }
}
BENCHMARK(listeningUpdate);

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
