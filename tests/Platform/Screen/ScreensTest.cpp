#include "Platform/Screen/Screens.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/SimScreens.h"

#include <gtest/gtest.h>

using namespace Velto::Platform;
using namespace std::chrono_literals;

namespace {

TEST(Screens, MouseInRectangleIsUnflipped)
{
    const QRectF frame(0, 0, 100, 50);
    struct Case {
        QPointF p;
        bool inside;
    };
    const Case cases[] = {
        {{0, 25}, true},  {{99.9, 25}, true}, {{100, 25}, false}, {{-0.1, 25}, false},
        {{50, 50}, true}, {{50, 0}, false},   {{50, 0.1}, true},  {{50, 50.1}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScreenSource::contains(frame, c.p), c.inside) << c.p.x() << "," << c.p.y();
}

TEST(Screens, ScreenAtPrefersTheFirstHolderElseTheFallback)
{
    const QList<ScreenInfo> list{{0, QRectF(0, 0, 100, 100), 1}, {1, QRectF(100, 0, 100, 100), 2}};
    EXPECT_EQ(ScreenSource::screenAt(list, QPointF(150, 50), std::nullopt)->id, 1);
    EXPECT_EQ(ScreenSource::screenAt(list, QPointF(500, 50), list[0])->id, 0);
    EXPECT_FALSE(ScreenSource::screenAt(list, QPointF(500, 50), std::nullopt));
}

TEST(SimScreens, PathAndTickerFollowTheFakeClock)
{
    Sim::FakeClock clock;
    Sim::SimScreenSource screens(clock);
    const qint64 t0 = clock.uptimeMs();
    screens.setPath({{t0 + 16, QPointF(1, 1)}, {t0 + 48, QPointF(2, 2)}});
    Sim::SimTicker ticker(clock);
    QList<QPointF> seen;
    ticker.start(16ms, [&] { seen.append(screens.pointer()); });
    clock.advance(64ms);
    EXPECT_EQ(seen, QList<QPointF>({{1, 1}, {1, 1}, {2, 2}, {2, 2}}));
    ticker.stop();
    clock.advance(64ms);
    EXPECT_EQ(seen.size(), 4);
}

} // namespace
