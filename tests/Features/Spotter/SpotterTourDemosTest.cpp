// What the guided tour's ask, listen, modes and done demos show, on a fake
// clock: the reading of the pretend window, the pretend listening session,
// the mode chips that really pick a mode, and the cheat sheet read from the
// user's shortcuts.

#include "Backend/Backend.h"
#include "Features/Capture/CaptureStore.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Spotter/SpotterAskDemoModel.h"
#include "Features/Spotter/SpotterCheatSheetModel.h"
#include "Features/Spotter/SpotterController.h"
#include "Features/Spotter/SpotterDemoKit.h"
#include "Features/Spotter/SpotterListenDemoModel.h"
#include "Features/Spotter/SpotterModesDemoModel.h"
#include "Features/Spotter/SpotterPanelModel.h"
#include "Features/Spotter/SpotterTourModel.h"
#include "Features/Spotter/SpotterTourSamples.h"
#include "Support/ModelRoles.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/SimHotKeys.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/UserDefaults.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>

using namespace Velto;
using namespace std::chrono_literals;

namespace {

using AskStage = SpotterAskDemoModel::Stage;
using ListenPhase = SpotterListenDemoModel::Phase;

// Gives the demos a clock that moves only when a test calls advance(), so each delay can be
// checked to the millisecond. The kit holds a pointer to the clock, which is why the clock is
// declared first: it is built before the kit and destroyed after it.
class TourDemoClock : public ::testing::Test {
protected:
    TourDemoClock() { kit.setDeps({&clock, {}}); }

    // A wait cut short resumes from the event loop: wait until it has.
    bool settled()
    {
        // The count covers every demo on this clock, so this succeeds only when none of them has a
        // wait running. A test that restarts a demo has to wait for a count of one instead.
        return Testing::waitUntil([&] { return clock.pendingSleeps() == 0; });
    }

    Platform::Sim::FakeClock clock;
    SpotterDemoKit kit;
};

// Sets the properties between classBegin() and componentComplete(), as the QML engine does, so the
// demo has its kit and both flags before it is complete. The kit is borrowed and must outlive the
// demo.
std::unique_ptr<SpotterAskDemoModel> askDemo(SpotterDemoKit *kit, bool running, bool reduceMotion = false)
{
    auto demo = std::make_unique<SpotterAskDemoModel>();
    demo->classBegin();
    demo->setKit(kit);
    demo->setRunning(running);
    demo->setReduceMotion(reduceMotion);
    demo->componentComplete();
    return demo;
}

// Follows the same order as askDemo(). The default lines are the tour's own two, which leave the
// third thing heard to be the suggestion; a test passes its own list to change that.
std::unique_ptr<SpotterListenDemoModel>
listenDemo(SpotterDemoKit *kit, ListenPhase phase,
           QList<SpotterListenDemoModel::Line> lines = SpotterTourSamples::lines())
{
    auto demo = std::make_unique<SpotterListenDemoModel>();
    demo->classBegin();
    demo->setKit(kit);
    demo->setPhase(phase);
    demo->setLines(lines);
    demo->componentComplete();
    return demo;
}

} // namespace

TEST_F(TourDemoClock, AskWaitsForTheShortcutThenReadsTheWindowForLittleOverASecond)
{
    auto demo = askDemo(&kit, false);
    EXPECT_EQ(demo->stage(), AskStage::waiting);
    EXPECT_FALSE(demo->ring());
    // No wait may start before the shortcut, or time spent on the step beforehand would shorten
    // the reading.
    EXPECT_EQ(clock.pendingSleeps(), 0);

    demo->setRunning(true);
    EXPECT_EQ(demo->stage(), AskStage::reading);
    EXPECT_TRUE(demo->ring());
    // Stopping 1 ms short and then taking the last one fixes the delay at exactly 1100 ms. The
    // second demo below uses readDelay instead, so a changed delay shows up here.
    clock.advance(1099ms);
    EXPECT_EQ(demo->stage(), AskStage::reading);
    clock.advance(1ms);
    EXPECT_EQ(demo->stage(), AskStage::answered);
    EXPECT_TRUE(demo->read());
    EXPECT_FALSE(demo->ring());

    // Shown again already running (the user came back to a done step), it
    // reads again.
    auto again = askDemo(&kit, true);
    EXPECT_EQ(again->stage(), AskStage::reading);
    clock.advance(SpotterAskDemoModel::readDelay);
    EXPECT_EQ(again->stage(), AskStage::answered);
}

