// The voice step: its texts on each desktop, the copy of words that were not
// typed, and the in-window key watcher with its re-installs.

#include "Features/Onboarding/VoiceStepModel.h"

#include "Features/Dictation/HUD/DictationWidget.h"
#include "Features/Dictation/Keys/DictationShortcut.h"
#include "Features/Dictation/Keys/KeyPicker.h"
#include "Features/Dictation/Keys/KeySensor.h"
#include "Features/Onboarding/ReadyTexts.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/FakeKeySource.h"
#include "Platform/Sim/FakeLocalKeyMonitor.h"
#include "Platform/Sim/SimDesktopShortcut.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/Sim/SimServices.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>

using namespace Velto;
using namespace Velto::Platform::Keys;

namespace {

// Builds the event for a modifier going down or up. A press carries the flags that modifiersOf
// gives for the key and a release carries an empty set, so each event reads as if no other
// modifier were held.
RawKeyEvent modifier(Key code, bool down)
{
    return {EventType::ModifierChanged, code, down ? modifiersOf(code) : Modifiers()};
}
// Builds a plain key event. The flags default to none, so a test of a chord such as Alt+Space has
// to pass the held modifiers itself.
RawKeyEvent key(EventType type, Key code, Platform::Keys::Modifiers flags = {})
{
    return {type, code, flags};
}

// Puts a VoiceStepModel over a fake key source, a fake window key monitor and a fake clock, and
// turns its callbacks into counters and lists. Tests drive it through sensor->arm, monitor.send,
// widget->set and deliver, then read the step's texts or starts, edges and nexts.
class VoiceStepTest : public ::testing::Test {
protected:
    // The order matters: the clock and the defaults come out of services, and the sensor and the
    // widget are built on that clock.
    void SetUp() override
    {
        services = Platform::Sim::makeServices(dir.path());
        clock = Platform::Sim::fakeClock(services);
        settings = std::make_unique<Settings>(services.defaults.get(), &autostart);
        settings->setDictationKey(DictationKey::rightAlt);
        sensor = std::make_unique<KeySensor>(source, *clock);
        widget = std::make_unique<DictationWidget>(DictationWidget::Deps{clock});
        // The step is handed no monitor of its own, only these pickers. Its key watcher and a key
        // recording both end up in this monitor, which is why monitor.installed() can count two.
        pickers = std::make_unique<KeyPickerActivity>(monitor);
        // No global keys and no portal: the key is watched in the window.
        source.allowed = false;
        source.chordFails = true;
        // Arming comes after the source's flags are set. A test that changes the flags later arms
        // again, so that the sensor takes up the new answer.
        sensor->arm(DictationKey::rightAlt);
    }
    // Makes a step over the fixture's objects. It gets plain pointers, so it must go before they
    // do; the tests keep it in a local for that reason. The shortcut pointer is copied here, so a
    // test that wants one sets it before calling this.
    std::unique_ptr<VoiceStepModel> make()
    {
        VoiceStepDeps deps;
        deps.settings = settings.get();
        deps.sensor = sensor.get();
        deps.shortcut = shortcut;
        deps.widget = widget.get();
        deps.pickers = pickers.get();
        deps.start = [this] { ++starts; };
        deps.handle = [this](bool down) { edges << down; };
        // Reads the member at the time of the call, so the step sees whatever deliver stored last.
        deps.lastResult = [this] { return result; };
        // Borrows QObject's own objectNameChanged as the news signal, which saves declaring a
        // signal class for the test. Passing the context ties the connection to the listener, so
        // it ends when the listener is destroyed.
        deps.watchResults = [this](QObject *context, std::function<void()> then) {
            QObject::connect(&resultNews, &QObject::objectNameChanged, context, then);
        };
        return std::make_unique<VoiceStepModel>(std::move(deps), [this] { ++nexts; });
    }
    // Plays the arrival of a dictation result. The value is stored before the signal goes out,
    // because a listener told of news asks lastResult for it.
    void deliver(std::optional<VoiceResult> next)
    {
        result = std::move(next);
        // QObject signals a name only when it differs from the old one. Adding a dot each time
        // ("", ".", "..") makes every delivery signal, even when the same result is sent twice.
        resultNews.setObjectName(resultNews.objectName() + QLatin1Char('.'));
    }

