// The call card's controller with the fake clock, scripted screens and
// pointer, and recorded panels.

#include "Features/Meetings/CallPromptController.h"
#include "MeetingSnapshotBuilder.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/SimFloatingPanels.h"
#include "Platform/Sim/SimScreens.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

using namespace Velto;
using namespace Velto::Testing;
using Kind = CallPromptModel::Kind;
using namespace std::chrono_literals;

namespace {

// The id doubles as the suppression id, and it is what the recorded callbacks print, so tests can
// tell two cards apart by it.
MeetingCandidate zoomMeeting(QString id = QStringLiteral("zoom-1"))
{
    MeetingCandidate c;
    c.id = id;
    c.platform = MeetingPlatform::zoom;
    c.appName = QStringLiteral("zoom.us");
    c.sourceAppId = zoom;
    c.suppressionID = id;
    return c;
}

// The clock comes first because the screens and the ticker are built on it. The controller is
// declared after the doubles it points to, so it is destroyed before them.
struct CardFixture : ::testing::Test {
    Platform::Sim::FakeClock clock;
    Platform::Sim::SimScreenSource screens{clock};
    Platform::Sim::SimTicker ticker{clock};
    Platform::Sim::SimFloatingPanels panels;
    bool denied = false;
    std::unique_ptr<CallPromptController> controller;
    QStringList calls;

    void SetUp() override
    {
        // Two screens side by side; y up, the primary's bottom at 0; each
        // loses 25 points at its top to a panel.
        screens.list = {Platform::ScreenInfo{0, QRectF(0, 0, 1440, 900), 1, QRectF(0, 0, 1440, 875)},
                        Platform::ScreenInfo{1, QRectF(1440, 0, 1920, 1080), 1, QRectF(1440, 0, 1920, 1055)}};
        screens.setPointer(QPointF(100, 100));
        CallPromptController::Deps deps;
        deps.clock = &clock;
        deps.screens = &screens;
        deps.ticker = &ticker;
        deps.panels = &panels;
        // Reads the field when asked rather than copying it, so a test can still change the answer
        // after SetUp, as long as it does so before presenting the card.
        deps.systemAudioDenied = [this] { return denied; };
        // Only Zoom has an icon here; for other applications the badge has to fall back to the
        // platform.
        deps.icons = [](const QString &id) -> std::optional<QString> {
            return id == zoom ? std::optional(QStringLiteral("zoom")) : std::nullopt;
        };
        controller = std::make_unique<CallPromptController>(std::move(deps));
        // Builds a recorder that appends a line such as "record zoom-1". The captured pointer
        // stays valid because the words passed in are string literals. The recorders never hide
        // the card, so a card that disappears was hidden by the controller itself.
        const auto note = [this](const char *what) {
            return [this, what](const MeetingCandidate &c) { calls.append(QString::fromLatin1(what) + u' ' + c.id); };
        };
        controller->onRecord = note("record");
        controller->onDismiss = note("dismiss");
        controller->onTimeout = note("timeout");
        controller->onStop = note("stop");
    }
    /// The card itself (the panel less its margin), y up.
    QRectF card() const { return controller->frame()->adjusted(24, 24, -24, -24); }
};

} // namespace

struct AnswerCase {
    const char *name;
    Kind kind;
    bool test;
    CallPromptController::Answer answer;
    const char *callback; ///< "" for none
    bool hides;
};

class CallPromptAnswers : public CardFixture, public ::testing::WithParamInterface<AnswerCase> {};

// Presents one card, gives one answer, and checks both effects: which callback ran, with which
// call, and whether the controller took the card down by itself.
TEST_P(CallPromptAnswers, FollowTheTableOfKinds)
{
    const AnswerCase &a = GetParam();
    controller->present(zoomMeeting(), a.kind, a.test);
    controller->answer(a.answer);
    EXPECT_EQ(calls,
              a.callback[0] ? QStringList{QString::fromLatin1(a.callback) + QStringLiteral(" zoom-1")} : QStringList{});
    // The model is gone as soon as a card is hidden, even while its panel still plays the exit, so
    // no time has to pass before this check.
    EXPECT_EQ(controller->model() == nullptr, a.hides);
}

