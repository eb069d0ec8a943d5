/*
 * Covers how the Spotter panel looks, where it sits and how the controller drives it. Look and
 * placement are computed from plain values, so they are checked mostly by tables of input and
 * result. The controller runs over simulated panels, screens and hot keys: key presses and access
 * answers go in, and panel frames, focus requests, held hot keys and saved defaults are read back.
 * Signing in comes first wherever hot keys or an offered tour matter, because the access check
 * arms them. The tour tests build on the same fixture with onboarding marked as done.
 */
#include "Backend/Backend.h"
#include "Features/Capture/CaptureStore.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Spotter/SpotterController.h"
#include "Features/Spotter/SpotterKeyRecorder.h"
#include "Features/Spotter/SpotterLook.h"
#include "Features/Spotter/SpotterPlacement.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/FakeLocalKeyMonitor.h"
#include "Platform/Sim/SimApplicationHost.h"
#include "Platform/Sim/SimEdgePanels.h"
#include "Platform/Sim/SimHotKeys.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/Sim/SimScreens.h"
#include "Platform/UserDefaults.h"
#include "Support/RunTask.h"

#include "CueAccess.h"
#include "StandinServer.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>

using namespace Velto;
using Phase = SpotterStore::Phase;
using Look = SpotterLook;

namespace {

// The common starting point: an open panel with its mode name and shortcut labels filled in and
// the other facts at their defaults, so each test sets just what it is about.
SpotterFacts expandedFacts()
{
    SpotterFacts f;
    f.expanded = true;
    f.modeName = QStringLiteral("General");
    f.toggleLabel = QStringLiteral("Super+\\");
    f.listenLabel = QStringLiteral("Super+Shift+\\");
    f.askLabel = QStringLiteral("Super+Return");
    return f;
}

// The name is empty unless given, in which case the strip falls back to "Them" or "Me".
Turn turn(const char *id, Turn::Who who, const char *text, const char *name = "")
{
    return Turn{QString::fromUtf8(id), who, QString::fromUtf8(name), 0, QString::fromUtf8(text)};
}

} // namespace

TEST(SpotterLook, PillShowsTheShortcutsAndTheOpenStateWithoutACard)
{
    SpotterFacts f = expandedFacts();
    f.expanded = false;
    const Look pill = Look::of(f);
    EXPECT_EQ(pill.card, Look::Card::none);
    EXPECT_EQ(pill.keycap, QStringLiteral("Super+\\"));
    EXPECT_EQ(pill.listenHelp, QStringLiteral("Start or stop listening (Super+Shift+\\)"));
    EXPECT_EQ(pill.listenTitle, QStringLiteral("Listen"));
    EXPECT_FALSE(pill.listenButton); // no ears wired: no button that does nothing
    EXPECT_FALSE(pill.openUp);
    EXPECT_EQ(pill.openHelp, QStringLiteral("Open the full panel"));

    // The same facts are changed step by step from here on, so each later check also carries what
    // was set before it.
    f.expanded = true;
    f.canListen = true;
    f.listening = true;
    const Look open = Look::of(f);
    EXPECT_EQ(open.card, Look::Card::work);
    EXPECT_TRUE(open.openUp);
    EXPECT_EQ(open.openHelp, QStringLiteral("Close the panel"));
    EXPECT_EQ(open.listenTitle, QStringLiteral("Stop"));
    EXPECT_TRUE(open.listenAccent && open.liveDot && open.strip && open.proactiveSwitch);
    EXPECT_EQ(open.placeholder, QStringLiteral("Ask, or press Super+Return for help with what's on screen"));

    f.canListen = false; // whatever the ears can do, listening can be stopped
    EXPECT_TRUE(Look::of(f).listenButton);

    // The panel is still expanded and listening, yet the tour's card takes the place of the work
    // card.
    f.learning = true;
    EXPECT_EQ(Look::of(f).card, Look::Card::tour);
}

// The input decides the title of the ask button and the question decides the header; the remaining
// expectations follow from the phase.
struct PhaseCase {
    Phase phase;
    const char *input;
    const char *question;
    bool stop;
    const char *askTitle;
    Look::Answer answer;
    Look::Status status;
    const char *statusText;
    const char *header;
    bool live;
};

class SpotterLookPhases : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(SpotterLookPhases, FieldButtonStatusAndHeaderFollowThePhase)
{
    const PhaseCase &c = GetParam();
    SpotterFacts f = expandedFacts();
    f.phase = c.phase;
    f.input = QString::fromUtf8(c.input);
    f.question = QString::fromUtf8(c.question);
    // Set for each phase, so that answerText has to follow from the phase and not from whether
    // there happens to be a text.
    f.answer = QStringLiteral("Some text");
    const Look look = Look::of(f);
    EXPECT_EQ(look.stopButton, c.stop);
    EXPECT_EQ(look.askTitle, QString::fromUtf8(c.askTitle));
    EXPECT_EQ(look.answer, c.answer);
    EXPECT_EQ(look.status, c.status);
    EXPECT_EQ(look.statusText, QString::fromUtf8(c.statusText));
    EXPECT_EQ(look.header, QString::fromUtf8(c.header));
    EXPECT_EQ(look.answerLive, c.live);
    EXPECT_EQ(look.answerText, c.answer == Look::Answer::exchange);
}

// Two blanks in the field already turn "Help" into "Ask", so the title does not trim. An empty
// question reads "Help with this moment" once something was asked, but gives no header while idle.
// The stop button covers the phases from reading the screen to writing, and writing is the one row
// with a live answer.
INSTANTIATE_TEST_SUITE_P(
    Phases, SpotterLookPhases,
    ::testing::Values(
        PhaseCase{Phase::idle(), "", "", false, "Help", Look::Answer::emptyLine, Look::Status::none, "", "", false},
        PhaseCase{Phase::idle(), "  ", "", false, "Ask", Look::Answer::emptyLine, Look::Status::none, "", "", false},
        PhaseCase{Phase::readingScreen(), "", "", true, "Help", Look::Answer::exchange, Look::Status::working,
                  "Reading your screen", "Help with this moment", false},
        PhaseCase{Phase::thinking(), "Why?", "Why?", true, "Ask", Look::Answer::exchange, Look::Status::working,
                  "Thinking", "Why?", false},
        PhaseCase{Phase::checkingNotes(), "", "Q", true, "Help", Look::Answer::exchange, Look::Status::working,
                  "Checking your notes", "Q", false},
        PhaseCase{Phase::writing(), "", "Q", true, "Help", Look::Answer::exchange, Look::Status::none, "", "Q", true},
        PhaseCase{Phase::done(), "", "", false, "Help", Look::Answer::exchange, Look::Status::none, "",
                  "Help with this moment", false},
        PhaseCase{Phase::failed(QStringLiteral("Velto could not answer. Try again.")), "x", "Q", false, "Ask",
                  Look::Answer::exchange, Look::Status::failed, "Velto could not answer. Try again.", "Q", false}));

