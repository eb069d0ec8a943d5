// "Speak up on its own": the engine's switching rule, the switch and the
// pill's mark following the engine through the panel's model, and the views
// drawn offscreen to shell-shots/spotter-proactive-*.png, clicked with the
// mouse.

#include "Backend/Backend.h"
#include "Features/Capture/CaptureStore.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Spotter/ProactiveEngine.h"
#include "Features/Spotter/SpotterController.h"
#include "Features/Spotter/SpotterPanelModel.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/SimLoginItem.h"
#include "Platform/UserDefaults.h"
#include "Support/Animations.h"
#include "Support/OffscreenWindow.h"
#include "Support/QmlLoadCheck.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QTest>

Q_IMPORT_QML_PLUGIN(Velto_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Velto_SpotterPlugin)
Q_IMPORT_QML_PLUGIN(Velto_ThinkingOrbsPlugin)

using namespace Velto;
using Mark = SpotterLook::Mark;

namespace {

QString s(const char *utf8) { return QString::fromUtf8(utf8); }

// An engine whose watching the test lets fail, as a refused request does
// after a moment, and which the test hands cards.
class EngineDouble final : public ProactiveEngine {
public:
    int starts = 0;
    int stops = 0;

    void give(int count)
    {
        QList<ProactiveCard> cards;
        for (int i = 0; i < count; ++i)
            cards << ProactiveCard{QStringLiteral("c%1").arg(i), ProactiveCard::Kind::offer, {}, false};
        setCards(cards);
    }
    void refuse(const QString &reason) { failed(reason); }

protected:
    void startWatching() override { ++starts; }
    void stopWatching() override { ++stops; }
};

} // namespace

TEST(ProactiveEngine, OnShowsAtOnceAndAFailedWatchTurnsItOffWithTheReason)
{
    for (const QString &reason : {s("Velto couldn't start watching this meeting."), QString()}) {
        EngineDouble engine;
        QList<bool> seen;
        QObject::connect(&engine, &ProactiveEngine::isOnChanged, [&] { seen << engine.isOn(); });
        engine.setOn(true);
        EXPECT_TRUE(engine.isOn());
        EXPECT_EQ(engine.problem(), QString());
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
    for (auto signal : {&ProactiveEngine::isOnChanged, &ProactiveEngine::cardsChanged, &ProactiveEngine::problemChanged})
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
    ProactivePanelFixture() : settings(&defaults, &loginItem) {}
    void SetUp() override
    {
        spotter = std::make_unique<SpotterController>(
            &settings, &capture,
            APIClient(Backend::BaseUrls::at(QUrl(QStringLiteral("http://127.0.0.1:9"))), &transport,
                      []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); }),
            &defaults);
        auto made = std::make_unique<EngineDouble>();
        engine = made.get();
        model = std::make_unique<SpotterPanelModel>(spotter.get());
        spotter->setProactive(std::move(made));
    }

    Platform::QtHttpTransport transport;
    Platform::UserDefaults defaults;
    Platform::Sim::SimLoginItem loginItem;
    Settings settings;
    CaptureStore capture;
    std::unique_ptr<SpotterController> spotter;
    std::unique_ptr<SpotterPanelModel> model;
    EngineDouble *engine = nullptr;
};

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

INSTANTIATE_TEST_SUITE_P(
    Table, ProactiveSwitchStates,
    ::testing::Values(
        StateCase{"OffClosed", false, 0, false, false, false, s("Off"), {}, Mark::none, {}},
        StateCase{"OffOpen", false, 0, false, true, false, s("Off"), {}, Mark::none, {}},
        StateCase{"OnNoCardsClosed", true, 0, false, false, false, s("On for this meeting"), {}, Mark::spark, {}},
        StateCase{"OnNoCardsOpen", true, 0, false, true, true, s("On for this meeting"), {}, Mark::spark, {}},
        StateCase{"OnOneCardClosed", true, 1, false, false, false, s("On for this meeting"), {}, Mark::ready,
                  s("1 ready")},
        StateCase{"OnThreeCardsOpen", true, 3, false, true, true, s("On for this meeting"), {}, Mark::spark, {}},
        StateCase{"RefusedOpen", false, 0, true, true, false, s("Off"),
                  s("Velto couldn't start watching this meeting."), Mark::none, {}}),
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
    spotter->setProactive(nullptr);
    model->setProactiveOn(true);
    EXPECT_EQ(model->look().proactiveState, s("Off"));
    EXPECT_EQ(model->look().proactiveProblem, UnavailableProactiveEngine::reason());

    auto next = std::make_unique<EngineDouble>();
    EngineDouble *given = next.get();
    spotter->setProactive(std::move(next));
    EXPECT_EQ(model->look().proactiveProblem, QString());
    given->setOn(true);
    EXPECT_EQ(model->look().mark, Mark::spark);
}

