/*
 * Checks the model behind the dictation HUD against a clock that moves only when a test moves it,
 * so lingers of many seconds are exact and take no real time. A test sets a state, passes time,
 * then looks at the state name, the offers and the change signals to see what a timed return to
 * idle keeps and clears. The fixture builds the widget on simulated icons and tones and counts how
 * often a tone sink is made. Time must be moved through the fixture's helper wherever woken tasks
 * have to run before the check.
 */
#include "Features/Dictation/HUD/DictationWidget.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/SimAppIcons.h"
#include "Platform/Sim/SimTones.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtTest/QSignalSpy>

using namespace Velto;
using namespace std::chrono_literals;
using W = WidgetState;

TEST(DictationWidget, LingersAreFixedPerStateAndAnErrorStaysToBeRead)
{
    // Lingers are in seconds. An empty optional means the state has no timed return and stays
    // until something else replaces it.
    EXPECT_EQ(DictationWidget::linger(W::Done{}), 4.0);
    EXPECT_EQ(DictationWidget::linger(W::NotTyped{NotTypedReason::refused, 0}), 5.0);
    EXPECT_EQ(DictationWidget::linger(W::NotTyped{NotTypedReason::needsPermission, 0}), 8.0);
    // One character gets the shortest error linger, 2.5 s. The next two cases show it growing with
    // the length: 150 characters give 10 s, while 400 stop at the 12 s ceiling.
    EXPECT_EQ(DictationWidget::linger(W::Error{QStringLiteral("x"), std::nullopt}), 2.5);
    // A long sentence wraps and stays long enough to be read, up to 12 s.
    EXPECT_EQ(DictationWidget::linger(W::Error{QString(150, u'a'), std::nullopt}), 10.0);
    EXPECT_EQ(DictationWidget::linger(W::Error{QString(400, u'a'), std::nullopt}), 12.0);
    // A question still waiting for the user stays until it is answered.
    EXPECT_EQ(DictationWidget::linger(W::Error{QStringLiteral("Click into a field"), std::nullopt, true}),
              std::nullopt);
    EXPECT_EQ(DictationWidget::linger(W::Empty{}), 2.0);
    EXPECT_EQ(DictationWidget::linger(W::Secure{}), 2.0);
    EXPECT_EQ(DictationWidget::linger(W::CapturePermission{}), 3.0);
    EXPECT_EQ(DictationWidget::linger(W::Cancelled{}), 0.25);
    // From here on the states wait for the user or for work still going on, so none may time out
    // by itself.
    EXPECT_EQ(DictationWidget::linger(W::Idle{}), std::nullopt);
    EXPECT_EQ(DictationWidget::linger(W::Armed{}), std::nullopt);
    EXPECT_EQ(DictationWidget::linger(W::Listening{}), std::nullopt);
    EXPECT_EQ(DictationWidget::linger(W::Finishing{}), std::nullopt);
}