TEST(SpotterLook, ChipsNameWhatTheAnswerUsed)
{
    SpotterFacts f = expandedFacts();
    f.phase = Phase::done();
    f.usedScreen = true;
    f.usedMeeting = true;
    f.screenApp = QStringLiteral("Firefox");
    EXPECT_EQ(Look::of(f).chips, (QStringList{QStringLiteral("Used screen: Firefox"), QStringLiteral("Used meeting")}));
    // Without the name of the app, the chip says just that the screen was used.
    f.screenApp.reset();
    f.usedMeeting = false;
    EXPECT_EQ(Look::of(f).chips, QStringList{QStringLiteral("Used screen")});
}

TEST(SpotterLook, ProactiveCardsTakeTheIdlePlaceAndAreCappedOnceAsked)
{
    SpotterFacts f = expandedFacts();
    f.proactiveCards = true;
    Look look = Look::of(f);
    EXPECT_EQ(look.answer, Look::Answer::none);
    EXPECT_TRUE(look.cards);
    EXPECT_FALSE(look.cardsCapped);
    // Asking does not push the cards out: the exchange appears and the cards stay, limited in
    // height to leave room for it.
    f.phase = Phase::thinking();
    look = Look::of(f);
    EXPECT_EQ(look.answer, Look::Answer::exchange);
    EXPECT_TRUE(look.cardsCapped);
}

TEST(SpotterLook, EmptyLineSaysTheModeTheScreenAndTheEars)
{
    struct Case {
        bool modeScreen, setting, listening;
        const char *line;
    };
    // Screen text is announced as read only when both the mode and the setting allow it, and
    // either one being off gives the same sentence. Listening alone chooses the closing sentence.
    for (const Case &c : {Case{true, true, false,
                               "General mode. Velto Spotter reads the text in your front window when you "
                               "ask. Press Listen to bring in the conversation."},
                          Case{true, false, true,
                               "General mode. Screen text is off for this mode. It is listening to "
                               "this conversation."},
                          Case{false, true, false,
                               "General mode. Screen text is off for this mode. Press Listen to bring "
                               "in the conversation."}}) {
        SpotterFacts f = expandedFacts();
        f.modeUsesScreen = c.modeScreen;
        f.screenSetting = c.setting;
        f.listening = c.listening;
        EXPECT_EQ(Look::of(f).emptyLine, QString::fromUtf8(c.line));
    }
}

TEST(SpotterLook, StripMergesRunsOfOneSideAndKeepsTheLastTwo)
{
    const QList<Turn> merged =
        Look::bySpeaker({turn("a", Turn::Who::other, "Hi", "Ann"), turn("b", Turn::Who::other, "there", "Bob"),
                         turn("c", Turn::Who::you, "Hello"), turn("d", Turn::Who::mine, "again")});
    // Four turns become two, because merging goes by side and not by person. Ann's and Bob's turns
    // join under the id and name of the first, and Who::you and Who::mine count as one side.
    ASSERT_EQ(merged.size(), 2);
    EXPECT_EQ(merged[0].id, QStringLiteral("a"));
    EXPECT_EQ(merged[0].text, QStringLiteral("Hi there"));
    EXPECT_EQ(merged[0].name, QStringLiteral("Ann"));
    EXPECT_EQ(merged[1].text, QStringLiteral("Hello again"));
    EXPECT_TRUE(Look::bySpeaker({}).isEmpty());

    SpotterFacts f = expandedFacts();
    f.listening = true;
    EXPECT_TRUE(Look::of(f).rows.isEmpty()); // the view says "Listening…"
    f.turns = {turn("1", Turn::Who::you, "A"), turn("2", Turn::Who::other, "B")};
    f.partials = {turn("me-partial", Turn::Who::you, "C")};
    // You, other and the partial you make three runs, of which the last two remain, so "A" drops
    // out. The unfinished turn comes after the finished ones and keeps its own id.
    EXPECT_EQ(Look::of(f).rows,
              (QList<SpotterStripRow>{{QStringLiteral("2"), QStringLiteral("Them"), QStringLiteral("B")},
                                      {QStringLiteral("me-partial"), QStringLiteral("Me"), QStringLiteral("C")}}));
}

// Frames are in points with y growing upwards, so a frame's y is its lower edge. The anchor is the
// middle of the panel's top edge, which lets pill and card hang from the same point.
struct PlaceCase {
    const char *name;
    QRectF visible;
    std::optional<QPointF> anchor;
    bool expanded;
    QRectF frame;
};

class SpotterPlace : public ::testing::TestWithParam<PlaceCase> {};

// The limits apply in a fixed order, seen where they conflict. On a screen 40 high the bottom
// margin would lift the pill to y = 8, but the top limit comes last and gives 40 - 52 = -12. On
// one 400 wide the right margin wins over the left one: 400 - 440 - 8 = -48.
TEST_P(SpotterPlace, KeepsTheTopCentreWithinTheVisibleFrame)
{
    EXPECT_EQ(SpotterPlacement::place(GetParam().visible, GetParam().anchor, GetParam().expanded), GetParam().frame)
        << GetParam().name;
}