TEST_F(TourDemoClock, AskWithReducedMotionCountsTheScreenReadAtOnce)
{
    auto demo = askDemo(&kit, true, true);
    EXPECT_EQ(demo->stage(), AskStage::answered);
    EXPECT_FALSE(demo->ring());
    // The answer must come without a wait, not merely with a short one, so no sleep may be left on
    // the clock.
    EXPECT_EQ(clock.pendingSleeps(), 0);
}

TEST_F(TourDemoClock, AskCutShortShowsNothingLateAndAFreshReadingTakesItsFullWait)
{
    auto demo = askDemo(&kit, true);
    clock.advance(600ms);
    // Off and on again before the cut wait resumes: its late step must not
    // end the new reading early.
    demo->setRunning(false);
    EXPECT_EQ(demo->stage(), AskStage::waiting);
    demo->setRunning(true);
    // The cut wait can still be counted beside the new one until the event loop has resumed it, so
    // a count of one means that only the new wait is left. The old wait would have ended at 1100
    // ms on the clock. The new one began at 600 ms and runs to 1700 ms, so the advance of 1099 ms
    // below passes the old end and must still find the demo reading.
    ASSERT_TRUE(Testing::waitUntil([&] { return clock.pendingSleeps() == 1; }));
    EXPECT_EQ(demo->stage(), AskStage::reading);
    EXPECT_FALSE(demo->read());
    clock.advance(1099ms);
    EXPECT_EQ(demo->stage(), AskStage::reading);
    clock.advance(1ms);
    EXPECT_EQ(demo->stage(), AskStage::answered);

    // Cut short and left off: the late step leaves it waiting.
    auto off = askDemo(&kit, true);
    clock.advance(300ms);
    off->setRunning(false);
    // The first demo has answered and has no wait of its own, so a count of zero here says that
    // the cut wait of this one has resumed.
    ASSERT_TRUE(settled());
    EXPECT_EQ(off->stage(), AskStage::waiting);
    EXPECT_FALSE(off->read());
}

TEST_F(TourDemoClock, ListenPlaysTheSessionSecondBySecond)
{
    auto demo = listenDemo(&kit, ListenPhase::middle);
    struct Moment {
        // Time since the session began, not since the previous row. The rows must therefore be in
        // ascending order, as the loop advances by the difference between them.
        std::chrono::milliseconds at;
        QString clock;
        int heard;
        int lines;
        bool suggests;
    };
    // Something is heard at seconds 1, 3 and 5. The first two are the sample lines; the third is
    // the suggestion, which raises heard to 3 but leaves the lines at 2. The row at 999 ms shows
    // that a second counts only once it is complete, and the last rows that the clock runs on
    // after everything has been heard.
    const Moment moments[] = {
        {0ms, QStringLiteral("Listening  0:00"), 0, 0, false},
        {999ms, QStringLiteral("Listening  0:00"), 0, 0, false},
        {1000ms, QStringLiteral("Listening  0:01"), 1, 1, false},
        {2000ms, QStringLiteral("Listening  0:02"), 1, 1, false},
        {3000ms, QStringLiteral("Listening  0:03"), 2, 2, false},
        {4000ms, QStringLiteral("Listening  0:04"), 2, 2, false},
        {5000ms, QStringLiteral("Listening  0:05"), 3, 2, true},
        {59000ms, QStringLiteral("Listening  0:59"), 3, 2, true},
        {60000ms, QStringLiteral("Listening  1:00"), 3, 2, true},
    };
    std::chrono::milliseconds now{0};
    for (const Moment &m : moments) {
        // The step from 5 to 59 seconds is a single advance, so the demo has to take its 54 ticks
        // within one call and lose none.
        clock.advance(m.at - now);
        now = m.at;
        SCOPED_TRACE(m.at.count());
        EXPECT_EQ(demo->clockText(), m.clock);
        EXPECT_EQ(demo->heard(), m.heard);
        EXPECT_EQ(demo->heardLines().size(), m.lines);
        EXPECT_EQ(demo->suggests(), m.suggests);
    }
    EXPECT_EQ(demo->heardLines().first().speaker, QStringLiteral("Me"));
    EXPECT_EQ(demo->heardLines().last().text, QStringLiteral("Sure. When is the launch now?"));
}