    // Members are destroyed from the last to the first, so the directory outlives the services,
    // and the sensor and pickers go before the source and monitor they refer to.
    QTemporaryDir dir;
    Platform::Services services;
    Platform::Sim::FakeClock *clock = nullptr;
    Platform::Sim::SimAutostart autostart;
    Platform::Sim::FakeKeySource source;
    FakeLocalKeyMonitor monitor;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<KeySensor> sensor;
    std::unique_ptr<DictationWidget> widget;
    std::unique_ptr<KeyPickerActivity> pickers;
    std::optional<VoiceResult> result;
    QObject resultNews;
    QList<bool> edges;
    int starts = 0, nexts = 0;
    // Stays null except in the test that goes through the desktops, which points it at a local
    // object and clears it again before that object goes.
    DictationShortcut *shortcut = nullptr;
};

} // namespace

TEST_F(VoiceStepTest, SubtitleAndContinueFollowThePicker)
{
    source.allowed = true; // X11: the chosen key is sensed everywhere
    sensor->arm(DictationKey::rightAlt);
    auto step = make();
    step->show();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(step->subtitle(), QStringLiteral("Hold right Alt and talk. Let go and it's typed."));
    // Recording a key takes over both texts and blocks proceed(), which then returns false without
    // calling the next callback. Cancelling keeps right Alt and lifts the block, so nexts goes
    // from 0 to 1 only on the second try.
    step->changeKey();
    EXPECT_EQ(step->subtitle(), QStringLiteral("Press the key you want to hold. Esc keeps right Alt."));
    EXPECT_EQ(step->footnote(), VoiceStepModel::pickerNote);
    EXPECT_FALSE(step->proceed()) << "Continue waits while a key is recorded";
    EXPECT_EQ(nexts, 0);
    step->cancelKey();
    EXPECT_TRUE(step->proceed());
    EXPECT_EQ(nexts, 1);
}