// Without an anchor the top edge lies 10 below the visible top: 875 - 10 = 865, so the pill's y is
// 865 - 52 = 813 and its x is 720 - 220 = 500. The side and bottom margins are 8, while a given
// anchor may reach the very top: 5000 is held to 875, and y becomes 823.
INSTANTIATE_TEST_SUITE_P(
    Frames, SpotterPlace,
    ::testing::Values(
        PlaceCase{"pill, no anchor", {0, 0, 1440, 875}, std::nullopt, false, {500, 813, 440, 52}},
        PlaceCase{"card, no anchor", {0, 0, 1440, 875}, std::nullopt, true, {400, 325, 640, 540}},
        PlaceCase{"card pushed in from the right",
                  {0, 0, 1440, 875},
                  QPointF(1432 - 220, 875),
                  true,
                  {1432 - 640, 335, 640, 540}},
        PlaceCase{"left and bottom margins", {0, 0, 1440, 875}, QPointF(0, 0), false, {8, 8, 440, 52}},
        PlaceCase{"never above the top", {0, 0, 1440, 875}, QPointF(700, 5000), false, {480, 823, 440, 52}},
        PlaceCase{"too narrow: sticks out left", {0, 0, 400, 875}, std::nullopt, false, {400 - 440 - 8, 813, 440, 52}},
        PlaceCase{"too low: the top wins", {0, 0, 1440, 40}, std::nullopt, false, {500, -12, 440, 52}}));

TEST(SpotterPlacement, ScreenForTheAnchorCountsItsEdgesThenFallsBack)
{
    // The order of fallback is the screen that holds the anchor, then the first optional screen,
    // then the second, then the first in the list. With no screens at all there is no result.
    const Platform::ScreenInfo left{0, {0, 0, 1440, 900}, 1, {0, 0, 1440, 875}};
    const Platform::ScreenInfo right{1, {1440, 0, 1920, 1080}, 1, {}};
    const QList screens{left, right};
    EXPECT_EQ(SpotterPlacement::screenFor(screens, QPointF(2000, 1080), std::nullopt, left)->id, 1); // top edge
    EXPECT_EQ(SpotterPlacement::screenFor(screens, QPointF(9000, 10), right, left)->id, 1);          // detached
    EXPECT_EQ(SpotterPlacement::screenFor(screens, std::nullopt, std::nullopt, left)->id, 0);
    EXPECT_EQ(SpotterPlacement::screenFor(screens, std::nullopt, std::nullopt, std::nullopt)->id, 0);
    EXPECT_FALSE(SpotterPlacement::screenFor({}, std::nullopt, std::nullopt, std::nullopt));
}

// A controller over the panel, screen and hot-key doubles, asking a stand-in.
class SpotterPanelFixture : public ::testing::Test {
protected:
    // Members are initialised in the order of their declaration, so clock must stand before
    // screens, and defaults and autostart before settings.
    SpotterPanelFixture() : screens(clock), settings(&defaults, &autostart) {}
    void SetUp() override
    {
        ASSERT_NE(server.start(), 0);
        access = Standin::installCueAccess(server, Standin::bearerOwner("t", QStringLiteral("usr_ada")));
        screens.list = {{0, {0, 0, 1440, 900}, 1, {0, 0, 1440, 875}}};
        // Switched on before the controller is built, so a test starts from a Spotter that only
        // lacks a sign-in.
        settings.setSpotterOn(true);
        make(Backend::BaseUrls::at(server.baseUrl()));
    }
    void make(const Backend::BaseUrls &urls)
    {
        // The old controller goes first. Plain assignment would build the new one while the old
        // one still lived, and both would share the same hot keys and panels. The defaults outlive
        // the exchange, so calling make() again acts as a restart of the app.
        spotter.reset();
        spotter = std::make_unique<SpotterController>(
            &settings, &capture,
            APIClient(urls, &transport, []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); }),
            &defaults);
        spotter->setDeps(deps());
    }
    SpotterController::Deps deps()
    {
        SpotterController::Deps d;
        d.panels = &panels;
        d.screens = &screens;
        // The panel's place goes to a separate defaults object, not to the one holding the
        // shortcuts and the learned flag.
        d.anchorStore = &standard;
        d.hotKeys = &hotKeys;
        return d;
    }
    // Turns a frame in points, with y upwards, into the window rectangle the panel records, so
    // expectations can be written in the same terms as the placement table.
    QRect window(const QRectF &points) const { return screens.windowRect(points); }
    QSet<int> held() const
    {
        // Returned as a set, because the order in which the hot keys were taken does not matter.
        const auto ids = hotKeys.held.keys();
        return QSet<int>(ids.begin(), ids.end());
    }

    Standin::StandinServer server;
    std::shared_ptr<Standin::CueAccess> access;
    Platform::QtHttpTransport transport;
    Platform::Sim::FakeClock clock;
    Platform::Sim::SimScreenSource screens;
    Platform::Sim::SimEdgePanels panels;
    Platform::Sim::SimHotKeys hotKeys;
    Platform::UserDefaults defaults;
    Platform::UserDefaults standard;
    Platform::Sim::SimAutostart autostart;
    Settings settings;
    CaptureStore capture;
    // Last in the list, hence destroyed first, before the doubles and settings it holds pointers
    // to.
    std::unique_ptr<SpotterController> spotter;
};

TEST_F(SpotterPanelFixture, ShowsUnfocusedAtTheTopAndKeepsWhereTheUserLeftIt)
{
    spotter->show();
    Platform::Sim::SimEdgeRecord *panel = panels.last();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->shown);
    EXPECT_EQ(panel->keyRequests, 0);
    EXPECT_EQ(panel->frame(), window({500, 813, 440, 52}));
    // The first placement is kept as the anchor.
    EXPECT_EQ(standard.doubleValue(QStringLiteral("cueAnchorX")), 720);
    // The anchor is the middle of the top edge: 500 + 220 = 720 and 813 + 52 = 865.
    EXPECT_EQ(standard.doubleValue(QStringLiteral("cueAnchorY")), 865);

    spotter->open(true);
    // The card hangs from the same anchor as the pill: 720 - 320 = 400 and 865 - 540 = 325.
    EXPECT_EQ(panel->frame(), window({400, 325, 640, 540}));
    EXPECT_TRUE(panel->moves.last().animated);
    EXPECT_EQ(panel->keyRequests, 1);
    EXPECT_EQ(spotter->focusToken(), 1);
    spotter->open(true); // already open: not placed again, focused again
    // The first placement and the opening make two moves. The second open(true) adds none but
    // still raises the focus token.
    EXPECT_EQ(panel->moves.size(), 2);
    EXPECT_EQ(spotter->focusToken(), 2);

    // A drag to the right edge: the card comes back from there, pushed in.
    panel->drag(window({1000, 500, 440, 52}));
    EXPECT_EQ(standard.doubleValue(QStringLiteral("cueAnchorX")), 1220);
    spotter->hide();
    EXPECT_FALSE(panel->shown);
    EXPECT_FALSE(spotter->expanded());
    spotter->open(false);
    // Centred on 1220 the card would end at 1540, so it is pushed back to end 8 before the right
    // edge. Its top stays where the drag left it: 500 + 52 - 540 = 12.
    EXPECT_EQ(panel->frame(), window({1440 - 8 - 640, 12, 640, 540}));
    EXPECT_EQ(panels.made.size(), 1); // made once, kept
}