TEST_F(TourDemoClock, ListenRunsNoClockOutsideTheSessionAndStartsOverOnReturn)
{
    for (ListenPhase phase : {ListenPhase::start, ListenPhase::done}) {
        auto demo = listenDemo(&kit, phase);
        // Five seconds would be enough to hear all three things if the session were running.
        clock.advance(5s);
        EXPECT_EQ(demo->seconds(), 0);
        EXPECT_EQ(demo->heard(), 0);
        EXPECT_EQ(clock.pendingSleeps(), 0);
    }

    // Stopped mid-session: the counters go back to zero, the late tick of
    // the cut wait shows nothing and the clock stops.
    auto demo = listenDemo(&kit, ListenPhase::middle);
    // Half a second into a tick, so a wait is under way when the phase changes. By then seconds 1
    // and 3 have passed, which makes two things heard.
    clock.advance(3500ms);
    ASSERT_EQ(demo->heard(), 2);
    demo->setPhase(ListenPhase::done);
    EXPECT_EQ(demo->seconds(), 0);
    EXPECT_EQ(demo->heard(), 0);
    ASSERT_TRUE(settled());
    // Long enough for a session still running to show itself, now that the cut wait has resumed.
    clock.advance(10s);
    EXPECT_EQ(demo->seconds(), 0);
    EXPECT_EQ(demo->heard(), 0);
    EXPECT_EQ(demo->clockText(), QStringLiteral("Listening  0:00"));

    // Back to listening: from zero, the first line after a second.
    demo->setPhase(ListenPhase::middle);
    clock.advance(1s);
    EXPECT_EQ(demo->seconds(), 1);
    EXPECT_EQ(demo->heard(), 1);
}

TEST_F(TourDemoClock, ListenHearsAtMostThreeThingsWithoutReducedMotionChangingAny)
{
    // Three lines: all three heard, the suggestion never.
    const QList<SpotterListenDemoModel::Line> three{
        {QStringLiteral("Me"), QStringLiteral("One")},
        {QStringLiteral("Them"), QStringLiteral("Two")},
        {QStringLiteral("Me"), QStringLiteral("Three")},
    };
    auto demo = listenDemo(&kit, ListenPhase::middle, three);
    // The count stops at three however long the session runs. Here the lines use up all three
    // places, so none is left for the suggestion that follows two lines.
    clock.advance(30s);
    EXPECT_EQ(demo->heard(), 3);
    EXPECT_EQ(demo->heardLines().size(), 3);
    EXPECT_FALSE(demo->suggests());
}

TEST(SpotterListenDemoModel, ClockLabelWritesMinutesWholeAndSecondsInTwoDigits)
{
    // Minutes are neither padded nor turned into hours: 754 seconds are 12 * 60 + 34 and give
    // 12:34, and 3600 give 60:00. The pairs around 60 check the carry into minutes.
    const std::pair<int, const char *> cases[] = {
        {0, "Listening  0:00"},  {5, "Listening  0:05"},    {59, "Listening  0:59"},    {60, "Listening  1:00"},
        {61, "Listening  1:01"}, {754, "Listening  12:34"}, {3600, "Listening  60:00"},
    };
    for (const auto &[seconds, label] : cases)
        EXPECT_EQ(SpotterListenDemoModel::clockLabel(seconds), QLatin1String(label)) << seconds;
}