// The widget's state is looked at first, then whether a key is bound, then the text in the box.
// The "done" row has no key bound and still shows the word count; the "no key bound" row has "hi"
// in the box and still shows the notice about the desktop.
TEST_F(VoiceStepTest, TheFootNoteTakesTheFirstRuleThatApplies)
{
    DoneInfo one;
    one.words = 1;
    const struct {
        const char *name;
        WidgetState state;
        // Goes into source.allowed before arming. Since chordFails stays true from SetUp, false
        // here means that no key is bound outside the window at all.
        bool sensorGranted;
        QString typed;
        QString note;
    } rows[] = {
        {"done", WidgetState::Done{one}, false, {}, "1 words. Works in any app you can type in."},
        {"not typed for want of permission",
         WidgetState::NotTyped{NotTypedReason::needsPermission},
         true,
         {},
         "Velto can't type yet. Allow Accessibility in the previous step to type into any app."},
        {"not typed: the desktop's keyboard not lent",
         WidgetState::NotTyped{NotTypedReason::needsPermission, 0, AppInfo{}, TypingBlock::keyboardNotLent},
         true,
         {},
         "Velto can't type yet: your desktop hasn't lent its keyboard. Allow it when your desktop asks."},
        {"not typed: the desktop's request declined",
         WidgetState::NotTyped{NotTypedReason::needsPermission, 0, AppInfo{}, TypingBlock::keyboardDeclined},
         true,
         {},
         "Velto can't type yet: you declined the desktop's request. Ask again on the Dictation page."},
        {"not typed: no portal",
         WidgetState::NotTyped{NotTypedReason::needsPermission, 0, AppInfo{}, TypingBlock::noPortal},
         true,
         {},
         "This desktop lends Velto no keyboard, so your words show here."},
        {"not typed, refused",
         WidgetState::NotTyped{NotTypedReason::refused},
         true,
         {},
         "Your words show here. Works in any app you can type in."},
        {"error",
         WidgetState::Error{QStringLiteral("The microphone is busy."), std::nullopt},
         true,
         {},
         "The microphone is busy."},
        {"nothing heard", WidgetState::Empty{}, true, {}, "Nothing heard. Hold right Alt a moment longer and talk."},
        {"a password field", WidgetState::Secure{}, true, {}, "That was a password field. Try here."},
        {"no key bound", WidgetState::Idle{}, false, QStringLiteral("hi"),
         "Your words show here. This desktop lets apps bind no global key: sign in to an X11 (Xorg) session to "
         "dictate with a key."},
        {"words in the box", WidgetState::Idle{}, true, QStringLiteral("hi"), "Works in any app you can type in."},
        {"nothing yet", WidgetState::Idle{}, true, {}, "Hold right Alt now to try it."},
    };
    // Each row gets a new step, made after the widget's state is set and never shown, so the note
    // has to come from the current state and not from a change the step watched.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        source.allowed = row.sensorGranted;
        sensor->arm(DictationKey::rightAlt);
        widget->set(row.state);
        auto step = make();
        step->setTyped(row.typed);
        EXPECT_EQ(step->footnote(), row.note);
    }
    // held() follows the widget's Listening state. The step is made afterwards and no key edge is
    // sent, so the state alone decides.
    widget->set(WidgetState::Listening{});
    EXPECT_TRUE(make()->held());
    widget->set(WidgetState::Idle{});
    EXPECT_FALSE(make()->held());
}