using A = CallPromptController::Answer;
// A real question reports all four answers and stays up, leaving it to the receiver to hide it.
// Test and started cards close by themselves on "not now" and on time-out, and report neither.
// Stop is reported for every kind and closes none. Record closes only the test card.
INSTANTIATE_TEST_SUITE_P(Kinds, CallPromptAnswers,
                         ::testing::Values(AnswerCase{"testRecord", Kind::ask, true, A::record, "record", true},
                                           AnswerCase{"testNotNow", Kind::ask, true, A::notNow, "", true},
                                           AnswerCase{"testStop", Kind::ask, true, A::stop, "stop", false},
                                           AnswerCase{"testTimeout", Kind::ask, true, A::timeout, "", true},
                                           AnswerCase{"startedRecord", Kind::started, false, A::record, "record",
                                                      false},
                                           AnswerCase{"startedNotNow", Kind::started, false, A::notNow, "", true},
                                           AnswerCase{"startedStop", Kind::started, false, A::stop, "stop", false},
                                           AnswerCase{"startedTimeout", Kind::started, false, A::timeout, "", true},
                                           AnswerCase{"askRecord", Kind::ask, false, A::record, "record", false},
                                           AnswerCase{"askNotNow", Kind::ask, false, A::notNow, "dismiss", false},
                                           AnswerCase{"askStop", Kind::ask, false, A::stop, "stop", false},
                                           AnswerCase{"askTimeout", Kind::ask, false, A::timeout, "timeout", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Positions are worked out with y up, while panels are placed top-down, so both forms are checked.
// The pointer is on the first screen to begin with, at 100, 100.
TEST_F(CardFixture, TheCardStandsAtTheTopRightOfTheScreenUnderThePointer)
{
    controller->present(zoomMeeting(), Kind::ask, false);
    // This is the size of the whole panel, margin included. The panel's right edge therefore lies
    // 24 beyond the card's, at 1454, and its left edge is 1454 less this width.
    const QSizeF size = CallPromptController::emptySize;
    // 10 from the right and 8 below the top of the visible area, y up.
    EXPECT_EQ(card().right(), 1440 - 10);
    // With y up, a rectangle's top() is its lower edge, so the height is added to reach the upper
    // one: 875 - 8 = 867.
    EXPECT_EQ(card().top() + card().height(), 875 - 8);
    // In the windowing system's top-down terms the panel's top is 25 + 8 - 24.
    EXPECT_EQ(panels.made.last()->frame,
              QRect(1440 - 10 - int(size.width()) + 24, 25 + 8 - 24, int(size.width()), int(size.height())));
    EXPECT_TRUE(panels.made.last()->shown);

    // On the other screen, and it stays there when the pointer moves back.
    screens.setPointer(QPointF(2000, 500));
    controller->present(zoomMeeting(), Kind::started, false);
    const QRectF started = card();
    // The second screen ends at 3360. Less the 10 of the usual gap and the 342 kept free for the
    // column, the card's right edge is at 3008.
    EXPECT_EQ(started.right(), 1440 + 1920 - 10 - 342) << "a started card stands beside the live-words column";
    screens.setPointer(QPointF(100, 100));
    // Gives the ticker time to run, so that a card following the pointer would have moved by now.
    clock.advance(1s);
    EXPECT_EQ(card(), started);
}

TEST_F(CardFixture, HoveringPausesTheCountdownWithoutAJumpAndTheMarginDoesNot)
{
    // As the detector does, the time-out hides the card.
    controller->onTimeout = [this](const MeetingCandidate &c) {
        calls.append(QStringLiteral("timeout ") + c.id);
        controller->hide();
    };
    controller->present(zoomMeeting(), Kind::ask, false);
    clock.advance(15s);
    // A question lasts 30 seconds, so 15 leave half.
    EXPECT_NEAR(controller->model()->remaining(), 0.5, 0.01);

    screens.setPointer(card().center());
    // Twice the card's whole life: without the pause it would have timed out here.
    clock.advance(60s);
    EXPECT_TRUE(controller->model()->hovering());
    EXPECT_NEAR(controller->model()->remaining(), 0.5, 0.01);

    // The transparent margin is not the card.
    screens.setPointer(QPointF(card().right() + 12, card().center().y()));
    clock.advance(3s);
    EXPECT_FALSE(controller->model()->hovering());
    // Only the 3 seconds off the card count: 18 of 30 are used, which leaves 12, or 0.4. Had the
    // hovered minute been charged afterwards, the card would be gone.
    EXPECT_NEAR(controller->model()->remaining(), 0.4, 0.01) << "no jump for the minute over the card";
    EXPECT_TRUE(calls.isEmpty());
    // Just past the 12 seconds left. The extra 100 ms let a tick fall after the end, and the exact
    // list below shows that the time-out was reported a single time.
    clock.advance(12s + 100ms);
    EXPECT_EQ(calls, QStringList{QStringLiteral("timeout zoom-1")}) << "once";
}

// The pointer is put on the second screen and later on the card itself, and both must be ignored
// while it cannot be tracked: the card stands on the first screen and its 30 seconds run through.
TEST_F(CardFixture, WithoutAPointerToFollowTheCardGoesOnThePrimaryAndNeverPauses)
{
    screens.tracking = false; // Wayland
    screens.setPointer(QPointF(2000, 500));
    controller->present(zoomMeeting(), Kind::ask, false);
    EXPECT_EQ(card().right(), 1440 - 10);
    screens.setPointer(card().center());
    clock.advance(30s + 100ms);
    // The model can still be read after the time-out, because the fixture's recorder does not hide
    // a question. A receiver that hid it would leave a null model here.
    EXPECT_FALSE(controller->model()->hovering());
    EXPECT_EQ(calls.first(), QStringLiteral("timeout zoom-1"));
}

// Checked on both sides of the limit, at 5.9 and 6.1 seconds. The controller removes this card
// without help, since nothing is reported that a receiver could act on.
TEST_F(CardFixture, AStartedCardGoesAfterSixSecondsWithoutACallback)
{
    controller->present(zoomMeeting(), Kind::started, false);
    clock.advance(5900ms);
    ASSERT_TRUE(controller->model());
    clock.advance(200ms);
    EXPECT_FALSE(controller->model());
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(CardFixture, PresentReplacesAtOnceAndHideRemovesThePanelAfterTheExit)
{
    controller->present(zoomMeeting(), Kind::ask, false);
    clock.advance(10s);
    // Held from here on, so that the old panel can still be examined after the next one takes its
    // place as the last made.
    const auto first = panels.made.last();
    controller->present(zoomMeeting(QStringLiteral("zoom-2")), Kind::ask, false);
    EXPECT_TRUE(first->destroyed) << "no exit for a replaced card";
    // The 10 seconds spent on the first card are not carried over; the replacement starts with a
    // full countdown.
    EXPECT_EQ(controller->model()->remaining(), 1.0);
    EXPECT_EQ(controller->visible()->id, QStringLiteral("zoom-2"));
    // Present returns before the card is marked as shown, so the event loop has to run before the
    // model says so.
    EXPECT_TRUE(waitUntil([&] { return controller->model()->shown(); })) << "slides in after present returns";

    const auto second = panels.made.last();
    // A guarded pointer, because the controller lets go of the model at once while the object
    // lives on until the exit is over. It turns null when the model is deleted, which the last
    // check relies on.
    QPointer<CallPromptModel> model = controller->model();
    controller->hide();
    EXPECT_FALSE(controller->model());
    EXPECT_FALSE(controller->visible());
    ASSERT_TRUE(model);
    EXPECT_FALSE(model->shown());
    clock.advance(200ms);
    EXPECT_TRUE(second->shown) << "still playing its exit";
    // This makes 230 ms since the hide. At 200 the panel was still up, so the exit ends between
    // the two.
    clock.advance(30ms);
    EXPECT_FALSE(second->shown);
    EXPECT_TRUE(second->destroyed);
    EXPECT_FALSE(model);
}

// The model is given a new candidate in place, without another call to present, which would start
// the countdown afresh and choose the position again.
TEST_F(CardFixture, ANewCandidateChangesTheWordsNotTheCountdownOrPlace)
{
    controller->present(zoomMeeting(), Kind::ask, false);
    clock.advance(3s);
    const double remaining = controller->model()->remaining();
    const QRectF frame = *controller->frame();
    MeetingCandidate teams = zoomMeeting();
    teams.platform = MeetingPlatform::teams;
    // Qualified because the local variable of the same name hides the application id. The
    // application name is left as zoom.us, so the new title does not come from it.
    teams.sourceAppId = Testing::teams;
    controller->model()->setCandidate(teams);
    EXPECT_EQ(controller->model()->title(), QStringLiteral("Teams call detected"));
    EXPECT_EQ(controller->model()->badgeKey(), QStringLiteral("teams"));
    EXPECT_EQ(controller->model()->remaining(), remaining);
    EXPECT_EQ(*controller->frame(), frame);
}

struct TextCase {
    Kind kind;
    bool test;
    bool denied;
    const char *title;
    const char *line;
    const char *footer;
};

class CallPromptTexts : public CardFixture, public ::testing::WithParamInterface<TextCase> {};

// The denied flag is set before the card is presented, so the wording is right whether it is read
// then or later.
TEST_P(CallPromptTexts, SayWhatTheCardIsFor)
{
    denied = GetParam().denied;
    controller->present(zoomMeeting(), GetParam().kind, GetParam().test);
    EXPECT_EQ(controller->model()->title(), QString::fromUtf8(GetParam().title));
    EXPECT_EQ(controller->model()->line(), QString::fromUtf8(GetParam().line));
    EXPECT_EQ(controller->model()->footer(), QString::fromUtf8(GetParam().footer));
}

// Denied system audio changes only the line of a question, which then no longer promises both
// sides; a started card keeps its own line. A test card differs from a real one in the footer
// alone.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CallPromptTexts,
    ::testing::Values(TextCase{Kind::ask, false, false, "Zoom call detected",
                               "Both sides are recorded on this computer. Stop any time.", "now · Velto"},
                      TextCase{Kind::ask, false, true, "Zoom call detected",
                               "Recorded on this computer. Stop any time.", "now · Velto"},
                      TextCase{Kind::ask, true, false, "Zoom call detected",
                               "Both sides are recorded on this computer. Stop any time.", "A test card · Velto"},
                      TextCase{Kind::started, false, true, "Recording your Zoom call",
                               "Started on its own, as you asked. Stop any time.", "now · Velto"}));

struct BadgeCase {
    const char *name;
    MeetingPlatform platform;
    const char *bundle; ///< "" for none
    bool url;
    BadgeSource expected;
};

class CallSourceBadges : public ::testing::TestWithParam<BadgeCase> {};

// The application id and the room are set only where the row gives them, so an empty bundle means
// no source application at all, not one with an empty id.
TEST_P(CallSourceBadges, ShowTheAppsIconOrTheServicesTile)
{
    const BadgeCase &b = GetParam();
    MeetingCandidate c;
    c.platform = b.platform;
    c.appName = QStringLiteral("App");
    if (b.bundle[0])
        c.sourceAppId = QString::fromLatin1(b.bundle);
    if (b.url)
        c.url = QStringLiteral("room");
    // Installed with an icon: Zoom and Chrome.
    const auto icons = [](const QString &id) -> std::optional<QString> {
        if (id == zoom)
            return QStringLiteral("zoom");
        if (id == chrome)
            return QStringLiteral("google-chrome");
        return std::nullopt;
    };
    EXPECT_EQ(CallSourceBadge::source(c, icons), b.expected);
}

using BK = BadgeSource::Kind;
// The application's icon is used for a native call or an unrecognised service. A known service in
// a browser gets its own tile, as Meet does in Chrome, because the browser's icon would not say
// which call it is. Without an icon for the application, the service's tile is used as well.
INSTANTIATE_TEST_SUITE_P(
    Calls, CallSourceBadges,
    ::testing::Values(
        BadgeCase{"zoomApp", MeetingPlatform::zoom, "us.zoom.xos", false, {BK::app, QStringLiteral("zoom")}},
        BadgeCase{"zoomNotInstalled", MeetingPlatform::zoom, "", false, {BK::platform, QStringLiteral("zoom")}},
        BadgeCase{"meetInBrowser",
                  MeetingPlatform::googleMeet,
                  "com.google.Chrome",
                  true,
                  {BK::platform, QStringLiteral("meet")}},
        BadgeCase{"unknownInBrowser",
                  MeetingPlatform::unknown,
                  "com.google.Chrome",
                  false,
                  {BK::app, QStringLiteral("google-chrome")}},
        BadgeCase{"whatsAppNotInstalled",
                  MeetingPlatform::whatsApp,
                  "net.whatsapp.WhatsApp",
                  false,
                  {BK::platform, QStringLiteral("whatsapp")}}),
    [](const auto &info) { return std::string(info.param.name); });