namespace {

// A controller whose mode store and key map the demos read; nothing in
// these tests reaches the service.
class TourDemoController : public ::testing::Test {
protected:
    // Settings and the controller keep to the order of the members below: what they are given
    // pointers to is declared before them. The controller comes last, so it is destroyed first,
    // while the settings, the capture store and the defaults still exist.
    TourDemoController() : settings(&defaults, &autostart)
    {
        // The transport is the real one and not a simulation, so a test added here must not set
        // off a request. The client is there because the controller takes one.
        spotter = std::make_unique<SpotterController>(
            &settings, &capture,
            APIClient(Backend::BaseUrls::at(QUrl(QStringLiteral("http://127.0.0.1:9"))), &transport,
                      []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); }),
            &defaults);
    }
    // Puts the tour on the step where a picked mode is recorded. The tests read the name through
    // learn(), which holds no flow unless one has been set. Calling this again replaces the flow
    // and with it an earlier pick.
    void onModesStep()
    {
        SpotterLearnFlow flow;
        flow.step = SpotterLearnFlow::Step::modes;
        spotter->setLearn(flow);
    }
    SpotterModeStore *store() const { return spotter->modes(); }
    // Reads the chips through the model role, as a view would, so the result also covers what the
    // model publishes and not only the demo's own getters.
    static QList<bool> lit(SpotterModesDemoModel &demo)
    {
        QList<bool> out;
        for (int chip = 0; chip < demo.chipsModel()->rowCount(); ++chip)
            out << Testing::role(*demo.chipsModel(), chip, "selected").toBool();
        return out;
    }

    Platform::QtHttpTransport transport;
    Platform::UserDefaults defaults;
    Platform::Sim::SimAutostart autostart;
    Settings settings;
    CaptureStore capture;
    std::unique_ptr<SpotterController> spotter;
};

} // namespace

TEST_F(TourDemoController, ModeChipsFollowTheStoreAndAPickSelectsTheModeForReal)
{
    onModesStep();
    SpotterModesDemoModel demo;
    demo.setController(spotter.get());
    const QList<SpotterMode> modes = store()->modes();
    // The test picks the second mode, so a shorter list has to stop it here before the index is
    // used.
    ASSERT_GE(modes.size(), 2);
    const QAbstractItemModel &chips = *demo.chipsModel();
    ASSERT_EQ(chips.rowCount(), modes.size());
    for (int i = 0; i < modes.size(); ++i) {
        EXPECT_EQ(Testing::role(chips, i, "modeId").toString(), modes[i].id);
        EXPECT_EQ(Testing::role(chips, i, "name").toString(), modes[i].name);
    }
    QList<bool> expected(modes.size(), false);
    expected[0] = true;
    // Nothing has been selected yet, so the store must fall back to its first mode. The
    // expectation for the chips rests on that, hence the assert.
    ASSERT_EQ(store()->selectedID(), modes[0].id);
    EXPECT_EQ(lit(demo), expected);
    EXPECT_EQ(demo.prompt(), modes[0].prompt);

    // Another chip: the store selects and keeps it, the tour names it, and
    // the old prompt leaves as the new one comes.
    QSignalSpy changed(&demo, &SpotterModesDemoModel::changed);
    demo.pick(modes[1].id);
    EXPECT_EQ(store()->selectedID(), modes[1].id);
    // The choice must reach the user defaults as well as the store's memory, under the key it is
    // stored by.
    EXPECT_EQ(defaults.stringValue(QStringLiteral("cueModeID")), modes[1].id);
    EXPECT_EQ(spotter->learn()->pickedMode, modes[1].name);
    expected = QList<bool>(modes.size(), false);
    expected[1] = true;
    EXPECT_EQ(lit(demo), expected);
    EXPECT_EQ(demo.prompt(), modes[1].prompt);
    EXPECT_EQ(demo.selectedID(), modes[1].id);
    EXPECT_EQ(demo.leavingPrompt(), modes[0].prompt);
    EXPECT_GE(changed.count(), 1);

    // An id the store no longer has picks nothing.
    demo.pick(QStringLiteral("gone"));
    EXPECT_EQ(store()->selectedID(), modes[1].id);
}