// The open panel is as tall as what it shows, its top edge where it was: a
// one-line question field sits above no empty area.
TEST_F(SpotterPanelFixture, TheOpenPanelIsAsTallAsItsContent)
{
    spotter->open(false);
    Platform::Sim::SimEdgeRecord *panel = panels.last();
    EXPECT_EQ(panel->frame(), window({400, 325, 640, 540})) << "the full card until the view has laid it out";
    // The heights add up to 136, measured down from the unchanged top edge at 865.
    spotter->setOpenHeight(52 + 8 + 76);
    EXPECT_EQ(panel->frame(), window({400, 865 - 136, 640, 136}));
    spotter->setOpenHeight(2000);
    EXPECT_EQ(panel->frame(), window({400, 325, 640, 540})) << "a long answer scrolls inside the largest card";
    spotter->setOpenHeight(136);
    // Moved, it keeps its height; closed, it is the pill.
    EXPECT_TRUE(spotter->handleLocal(125, SpotterShortcut::super));
    // The key moved the top edge by 80 from 865 to 785, and the height set by the view is kept:
    // 785 - 136 = 649.
    EXPECT_EQ(panel->frame(), window({400, 865 - 80 - 136, 640, 136}));
    spotter->collapse();
    // Collapsing ignores the open height but keeps the moved top edge, so the pill lies at 785 -
    // 52 = 733.
    EXPECT_EQ(panel->frame(), window({500, 865 - 80 - 52, 440, 52}));
}

TEST_F(SpotterPanelFixture, PanelKeysMoveScrollCollapseAndHide)
{
    spotter->show();
    Platform::Sim::SimEdgeRecord *panel = panels.last();
    const quint32 cmd = SpotterShortcut::super;
    // Twenty steps of 80 are far more than the 492 points to the margin. A key that can move the
    // panel no further still counts as handled, so it is not passed on.
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(spotter->handleLocal(123, cmd)); // left, to the margin
    EXPECT_EQ(panel->frame(), window({8, 813, 440, 52}));
    EXPECT_TRUE(spotter->handleLocal(125, cmd)); // down
    EXPECT_EQ(panel->frame(), window({8, 733, 440, 52}));
    EXPECT_EQ(standard.doubleValue(QStringLiteral("cueAnchorY")), 785);
    EXPECT_TRUE(spotter->handleLocal(126, cmd));
    EXPECT_TRUE(spotter->handleLocal(126, cmd)); // stops at the top
    // From 733 the first step up gives 813 and the second would give 893, so the top limit of 875
    // - 52 = 823 holds it.
    EXPECT_EQ(panel->frame(), window({8, 823, 440, 52}));

    QList<qreal> scrolls;
    QObject::connect(spotter.get(), &SpotterController::scrollRequested, [&](qreal dy) { scrolls << dy; });
    // With Shift added, the same arrows scroll the answer by 120 and leave the panel where it is.
    EXPECT_TRUE(spotter->handleLocal(125, cmd | SpotterShortcut::shift));
    EXPECT_TRUE(spotter->handleLocal(126, cmd | SpotterShortcut::shift));
    EXPECT_EQ(scrolls, (QList<qreal>{120, -120}));

    EXPECT_FALSE(spotter->handleLocal(53, SpotterShortcut::shift)); // Escape with a modifier passes
    spotter->open(false);
    // Escape works in two stages, first closing the card and then hiding the pill.
    EXPECT_TRUE(spotter->handleLocal(53, 0));
    EXPECT_TRUE(spotter->visible());
    EXPECT_FALSE(spotter->expanded());
    EXPECT_TRUE(spotter->handleLocal(53, 0));
    EXPECT_FALSE(spotter->visible());

    // A new-chat shortcut on a fixed key wins over the move.
    spotter->keys()->set(SpotterAction::newChat, {123, cmd, SpotterShortcut::name(123)});
    spotter->show();
    spotter->store()->setInput(QStringLiteral("draft"));
    EXPECT_TRUE(spotter->handleLocal(123, cmd));
    EXPECT_TRUE(panel->moves.last().animated); // opened, not moved by the key
    EXPECT_TRUE(spotter->store()->input().isEmpty());
    EXPECT_TRUE(spotter->expanded());
    EXPECT_FALSE(spotter->handleLocal(15, 0)); // anything else passes
}

// The flag stands for armed, visible and allowed together, since a refusal takes away all three
// and a failed check none of them.
struct AccessCase {
    const char *name;
    Standin::CueAccess::Answer answer;
    bool armedAfter;
};

class SpotterAccessAnswers : public SpotterPanelFixture, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(SpotterAccessAnswers, OnlyADefiniteNoDisarms)
{
    // The first check gets the default answer, which allows, so each case begins armed and its
    // scripted answer meets a running Spotter.
    Testing::runTask(spotter->signedIn());
    ASSERT_TRUE(spotter->armed());
    const int toggle = SpotterController::hotKeyId(SpotterAction::toggle);
    const int listen = SpotterController::hotKeyId(SpotterAction::listen);
    const int ask = SpotterController::hotKeyId(SpotterAction::ask);
    EXPECT_EQ(held(), (QSet<int>{toggle, listen}));
    hotKeys.press(toggle);
    EXPECT_TRUE(spotter->visible());
    EXPECT_EQ(panels.last()->keyRequests, 1);
    EXPECT_EQ(held(), (QSet<int>{toggle, listen, ask})); // ask only while shown

