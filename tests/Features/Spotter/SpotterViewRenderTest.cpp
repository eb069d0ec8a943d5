// The floating panel's view drawn offscreen in the states users meet it in,
// each saved to shell-shots/spotter-*.png beside the test; the questions are
// answered by the stand-in's chat service.

#include "Backend/Backend.h"
#include "Design/Theme.h"
#include "Features/Capture/CaptureStore.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Spotter/SpotterController.h"
#include "Features/Spotter/SpotterAskDemoModel.h"
#include "Features/Spotter/SpotterModes.h"
#include "Features/Spotter/SpotterPanelModel.h"
#include "Features/Permissions/Permissions.h"
#include "Features/Spotter/SpotterPermissionsDemoModel.h"
#include "Features/Spotter/SpotterTourSamples.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/ScriptedPermissionProbe.h"
#include "Platform/Sim/SimHotKeys.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/UserDefaults.h"
#include "Support/Animations.h"
#include "Support/ModelRoles.h"
#include "Support/OffscreenWindow.h"
#include "Support/QmlLoadCheck.h"
#include "Support/RunTask.h"
#include "Support/SpeechTurns.h"

#include "ProactiveCardsDouble.h"
#include "ProactiveEngineDouble.h"

#include "ChatService.h"
#include "NotesBook.h"
#include "SimEars.h"
#include "StandinServer.h"

#include <gtest/gtest.h>

#include <functional>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtCore/QSignalBlocker>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItemGrabResult>
#include <QtTest/QTest>
#include <QtTest/QSignalSpy>

using namespace Velto;

namespace {

// A front window and a heard conversation, so answers carry their chips.
class FixedSources : public SpotterSources {
public:
    // A single line from the other side gives the question something to be about.
    QList<Turn> transcript() const override
    {
        return {Turn{QStringLiteral("t1"), Turn::Who::other, QStringLiteral("Ann"), 0,
                     QStringLiteral("Can you send the numbers by Friday?")}};
    }
    // Finishes without suspending and ignores the cancel token. The window name given here is the
    // one the answer's chip shows, as in "Used screen: Firefox".
    QCoro::Task<std::optional<SpotterScreen::Read>> readScreen(CancelToken) override
    {
        co_return SpotterScreen::Read{QStringLiteral("Firefox"), QStringLiteral("Quarterly numbers: 1.2M")};
    }
};

class SpotterViewRenderTest : public ::testing::Test {
protected:
    // Settings keeps to the fixture's own defaults and autostart, which are declared before it and
    // so exist by the time it is made.
    SpotterViewRenderTest() : settings(&defaults, &autostart) {}
    void SetUp() override
    {
        Testing::useSoftwareScene();
        ASSERT_NE(server.start(), 0);
        // The chat service accepts the bearer "t", the same token the controller's client hands
        // out below. The two have to stay equal for questions to be answered.
        chat = Standin::installChat(server, std::make_shared<Standin::NotesBook>(),
                                    Standin::bearerOwner("t", QStringLiteral("usr_ada")));
        chat->chunkMs = 1;
        spotter = std::make_unique<SpotterController>(&settings, &capture,
                                                      APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport,
                                                                []() -> QCoro::Task<std::optional<QString>> {
                                                                    co_return QStringLiteral("t");
                                                                }),
                                                      &defaults);
        // The keys are held (as on X11), so the views name the user's own.
        SpotterController::Deps deps;
        deps.hotKeys = &hotKeys;
        spotter->setDeps(std::move(deps));
        // The model gets plain pointers to the controller and the clock, and both have to outlive
        // it.
        model = std::make_unique<SpotterPanelModel>(spotter.get(), AskViewKit::Deps{&clock, nullptr, nullptr});
        // The tour's demos wait on a clock the test moves and read a
        // scripted session: the microphone allowed, nothing else.
        probe.set({.microphone = true});
        // Set before the view is loaded, so a demo already finds the fake clock and the scripted
        // session when it first appears. Each holder the factory makes reads the same probe.
        model->tour()->kit()->setDeps(
            {&clock, [this] {
                 return std::make_unique<Permissions>(&probe, Permissions::SystemAudio{&defaults, {}});
             }});
        Testing::prepareEngine(engine);
        // Watching starts before the view is loaded, so warnings from loading it count as well.
        messages.watch(engine);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Velto/Spotter/SpotterView.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        // The view needs its model while it is being created, hence the initial property rather
        // than a later assignment.
        root.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{QStringLiteral("model"), QVariant::fromValue<QObject *>(model.get())}})));
        ASSERT_TRUE(root);
    }
    // Takes the view down while its window, model and engine still exist. Left to the members' own
    // order, the window would go first, being declared last.
    void TearDown() override
    {
        root.reset();
        window.reset();
    }
    // Shows the view in a fresh window, saves a picture and fails on QML messages. The window
    // stays open afterwards, so tests call this before they click.
    void shoot(const QString &name, QSize size)
    {
        // This replaces the window of the shot before, so a pointer to the old window must not be
        // kept across shots.
        window = Testing::showInWindow(root.get(), size);
        // Without this wait the picture, and the visibility checks that follow it, could catch a
        // fade halfway. A failed ASSERT here leaves just this helper, and the test itself goes on.
        ASSERT_TRUE(Testing::waitForAnimations(window.get())) << name.toStdString();
        const QImage shot = window->grabWindow();
        ASSERT_FALSE(shot.isNull());
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/shell-shots");
        QDir().mkpath(folder);
        EXPECT_TRUE(shot.save(folder + QStringLiteral("/spotter-%1.png").arg(name)));
        EXPECT_TRUE(messages.isEmpty()) << name.toStdString() << ":\n" << messages.text().toStdString();
        // Clearing the messages ties each one to the shot during which it came up.
        messages.clear();
    }
    QString text(const char *name) const
    {
        // Reads the text of a hidden item too, so tests pair this with shown() where visibility
        // matters. The placeholder tells a missing item from one whose text is empty.
        auto *item = root->findChild<QQuickItem *>(QLatin1String(name));
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    }
    bool shown(const char *name) const
    {
        auto *item = root->findChild<QQuickItem *>(QLatin1String(name));
        return item && item->isVisible();
    }
    /// How many items called `name` are drawn (not faded out) in the demo
    /// that stays, even in a hidden panel (found
    /// through the item tree: a repeater's items are not its QObject
    /// children).
    int count(const char *name) const
    {
        const std::function<int(QQuickItem *)> under = [&](QQuickItem *item) {
            int n = 0;
            for (QQuickItem *child : item->childItems()) {
                // Looks at the item's own opacity and not at isVisible, because the hide-and-show
                // step hides the panel while its boxes are still counted. The opacity of the
                // parents is not taken into account.
                if (child->objectName() == QLatin1String(name) && child->opacity() > 0)
                    ++n;
                n += under(child);
            }
            return n;
        };
        int n = 0;
        // Adds up the matches under each demo layer found, so an item elsewhere in the panel with
        // the same name does not count.
        for (auto *layer : root->findChildren<QQuickItem *>(QStringLiteral("spotterTourDemoLayer")))
            n += under(layer);
        return n;
    }
    // Returns when the store is no longer busy, whether the question was answered or failed.
    // Callers check the phase or the failure text themselves.
    void askAndWait()
    {
        spotter->ask();
        ASSERT_TRUE(Testing::waitUntil([&] { return !spotter->store()->busy(); }, std::chrono::seconds(10)));
    }

    Standin::StandinServer server;
    // What the tour's demos wait on and the proactive cards' answer text
    // reveals itself by.
    Platform::Sim::FakeClock clock;
    Platform::Sim::ScriptedPermissionProbe probe;
    std::shared_ptr<Standin::ChatService> chat;
    Platform::QtHttpTransport transport;
    Platform::UserDefaults defaults;
    Platform::Sim::SimAutostart autostart;
    Settings settings;
    CaptureStore capture;
    // What the ears' own audio runs on, when a test gives them ears.
    Testing::SimEars ears;
    Platform::Sim::SimHotKeys hotKeys;
    // The controller, the model and the engine come after the services they point to and in order
    // of use, so destruction runs from the view side back to the server.
    std::unique_ptr<SpotterController> spotter;
    std::unique_ptr<SpotterPanelModel> model;
    QQmlEngine engine;
    Testing::QmlMessages messages;
    std::unique_ptr<QQuickItem> root;
    std::unique_ptr<QQuickWindow> window;
};

} // namespace