TEST_F(TourDemoController, PickingTheSelectedChipAgainPublishesNothingButIsTheToursPick)
{
    const QList<SpotterMode> modes = store()->modes();
    ASSERT_GE(modes.size(), 2);
    // Selected before the demo and the spies exist, so that this change is not counted. The second
    // mode is used because the first is selected anyway and would not show that the setting took
    // hold.
    store()->setSelectedID(modes[1].id);
    onModesStep();
    SpotterModesDemoModel demo;
    demo.setController(spotter.get());
    QSignalSpy selection(store(), &SpotterModeStore::selectedIDChanged);
    QSignalSpy changed(&demo, &SpotterModesDemoModel::changed);
    demo.pick(modes[1].id);
    EXPECT_EQ(selection.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    // The pick is recorded in the tour's flow even though neither the store nor the demo signals a
    // change, so code that waits for those signals would miss it.
    EXPECT_EQ(spotter->learn()->pickedMode, modes[1].name);
}

TEST_F(TourDemoController, ASelectionThatNamesNoModeLightsNoChipAndShowsTheFirstPrompt)
{
    // The store keeps an id it does not know. The chips compare ids and find no match, while the
    // prompt falls back to the first mode so that the demo still has text to show.
    store()->setSelectedID(QStringLiteral("no-such-mode"));
    SpotterModesDemoModel demo;
    demo.setController(spotter.get());
    EXPECT_FALSE(lit(demo).contains(true));
    EXPECT_EQ(demo.prompt(), store()->modes().first().prompt);
}

TEST_F(TourDemoController, CheatSheetShowsTheUsersShortcutsElseTheDefaultsAndFollowsChanges)
{
    SpotterCheatSheetModel sheet;
    // The sheet gets the key map alone, without a tour, so it names the shortcuts as they are set
    // and does not ask whether the desktop delivers them. The test after this one covers that
    // case.
    sheet.setKeys(spotter->keys());
    using Row = SpotterCheatSheetModel::Row;
    // The order matters, as the checks below find the listen row by its index, 2. The last two
    // rows are fixed keys, not shortcuts from the map.
    QList<Row> expected{
        {QStringLiteral("Super+\\"), QStringLiteral("Show or hide")},
        {QStringLiteral("Super+Return"), QStringLiteral("Ask, or help with the screen")},
        {QStringLiteral("Super+Shift+\\"), QStringLiteral("Listen or stop")},
        {QStringLiteral("Super+R"), QStringLiteral("New chat, while Spotter has focus")},
        {QStringLiteral("Super+arrows"), QStringLiteral("Move Spotter, while it has focus")},
        {QStringLiteral("Esc"), QStringLiteral("Close the card, then hide Spotter")},
    };
    EXPECT_EQ(sheet.rows(), expected);

    // A shortcut changed in Settings shows at once; the others keep theirs.
    QSignalSpy changed(&sheet, &SpotterCheatSheetModel::changed);
    spotter->keys()->set(SpotterAction::listen,
                         {quint32(40), SpotterShortcut::control | SpotterShortcut::alt, QStringLiteral("K")});
    EXPECT_GE(changed.count(), 1);
    expected[2].keys = QStringLiteral("Ctrl+Alt+K");
    EXPECT_EQ(sheet.rows(), expected);
    // The row is read through the model too, since a view would keep the old text if only rows()
    // had changed.
    EXPECT_EQ(Testing::role(*sheet.rowsModel(), 2, "keys").toString(), QStringLiteral("Ctrl+Alt+K"));
}

TEST_F(TourDemoController, WhereNothingHoldsTheSystemWideKeysNoneIsNamed)
{
    // GNOME on Wayland: no portal binds the panel's keys, and no key of
    // Velto's reaches it from other applications.
    spotter->setDeps({});
    SpotterTourModel tour(spotter.get());
    SpotterCheatSheetModel sheet;
    // Given the tour instead of the key map, the sheet can learn through the controller which keys
    // are really delivered.
    sheet.setTour(&tour);
    const auto keys = [&] {
        QStringList out;
        for (const auto &row : sheet.rows())
            out << row.keys;
        return out;
    };
    for (SpotterAction action : {SpotterAction::toggle, SpotterAction::listen, SpotterAction::ask}) {
        EXPECT_EQ(spotter->label(action), QStringLiteral("No key")) << int(action);
        EXPECT_FALSE(spotter->hasKey(action)) << int(action);
    }
    // This key works only while Spotter has focus, so it does not depend on anything holding
    // system-wide keys and keeps its name.
    EXPECT_EQ(spotter->label(SpotterAction::newChat), QStringLiteral("Super+R")) << "the panel's own key";
    EXPECT_EQ(keys().mid(0, 4), (QStringList{"No key", "No key", "No key", "Super+R"}));

    // Where keys are held (X11), the user's own are named again.
    QSignalSpy changed(&sheet, &SpotterCheatSheetModel::changed);
    // Declared in the test, while the controller belongs to the fixture and lives longer. The
    // controller gets a plain pointer to it, so the dependencies are emptied again at the end of
    // the test, before this object goes away.
    Platform::Sim::SimHotKeys held;
    SpotterController::Deps deps;
    deps.hotKeys = &held;
    spotter->setDeps(std::move(deps));
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(spotter->label(SpotterAction::toggle), QStringLiteral("Super+\\"));
    EXPECT_TRUE(spotter->hasKey(SpotterAction::toggle));
    EXPECT_EQ(keys().mid(0, 4), (QStringList{"Super+\\", "Super+Return", "Super+Shift+\\", "Super+R"}));
    spotter->setDeps({});
}

TEST_F(TourDemoController, NoSentenceNamesAKeyNothingDeliversButSaysTheWayThatWorks)
{
    using Step = SpotterLearnFlow::Step;
    using Phase = SpotterLearnFlow::Phase;
    Platform::Sim::SimHotKeys held;
    struct Case {
        // Decides whether the controller gets the simulated hot keys or a null pointer, which
        // stands for a desktop where no key is held.
        bool keys; ///< X11, where Velto holds the keys; else GNOME, where nothing does
        Step step;
        Phase phase;
        const char *title;
        const char *body;
        // Empty where no key works, so that the tour shows no key to press.
        const char *press;
        const char *main;
    };
    // Without keys the first two steps cannot be finished by a shortcut, so their button says
    // "Next". The listen step can still be finished with the Listen button, so it keeps "Skip this
    // step" in both cases.
    const Case cases[] = {
        {true, Step::showHide, Phase::start, "Hide Spotter using Super+\\",
         "Press it now. Spotter gets out of the way and comes back the same way, from any app.", "Super+\\",
         "Skip this step"},
        {false, Step::showHide, Phase::start, "Show and hide Spotter",
         "Use Show and Hide in Settings, under Spotter. This desktop gives Spotter no shortcut that works from other "
         "apps.",
         "", "Next"},
        {true, Step::ask, Phase::start, "Ask about your screen",
         "Leave the box empty and press Super+Return. Spotter uses what's on your screen, no prompt needed.",
         "Super+Return", "Skip this step"},
        {false, Step::ask, Phase::start, "Ask about your screen",
         "With the question box empty, press Help: Spotter reads the text in your front window and helps with what "
         "it finds. Type a question instead when you want something specific.",
         "", "Next"},
        {true, Step::listen, Phase::start, "Start a listening session",
         "Press Super+Shift+\\. Spotter hears your microphone as Me and this computer's sound as Them.",
         "Super+Shift+\\", "Skip this step"},
        // The bar's Listen button moves the tour on where no key does.
        {false, Step::listen, Phase::start, "Start a listening session",
         "Press Listen. Spotter hears your microphone as Me and this computer's sound as Them.", "", "Skip this step"},
        {false, Step::listen, Phase::middle, "Spotter is now listening",
         "Watch the red dot: it's on whenever Spotter listens. When a question comes in, Spotter can answer it. "
         "Press Listen again to stop.",
         "", "Skip this step"},
    };
    // One tour serves all the cases, so its texts must follow each change of dependencies and of
    // step, and nothing may be left over from the case before.
    SpotterTourModel tour(spotter.get());
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.keys ? "X11 " : "GNOME ") + c.title);
        SpotterController::Deps deps;
        deps.hotKeys = c.keys ? &held : nullptr;
        spotter->setDeps(std::move(deps));
        SpotterLearnFlow flow;
        flow.step = c.step;
        flow.phase = c.phase;
        spotter->setLearn(flow);
        EXPECT_EQ(tour.look().title, QString::fromUtf8(c.title));
        EXPECT_EQ(tour.look().body, QString::fromUtf8(c.body));
        EXPECT_EQ(tour.look().press, QString::fromUtf8(c.press));
        EXPECT_EQ(tour.look().mainTitle, QString::fromUtf8(c.main));
    }
    spotter->setLearn(std::nullopt);

    // The panel's own sentences follow the same rule.
    SpotterPanelModel panel(spotter.get());
    spotter->open(false);
    struct PanelCase {
        bool keys;
        const char *listenHelp;
        const char *placeholder;
    };
    // Where no key is held, the help text loses its brackets altogether, but the placeholder names
    // plain Return, because that key works inside the panel without any system-wide shortcut.
    for (const PanelCase &c :
         {PanelCase{true, "Start or stop listening (Super+Shift+\\)",
                    "Ask, or press Super+Return for help with what's on screen"},
          PanelCase{false, "Start or stop listening", "Ask, or press Return for help with what's on screen"}}) {
        SCOPED_TRACE(c.keys ? "X11" : "GNOME");
        SpotterController::Deps deps;
        deps.hotKeys = c.keys ? &held : nullptr;
        spotter->setDeps(std::move(deps));
        EXPECT_EQ(panel.listenHelp(), QString::fromUtf8(c.listenHelp));
        EXPECT_EQ(panel.placeholder(), QString::fromUtf8(c.placeholder));
    }
    // The controller still points at the local hot keys from the last case that held them or has
    // none; emptying the dependencies makes sure it keeps no pointer past the test.
    spotter->setDeps({});
}