    access->script(GetParam().answer);
    Testing::runTask(spotter->refreshAccess());
    EXPECT_EQ(spotter->armed(), GetParam().armedAfter);
    EXPECT_EQ(spotter->visible(), GetParam().armedAfter);
    EXPECT_EQ(spotter->allowed(), GetParam().armedAfter);
    if (!GetParam().armedAfter) {
        // The ask key was taken when the panel was shown, so a refusal has to release that one
        // too, not just the two held all along.
        EXPECT_TRUE(hotKeys.held.isEmpty());
    }
}

// A refusal in the body, a 401 and a 403 are definite answers. A 500 or an unreadable body says
// nothing about the user's access, so the earlier permission stands.
INSTANTIATE_TEST_SUITE_P(Answers, SpotterAccessAnswers,
                         ::testing::Values(AccessCase{"allowed", Standin::CueAccess::Answer::allowed, true},
                                           AccessCase{"not allowed", Standin::CueAccess::Answer::notAllowed, false},
                                           AccessCase{"401", Standin::CueAccess::Answer::unauthorized, false},
                                           AccessCase{"403", Standin::CueAccess::Answer::forbidden, false},
                                           AccessCase{"500", Standin::CueAccess::Answer::serverError, true},
                                           AccessCase{"unreadable", Standin::CueAccess::Answer::unreadable, true}),
                         [](const auto &info) {
                             QString name = QString::fromUtf8(info.param.name);
                             // GoogleTest accepts no spaces in the names of parameterised tests,
                             // so "not allowed" becomes "not_allowed".
                             name.replace(u' ', u'_');
                             return name.toStdString();
                         });

TEST_F(SpotterPanelFixture, AnUnreachableServiceKeepsSpotterArmed)
{
    // A server of its own, held by pointer, so that it can be taken down in the middle of the test
    // while the fixture's server stays up.
    auto gone = std::make_unique<Standin::StandinServer>();
    ASSERT_NE(gone->start(), 0);
    Standin::installCueAccess(*gone, Standin::bearerOwner("t", QStringLiteral("usr_ada")));
    make(Backend::BaseUrls::at(gone->baseUrl()));
    // Signs in while the server still answers. What is checked later is that an earned permission
    // survives silence, not that silence grants one.
    Testing::runTask(spotter->signedIn());
    ASSERT_TRUE(spotter->armed());
    spotter->show();
    gone.reset(); // nobody answers any more
    Testing::runTask(spotter->refreshAccess());
    EXPECT_TRUE(spotter->armed());
    EXPECT_TRUE(spotter->allowed());
    EXPECT_TRUE(spotter->visible());
}

TEST_F(SpotterPanelFixture, SwitchingOffDisarmsAndOnArmsWithoutAsking)
{
    Testing::runTask(spotter->signedIn());
    // Noted after the sign-in, to show further down that switching on again used the remembered
    // permission and sent no new request.
    const int requests = access->requests;
    spotter->open(false);
    spotter->store()->setInput(QStringLiteral("draft"));
    spotter->setOn(false);
    EXPECT_FALSE(spotter->armed());
    EXPECT_FALSE(spotter->visible());
    EXPECT_TRUE(hotKeys.held.isEmpty());
    EXPECT_TRUE(spotter->store()->input().isEmpty());
    spotter->setOn(true);
    EXPECT_TRUE(spotter->armed());
    // Toggle and listen only, because the panel is hidden and the ask key is held just while it is
    // shown.
    EXPECT_EQ(hotKeys.held.size(), 2);
    EXPECT_EQ(access->requests, requests);
    // Arming again keeps one grab per action.
    const int grabs = hotKeys.grabs;
    Testing::runTask(spotter->refreshAccess());
    EXPECT_EQ(hotKeys.grabs, grabs);

    // Signing out forgets the permission, whereas switching off kept it and could arm again
    // without asking.
    spotter->signedOut();
    EXPECT_FALSE(spotter->allowed());
    EXPECT_TRUE(hotKeys.held.isEmpty());
}

TEST_F(SpotterPanelFixture, ACombinationAnotherClientHoldsIsLeftOutSilently)
{
    // This is the default combination of toggle. Failing to get it neither disarms Spotter nor
    // stops the listen key from being taken.
    hotKeys.taken = {{42, SpotterShortcut::super}};
    Testing::runTask(spotter->signedIn());
    EXPECT_TRUE(spotter->armed());
    EXPECT_EQ(held(), QSet<int>{SpotterController::hotKeyId(SpotterAction::listen)});
}

TEST_F(SpotterPanelFixture, EachActivationWhileSignedInChecksAccessAgain)
{
    Platform::Sim::SimApplicationHost host;
    spotter->setHost(&host);
    // Sent before any sign-in, when there is no user whose access could be checked.
    emit host.becameActive(); // signed out: nothing asked
    EXPECT_EQ(access->requests, 0);
    Testing::runTask(spotter->signedIn());
    ASSERT_EQ(access->requests, 1);
    access->script(Standin::CueAccess::Answer::notAllowed);
    emit host.becameActive();
    ASSERT_TRUE(Testing::waitUntil([&] { return !spotter->armed(); }));
    EXPECT_EQ(access->requests, 2);
    spotter->signedOut();
    Testing::runTask(spotter->signedIn()); // installed again, once
    emit host.becameActive();
    // One request came from each of the two sign-ins and one from each activation while signed in,
    // which makes four. The scripted refusal served a single answer, so the later checks allow
    // again.
    ASSERT_TRUE(Testing::waitUntil([&] { return access->requests == 4; }));
    EXPECT_TRUE(spotter->armed());
}