namespace {

// The views in an offscreen window, drawn and clicked.
class ProactiveRenderTest : public ProactivePanelFixture {
protected:
    void SetUp() override
    {
        Testing::useSoftwareScene();
        ProactivePanelFixture::SetUp();
        Testing::prepareEngine(qml);
        messages.watch(qml);
    }
    void TearDown() override
    {
        root.reset();
        window.reset();
    }
    void load(const QUrl &url, const QByteArray &source = {})
    {
        QQmlComponent component(&qml);
        if (source.isEmpty())
            component.loadUrl(url);
        else
            component.setData(source, url);
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        root.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{QStringLiteral("model"), QVariant::fromValue<QObject *>(model.get())}})));
        ASSERT_TRUE(root);
    }
    void loadPanel() { load(QUrl(QStringLiteral("qrc:/qt/qml/Velto/Spotter/SpotterView.qml"))); }
    void show(QSize size) { window = Testing::showInWindow(root.get(), size); }
    void shoot(const QString &name)
    {
        ASSERT_TRUE(Testing::waitForAnimations(window.get())) << name.toStdString();
        const QImage shot = window->grabWindow();
        ASSERT_FALSE(shot.isNull());
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/shell-shots");
        QDir().mkpath(folder);
        EXPECT_TRUE(shot.save(folder + QStringLiteral("/spotter-proactive-%1.png").arg(name)));
        EXPECT_TRUE(messages.isEmpty()) << name.toStdString() << ":\n" << messages.text().toStdString();
        messages.clear();
    }
    QQuickItem *item(const char *name) const { return root->findChild<QQuickItem *>(QLatin1String(name)); }
    bool shown(const char *name) const
    {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }
    QString text(const char *name) const
    {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<missing>");
    }
    void click(const char *name)
    {
        QQuickItem *target = item(name);
        ASSERT_TRUE(target && target->isVisible()) << name;
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    QQmlEngine qml;
    Testing::QmlMessages messages;
    std::unique_ptr<QQuickItem> root;
    std::unique_ptr<QQuickWindow> window;
};

} // namespace

TEST_F(ProactiveRenderTest, TheMarkCallsFromTheClosedPillAndOpensWithoutTakingTheFocus)
{
    loadPanel();
    spotter->show();
    engine->setOn(true);
    engine->give(2);
    show(QSize(440, 52));
    shoot(QStringLiteral("ready"));
    ASSERT_TRUE(shown("proactiveReady"));
    EXPECT_EQ(text("proactiveReadyText"), s("2 ready"));

    const int focus = spotter->focusToken();
    click("proactiveReady");
    EXPECT_TRUE(spotter->expanded());
    EXPECT_EQ(spotter->focusToken(), focus);
    EXPECT_FALSE(shown("proactiveReady"));
    EXPECT_TRUE(shown("proactiveMarkSpark"));
}

TEST_F(ProactiveRenderTest, TheSwitchInTheOpenPanelShowsTheModeOnAndTurnsItOff)
{
    loadPanel();
    engine->setOn(true);
    spotter->open(false);
    show(QSize(640, 540));
    shoot(QStringLiteral("on"));
    ASSERT_TRUE(shown("proactiveSwitch"));
    EXPECT_EQ(text("proactiveState"), s("On for this meeting"));

    click("proactiveToggle");
    EXPECT_FALSE(engine->isOn());
    // Off and not listening: the switch goes with the mode, and so does the mark.
    EXPECT_FALSE(shown("proactiveSwitch"));
    EXPECT_FALSE(shown("proactiveMark"));
}

// The switch as the panel binds it, on its own: the panel shows it off only
// while Spotter listens.
TEST_F(ProactiveRenderTest, AFailedSwitchOnShowsOnThenOffWithTheProblemWrapped)
{
    load(QUrl(QStringLiteral("qrc:/proactive-switch-test.qml")), R"(
        import QtQuick
        import Velto.Spotter
        ProactiveSwitchView {
            required property SpotterModel model
            on: model.proactiveOn
            stateText: model.proactiveState
            problem: model.proactiveProblem
            onFlip: wanted => model.setProactiveOn(wanted)
        })");
    show(QSize(608, 80));
    shoot(QStringLiteral("off"));
    EXPECT_EQ(text("proactiveState"), s("Off"));
    EXPECT_FALSE(shown("proactiveProblem"));

    const QString refusal = s("Velto couldn't start watching this meeting: the service refused the request, so "
                              "nothing that is said here is being sent. Try again in a moment.");
    click("proactiveToggle");
    EXPECT_EQ(engine->starts, 1);
    EXPECT_EQ(text("proactiveState"), s("On for this meeting"));
    EXPECT_TRUE(root->property("on").toBool());
    engine->refuse(refusal);
    EXPECT_EQ(text("proactiveState"), s("Off"));
    EXPECT_FALSE(root->property("on").toBool());
    root->setHeight(root->implicitHeight());
    shoot(QStringLiteral("problem"));
    ASSERT_TRUE(shown("proactiveProblem"));
    EXPECT_EQ(text("proactiveProblem"), refusal);
    QQuickItem *problem = item("proactiveProblem");
    EXPECT_LE(problem->width(), 608);
    EXPECT_GT(problem->property("lineCount").toInt(), 1);
}