// The last step says where the keys are changed: in Velto where it holds
// them, in the desktop's settings where the desktop does, and that none
// works from other apps where nothing delivers one.
TEST_F(TourDemoController, TheLastStepSaysWhereTheKeysAreChanged)
{
    // Gives the number under which an action's hot key is known, which is also the key of the maps
    // in the cases below.
    const auto id = &SpotterController::hotKeyId;
    struct Case {
        const char *desktop;
        bool hotKeys;
        // No value means that Velto holds the keys itself. A map means that the desktop does, with
        // its own wording for each action, and an empty text in it marks an action that has no
        // key.
        std::optional<QMap<int, QString>> desktopWords;
        const char *body;
    };
    // One delivered key is enough for the sentence about the desktop's settings: in the first KDE
    // case ask has none, but toggle and listen do. When all three are empty, the text is the same
    // as on GNOME, although a hot key object is present.
    const Case cases[] = {
        {"X11: Velto holds the keys", true, std::nullopt,
         "Here are the keys worth remembering. Change any of them in Settings, under Spotter."},
        {"KDE: the portal delivers the keys", true,
         QMap<int, QString>{{id(SpotterAction::toggle), "Meta+\\"},
                            {id(SpotterAction::ask), ""},
                            {id(SpotterAction::listen), "Meta+Shift+\\"}},
         "Here are the keys worth remembering. Change the ones that work from other apps in the desktop's keyboard "
         "shortcuts settings, and the others in Settings, under Spotter."},
        {"KDE: the portal delivers none", true,
         QMap<int, QString>{
             {id(SpotterAction::toggle), ""}, {id(SpotterAction::ask), ""}, {id(SpotterAction::listen), ""}},
         "Here are the keys worth remembering. This desktop gives Spotter no shortcut that works from other apps."},
        {"GNOME: nothing holds the keys", false, std::nullopt,
         "Here are the keys worth remembering. This desktop gives Spotter no shortcut that works from other apps."},
    };
    SpotterTourModel tour(spotter.get());
    SpotterLearnFlow flow;
    flow.step = SpotterLearnFlow::Step::done;
    spotter->setLearn(flow);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.desktop);
        Platform::Sim::SimHotKeys held;
        // Set before the object is handed over, so the controller finds the desktop's words in
        // place as soon as it has the keys.
        held.desktopWords = c.desktopWords;
        SpotterController::Deps deps;
        deps.hotKeys = c.hotKeys ? &held : nullptr;
        spotter->setDeps(std::move(deps));
        EXPECT_EQ(tour.look().title, QStringLiteral("You're set"));
        EXPECT_EQ(tour.look().body, QString::fromUtf8(c.body));
        // The hot keys live for one pass of the loop only, so the controller has to let go of them
        // here and not after the loop.
        spotter->setDeps({});
    }
    spotter->setLearn(std::nullopt);
}