// Walks the ways a desktop can give a key: sensed everywhere, bound through the portal, still
// being bound, or set up as a desktop shortcut. The subtitle, footnote, keycap and the later ready
// texts must all agree on it. Where nothing works outside the window yet, the step offers right
// Alt in the window, while the ready texts say that no key starts dictation.
TEST_F(VoiceStepTest, EveryTextNamesTheKeyThatIsArmedOnEachDesktop)
{
    using Platform::Keys::ChordBinding;
    const User user = User::fromJson(QJsonObject{{"id", "usr_1"}, {"email", "ann@example.com"}, {"name", "Ann Lee"}});
    const struct {
        const char *name;
        bool globalKeys;
        bool chordFails;
        ChordBinding binding;
        bool shortcutOffered, shortcutBound;
        const char *subtitle, *footnote;
        // True only where right Alt comes from the app's own choice and may still be used: on X11
        // and while the portal is binding. A key named by the desktop can't be changed here, nor
        // can one on a desktop that waits for its shortcut to be set up.
        bool canChangeKey;
        const char *legend; ///< the keycap's, where the desktop named the key
        bool tried;         ///< a try on the step counts as the armed key's
        const char *ready, *title, *headline;
    } desks[] = {
        {"X11",
         true,
         false,
         {},
         false,
         false,
         "Hold right Alt and talk. Let go and it's typed.",
         "Hold right Alt now to try it.",
         true,
         "",
         true,
         "Hold right Alt and talk. You just tried it.",
         "Hold to talk, in any app",
         "Hold a key, talk, and it types in any app"},
        {"KDE, Alt+Space bound through the portal",
         false,
         false,
         {ChordBinding::State::bound, "Alt+Space"},
         false,
         false,
         "Hold Alt+Space and talk. Let go and it's typed.",
         "Hold Alt+Space now to try it.",
         false,
         "Alt+Space",
         true,
         "Hold Alt+Space and talk. You just tried it.",
         "Hold to talk, in any app",
         "Hold a key, talk, and it types in any app"},
        {"KDE, the portal still binding",
         false,
         false,
         {ChordBinding::State::waiting, {}},
         false,
         false,
         "Hold right Alt in this window and talk. Let go and it's typed.",
         "Your words show here while the desktop binds the dictation key.",
         true,
         "",
         false,
         "No key starts dictation yet: the desktop is still binding it.",
         "Setting up the dictation key",
         "Hold a key, talk, and it types in any app"},
        {"GNOME, no shortcut yet",
         false,
         true,
         {},
         true,
         false,
         "Hold right Alt in this window and talk. Let go and it's typed.",
         "Your words show here. This desktop doesn't let apps watch keys. Set up a keyboard shortcut: press it "
         "once to start talking and again to finish.",
         false,
         "",
         false,
         "Set up a keyboard shortcut to talk in any app: press it to start, and again to finish.",
         "No dictation key yet",
         "Press a key, talk, press it again, and it types in any app"},
        {"GNOME, the shortcut set up",
         false,
         true,
         {},
         true,
         true,
         "Press Super+Alt+D, talk, and press it again. Then it's typed.",
         "Press Super+Alt+D now to try it.",
         false,
         "Super+Alt+D",
         true,
         "Press Super+Alt+D, talk, and press it again. You just tried it.",
         "Press to talk, in any app",
         "Press a key, talk, press it again, and it types in any app"},
    };
    for (const auto &desk : desks) {
        SCOPED_TRACE(desk.name);
        // All three answers of the source are set before arm, so the sensor never arms on a mix of
        // this desktop and the one before.
        source.allowed = desk.globalKeys;
        source.chordFails = desk.chordFails;
        source.chordBinding = desk.binding;
        sensor->arm(DictationKey::rightAlt);
        Platform::Sim::SimDesktopShortcut desktop;
        desktop.isAvailable = desk.shortcutOffered;
        // The shortcut is held in two spellings. The texts and the keycap use the second one,
        // "Super+Alt+D", not the one in angle brackets.
        if (desk.shortcutBound)
            desktop.held = Platform::Keys::DesktopShortcut::Bound{"<Super><Alt>d", "Super+Alt+D"};
        // The lambda captures the fixture and not a value, so it tells the sensor's state at the
        // moment it is asked.
        DictationShortcut desktops(&desktop, [this] { return sensor->armed() && sensor->watching(); });
        shortcut = &desktops;
        // Without this the new step would start with the previous desktop's result already
        // present.
        result.reset();
        auto step = make();
        step->show();
        EXPECT_EQ(step->subtitle(), desk.subtitle);
        EXPECT_EQ(step->footnote(), desk.footnote);
        EXPECT_EQ(step->canChangeKey(), desk.canChangeKey);
        EXPECT_EQ(step->keyLegend(), desk.legend);
        // A try: with the key watched in the window where there is one,
        // else with the armed key, which the window's watcher never sees.
        if (step->localHold().installed()) {
            // A full press and release, so the result delivered next belongs to the window's key.
            // That shows nothing about other apps, so tried() must stay false while the portal is
            // binding and while GNOME has no shortcut.
            monitor.send(modifier(Key::rightAlt, true));
            monitor.send(modifier(Key::rightAlt, false));
        }
        // The row's name serves as the result's id, so each desktop gets a result not seen before.
        // It is marked as landed, so nothing is copied into the box.
        deliver(VoiceResult{QString::fromUtf8(desk.name), QStringLiteral("hello there"), 2, true});
        EXPECT_EQ(step->tried(), desk.tried);
        const ArmedKey armed = step->armed();
        // The third feature is the dictation line. tried() adds "You just tried it." to it, so a
        // try with the window's key must not reach this text.
        EXPECT_EQ(ReadyTexts::ready(user, std::nullopt, false, armed, QStringLiteral("app.velto.test"), step->tried())
                      .features.at(2)
                      .detail,
                  desk.ready);
        EXPECT_EQ(armed.title(true), desk.title);
        EXPECT_EQ(armed.headline(), desk.headline);
        // The step points at desktops, which ends with this round of the loop. The step is dropped
        // first and the pointer cleared, so a later make() can't pick up a dead object.
        step.reset();
        shortcut = nullptr;
    }
}