// Goes through the two shapes of the panel, the closed pill after show() and the card after
// open(), before anything has been asked.
TEST_F(SpotterViewRenderTest, PillAndIdleCard)
{
    spotter->show();
    shoot(QStringLiteral("pill"), QSize(440, 52));
    spotter->open(false);
    shoot(QStringLiteral("idle"), QSize(640, 540));
    EXPECT_TRUE(shown("spotterEmptyLine"));
    // Compared with the model's own look, so this checks the binding and leaves the wording free
    // to change.
    EXPECT_EQ(text("spotterEmptyLine"), model->look().emptyLine);
    EXPECT_EQ(text("spotterAsk"), QStringLiteral("Help"));
}

// Over another window (with a compositor the panel's window is
// translucent) the pill and the card are opaque: nothing behind shows
// through them or their words; only the margin around them is clear.
TEST_F(SpotterViewRenderTest, ThePillAndTheCardHideWhatIsBehindThem)
{
    // The sources give the answer its chips, so the card is drawn with its usual content.
    spotter->store()->setSources(std::make_shared<FixedSources>());
    spotter->store()->setInput(QStringLiteral("What should I answer?"));
    askAndWait();
    ASSERT_EQ(spotter->store()->phase(), SpotterStore::Phase::done());
    window = Testing::showInWindow(root.get(), QSize(640, 540));
    ASSERT_TRUE(Testing::waitForAnimations(window.get()));
    // Drawn on a clear ground, as the compositor gets it.
    const QSharedPointer<QQuickItemGrabResult> grab = root->grabToImage();
    ASSERT_TRUE(grab);
    bool ready = false;
    // The grab is drawn later, on the scene's next turn, and its image is valid only after this
    // signal.
    QObject::connect(grab.data(), &QQuickItemGrabResult::ready, [&] { ready = true; });
    ASSERT_TRUE(Testing::waitUntil([&] { return ready; }));
    // A fixed format with an alpha channel, so that qAlpha reads real transparency whatever format
    // the grab came in.
    const QImage shot = grab->image().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(shot.isNull());
    // A point 2 pixels from the left edge and 10 above the bottom of the 540-pixel view, outside
    // the card.
    ASSERT_EQ(qAlpha(shot.pixel(2, 530)), 0) << "the margin is not clear";
    QQuickItem *answer = root->findChild<QQuickItem *>(QStringLiteral("spotterAnswer"));
    ASSERT_TRUE(answer);
    // The scene rectangle is used directly as image coordinates. That holds while the view starts
    // at the scene's origin and one unit is one pixel.
    const QRectF words = answer->mapRectToScene(QRectF(0, 0, answer->width(), answer->height()));
    int seen = 0;
    // Samples each third pixel both ways, which is dense enough to meet letters as well as the
    // ground between them and still quick.
    for (int y = int(words.top()); y < int(words.bottom()); y += 3)
        for (int x = int(words.left()); x < int(words.right()); x += 3) {
            ++seen;
            ASSERT_EQ(qAlpha(shot.pixel(x, y)), 255) << "see-through at " << x << "," << y;
        }
    // An answer without width or height would skip the loop and pass unseen, so at least one
    // sample is required.
    ASSERT_GT(seen, 0);
    // The pill, beside its controls.
    EXPECT_EQ(qAlpha(shot.pixel(60, 26)), 255);
}

// Asks twice in the same panel, so the failure also has to replace the answer and the header that
// were showing before it.
TEST_F(SpotterViewRenderTest, AnAnswerWithChipsAndAFailure)
{
    spotter->store()->setSources(std::make_shared<FixedSources>());
    spotter->store()->setInput(QStringLiteral("What should I answer?"));
    askAndWait();
    ASSERT_EQ(spotter->store()->phase(), SpotterStore::Phase::done());
    shoot(QStringLiteral("answer"), QSize(640, 540));
    EXPECT_EQ(text("spotterHeader"), QStringLiteral("What should I answer?"));
    EXPECT_EQ(text("spotterAnswer"), spotter->store()->answer());
    EXPECT_TRUE(model->look().chips.contains(QStringLiteral("Used screen: Firefox")));

    // The failure applies to the next answer, so it has to be set after the first question is
    // done.
    chat->failNextAnswer(Standin::ChatService::AnswerFailure::forbidden);
    // With no words typed, the question is about the moment itself, and the header shows its fixed
    // title in place of the user's text.
    spotter->store()->setInput(QString());
    askAndWait();
    shoot(QStringLiteral("failure"), QSize(640, 540));
    EXPECT_TRUE(shown("spotterFailure"));
    // The refused request reaches the user as a sentence about the account, not as an HTTP status.
    EXPECT_EQ(text("spotterFailure"), QStringLiteral("Velto Spotter isn't turned on for this account."));
    EXPECT_EQ(text("spotterHeader"), QStringLiteral("Help with this moment"));
}