// The guided tour in the controller: what starts it, what the user's
// actions report to it, and what ends it.
class SpotterTourFixture : public SpotterPanelFixture {
public:
    // The cases' set-up reaches these.
    using SpotterPanelFixture::access;
    using SpotterPanelFixture::defaults;
    using SpotterPanelFixture::make;
    using SpotterPanelFixture::server;
    using SpotterPanelFixture::settings;
    using SpotterPanelFixture::spotter;

protected:
    using Step = SpotterLearnFlow::Step;
    using Phase = SpotterLearnFlow::Phase;
    void SetUp() override
    {
        // Set before the base set-up builds the controller, so that a completed onboarding is in
        // place from the start.
        defaults.set(QStringLiteral("onboardingDone"), true);
        SpotterPanelFixture::SetUp();
    }
    // Signed in and allowed: the access check offers the tour, which starts
    // once the user opens the panel (here from the tray).
    void startTour()
    {
        Testing::runTask(spotter->signedIn());
        ASSERT_FALSE(spotter->learning());
        ASSERT_FALSE(spotter->visible());
        // The offer alone shows nothing. It is the user's opening of the panel that turns it into
        // a running tour.
        spotter->show();
        ASSERT_TRUE(spotter->learning());
    }
    void goTo(Step step)
    {
        // Goes forward only, and stops if the tour ends on the way. For a step already passed, the
        // tests use learnBack() instead.
        while (spotter->learn() && spotter->learn()->step != step)
            spotter->learnNext();
    }
    // Like phase(), this reads the running tour directly, so there has to be one.
    Step step() const { return spotter->learn()->step; }
    Phase phase() const { return spotter->learn()->phase; }
    Platform::Sim::SimEdgeRecord *panel() { return panels.last(); }
};

// The block runs after the fixture is set up and before the sign-in, so it breaks a single
// condition of an otherwise complete offer.
struct OfferCase {
    const char *name;
    std::function<void(SpotterTourFixture &)> block;
};

class SpotterOffer : public SpotterTourFixture, public ::testing::WithParamInterface<OfferCase> {};

TEST_F(SpotterTourFixture, TheOfferedTourWaitsOffScreenForTheUserToOpenThePanel)
{
    Testing::runTask(spotter->signedIn());
    // Signing in again offers it again; nothing is shown or made.
    Testing::runTask(spotter->signedIn());
    EXPECT_FALSE(spotter->visible());
    EXPECT_FALSE(spotter->learning());
    // The panel is made on first use, so there may be no record yet to look at; hence the test for
    // emptiness comes first.
    EXPECT_TRUE(panels.made.isEmpty() || !panels.last()->shown);
    // The shortcut opens the panel on the tour's first step.
    spotter->perform(SpotterAction::toggle);
    EXPECT_TRUE(spotter->visible());
    ASSERT_TRUE(spotter->learning());
    // A default-constructed flow is a tour at its beginning, so the comparison covers step, phase,
    // moves and picked mode together.
    EXPECT_EQ(*spotter->learn(), SpotterLearnFlow{});
    EXPECT_TRUE(spotter->expanded());
}

TEST_F(SpotterTourFixture, TheAccessCheckOffersTheTourShownOpenAndKey)
{
    startTour();
    EXPECT_EQ(*spotter->learn(), SpotterLearnFlow{});
    EXPECT_TRUE(spotter->visible());
    EXPECT_TRUE(spotter->expanded());
    EXPECT_EQ(panel()->keyRequests, 1);
    EXPECT_EQ(spotter->focusToken(), 0); // the field does not take the keyboard
}

