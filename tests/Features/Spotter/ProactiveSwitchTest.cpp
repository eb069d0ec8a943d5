// "Speak up on its own": the engine's switching rule, and the switch and the
// pill's mark following the engine through the panel's model.

#include "Backend/Backend.h"
#include "Features/Capture/CaptureStore.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Spotter/ProactiveEngine.h"
#include "Features/Spotter/SpotterController.h"
#include "Features/Spotter/SpotterPanelModel.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/UserDefaults.h"

#include "ProactiveEngineDouble.h"

#include <gtest/gtest.h>

using namespace Velto;
using Mark = SpotterLook::Mark;

namespace {

QString s(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

using EngineDouble = Testing::ProactiveEngineDouble;

} // namespace

// The loop runs once with a reason and once with an empty one, for which the engine has to show
// its fallback text. The signal handler notes isOn() at each change, so {true, false} means that
// switching on was announced before the watch had succeeded and that the refusal was announced the
// same way.
TEST(ProactiveEngine, OnShowsAtOnceAndAFailedWatchTurnsItOffWithTheReason)
{
    for (const QString &reason : {s("Velto couldn't start watching this meeting."), QString()}) {
        EngineDouble engine;
        QList<bool> seen;
        QObject::connect(&engine, &ProactiveEngine::isOnChanged, [&] { seen << engine.isOn(); });
        engine.setOn(true);
        EXPECT_TRUE(engine.isOn());
        EXPECT_EQ(engine.problem(), QString());
        // A card is handed over before the refusal, so the empty list afterwards shows that
        // failing drops cards and not merely that there were none.
        engine.give(1);
        engine.refuse(reason);
        EXPECT_EQ(seen, (QList<bool>{true, false}));
        EXPECT_TRUE(engine.cards().isEmpty());
        EXPECT_EQ(engine.problem(), reason.isEmpty() ? ProactiveEngine::fallbackProblem() : reason);
        // A late failure while off changes nothing.
        engine.refuse(s("Late."));
        EXPECT_EQ(seen.size(), 2);
        EXPECT_EQ(engine.problem(), reason.isEmpty() ? ProactiveEngine::fallbackProblem() : reason);

        // The next switch-on clears the problem before it tries again.
        engine.setOn(true);
        EXPECT_TRUE(engine.isOn());
        EXPECT_EQ(engine.problem(), QString());
    }
}

TEST(ProactiveEngine, TheSameValueDoesNothingAndOffDropsTheCards)
{
    EngineDouble engine;
    int emitted = 0;
    for (auto signal :
         {&ProactiveEngine::isOnChanged, &ProactiveEngine::cardsChanged, &ProactiveEngine::problemChanged})
        QObject::connect(&engine, signal, [&] { ++emitted; });
    engine.setOn(false);
    EXPECT_EQ(emitted, 0);
    EXPECT_EQ(engine.stops, 0);

    engine.setOn(true);
    engine.setOn(true);
    EXPECT_EQ(engine.starts, 1);
    engine.give(2);
    engine.setOn(false);
    EXPECT_FALSE(engine.isOn());
    EXPECT_TRUE(engine.cards().isEmpty());
    EXPECT_EQ(engine.stops, 1);
}

TEST(ProactiveEngine, OneThatCantWatchStaysOffAndSaysWhy)
{
    UnavailableProactiveEngine engine;
    engine.setOn(true);
    EXPECT_FALSE(engine.isOn());
    EXPECT_TRUE(engine.cards().isEmpty());
    EXPECT_EQ(engine.problem(), UnavailableProactiveEngine::reason());
}

namespace {

// A controller whose proactive engine is the double, and the panel's model
// over it; nothing here asks the service.
class ProactivePanelFixture : public ::testing::Test {
protected:
    // Settings gets the addresses of defaults and autostart, which is why both are declared above
    // it: members are built in declaration order and destroyed in reverse.
    ProactivePanelFixture() : settings(&defaults, &autostart) {}
    void SetUp() override
    {
        spotter = std::make_unique<SpotterController>(
            &settings, &capture,
            APIClient(Backend::BaseUrls::at(QUrl(QStringLiteral("http://127.0.0.1:9"))), &transport,
                      []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); }),
            &defaults);
        auto made = std::make_unique<EngineDouble>();
        // The raw pointer is taken before the move, since the controller owns the engine
        // afterwards. It is good only until a test gives the controller another engine.
        engine = made.get();
        // The model is built before the double is set, so the tests on this fixture also depend on
        // it following a replaced engine rather than holding on to the one it first saw.
        model = std::make_unique<SpotterPanelModel>(spotter.get());
        spotter->setProactive(std::move(made));
    }