namespace {

AppInfo app(const QString &name, const QString &appId, qint32 pid)
{
    return AppInfo{name, appId, pid};
}

// The default argument gives a receipt without an application, which is enough for the tests that
// look only at timing and offers.
W done(const AppInfo &a = {})
{
    return W::Done{DoneInfo{a, 2, true, false, 0, false, QStringLiteral("hi there")}};
}

// Holds the doubles a widget points to and the counters its callbacks write. The widget gets raw
// pointers to the clock and icons, so those must outlive it.
class DictationWidgetTest : public ::testing::Test {
protected:
    // Builds a fresh widget and drops the one before it, so a reference from an earlier call is
    // dead after the next. The clock is not reset and runs on across widgets.
    DictationWidget &make(bool sounds = true)
    {
        DictationWidget::Deps deps;
        deps.clock = &clock;
        deps.icons = &icons;
        deps.makeTones = [this]() -> std::unique_ptr<Platform::ToneOutput> {
            // Counts calls of the factory, which lets tests prove that the sink is made late and
            // only once.
            ++sinksMade;
            auto out = std::make_unique<Platform::Sim::SimTones>();
            // Ownership leaves with the returned pointer. This raw copy only lets a test read what
            // was played, and is valid no longer than the sink itself.
            tones = out.get();
            return out;
        };
        // The parameter is captured by value because the lambda outlives this call, while soundsOn
        // is read through the fixture each time the widget asks.
        deps.soundsEnabled = [this, sounds] { return sounds && soundsOn; };
        widget = std::make_unique<DictationWidget>(std::move(deps));
        widget->setHint(QStringLiteral("Hold Right Alt to dictate"));
        return *widget;
    }
    /// Moves the clock and lets woken tasks run.
    void pass(std::chrono::milliseconds by)
    {
        clock.advance(by);
        // Handling one event can post another, for instance when a resumed task wakes a second
        // one, so a single round might leave work undone.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    Platform::Sim::FakeClock clock;
    Platform::Sim::SimAppIcons icons;
    Platform::Sim::SimTones *tones = nullptr;
    int sinksMade = 0;
    bool soundsOn = true;
    // Declared last so that it is destroyed first, while the clock and icons it points to still
    // exist.
    std::unique_ptr<DictationWidget> widget;
};

} // namespace

TEST_F(DictationWidgetTest, TimedReturnsToIdleFollowTheLastSet)
{
    // Times count from the start of the case, not from the step before, and must not decrease
    // within a case.
    struct Step {
        qint64 atMs;
        std::optional<W> set; ///< none: only look
        const char *shown;
    };
    struct Case {
        const char *name;
        QList<Step> steps;
    };
    // Each timed case looks 1 ms before the end and again at the end. The repeated done shows that
    // the old timer is dropped: set at 0 and 3000, it ends at 3000 + 4000 = 7000, not at 4000.
    const Case cases[] = {
        {"done lingers 4 s", {{0, done(), "done"}, {3999, {}, "done"}, {4000, {}, "idle"}}},
        {"listening 2 s after done stays",
         {{0, done(), "done"}, {2000, W::Listening{}, "listening"}, {6000, {}, "listening"}}},
        {"a repeated done restarts its linger",
         {{0, done(), "done"}, {3000, done(), "done"}, {6999, {}, "done"}, {7000, {}, "idle"}}},
        {"cancelled is brief", {{0, W::Cancelled{}, "cancelled"}, {249, {}, "cancelled"}, {250, {}, "idle"}}},
        {"armed stays", {{0, W::Armed{}, "armed"}, {60000, {}, "armed"}}},
        {"refused not-typed 5 s",
         {{0, W::NotTyped{NotTypedReason::refused, 0}, "notTyped"}, {4999, {}, "notTyped"}, {5000, {}, "idle"}}},
        {"not-typed for a permission 8 s",
         {{0, W::NotTyped{NotTypedReason::needsPermission, 0}, "notTyped"},
          {7999, {}, "notTyped"},
          {8000, {}, "idle"}}},
    };
    for (const auto &c : cases) {
        auto &w = make();
        int idles = 0;
        // Installed after make() has set the hint, so only returns to idle caused by the steps are
        // counted.
        w.onIdle = [&] { ++idles; };
        qint64 now = 0;
        for (const auto &step : c.steps) {
            // Turns the absolute time into a distance: steps at 0, 3999 and 4000 move the clock by
            // 0, 3999 and 1 ms.
            pass(std::chrono::milliseconds(step.atMs - now));
            now = step.atMs;
            if (step.set)
                w.set(*step.set);
            EXPECT_EQ(w.stateName(), QLatin1String(step.shown)) << c.name << " at " << step.atMs;
        }
        // Cases that end in a lasting state skip this. For the others a count of one also proves
        // that a replaced linger did not fire a second return.
        if (w.isIdle()) {
            EXPECT_EQ(w.state().as<W::Idle>()->hint, w.hint()) << c.name;
            EXPECT_EQ(idles, 1) << c.name;
        }
    }
}

TEST_F(DictationWidgetTest, AHintChangeShowsAtOnceWhileIdleAndWaitsOtherwise)
{
    auto &w = make();
    QSignalSpy changed(&w, &DictationWidget::stateChanged);
    w.set(W::Cancelled{});
    pass(100ms);
    w.setHint(QStringLiteral("Hold Alt to dictate"));
    EXPECT_EQ(w.stateName(), "cancelled") << "nothing changes on screen until idle";
    // 100 + 150 ms reaches the 250 ms linger of cancelled. The idle state must then carry the hint
    // set meanwhile, not the one from make().
    pass(150ms);
    EXPECT_EQ(w.state(), W(W::Idle{QStringLiteral("Hold Alt to dictate")}));
    // Forgets the signals of the cancelled state and its return, so the counts below belong to the
    // hint changes alone.
    changed.clear();
    w.setHint(QStringLiteral("Press Alt+Space to dictate"));
    EXPECT_EQ(w.state(), W(W::Idle{QStringLiteral("Press Alt+Space to dictate")}));
    EXPECT_EQ(changed.count(), 1);
    w.setHint(QStringLiteral("Press Alt+Space to dictate"));
    EXPECT_EQ(changed.count(), 1) << "the same hint notifies nobody";
}

TEST_F(DictationWidgetTest, OffersLiveOnlyOnTheDoneReceipt)
{
    auto &w = make();
    // Offers made in any state but done are dropped, not kept for a later receipt. Finishing
    // stands for those states here.
    w.set(W::Finishing{});
    w.offerAsSaid(QStringLiteral("as said"));
    w.offerLetters({QStringLiteral("Hindi letters"), std::nullopt});
    EXPECT_FALSE(w.asSaid());
    EXPECT_FALSE(w.lettersOffer());

    w.set(done());
    w.offerAsSaid(QString());
    EXPECT_FALSE(w.asSaid()) << "an empty text is no offer";
    w.offerAsSaid(QStringLiteral("as said"));
    EXPECT_EQ(w.asSaid(), QStringLiteral("as said"));
    w.takeAsSaid();
    EXPECT_FALSE(w.asSaid());

    // A letters offer without a note leaves the done linger as it is.
    w.offerLetters({QStringLiteral("Hindi letters"), std::nullopt});
    // The clock has not moved since done was set, so this is exactly its 4 s. Had the offer
    // prolonged the receipt, it would not be idle yet.
    pass(4000ms);
    EXPECT_TRUE(w.isIdle());
    EXPECT_FALSE(w.lettersOffer()) << "the timed return clears the offers";

    // With a note the receipt stays 5.5 s from the offer.
    w.set(done());
    pass(1000ms);
    w.offerLetters({QStringLiteral("Hindi letters"), QStringLiteral("Notes types in Hindi letters")});
    // The offer came 1 s after done, so the receipt ends at 1000 + 5500 = 6500 ms. Without the
    // note it would have gone at 4000 ms.
    pass(5499ms);
    EXPECT_EQ(w.stateName(), "done");
    pass(1ms);
    EXPECT_TRUE(w.isIdle());

    // Taking the switch leaves only its note, for 3 s.
    w.set(done());
    // The label and the thumbnail are set only to show below that the timed return clears the
    // offers and nothing else.
    w.setWaitLabel(QStringLiteral("Finishing"));
    w.setCaptureThumb(QImage(4, 4, QImage::Format_ARGB32));
    w.takeLetters(QStringLiteral("Notes types in English letters from your next dictation."));
    EXPECT_EQ(w.lettersOffer(),
              (IslandLettersOffer{std::nullopt,
                                  QStringLiteral("Notes types in English letters from your next dictation.")}));
    // The 3 s replace the 4 s that done would have had, so taking the switch shortens this
    // receipt.
    pass(2999ms);
    EXPECT_EQ(w.stateName(), "done");
    pass(1ms);
    EXPECT_TRUE(w.isIdle());
    EXPECT_FALSE(w.lettersOffer());
    EXPECT_EQ(w.waitLabel(), QStringLiteral("Finishing")) << "the timed return keeps the rest";
    EXPECT_TRUE(w.captureThumb());
}

TEST_F(DictationWidgetTest, TheTargetApplicationIsRememberedWithItsIconOnceItChanges)
{
    QImage big(128, 128, QImage::Format_ARGB32);
    big.fill(Qt::red);
    icons.icons.insert(QStringLiteral("org.gnome.TextEditor"), big);
    icons.icons.insert(QStringLiteral("gnome-text-editor"), big); // TextEdit's stand-in, found backwards
    auto &w = make();

    // The icon is registered under another name than this id, so finding it proves that the widget
    // also tries the related names.
    const AppInfo editor = app(QStringLiteral("Text Editor"), QStringLiteral("com.apple.TextEdit"), 42);
    w.set(W::Armed{editor});
    EXPECT_EQ(w.lastApp(), editor);
    ASSERT_TRUE(w.appIcon());
    // The source image is 128 pixels wide, so the widget must keep a scaled copy.
    EXPECT_EQ(w.appIcon()->size(), QSize(32, 32));
    EXPECT_TRUE(icons.asked.contains("gnome-text-editor"));

    // Starts a new record, so that any lookup made by the next two states would show.
    icons.asked.clear();
    ListeningInfo info;
    info.app = editor;
    w.set(W::Listening{info});
    w.set(W::Finishing{editor, 0});
    EXPECT_TRUE(icons.asked.isEmpty()) << "the same application is not looked up again";

    w.set(W::Armed{AppInfo{}});
    EXPECT_EQ(w.lastApp(), editor) << "an application without name or id keeps the previous one";
    EXPECT_TRUE(w.appIcon());

    w.set(W::Error{QStringLiteral("x"), std::nullopt});
    EXPECT_EQ(w.lastApp(), editor) << "states without an application leave it";

    const AppInfo unknown = app(QStringLiteral("Tool"), QStringLiteral("org.example.Tool"), 7);
    w.set(W::Armed{unknown});
    EXPECT_EQ(w.lastApp(), unknown);
    EXPECT_FALSE(w.appIcon()) << "not installed: remembered without an icon";

    w.set(W::Armed{app(QStringLiteral("Odd"), QStringLiteral("../../etc/passwd"), 9)});
    EXPECT_FALSE(icons.asked.contains("../../etc/passwd")) << "ids that are not plain never reach a lookup";
}

TEST_F(DictationWidgetTest, EventsAdvanceTheirPulsesAndPlayTheirTones)
{
    auto &w = make();
    // Taken before the first emit, so that the stream can hold all six events compared below.
    auto stream = w.events();
    w.emitEvent(WidgetEvent::LevelTick{});
    w.emitEvent(WidgetEvent::Capture{2});
    w.emitEvent(WidgetEvent::CorrectionLanded{3});
    EXPECT_EQ(sinksMade, 0) << "events without a tone make no sink";
    w.emitEvent(WidgetEvent::Seal{});
    EXPECT_EQ(w.levelPulse(), 1);
    EXPECT_EQ(w.capturePulse(), 1);
    EXPECT_EQ(w.correctionPulse(), 1);
    EXPECT_EQ(w.sealPulse(), 1);
    ASSERT_EQ(sinksMade, 1);
    ASSERT_EQ(tones->played.size(), 1);
    EXPECT_EQ(tones->played[0], WidgetSounds::samples(WidgetSounds::Tone::seal));
    w.emitEvent(WidgetEvent::Inhale{});
    w.emitEvent(WidgetEvent::Wilt{});
    EXPECT_EQ(sinksMade, 1) << "one sink for the life of the model";
    EXPECT_EQ(tones->played.size(), 3);

    QList<WidgetEvent> seen;
    while (auto e = stream.tryNext())
        seen << *e;
    EXPECT_EQ(seen,
              (QList<WidgetEvent>{WidgetEvent::LevelTick{}, WidgetEvent::Capture{2}, WidgetEvent::CorrectionLanded{3},
                                  WidgetEvent::Seal{}, WidgetEvent::Inhale{}, WidgetEvent::Wilt{}}));

    // The stream keeps the newest 64 unread events.
    for (int i = 0; i < 100; ++i)
        w.emitEvent(WidgetEvent::Capture{i});
    // Of the events 0 to 99 the oldest 100 - 64 = 36 are gone, so the first one left to read is
    // number 36.
    EXPECT_EQ(stream.pending(), 64);
    EXPECT_EQ(stream.tryNext(), WidgetEvent(WidgetEvent::Capture{36}));
}

TEST_F(DictationWidgetTest, WithSoundsOffNoSinkIsEverMade)
{
    auto &w = make(false);
    w.emitEvent(WidgetEvent::Inhale{});
    w.emitEvent(WidgetEvent::Seal{});
    w.emitEvent(WidgetEvent::Wilt{});
    EXPECT_EQ(sinksMade, 0);
    EXPECT_EQ(w.sealPulse(), 1) << "the pulse still advances";
    EXPECT_EQ(w.sounds(), nullptr);
}

TEST_F(DictationWidgetTest, AStateWithALingerReturnsToIdleWithTheHint)
{
    auto &w = make();
    // Setting idle by hand also makes its hint the one that later timed returns use, in place of
    // the one from make().
    w.set(W::Idle{QStringLiteral("Hold fn")});
    QSignalSpy changed(&w, &DictationWidget::stateChanged);

    w.set(W::Error{QStringLiteral("No microphone"), std::nullopt});
    EXPECT_FALSE(w.isIdle());
    EXPECT_EQ(w.stateName(), QStringLiteral("error"));
    pass(2500ms);
    ASSERT_TRUE(w.isIdle());
    EXPECT_EQ(w.state().as<W::Idle>()->hint, QStringLiteral("Hold fn"));
    // One signal for the error and one for the return. The spy was created after the first set,
    // which is therefore not counted.
    EXPECT_EQ(changed.count(), 2);

    // A state that stays is not cut short by an earlier linger.
    w.set(W::Cancelled{});
    w.set(W::Finishing{});
    // Runs past the 250 ms that cancelled would have had. If its timer were still alive, finishing
    // would be replaced by idle here.
    pass(300ms);
    EXPECT_EQ(w.stateName(), QStringLiteral("finishing"));
}

// Words kept back for want of a way to type say what held them: the cause
// read as they failed, not a later one.
TEST(DictationWidget, AWantOfAWayToTypeCarriesTheCauseOfTheMoment)
{
    Velto::Platform::Sim::FakeClock clock;
    TypingBlock now = TypingBlock::keyboardDeclined;
    DictationWidget::Deps deps;
    deps.clock = &clock;
    // Reads the variable by reference, so changing it later stands for a cause that changes while
    // the state is shown.
    deps.typingBlock = [&now] { return now; };
    DictationWidget widget(deps);
    // The caller gives only the reason and the count. The widget itself asks for the block and
    // stores it in the state.
    widget.set(W::NotTyped{NotTypedReason::needsPermission, 1});
    const auto *shown = widget.state().as<W::NotTyped>();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->block, TypingBlock::keyboardDeclined);
    EXPECT_EQ(shown->captures, 1);
    now = TypingBlock::accessibility;
    // Fetched anew from the widget, so the check covers the state it holds now and not only the
    // earlier pointer.
    EXPECT_EQ(widget.state().as<W::NotTyped>()->block, TypingBlock::keyboardDeclined);
    // It lingers as long as before.
    clock.advance(7999ms);
    EXPECT_TRUE(widget.state().is<W::NotTyped>());
    // 7999 + 2 = 8001 ms, just past the 8 s linger of a missing permission.
    clock.advance(2ms);
    EXPECT_TRUE(widget.isIdle());
}