TEST_P(SpotterOffer, EachConditionAloneKeepsTheTourAway)
{
    GetParam().block(*this);
    Testing::runTask(spotter->signedIn());
    // Offers the tour directly as well, so the condition has to hold for both ways in and not just
    // for the access check.
    spotter->offerGuide();
    if (spotter->learning()) {
        // The running tour was left where it was.
        EXPECT_EQ(step(), Step::permissions);
    } else {
        EXPECT_FALSE(spotter->visible());
        // Nor does opening the panel start one.
        spotter->show();
        EXPECT_FALSE(spotter->learning());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, SpotterOffer,
    ::testing::Values(OfferCase{"not_allowed",
                                [](SpotterTourFixture &f) {
                                    f.access->script(Standin::CueAccess::Answer::notAllowed);
                                }},
                      OfferCase{"switched_off", [](SpotterTourFixture &f) { f.settings.setSpotterOn(false); }},
                      OfferCase{"learned",
                                [](SpotterTourFixture &f) {
                                    f.defaults.set(QStringLiteral("cueLearned"), true);
                                    // The learned flag is read when the controller is built, so it
                                    // has to be made again to notice the change. The onboarding
                                    // flag of the next case takes effect without that.
                                    f.make(Backend::BaseUrls::at(f.server.baseUrl()));
                                }},
                      OfferCase{"not_onboarded",
                                [](SpotterTourFixture &f) { f.defaults.set(QStringLiteral("onboardingDone"), false); }},
                      OfferCase{"running",
                                [](SpotterTourFixture &f) {
                                    f.spotter->startLearning();
                                    f.spotter->learnNext();
                                }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SpotterTourFixture, StartingAgainReplacesARunningTour)
{
    startTour();
    goTo(Step::move);
    // Leaves a picked mode behind in addition to the later step, so the comparison shows that
    // nothing of the old tour is carried over.
    spotter->learnPick(spotter->modes()->modes().first());
    spotter->startLearning();
    EXPECT_EQ(*spotter->learn(), SpotterLearnFlow{});
    EXPECT_TRUE(spotter->visible() && spotter->expanded());
}

TEST_F(SpotterTourFixture, ToggleMoveAskAndListenReportToTheTourOnly)
{
    startTour();
    const int toggle = SpotterController::hotKeyId(SpotterAction::toggle);
    const int listen = SpotterController::hotKeyId(SpotterAction::listen);

    // Toggling on another step hides and shows but changes nothing.
    hotKeys.press(toggle);
    EXPECT_FALSE(spotter->visible());
    hotKeys.press(toggle);
    EXPECT_TRUE(spotter->visible());
    EXPECT_EQ(*spotter->learn(), SpotterLearnFlow{});

    goTo(Step::showHide);
    int keys = panel()->keyRequests;
    // This step needs both halves: hiding brings it to the middle, and showing again completes it.
    hotKeys.press(toggle);
    EXPECT_FALSE(spotter->visible());
    EXPECT_EQ(phase(), Phase::middle);
    EXPECT_EQ(panel()->keyRequests, keys); // hidden: not made key
    hotKeys.press(toggle);
    EXPECT_TRUE(spotter->visible());
    EXPECT_TRUE(spotter->expanded()); // back open, on the tour's card
    EXPECT_EQ(phase(), Phase::done);
    EXPECT_EQ(panel()->keyRequests, keys + 1);

    // Moves count through the tour's own rule: a third is ignored, and
    // the panel still moves and keeps its place.
    goTo(Step::move);
    const quint32 cmd = SpotterShortcut::super;
    EXPECT_TRUE(spotter->handleLocal(123, cmd));
    EXPECT_EQ(phase(), Phase::middle);
    EXPECT_TRUE(spotter->handleLocal(123, cmd));
    EXPECT_EQ(phase(), Phase::done);
    const QRect before = panel()->frame();
    EXPECT_TRUE(spotter->handleLocal(123, cmd));
    // The tour stops counting at two, while the panel goes on moving, as the next two checks show.
    EXPECT_EQ(spotter->learn()->moves, 2);
    EXPECT_EQ(panel()->frame(), before.translated(-80, 0));
    // Three moves of 80 to the left of 720 leave the anchor at 480.
    EXPECT_EQ(standard.doubleValue(QStringLiteral("cueAnchorX")), 720 - 240);

    // Asking during the tour sends nothing; asking again changes nothing.
    goTo(Step::ask);
    spotter->store()->setInput(QString());
    // Closed first, so that the ask key has to open the card by itself.
    spotter->collapse();
    spotter->perform(SpotterAction::ask);
    EXPECT_TRUE(spotter->expanded());
    EXPECT_EQ(phase(), Phase::done);
    spotter->perform(SpotterAction::ask);
    EXPECT_EQ(phase(), Phase::done);
    // Spelled out in full because Phase means the tour's phase inside this fixture. The store
    // staying idle shows that no question was sent.
    EXPECT_EQ(spotter->store()->phase(), SpotterStore::Phase::idle());

    // Listening during the tour shows the panel and starts nothing.
    goTo(Step::listen);
    spotter->hide();
    // The first press shows the hidden panel and brings the step to the middle, the second
    // completes it, and the third changes nothing.
    hotKeys.press(listen);
    EXPECT_TRUE(spotter->visible() && spotter->expanded());
    EXPECT_FALSE(spotter->listening());
    EXPECT_EQ(phase(), Phase::middle);
    hotKeys.press(listen);
    hotKeys.press(listen);
    EXPECT_EQ(phase(), Phase::done);
    EXPECT_FALSE(spotter->listening());

    // Hiding any other way reports nothing.
    spotter->learnBack();
    // Three steps back lead from listen over ask and move to showHide, whose earlier "done" has
    // been reset to the start.
    spotter->learnBack();
    spotter->learnBack();
    ASSERT_EQ(step(), Step::showHide);
    // Two Escapes, one to close the card and one to hide the panel. Hidden this way, the panel
    // does not advance the step as the toggle key would.
    EXPECT_TRUE(spotter->handleLocal(53, 0));
    EXPECT_TRUE(spotter->handleLocal(53, 0));
    EXPECT_FALSE(spotter->visible());
    EXPECT_EQ(phase(), Phase::start);
}

TEST_F(SpotterTourFixture, NextAndBackMakeThePanelKeyAndThePickSurvives)
{
    startTour();
    const int keys = panel()->keyRequests;
    spotter->learnBack(); // nothing before the welcome
    EXPECT_EQ(step(), Step::welcome);
    // A step back that goes nowhere does not ask for the keyboard either, while a real change of
    // step does so once.
    EXPECT_EQ(panel()->keyRequests, keys);
    spotter->learnNext();
    EXPECT_EQ(step(), Step::permissions);
    EXPECT_EQ(panel()->keyRequests, keys + 1);
    spotter->learnBack();
    EXPECT_EQ(step(), Step::welcome);
    EXPECT_EQ(panel()->keyRequests, keys + 2);
    spotter->learnNext();

    goTo(Step::modes);
    const QList<SpotterMode> modes = spotter->modes()->modes();
    ASSERT_GE(modes.size(), 2);
    QSignalSpy selected(spotter->modes(), &SpotterModeStore::selectedIDChanged);
    spotter->learnPick(modes[1]);
    EXPECT_EQ(spotter->modes()->selectedID(), modes[1].id);
    EXPECT_EQ(spotter->learn()->pickedMode, modes[1].name);
    // Picking the selected mode again publishes nothing yet names it.
    spotter->learnPick(modes[0]);
    spotter->learnPick(modes[0]);
    // Two signals from three picks: "general" was selected at first, so picking the second mode
    // and returning are changes and the repeat is not. The tour still records the name from the
    // repeat.
    EXPECT_EQ(selected.count(), 2);
    EXPECT_EQ(spotter->learn()->pickedMode, modes[0].name);
    spotter->learnNext();
    // Leaving the step and coming back resets its progress, but the name of the picked mode has to
    // outlive that.
    spotter->learnBack();
    EXPECT_EQ(spotter->learn()->pickedMode, modes[0].name);
}

TEST_F(SpotterTourFixture, FinishingRemembersItAndOpensFocused)
{
    startTour();
    QSignalSpy learned(spotter.get(), &SpotterController::learnedChanged);
    const int keys = panel()->keyRequests;
    spotter->finishLearning();
    EXPECT_FALSE(spotter->learning());
    EXPECT_TRUE(spotter->learned());
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("cueLearned")));
    EXPECT_TRUE(spotter->visible() && spotter->expanded());
    EXPECT_EQ(spotter->focusToken(), 1);
    EXPECT_EQ(panel()->keyRequests, keys + 1);
    spotter->startLearning();
    spotter->finishLearning();
    // Finishing a repeated tour does not signal again, because the flag was already set the first
    // time.
    EXPECT_EQ(learned.count(), 1);

    // A later run starts learned and is not offered the tour again.
    make(Backend::BaseUrls::at(server.baseUrl()));
    // Known before any sign-in, since the flag is read from the defaults while the controller is
    // being built.
    EXPECT_TRUE(spotter->learned());
    Testing::runTask(spotter->signedIn());
    EXPECT_FALSE(spotter->learning());
}

struct DropCase {
    const char *name;
    std::function<void(SpotterTourFixture &)> drop;
};

class SpotterTourDrop : public SpotterTourFixture, public ::testing::WithParamInterface<DropCase> {};

TEST_P(SpotterTourDrop, DropsTheTourAndHidesWhileLearnedStays)
{
    startTour();
    GetParam().drop(*this);
    EXPECT_FALSE(spotter->learning());
    EXPECT_FALSE(spotter->visible());
    EXPECT_FALSE(spotter->learned());
    // Checks that nothing was written at all, and not just that the value is false: a dropped tour
    // must leave no trace that would count as learned.
    EXPECT_FALSE(defaults.contains(QStringLiteral("cueLearned")));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SpotterTourDrop,
    ::testing::Values(DropCase{"switched_off", [](SpotterTourFixture &f) { f.spotter->setOn(false); }},
                      DropCase{"signed_out", [](SpotterTourFixture &f) { f.spotter->signedOut(); }},
                      DropCase{"refused",
                               [](SpotterTourFixture &f) {
                                   // The sign-in inside startTour() needed an answer that allows,
                                   // so the refusal is scripted only once the tour runs.
                                   f.access->script(Standin::CueAccess::Answer::notAllowed);
                                   Testing::runTask(f.spotter->refreshAccess());
                               }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SpotterTourFixture, SwitchingOnAgainOffersTheUnfinishedTourAgain)
{
    startTour();
    goTo(Step::ask);
    spotter->setOn(false);
    // Switching on makes the offer by itself with no new sign-in. The old tour was dropped with
    // its step, so the next one does not resume at ask.
    spotter->setOn(true);
    // Offered, it waits for the panel to be opened, then starts over.
    EXPECT_FALSE(spotter->learning());
    EXPECT_FALSE(spotter->visible());
    spotter->show();
    ASSERT_TRUE(spotter->learning());
    EXPECT_EQ(step(), Step::welcome);
    EXPECT_TRUE(spotter->visible());
}

// What the settings do around a recording: let go of the hot keys, record
// with the panel's keys standing aside, hold the new map when it ends.
TEST_F(SpotterPanelFixture, ARecordedShortcutIsHeldWhenTheRecordingEndsAndKeptForTheNextStart)
{
    Platform::Keys::FakeLocalKeyMonitor monitor;
    int recorders = 0; // how many key recorders record now
    SpotterController::Deps withKeys = deps();
    withKeys.localKeys = &monitor;
    // Lets the controller ask whether a recording is going on, so its own panel keys can stand
    // aside. The counter is shared with the recorder's callback below.
    withKeys.recordingKeys = [&] { return recorders > 0; };
    spotter->setDeps(withKeys);
    Testing::runTask(spotter->signedIn());
    const int toggle = SpotterController::hotKeyId(SpotterAction::toggle);
    const int listen = SpotterController::hotKeyId(SpotterAction::listen);
    const int ask = SpotterController::hotKeyId(SpotterAction::ask);
    spotter->open(true);
    // Marks the panel as having the keyboard, so that its keys would be in play if no recording
    // were running.
    panels.last()->key = true;

    const auto superKey = [](int code, Platform::Keys::Modifiers flags = Platform::Keys::Modifier::super) {
        Platform::Keys::RawKeyEvent e;
        e.key = code == 53 ? Platform::Keys::Key::escape : Platform::Keys::Key::other;
        e.shortcutCode = code;
        e.modifiers = flags;
        return e;
    };
    // The recorder reports changes to the count, not a plain on or off.
    SpotterKeyRecorder recorder(monitor, [&](int delta) { recorders += delta; });
    const auto record = [&](SpotterAction action) {
        // Held combinations are let go first, so that one of them can be pressed as the new
        // shortcut. The callback passed to start() takes the keys again, by then with the new map.
        spotter->releaseKeys();
        EXPECT_TRUE(hotKeys.held.isEmpty());
        recorder.start(action, spotter->keys(), [&] { spotter->armKeys(); });
    };
    record(SpotterAction::toggle);
    // Super+Left would move the panel; while recording it is the new shortcut.
    const QRect before = panels.last()->frame();
    EXPECT_FALSE(monitor.send(superKey(123)));
    EXPECT_EQ(panels.last()->frame(), before);
    EXPECT_FALSE(recorder.recording());
    EXPECT_EQ(hotKeys.held.value(toggle), (Platform::Sim::SimHotKeys::Combo{123, SpotterShortcut::super}));
    // Three, because the panel is open and the ask key is held along with toggle and listen.
    EXPECT_EQ(hotKeys.held.size(), 3);
    EXPECT_EQ(spotter->label(SpotterAction::toggle), QStringLiteral("Super+Left"));

    // Listen's combination for ask: the two swap and both stay held.
    record(SpotterAction::ask);
    EXPECT_FALSE(monitor.send(superKey(42, Platform::Keys::Modifier::super | Platform::Keys::Modifier::shift)));
    // Ask takes the combination just sent, and listen receives ask's former one. Without the swap
    // two actions would claim the same keys, and one of them would be left without a grab.
    EXPECT_EQ(hotKeys.held.value(ask), (Platform::Sim::SimHotKeys::Combo{42, 0x300}));
    EXPECT_EQ(hotKeys.held.value(listen), (Platform::Sim::SimHotKeys::Combo{36, SpotterShortcut::super}));

    // Escape ends a recording without a change, and the keys are held again.
    record(SpotterAction::listen);
    EXPECT_FALSE(monitor.send(superKey(53, {})));
    EXPECT_TRUE(spotter->visible()); // the panel did not take the Escape
    EXPECT_EQ(hotKeys.held.size(), 3);

    // The map comes back with the next start of the app.
    make(Backend::BaseUrls::at(server.baseUrl()));
    EXPECT_EQ(spotter->label(SpotterAction::toggle), QStringLiteral("Super+Left"));
    EXPECT_EQ(spotter->label(SpotterAction::listen), QStringLiteral("Super+Return"));
    Testing::runTask(spotter->signedIn());
    EXPECT_EQ(hotKeys.held.value(toggle), (Platform::Sim::SimHotKeys::Combo{123, SpotterShortcut::super}));
    spotter->resetKeys();
    // Resetting takes effect at once on the held keys, with no new sign-in or restart, and undoes
    // both the new toggle shortcut and the swap.
    EXPECT_EQ(hotKeys.held.value(toggle), (Platform::Sim::SimHotKeys::Combo{42, SpotterShortcut::super}));
    EXPECT_EQ(hotKeys.held.value(listen), (Platform::Sim::SimHotKeys::Combo{42, 0x300}));
}