    Platform::QtHttpTransport transport;
    Platform::UserDefaults defaults;
    Platform::Sim::SimAutostart autostart;
    Settings settings;
    CaptureStore capture;
    std::unique_ptr<SpotterController> spotter;
    std::unique_ptr<SpotterPanelModel> model;
    EngineDouble *engine = nullptr;
};

// The fields up to expanded say what is done to the engine and the panel, the others what the look
// must then hold. With refused set, on stays false, because it states where the engine ends up and
// not that it was switched on.
struct StateCase {
    std::string name;
    bool on;
    int cards;
    bool refused;
    bool expanded;
    // What shows.
    bool switchShown;
    QString state;
    QString problem;
    Mark mark;
    QString markText;
};

class ProactiveSwitchStates : public ProactivePanelFixture, public ::testing::WithParamInterface<StateCase> {};

} // namespace

TEST_P(ProactiveSwitchStates, SwitchAndMarkFollowTheEngine)
{
    const StateCase &c = GetParam();
    // A refusal needs an engine that is on, as a late one while off changes nothing, so refused
    // rows are switched on first.
    if (c.on || c.refused)
        engine->setOn(true);
    if (c.refused)
        engine->refuse(s("Velto couldn't start watching this meeting."));
    engine->give(c.cards);
    if (c.expanded)
        spotter->open(false);

    const SpotterLook &look = model->look();
    EXPECT_EQ(look.proactiveSwitch, c.switchShown);
    EXPECT_EQ(look.proactiveOn, c.on);
    EXPECT_EQ(look.proactiveState, c.state);
    EXPECT_EQ(look.proactiveProblem, c.problem);
    EXPECT_EQ(look.mark, c.mark);
    EXPECT_EQ(look.markText, c.markText);
}

// The switch shows just in the rows that are both on and open. The mark is none while off and
// spark while on, except with cards waiting behind a closed panel: one card closed gives ready and
// "1 ready", three cards open give spark without text.
INSTANTIATE_TEST_SUITE_P(
    Table, ProactiveSwitchStates,
    ::testing::Values(
        StateCase{"OffClosed", false, 0, false, false, false, s("Off"), {}, Mark::none, {}},
        StateCase{"OffOpen", false, 0, false, true, false, s("Off"), {}, Mark::none, {}},
        StateCase{"OnNoCardsClosed", true, 0, false, false, false, s("On for this meeting"), {}, Mark::spark, {}},
        StateCase{"OnNoCardsOpen", true, 0, false, true, true, s("On for this meeting"), {}, Mark::spark, {}},
        StateCase{
            "OnOneCardClosed", true, 1, false, false, false, s("On for this meeting"), {}, Mark::ready, s("1 ready")},
        StateCase{"OnThreeCardsOpen", true, 3, false, true, true, s("On for this meeting"), {}, Mark::spark, {}},
        StateCase{"RefusedOpen",
                  false,
                  0,
                  true,
                  true,
                  false,
                  s("Off"),
                  s("Velto couldn't start watching this meeting."),
                  Mark::none,
                  {}}),
    [](const auto &info) { return info.param.name; });

TEST_F(ProactivePanelFixture, SwitchingOffEmptiesTheMarkAtOnce)
{
    engine->setOn(true);
    engine->give(2);
    ASSERT_EQ(model->look().markText, s("2 ready"));
    model->setProactiveOn(false);
    EXPECT_EQ(model->look().mark, Mark::none);
    EXPECT_FALSE(engine->isOn());
}

TEST_F(ProactivePanelFixture, TheControllersOwnEngineCantWatchAndAnEngineGivenLaterIsFollowed)
{
    // Given nullptr, the controller falls back on an engine that cannot watch, which is why the
    // reason appears once the model tries to switch on. From here the fixture's engine pointer no
    // longer names the controller's engine and is left alone.
    spotter->setProactive(nullptr);
    model->setProactiveOn(true);
    EXPECT_EQ(model->look().proactiveState, s("Off"));
    EXPECT_EQ(model->look().proactiveProblem, UnavailableProactiveEngine::reason());

    auto next = std::make_unique<EngineDouble>();
    EngineDouble *given = next.get();
    spotter->setProactive(std::move(next));
    EXPECT_EQ(model->look().proactiveProblem, QString());
    // The new engine is switched on directly and not through the model, so the spark can only
    // arrive by the model following this engine.
    given->setOn(true);
    EXPECT_EQ(model->look().mark, Mark::spark);
}