// "Speak up on its own": the switch and the pill's mark over an engine
// double, clicked with the mouse.
namespace {

Testing::ProactiveEngineDouble *giveEngine(SpotterController &spotter)
{
    // The controller takes ownership, so the plain pointer is fetched before the move. It stays
    // usable while the controller keeps this engine.
    auto made = std::make_unique<Testing::ProactiveEngineDouble>();
    Testing::ProactiveEngineDouble *engine = made.get();
    spotter.setProactive(std::move(made));
    return engine;
}

void clickItem(QQuickWindow *window, QQuickItem *root, const char *name)
{
    auto *target = root->findChild<QQuickItem *>(QLatin1String(name));
    // Needs a visible item in the window that is clicked. A failed check ends this helper without
    // a click, and the test then goes on.
    ASSERT_TRUE(target && target->isVisible()) << name;
    // The mouse works in window coordinates, so the item's centre is mapped to the scene first.
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

} // namespace

TEST_F(SpotterViewRenderTest, TheMarkCallsFromTheClosedPillAndOpensWithoutTakingTheFocus)
{
    // The engine is switched on and given its cards while the panel is still the closed pill,
    // which is the state the mark is meant for.
    Testing::ProactiveEngineDouble *proactive = giveEngine(*spotter);
    spotter->show();
    proactive->setOn(true);
    proactive->give(2);
    // Besides the picture, this makes the window that the click below needs.
    shoot(QStringLiteral("proactive-ready"), QSize(440, 52));
    ASSERT_TRUE(shown("proactiveReady"));
    EXPECT_EQ(text("proactiveReadyText"), QStringLiteral("2 ready"));

    // The token is read before the click. If it has the same value afterwards, opening the panel
    // did not ask for the keyboard, and the user's typing stays where it was.
    const int focus = spotter->focusToken();
    clickItem(window.get(), root.get(), "proactiveReady");
    EXPECT_TRUE(spotter->expanded());
    EXPECT_EQ(spotter->focusToken(), focus);
    // Once the panel is open, the ready count gives way to the plain spark.
    EXPECT_FALSE(shown("proactiveReady"));
    EXPECT_TRUE(shown("proactiveMarkSpark"));
}

TEST_F(SpotterViewRenderTest, TheSwitchInTheOpenPanelShowsTheModeOnAndTurnsItOff)
{
    // The mode is on before the panel opens, so the view has to pick up the present state and not
    // just react to a change.
    Testing::ProactiveEngineDouble *proactive = giveEngine(*spotter);
    proactive->setOn(true);
    spotter->open(false);
    shoot(QStringLiteral("proactive-on"), QSize(640, 540));
    ASSERT_TRUE(shown("proactiveSwitch"));
    EXPECT_EQ(text("proactiveState"), QStringLiteral("On for this meeting"));

    // The click goes from the view through the model and the controller to the engine, and the
    // engine's new state comes back through the same bindings.
    clickItem(window.get(), root.get(), "proactiveToggle");
    EXPECT_FALSE(proactive->isOn());
    // Off and not listening: the switch goes with the mode, and so does the mark.
    EXPECT_FALSE(shown("proactiveSwitch"));
    EXPECT_FALSE(shown("proactiveMark"));
}

// The switch as the panel binds it, on its own: the panel shows it off only
// while Spotter listens.
TEST_F(SpotterViewRenderTest, AFailedSwitchOnShowsOnThenOffWithTheProblemWrapped)
{
    // The engine goes in first, so the switch created below is bound to a model that already has
    // one behind it.
    Testing::ProactiveEngineDouble *proactive = giveEngine(*spotter);
    QQmlComponent component(&engine);
    // The switch is bound to the real model and does not keep its own answer: a flip calls
    // setProactiveOn, and what it shows afterwards comes from proactiveOn and proactiveState.
    component.setData(R"(
        import QtQuick
        import Velto.Spotter
        Item {
            id: holder
            required property SpotterModel model
            ProactiveSwitchView {
                objectName: "proactiveSwitch"
                width: parent.width
                on: holder.model.proactiveOn
                stateText: holder.model.proactiveState
                problem: holder.model.proactiveProblem
                onFlip: wanted => holder.model.setProactiveOn(wanted)
            }
        })",
                      QUrl(QStringLiteral("qrc:/proactive-switch-test.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    // Replaces the whole panel the fixture loaded, so text(), shown() and shoot() now work on this
    // small holder alone.
    root.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(
        {{QStringLiteral("model"), QVariant::fromValue<QObject *>(model.get())}})));
    ASSERT_TRUE(root);
    QObject *view = root->findChild<QObject *>(QStringLiteral("proactiveSwitch"));
    ASSERT_TRUE(view);
    // A strip 608 wide, the width the problem text later has to wrap in.
    shoot(QStringLiteral("proactive-off"), QSize(608, 80));
    EXPECT_EQ(text("proactiveState"), QStringLiteral("Off"));
    EXPECT_FALSE(shown("proactiveProblem"));

    // Long enough that it cannot fit on one line of that strip, which the line count at the end
    // depends on.
    const QString refusal =
        QStringLiteral("Velto couldn't start watching this meeting: the service refused the "
                       "request, so nothing that is said here is being sent. Try again in a moment.");
    // The switch shows on at once, before the engine has succeeded or refused; one click makes one
    // start.
    clickItem(window.get(), root.get(), "proactiveToggle");
    EXPECT_EQ(proactive->starts, 1);
    EXPECT_EQ(text("proactiveState"), QStringLiteral("On for this meeting"));
    EXPECT_TRUE(view->property("on").toBool());
    // The refusal arrives after the switch already went on, so the view has to take back both the
    // state text and the switch.
    proactive->refuse(refusal);
    EXPECT_EQ(text("proactiveState"), QStringLiteral("Off"));
    EXPECT_FALSE(view->property("on").toBool());
    shoot(QStringLiteral("proactive-problem"), QSize(608, 80));
    ASSERT_TRUE(shown("proactiveProblem"));
    EXPECT_EQ(text("proactiveProblem"), refusal);
    auto *problem = root->findChild<QQuickItem *>(QStringLiteral("proactiveProblem"));
    // Two checks are needed: a text can stay within the width by being cut off, and more than one
    // line shows that it wrapped.
    EXPECT_LE(problem->width(), 608);
    EXPECT_GT(problem->property("lineCount").toInt(), 1);
}
// Walks one panel from having no ears, through a denied microphone, to a live session, so each
// state also has to clear what the one before it showed.
TEST_F(SpotterViewRenderTest, DeafEarsAndTheListeningStrip)
{
    EXPECT_FALSE(model->listenButton()) << "nothing to hear with: no Listen";
    spotter->setEars(ears.deps());
    EXPECT_TRUE(model->listenButton());

    ears.permission.current = Platform::MicPermission::Status::denied;
    spotter->open(false);
    // The task runs to its end here, so the refusal is already known in the next line.
    Testing::runTask(spotter->toggleListening());
    ASSERT_FALSE(spotter->listening());
    shoot(QStringLiteral("deaf"), QSize(640, 540));
    EXPECT_TRUE(shown("spotterEarsError"));
    EXPECT_EQ(text("spotterEarsError"), QString::fromUtf8(SpotterEars::permissionText));
    EXPECT_FALSE(shown("spotterStrip"));
    EXPECT_EQ(text("spotterListen"), QStringLiteral("Listen"));

    ears.permission.current = Platform::MicPermission::Status::authorised;
    // This time the call goes through the model, as the view's button does. It returns before the
    // session is up, hence the wait.
    model->toggleListening();
    ASSERT_TRUE(Testing::waitUntil([&] { return spotter->listening(); }));
    shoot(QStringLiteral("listening-quiet"), QSize(640, 540));
    EXPECT_FALSE(shown("spotterEarsError"));
    EXPECT_TRUE(shown("spotterStrip"));
    EXPECT_TRUE(shown("spotterLive"));
    EXPECT_EQ(text("spotterListen"), QStringLiteral("Stop"));
    EXPECT_TRUE(model->rows().isEmpty()) << "the strip says it is listening";

    // One socket carries each side of the conversation. What comes in on the second one ends up in
    // the row labelled "Them".
    ASSERT_EQ(ears.sockets.count(), 2);
    ears.sockets.sockets()[0]->receiveText(
        Testing::turnJson(0, QStringLiteral("I think we can ship on Friday if the last tests pass tonight."), true));
    // A line long enough to wrap in the strip, so the picture also shows how several lines are
    // laid out.
    ears.sockets.sockets()[1]->receiveText(Testing::turnJson(
        0,
        QStringLiteral("Which Friday? The one before the holidays, or the week after, when everyone is back and the "
                       "release notes are written, reviewed and translated into every language we sell in?"),
        true));
    // An unfinished turn on the same socket. It joins the finished one in a single row, so three
    // messages make two rows.
    ears.sockets.sockets()[1]->receiveText(Testing::turnJson(1, QStringLiteral("And who signs it off"), false));
    ASSERT_TRUE(Testing::waitUntil([&] { return model->rows().size() == 2; }));
    shoot(QStringLiteral("listening"), QSize(640, 540));
    const QAbstractItemModel &rows = *model->rowsModel();
    EXPECT_EQ(Testing::role(rows, 1, "label").toString(), QStringLiteral("Them"));
    // The finished and the unfinished turn are joined by one space, in the order they came.
    EXPECT_TRUE(Testing::role(rows, 1, "text")
                    .toString()
                    .endsWith(QStringLiteral("every language we sell in? And who signs it off")));
}

// The guided tour's card on each step, with motion and with reduced motion:
// shell-shots/spotter-tour-<step>[-still].png.
TEST_F(SpotterViewRenderTest, TheTourCardOnEachStep)
{
    // The singleton is looked up by its type id, which works because the fixture has already
    // loaded a view that imports the module.
    auto *theme = engine.singletonInstance<Design::Theme *>(qmlTypeId("Velto.Design", 1, 0, "Theme"));
    ASSERT_TRUE(theme);
    const auto item = [&](const char *name) { return root->findChild<QQuickItem *>(QLatin1String(name)); };
    spotter->show();
    shoot(QStringLiteral("tour-none"), QSize(640, 540));
    EXPECT_FALSE(shown("spotterTourTitle")); // nothing drawn without a tour

    // In the order of the tour's steps, since the loop uses the step number as the index here and
    // in the table of demos.
    const char *names[] = {"welcome", "permissions", "showhide", "move", "ask", "listen", "modes", "privacy", "done"};
    for (const bool still : {false, true}) {
        // Set before the tour starts, so the demos are built with the motion setting under test.
        theme->setReduceMotion(still);
        // Starting again puts the tour back on its first step, so the second pass does not depend
        // on where the first one ended.
        spotter->startLearning();
        for (int i = 0; i < SpotterLearnFlow::stepCount; ++i) {
            SCOPED_TRACE(names[i]);
            // Stops the test at once if a step was skipped or did not move on, because the names
            // and counts below would then belong to another step.
            ASSERT_EQ(int(spotter->learn()->step), i);
            const SpotterLearnLook &look = model->tour()->look();
            // One second is well past the delays of 80, 200 and 320 ms with which the first three
            // entrances come in, so the demo is complete in the picture.
            clock.advance(std::chrono::seconds(1));
            shoot(
                QStringLiteral("tour-%1%2").arg(QLatin1String(names[i]), still ? QStringLiteral("-still") : QString()),
                QSize(640, 540));
            EXPECT_EQ(text("spotterTourTitle"), look.title);
            // The identity is a prefix and the text itself, so it changes with the title; the body
            // uses "b-" in the same way.
            EXPECT_EQ(item("spotterTourTitle")->property("identity").toString(), QStringLiteral("t-") + look.title);
            EXPECT_EQ(text("spotterTourBody"), look.body);
            EXPECT_EQ(item("spotterTourBody")->property("identity").toString(), QStringLiteral("b-") + look.body);
            EXPECT_EQ(text("spotterTourMain"), look.mainTitle);
            // The buttons follow the demo: no empty band between them.
            QQuickItem *layer = item("spotterTourDemoLayer");
            ASSERT_TRUE(layer);
            // Both rectangles are taken in scene coordinates, because the demo and the button do
            // not share a parent to measure in.
            const QRectF demo = layer->mapRectToScene(QRectF(0, 0, layer->width(), layer->height()));
            const QRectF main =
                item("spotterTourMain")
                    ->mapRectToScene(QRectF(0, 0, item("spotterTourMain")->width(), item("spotterTourMain")->height()));
            EXPECT_LE(main.top() - demo.bottom(), 24) << "between the demo and " << look.mainTitle.toStdString();
            // The first step has nothing to go back to.
            EXPECT_EQ(shown("spotterTourBack"), i != 0);
            // The key cap belongs to the steps that wait for a key press. Its ring is there to
            // move, so reduced motion leaves the cap and drops the ring.
            EXPECT_EQ(shown("spotterTourKey"), look.cue == SpotterLearnLook::Cue::key);
            if (look.cue == SpotterLearnLook::Cue::key) {
                EXPECT_EQ(text("spotterTourKey"), look.press);
                EXPECT_EQ(shown("spotterRippleRing"), !still);
            }
            // The step's demo, every entrance in.
            const struct {
                const char *name;
                int count;
            } demos[] = {{"spotterWelcomeTile", 3},
                         {"spotterPermissionRow", 3},
                         {"spotterStepBox", 2},
                         {"spotterStepBox", 2},
                         {"spotterAskWaiting", 1},
                         {"spotterListenIdle", 1},
                         {"spotterModeChip", int(spotter->modes()->modes().size())},
                         {"spotterPrivacyBadge", 4},
                         {"spotterCheatCell", 6}};
            // The table has one entry for each step, and the steps with boxes, numbers 2 and 3,
            // both have two. The count for the modes is taken from the controller, so adding a
            // mode does not break this.
            EXPECT_EQ(count(demos[i].name), demos[i].count);
            // The scripted session allows the microphone alone: one check mark and two Allow
            // buttons make up the three rows.
            if (i == 1) {
                EXPECT_EQ(count("spotterPermissionGranted"), 1) << "the microphone";
                EXPECT_EQ(count("spotterPermissionAllow"), 2);
            }
            // The tour has just arrived at these steps and nothing has been pressed yet, so both
            // boxes are still open.
            if (i == 2 || i == 3) {
                EXPECT_EQ(count("spotterStepCheck"), 0);
            }
            // Each step but the last is left through the main button; on the last one it would end
            // the tour. The clicked signal is invoked directly, so no mouse position is involved.
            if (i + 1 < SpotterLearnFlow::stepCount)
                QMetaObject::invokeMethod(item("spotterTourMain"), "clicked");
        }
    }
    theme->setReduceMotion(false);

    // A waiting step done shows the check mark and "Next"; the main button
    // on the last step ends the tour as "Skip guide" does.
    spotter->startLearning();
    // Two steps on from the welcome step: permissions, then hide and show.
    spotter->learnNext();
    spotter->learnNext();
    // The first toggle hides the panel and moves the step to its middle phase, and the second
    // shows it again and finishes the step.
    spotter->perform(SpotterAction::toggle);
    spotter->perform(SpotterAction::toggle);
    spotter->open(false);
    clock.advance(std::chrono::seconds(1));
    shoot(QStringLiteral("tour-showhide-done"), QSize(640, 540));
    EXPECT_TRUE(shown("spotterTourDone"));
    EXPECT_EQ(count("spotterStepCheck"), 2);
    EXPECT_EQ(text("spotterTourMain"), QStringLiteral("Next"));
    // Back leads from the hide-and-show step to the permissions step, even though the step being
    // left is done.
    QMetaObject::invokeMethod(item("spotterTourBack"), "clicked");
    EXPECT_EQ(spotter->learn()->step, SpotterLearnFlow::Step::permissions);
    QMetaObject::invokeMethod(item("spotterTourSkip"), "clicked");
    EXPECT_FALSE(spotter->learning());
    // Skipping counts as having learned, the same as finishing.
    EXPECT_TRUE(spotter->learned());
    shoot(QStringLiteral("tour-after"), QSize(640, 540));
    EXPECT_FALSE(shown("spotterTourTitle"));
    EXPECT_TRUE(shown("spotterEmptyLine"));
}

// Reads the words from the tour model while the user's shortcut changes under it, with the tour on
// its hide-and-show step.
TEST_F(SpotterViewRenderTest, TheTourSpeaksTheUsersShortcutsElseTheDefaults)
{
    spotter->startLearning();
    spotter->learnNext();
    spotter->learnNext();
    SpotterTourModel *tour = model->tour();
    EXPECT_EQ(tour->title(), QStringLiteral("Hide Spotter using Super+\\"));
    EXPECT_EQ(tour->press(), QStringLiteral("Super+\\"));

    // A changed shortcut shows at once in the title and the key cap.
    QSignalSpy changed(tour, &SpotterTourModel::changed);
    // The title and the key cap are built from the modifiers and the label "K"; the number beside
    // them does not appear in the text.
    spotter->keys()->set(SpotterAction::toggle,
                         {quint16(40), SpotterShortcut::control | SpotterShortcut::alt, QStringLiteral("K")});
    // One changed shortcut makes one signal, so the view is updated once.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(tour->title(), QStringLiteral("Hide Spotter using Ctrl+Alt+K"));
    EXPECT_EQ(tour->press(), QStringLiteral("Ctrl+Alt+K"));

    // The ask and listen steps keep their defaults.
    spotter->learnNext();
    // Two steps on again: past the move step to the ask step.
    spotter->learnNext();
    EXPECT_EQ(tour->press(), QStringLiteral("Super+Return"));
    spotter->learnNext();
    EXPECT_EQ(tour->press(), QStringLiteral("Super+Shift+\\"));
}

// The proactive cards in the open panel over an engine double: an offer's
// chip, answer cards thinking, writing, done with follow-ups and failed
// (shell-shots/spotter-proactive-*.png), and every choice clicked with the
// mouse reaching the engine.
namespace {

Testing::ProactiveCardsDouble *giveCards(SpotterController &spotter)
{
    // Works as giveEngine does, with the plain pointer fetched before the controller takes
    // ownership, but the mode is already on when this returns.
    auto made = std::make_unique<Testing::ProactiveCardsDouble>();
    Testing::ProactiveCardsDouble *engine = made.get();
    spotter.setProactive(std::move(made));
    engine->setOn(true);
    return engine;
}

// The shown item of the view tree named `name`, inside the chip or card
// drawing the card `id` when one is given.
QQuickItem *findShown(QQuickItem *item, const char *name, const QString &id = {})
{
    // A hidden item cuts off its whole subtree, so what is found can really be seen, and a null
    // result covers both hidden and missing.
    if (!item || !item->isVisible())
        return nullptr;
    // The first stage of a search with an id goes down to the item whose look carries that id.
    // From there it starts again without the id, so a part of the same name in another card cannot
    // match.
    if (!id.isEmpty() && item->property("look").toMap().value(QStringLiteral("id")).toString() == id)
        return findShown(item, name);
    // While the id is still being looked for, a matching name alone is passed over.
    if (id.isEmpty() && item->objectName() == QLatin1String(name))
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findShown(child, name, id))
            return found;
    return nullptr;
}

void clickShown(QQuickWindow *window, QQuickItem *root, const char *name, const QString &id)
{
    // Goes through findShown and not findChild, because several cards can be on show with the same
    // part names.
    QQuickItem *target = findShown(root, name, id);
    ASSERT_TRUE(target) << name << " of " << id.toStdString();
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

QString shownText(QQuickItem *root, const char *name, const QString &id)
{
    QQuickItem *item = findShown(root, name, id);
    // The placeholder differs from an empty string, so a part that is shown but blank is not
    // mistaken for a missing one.
    return item ? item->property("text").toString() : QStringLiteral("<not shown>");
}

// Fills in what the views read from a card. The reason becomes the title or the chip's words and
// the trigger the question row; either may be empty.
ProactiveCard madeCard(const QString &id, ProactiveCard::Kind kind, const QString &reason, const QString &trigger)
{
    ProactiveCard card = Testing::proactiveCard(id, kind);
    card.fireId = QStringLiteral("fire-") + id;
    card.reason = reason;
    card.trigger = trigger;
    return card;
}

const QString pricing = QStringLiteral("Pricing came up");
const QString asked = QStringLiteral("So what would the team plan cost us for forty people?");

} // namespace

// Follows one offer from chip to card and dismisses another, checking both what is drawn and what
// the engine was told.
TEST_F(SpotterViewRenderTest, AnOfferChipOpensIntoACardThatThinks)
{
    Testing::ProactiveCardsDouble *proactive = giveCards(*spotter);
    proactive->show({madeCard(QStringLiteral("o1"), ProactiveCard::Kind::offer, pricing, asked)});
    spotter->open(false);
    shoot(QStringLiteral("proactive-offer"), QSize(640, 540));
    EXPECT_FALSE(shown("spotterEmptyLine")) << "idle with cards: the cards take the answer's place";
    // The label is a fixed opening followed by the card's reason.
    EXPECT_EQ(shownText(root.get(), "proactiveChipLabel", QStringLiteral("o1")),
              QStringLiteral("Answer ready: ") + pricing);
    EXPECT_FALSE(findShown(root.get(), "proactiveAnswerList")) << "only offers: no answer list";

    // Opening is the engine's decision: the click is recorded there, and the card comes back as an
    // answer that is still thinking.
    clickShown(window.get(), root.get(), "proactiveChipOpen", QStringLiteral("o1"));
    EXPECT_EQ(proactive->opened, QStringList{QStringLiteral("o1")});
    shoot(QStringLiteral("proactive-thinking"), QSize(640, 540));
    // The same id is now drawn as a card, so its chip has to be gone.
    EXPECT_FALSE(findShown(root.get(), "proactiveChipOpen", QStringLiteral("o1")));
    EXPECT_EQ(shownText(root.get(), "proactiveCardTitle", QStringLiteral("o1")), pricing);
    EXPECT_EQ(shownText(root.get(), "proactiveCardQuestion", QStringLiteral("o1")), asked);
    EXPECT_TRUE(findShown(root.get(), "proactiveCardWorking", QStringLiteral("o1")));
    EXPECT_TRUE(findShown(root.get(), "proactiveCardUsed", QStringLiteral("o1")));
    // Suggested follow-ups come with a finished answer, so a card that is still thinking has none.
    EXPECT_FALSE(findShown(root.get(), "proactiveCardPairs", QStringLiteral("o1")));

    // The chip's close button dismisses an offer unused.
    proactive->show({madeCard(QStringLiteral("o2"), ProactiveCard::Kind::offer, QString(), QString())});
    shoot(QStringLiteral("proactive-offer-bare"), QSize(640, 540));
    EXPECT_EQ(shownText(root.get(), "proactiveChipLabel", QStringLiteral("o2")), QStringLiteral("Answer ready: "));
    clickShown(window.get(), root.get(), "proactiveChipDismiss", QStringLiteral("o2"));
    ASSERT_EQ(proactive->closed.size(), 1);
    // The second value says whether the card was used; the chip's close button reports false.
    EXPECT_EQ(proactive->closed.first(), std::pair(QStringLiteral("o2"), false));
    // With the last card closed, the idle line takes its place again.
    EXPECT_FALSE(shown("proactiveCards"));
    EXPECT_TRUE(shown("spotterEmptyLine"));
}

// Takes one answer from writing to done in place, then sets a failed card beside it, to check
// which parts each phase shows.
TEST_F(SpotterViewRenderTest, AnswerCardsWriteFinishWithPairsAndFail)
{
    using Phase = ProactiveCard::Phase;
    Testing::ProactiveCardsDouble *proactive = giveCards(*spotter);
    ProactiveCard card = madeCard(QStringLiteral("a1"), ProactiveCard::Kind::answer, pricing, asked);
    card.phase = Phase::writing();
    // The text stops in the middle of a sentence, as a stream does, and has bold marks in it.
    card.answer = QStringLiteral("The team plan is **$12 per seat** a month, so forty people come to $480; "
                                 "yearly billing takes");
    proactive->show({card});
    spotter->open(false);
    shoot(QStringLiteral("proactive-writing-start"), QSize(640, 540));
    QQuickItem *answer = findShown(root.get(), "proactiveCardAnswer", QStringLiteral("a1"));
    ASSERT_TRUE(answer);
    // The object that uncovers the text bit by bit. Its properties are read directly, since a
    // picture cannot tell how far it has got.
    QObject *reveal = answer->property("reveal").value<QObject *>();
    ASSERT_TRUE(reveal);
    EXPECT_TRUE(reveal->property("live").toBool());
    // The live text reveals itself as the clock moves.
    ASSERT_TRUE(Testing::waitUntil([&] {
        // Moves the clock in steps of 16 ms, about one frame at 60 frames a second, until the
        // length shown has caught up with the length received.
        clock.advance(std::chrono::milliseconds(16));
        return reveal->property("shown").toInt() == reveal->property("target").toInt();
    }));
    shoot(QStringLiteral("proactive-writing"), QSize(640, 540));

    // Changes the card the engine holds, not the local copy, which stays in the writing phase and
    // is shown again further down.
    proactive->change(QStringLiteral("a1"), [](ProactiveCard &c) {
        c.answer += QStringLiteral(" 20% off.");
        c.phase = Phase::done();
        c.nextLoaded = true;
        // One pair more than the card takes: four are given, and the look checked below has three.
        for (int i = 1; i <= 4; ++i)
            c.next << ProactiveNextPair{QStringLiteral("Does that include support? (%1)").arg(i),
                                        QStringLiteral("Yes, email support is in every plan. (%1)").arg(i)};
    });
    shoot(QStringLiteral("proactive-done"), QSize(640, 540));
    // The same item as before the change. A rebuilt card would start uncovering its text from the
    // beginning.
    EXPECT_EQ(findShown(root.get(), "proactiveCardAnswer", QStringLiteral("a1")), answer) << "drawn in place";
    EXPECT_FALSE(reveal->property("live").toBool());
    // The clock has not moved since the last words arrived, so finishing an answer shows the rest
    // of it at once.
    EXPECT_TRUE(reveal->property("revealed").toString().endsWith(QStringLiteral("20% off.")));
    QQuickItem *pairs = findShown(root.get(), "proactiveCardPairs", QStringLiteral("a1"));
    ASSERT_TRUE(pairs);
    EXPECT_EQ(model->proactiveCards()->look().answers.first().pairs.size(), 3);

    ProactiveCard failed = madeCard(QStringLiteral("a2"), ProactiveCard::Kind::answer, QString(), QString());
    // The failed phase carries its own sentence, and the card shows it unchanged.
    failed.phase = Phase::failed(QStringLiteral("Velto took too long to answer."));
    proactive->show({failed});
    shoot(QStringLiteral("proactive-failed"), QSize(640, 540));
    // Without a reason the title falls back to this fixed text.
    EXPECT_EQ(shownText(root.get(), "proactiveCardTitle", QStringLiteral("a2")), QStringLiteral("Spotter spoke up"));
    EXPECT_EQ(shownText(root.get(), "proactiveCardFailure", QStringLiteral("a2")),
              QStringLiteral("Velto took too long to answer."));
    EXPECT_FALSE(findShown(root.get(), "proactiveCardUsed", QStringLiteral("a2"))) << "no \"Used it\" once failed";
    EXPECT_FALSE(findShown(root.get(), "proactiveCardQuestion", QStringLiteral("a2"))) << "no trigger: no Question row";

    // "Used it" reports the card used; the close button, not used.
    proactive->show({card, failed});
    // The second card is closed first and the first one used after it, so the list below checks
    // the order of the reports as well as their values.
    clickShown(window.get(), root.get(), "proactiveCardDismiss", QStringLiteral("a2"));
    clickShown(window.get(), root.get(), "proactiveCardUsed", QStringLiteral("a1"));
    const QList<std::pair<QString, bool>> closed{{QStringLiteral("a2"), false}, {QStringLiteral("a1"), true}};
    EXPECT_EQ(proactive->closed, closed);
    EXPECT_TRUE(proactive->cards().isEmpty());
}

// Checks the height of the answer list on both sides of the limit: one short card stays below it,
// and three long ones run past it.
TEST_F(SpotterViewRenderTest, AboveAnExchangeTheAnswerListStopsAtTheCap)
{
    Testing::ProactiveCardsDouble *proactive = giveCards(*spotter);
    const auto done = [](const QString &id, const QString &text) {
        ProactiveCard card = madeCard(id, ProactiveCard::Kind::answer, pricing, asked);
        card.phase = ProactiveCard::Phase::done();
        card.answer = text;
        return card;
    };
    // The sentence has 57 characters with its space, so six of them make 342 for each card, and
    // three cards together are taller than the limit.
    const QString longText = QStringLiteral("A long answer that wraps over several lines of the card. ").repeated(6);
    spotter->store()->setInput(QStringLiteral("What should I answer?"));
    // The question is asked before the cards come, because the cap is checked with an exchange
    // sharing the panel.
    askAndWait();
    proactive->show({done(QStringLiteral("a1"), QStringLiteral("Short."))});
    ASSERT_EQ(model->cardsCap(), SpotterPanelModel::cardsCapHeight);
    shoot(QStringLiteral("proactive-capped-one"), QSize(640, 540));
    QQuickItem *list = findShown(root.get(), "proactiveAnswerList");
    ASSERT_TRUE(list);
    EXPECT_LT(list->height(), SpotterPanelModel::cardsCapHeight) << "one short card: as tall as the card";
    // Equal heights mean there is nothing to scroll and no empty space below the card.
    EXPECT_EQ(list->height(), list->property("contentHeight").toReal());
    EXPECT_TRUE(shown("spotterHeader")) << "the exchange shows below the cards";

    proactive->show({done(QStringLiteral("a1"), longText), done(QStringLiteral("a2"), longText),
                     done(QStringLiteral("a3"), longText)});
    shoot(QStringLiteral("proactive-capped"), QSize(640, 540));
    // The list found earlier is still the one in use: new cards change its content and do not
    // replace the item.
    EXPECT_EQ(list->height(), SpotterPanelModel::cardsCapHeight);
    EXPECT_GT(list->property("contentHeight").toReal(), SpotterPanelModel::cardsCapHeight) << "and scrolls beyond it";
}

// The permissions demo reads its own holder every second while its step
// shows and stops when the step is left; the step boxes tick off as the
// hide-and-show step moves on.
TEST_F(SpotterViewRenderTest, TheDemosFollowTheirSteps)
{
    spotter->show();
    spotter->startLearning();
    spotter->learnNext();
    // Shown without a picture, since this test looks at the demos' behaviour. The window lets the
    // animations run.
    window = Testing::showInWindow(root.get(), QSize(640, 540));
    auto *demo = root->findChild<SpotterPermissionsDemoModel *>();
    ASSERT_TRUE(demo);
    EXPECT_TRUE(demo->watching());
    // A guarded pointer turns null when the holder is deleted, which is how the check below sees
    // that the step let go of it.
    QPointer<Permissions> permissions(demo->permissions());
    ASSERT_TRUE(permissions);
    {
        QSignalBlocker quiet(&probe); // only the next tick reads it
        probe.set({.microphone = true, .screenRecording = true});
    }
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(Testing::waitForAnimations(window.get()));
    // Screen and microphone are granted now, which leaves the sound row with its Allow button.
    EXPECT_EQ(count("spotterPermissionGranted"), 2);
    EXPECT_EQ(count("spotterPermissionAllow"), 1);

    spotter->learnNext();
    // Both parts are needed: the holder is deleted, and no poll is left waiting on the clock.
    ASSERT_TRUE(Testing::waitUntil([&] { return !permissions && clock.pendingSleeps() == 0; }))
        << "leaving the step stops the polling";

    // Waits for the animations before each count, since a check mark counts as soon as its opacity
    // is above 0.
    const auto checks = [&] {
        EXPECT_TRUE(Testing::waitForAnimations(window.get()));
        return count("spotterStepCheck");
    };
    EXPECT_EQ(checks(), 0);
    // This toggle hides the panel, and the box is still counted because count() goes by opacity
    // and not by visibility.
    spotter->perform(SpotterAction::toggle);
    EXPECT_EQ(checks(), 1);
    spotter->perform(SpotterAction::toggle);
    EXPECT_EQ(checks(), 2);
    EXPECT_TRUE(messages.isEmpty()) << messages.text().toStdString();
}

// The demos of the ask, listen, modes, privacy and last steps in the states
// users meet them in, with motion and with reduced motion, on a fake clock:
// shell-shots/spotter-demo-<state>[-still].png.
TEST_F(SpotterViewRenderTest, TheTourDemosFromAskToTheCheatSheet)
{
    auto *theme = engine.singletonInstance<Design::Theme *>(qmlTypeId("Velto.Design", 1, 0, "Theme"));
    ASSERT_TRUE(theme);
    // The drawn items called `name` in the demo that stays, in order.
    const auto items = [&](const char *name) {
        QList<QQuickItem *> out;
        const std::function<void(QQuickItem *)> under = [&](QQuickItem *item) {
            for (QQuickItem *child : item->childItems()) {
                if (child->objectName() == QLatin1String(name) && child->isVisible()) {
                    qreal opacity = 1;
                    // Multiplies the opacity all the way up. An item inside a layer that has faded
                    // out has an opacity of 1 itself but a product of 0, so it is left out, where
                    // count() would take it.
                    for (QQuickItem *up = child; up; up = up->parentItem())
                        opacity *= up->opacity();
                    if (opacity > 0)
                        out << child;
                }
                under(child);
            }
        };
        for (auto *layer : root->findChildren<QQuickItem *>(QStringLiteral("spotterTourDemoLayer")))
            under(layer);
        return out;
    };
    // Goes forward only, so the step asked for has to be the current one or a later one. The steps
    // below are visited in the tour's order for that reason.
    const auto goTo = [&](SpotterLearnFlow::Step step) {
        while (spotter->learn()->step != step)
            spotter->learnNext();
    };
    const QList<SpotterMode> modes = spotter->modes()->modes();
    // The modes part picks the second mode, so there have to be at least two.
    ASSERT_GE(modes.size(), 2);

    for (const bool still : {false, true}) {
        theme->setReduceMotion(still);
        const QString suffix = still ? QStringLiteral("-still") : QString();
        const auto snap = [&](const char *name) {
            shoot(QStringLiteral("demo-%1%2").arg(QLatin1String(name), suffix), QSize(640, 540));
        };
        // The first pass leaves the second mode picked, so each pass begins by setting the first
        // one again.
        spotter->modes()->setSelectedID(modes[0].id);
        spotter->startLearning();

        // Ask: waiting, then reading the window for 1.1 s (none with reduced
        // motion), then the whole answer typed out.
        goTo(SpotterLearnFlow::Step::ask);
        snap("ask-waiting");
        EXPECT_TRUE(shown("spotterAskWaiting"));
        EXPECT_FALSE(shown("spotterAskRing"));
        spotter->perform(SpotterAction::ask);
        // With reduced motion there is no reading state to catch, and the first picture after the
        // key press is already the answer.
        snap(still ? "ask-answer" : "ask-reading");
        EXPECT_EQ(shown("spotterAskRing"), !still);
        EXPECT_EQ(shown("spotterAskReading"), !still);
        EXPECT_EQ(shown("spotterAskChip"), still);
        // The first part ends the reading, and the five seconds after it let the answer type
        // itself to its end.
        clock.advance(SpotterAskDemoModel::readDelay + std::chrono::seconds(5));
        if (!still)
            snap("ask-answer");
        EXPECT_TRUE(shown("spotterAskChip"));
        EXPECT_EQ(text("spotterAskAnswer"), SpotterTourSamples::answer());

        // Listen: not listening; five seconds into the session both lines
        // and the typed suggestion; then stopped.
        goTo(SpotterLearnFlow::Step::listen);
        EXPECT_TRUE(shown("spotterListenIdle"));
        Testing::runTask(spotter->toggleListening());
        EXPECT_EQ(text("spotterListenClock"), QStringLiteral("Listening  0:00"));
        // The session's clock counts fake seconds, so the five seconds here show as 0:05 exactly,
        // and the three after them bring the session to eight.
        clock.advance(std::chrono::seconds(5));
        EXPECT_EQ(text("spotterListenClock"), QStringLiteral("Listening  0:05"));
        clock.advance(std::chrono::seconds(3));
        snap("listen-session");
        EXPECT_EQ(items("spotterListenLine").size(), 2);
        EXPECT_EQ(text("spotterListenSuggestionText"), SpotterTourSamples::suggestion());
        // The same call stops the session. The running clock goes, and the stopped state takes its
        // place.
        Testing::runTask(spotter->toggleListening());
        snap("listen-stopped");
        EXPECT_TRUE(shown("spotterListenStopped"));
        EXPECT_FALSE(shown("spotterListenClock"));

        // Modes: a chip per mode; a click picks the mode for real.
        goTo(SpotterLearnFlow::Step::modes);
        clock.advance(std::chrono::seconds(2));
        snap("modes");
        // The count is asserted before the second chip is taken by its index.
        ASSERT_EQ(items("spotterModeChip").size(), modes.size());
        EXPECT_EQ(text("spotterModePrompt"), modes[0].prompt);
        // Looked up after the picture was taken, so the chip's position belongs to the window that
        // gets the click.
        QQuickItem *second = items("spotterModeChip")[1];
        QTest::mouseClick(window.get(), Qt::LeftButton, {},
                          second->mapToScene(QPointF(second->width() / 2, second->height() / 2)).toPoint());
        // The pick reaches the user's real modes and is also noted in the tour's own state by
        // name.
        EXPECT_EQ(spotter->modes()->selectedID(), modes[1].id);
        EXPECT_EQ(spotter->learn()->pickedMode, modes[1].name);
        snap("modes-picked");
        EXPECT_EQ(text("spotterModePrompt"), modes[1].prompt);
        EXPECT_EQ(items("spotterModeChip").size(), modes.size()) << "a pick keeps every chip in";

        // Privacy: the shared screen and the four statements.
        goTo(SpotterLearnFlow::Step::privacy);
        clock.advance(std::chrono::seconds(2));
        snap("privacy");
        EXPECT_EQ(items("spotterPrivacyBadge").size(), 4);

        // The cheat sheet, with a shortcut the user changed.
        spotter->keys()->set(SpotterAction::newChat,
                             {quint32(40), SpotterShortcut::control | SpotterShortcut::alt, QStringLiteral("K")});
        goTo(SpotterLearnFlow::Step::done);
        clock.advance(std::chrono::seconds(2));
        snap("cheatsheet");
        const QList<QQuickItem *> keys = items("spotterCheatKeys");
        // The cells come in item order, so the fixed indexes below rely on there being exactly
        // six.
        ASSERT_EQ(keys.size(), 6);
        EXPECT_EQ(keys[0]->property("text").toString(), QStringLiteral("Super+\\"));
        EXPECT_EQ(keys[3]->property("text").toString(), QStringLiteral("Ctrl+Alt+K"));
        EXPECT_EQ(keys[5]->property("text").toString(), QStringLiteral("Esc"));
        // Puts the default shortcuts back and ends the tour, so the pass with reduced motion
        // starts from the same state as the first.
        spotter->keys()->reset();
        spotter->finishLearning();
    }
    theme->setReduceMotion(false);
}