// A result is copied only if it did not land, its id is new, it holds more than spaces, and the
// box doesn't contain its words already. The text is trimmed before it is added.
TEST_F(VoiceStepTest, WordsThatWereNotTypedAreCopiedOnce)
{
    // A result lists its id, text, word count and whether it landed. In "the same result twice"
    // both have the id k1, so "hello again" is dropped although its text is new. In "joined with
    // one space" the box's trailing blanks go, one space is put in, and "word  \t" with "next"
    // gives "word next".
    const struct {
        const char *name;
        QString before;
        QList<VoiceResult> results;
        QString after;
    } rows[] = {
        {"into an empty box", {}, {{"k1", "  hello there\n", 2, false}}, "hello there"},
        {"landed words are not doubled", {}, {{"k1", "hello", 1, true}}, ""},
        {"the same result twice", {}, {{"k1", "hello", 1, false}, {"k1", "hello again", 2, false}}, "hello"},
        {"already in the box", QStringLiteral("say hello there"), {{"k1", "hello", 1, false}}, "say hello there"},
        {"joined with one space", QStringLiteral("word  \t"), {{"k1", "next", 1, false}}, "word next"},
        {"nothing but spaces", QStringLiteral("word"), {{"k1", "  ", 0, false}}, "word"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Every row uses the id k1. A result left over from the row before would count as old when
        // the step is shown, and this row's own k1 would then be ignored.
        result.reset();
        auto step = make();
        step->show();
        step->setTyped(row.before);
        for (const VoiceResult &r : row.results)
            deliver(r);
        EXPECT_EQ(step->typed(), row.after);
    }
}

TEST_F(VoiceStepTest, WordsCopiedIntoTheBoxAreNotCalledUntypedOnTheIsland)
{
    // The landing tells the result, then the HUD's "couldn't type here";
    // the words are in the box, so the island says they landed there.
    auto step = make();
    step->show();
    deliver(VoiceResult{QStringLiteral("k1"), QStringLiteral("hello there"), 2, false});
    widget->set(WidgetState::NotTyped{NotTypedReason::refused, 0});
    // Lets the event loop run before the state is read, so a correction that is posted and not
    // made inside set() is in place as well.
    QCoreApplication::processEvents();
    EXPECT_EQ(step->typed(), QStringLiteral("hello there"));
    const auto *done = widget->state().as<WidgetState::Done>();
    // An assertion and not an expectation, because the lines below dereference the pointer.
    ASSERT_TRUE(done) << widget->stateName().toStdString();
    EXPECT_EQ(done->info.app.name, QStringLiteral("Velto"));
    EXPECT_EQ(done->info.text, QStringLiteral("hello there"));
    EXPECT_EQ(done->info.words, 2);
    EXPECT_EQ(step->footnote(), QStringLiteral("2 words. Works in any app you can type in."));

    // Words that are not in the box (none came, or they landed elsewhere)
    // leave what the HUD says alone.
    for (const WidgetState::Value &state :
         {WidgetState::Value{WidgetState::NotTyped{NotTypedReason::refused, 0}},
          WidgetState::Value{WidgetState::NotTyped{NotTypedReason::needsPermission, 0}}}) {
        // The first state equals the one corrected above, but no result has come since, so it
        // stands. One delivery accounts for one correction.
        widget->set(WidgetState{state});
        QCoreApplication::processEvents();
        EXPECT_TRUE(widget->state().is<WidgetState::NotTyped>());
    }
}

TEST_F(VoiceStepTest, AResultFromBeforeTheStepIsNotCopied)
{
    // Set directly, without the signal, so the result is already there when the step is made and
    // shown.
    result = VoiceResult{QStringLiteral("old"), QStringLiteral("earlier words"), 2, false};
    auto step = make();
    step->show();
    // The argument is a copy, so storing it again changes nothing. The step hears news but finds
    // the id it knew at the start.
    deliver(result);
    EXPECT_EQ(step->typed(), QString());
}

// send returns true when the event goes on to the window and false when the watcher swallows it. A
// lone modifier types nothing and may pass, while the space of Alt+Space would end up in the text
// box.
TEST_F(VoiceStepTest, TheInWindowKeyReportsEdgesOnceAndSwallowsOnlyAltSpace)
{
    auto step = make();
    step->show();
    ASSERT_TRUE(step->localHold().installed());
    EXPECT_TRUE(monitor.send(modifier(Key::rightAlt, true)));
    EXPECT_TRUE(monitor.send(modifier(Key::rightAlt, true))) << "a repeated down";
    EXPECT_TRUE(monitor.send(key(EventType::KeyDown, Key::other))) << "other keys pass";
    EXPECT_TRUE(monitor.send(modifier(Key::rightAlt, false)));
    // Four events give two edges: the second down repeats a state already told, and the other key
    // is not the watched one.
    EXPECT_EQ(edges, (QList<bool>{true, false}));

    edges.clear();
    // Changing the setting is enough to move the watcher to the new key; the test neither shows
    // the step again nor arms the sensor.
    settings->setDictationKey(DictationKey::altSpace);
    const Platform::Keys::Modifiers alt = Modifier::alt | Modifier::leftAlt;
    EXPECT_FALSE(monitor.send(key(EventType::KeyDown, Key::space, alt))) << "no space is typed";
    // The release is swallowed like the press, and it still has to end the hold, which gives the
    // false in edges.
    EXPECT_FALSE(monitor.send(key(EventType::KeyUp, Key::space, alt)));
    EXPECT_TRUE(monitor.send(key(EventType::KeyDown, Key::other)));
    EXPECT_EQ(edges, (QList<bool>{true, false}));
}

TEST_F(VoiceStepTest, TheWatcherIsRebuiltOnKeyHoldModeAndPickerChanges)
{
    auto step = make();
    step->show();
    ASSERT_EQ(monitor.installed(), 1);

    settings->setDictationKey(DictationKey::leftSuper);
    // No release is ever sent for this press. The check after cancelKey relies on that: a watcher
    // that kept its state would still be down there.
    EXPECT_TRUE(monitor.send(modifier(Key::leftSuper, true)));
    EXPECT_EQ(edges, QList<bool>{true}) << "the new key is watched";

    step->changeKey();
    EXPECT_EQ(monitor.installed(), 2) << "the old key's watcher stays beside the picker";
    step->cancelKey();
    EXPECT_EQ(monitor.installed(), 1);
    EXPECT_FALSE(step->localHold().down()) << "a rebuilt watcher starts released";

    source.allowed = true; // Accessibility arrives: the key is sensed everywhere
    sensor->arm(DictationKey::leftSuper);
    // Once the sensor holds the key everywhere, the window's watcher has to go, or one press could
    // be told by both. When the permission is lost again, it must come back by itself.
    ASSERT_TRUE(sensor->holdMode());
    EXPECT_EQ(monitor.installed(), 0);
    source.allowed = false;
    sensor->arm(DictationKey::leftSuper);
    EXPECT_EQ(monitor.installed(), 1);
}

TEST_F(VoiceStepTest, LeavingStopsThePickerAndRemovesTheWatcher)
{
    auto step = make();
    step->show();
    step->changeKey();
    // Makes sure that a recording is running, as the checks below would otherwise pass with
    // nothing to stop.
    ASSERT_TRUE(step->recording());
    // Two handlers are in the monitor at this point, the key's watcher and the picker's. Leaving
    // must take out both and also end the recording in the shared pickers, which outlive the step.
    step->leave();
    EXPECT_FALSE(step->recording());
    EXPECT_EQ(monitor.installed(), 0);
    EXPECT_EQ(pickers->active(), 0);
}
