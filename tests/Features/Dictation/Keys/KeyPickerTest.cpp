// Recording the dictation key from the next key pressed in the app.

#include "Features/Dictation/Keys/KeyPicker.h"
#include "Platform/Keys/QtLocalKeyMonitor.h"
#include "Platform/Sim/FakeLocalKeyMonitor.h"

#include <gtest/gtest.h>

#include <QtCore/QObject>
#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>
#include <QtTest/QSignalSpy>

using namespace Velto;
using namespace Velto::Platform::Keys;

namespace {

// Feeds key events to a KeyPicker and checks which dictation key it records, what hint it shows
// and whether the event goes on to the app. Events travel from a local key monitor through
// KeyPickerActivity to the recording picker, which answers by callback, by signal or through a
// KeyPickerTarget. KeyPickerActivity counts the recording pickers, and the monitor must be
// installed only while that count is above zero. Most cases use a fake monitor; one sends real Qt
// events through the application's filter.
RawKeyEvent modifierEvent(Key code, bool down)
{
    return {EventType::ModifierChanged, code, down ? modifiersOf(code) : Modifiers()};
}

class KeyPickerTest : public ::testing::Test {
protected:
    // Pickers are locals of the test bodies and are gone by now, so a count above zero means one
    // left without signing off.
    void TearDown() override { EXPECT_EQ(pickers.active(), 0); }

    void start(KeyPicker &picker)
    {
        picker.start([this](DictationKey k) { chosen = k; });
    }

    // Must stay above pickers, which is constructed from it and has to be destroyed first.
    FakeLocalKeyMonitor monitor;
    KeyPickerActivity pickers{monitor};
    std::optional<DictationKey> chosen;
};

struct PickCase {
    const char *name;
    RawKeyEvent event;
    // True when the event goes on to the app, false when the picker keeps it.
    bool passes;
    std::optional<DictationKey> chosen;
    bool stillRecording;
    QString hint;
};

void PrintTo(const PickCase &c, std::ostream *os)
{
    *os << c.name;
}

class KeyPickerCases : public KeyPickerTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(KeyPickerCases, AnswerTheNextKey)
{
    const PickCase &c = GetParam();
    KeyPicker picker(pickers);
    start(picker);
    EXPECT_EQ(monitor.send(c.event), c.passes);
    EXPECT_EQ(chosen, c.chosen);
    EXPECT_EQ(picker.recording(), c.stillRecording);
    EXPECT_EQ(picker.hint(), c.hint);
    EXPECT_EQ(pickers.active(), c.stillRecording ? 1 : 0);
    EXPECT_EQ(monitor.installed(), c.stillRecording ? 1 : 0);
    picker.stop();
}

const RawKeyEvent pressA{EventType::KeyDown, Key::other, {}, 38};

// A lone Alt or Super is chosen on its press, and Space only together with Alt. Shift goes through
// with a hint, as it is needed for typing; a letter or bare Space is kept back and recording goes
// on. Escape ends recording without a choice, and a modifier's release is ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyPickerCases,
    ::testing::Values(
        PickCase{"LeftOption", modifierEvent(Key::leftAlt, true), false, DictationKey::leftAlt, false, {}},
        PickCase{"RightCommand", modifierEvent(Key::rightSuper, true), false, DictationKey::rightSuper, false, {}},
        PickCase{"RightShift", modifierEvent(Key::rightShift, true), true, std::nullopt, true, KeyPicker::typingHint},
        PickCase{"LetterA", pressA, false, std::nullopt, true, KeyPicker::oneKeyHint},
        PickCase{"Escape", RawKeyEvent{EventType::KeyDown, Key::escape, {}}, false, std::nullopt, false, {}},
        PickCase{"SpaceAlone", RawKeyEvent{EventType::KeyDown, Key::space, {}}, false, std::nullopt, true,
                 KeyPicker::oneKeyHint},
        PickCase{"OptionSpace",
                 RawKeyEvent{EventType::KeyDown, Key::space, Modifier::alt | Modifier::leftAlt},
                 false,
                 DictationKey::altSpace,
                 false,
                 {}},
        PickCase{"ReleasingAModifier", modifierEvent(Key::leftAlt, false), true, std::nullopt, true, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(KeyPickerTest, ActiveCountsRecordingPickersAndNeverGoesBelowZero)
{
    QSignalSpy spy(&pickers, &KeyPickerActivity::activeChanged);
    KeyPicker a(pickers), b(pickers);
    start(a);
    // Starting a picker that already records must not count it twice, or one stop would leave the
    // count at 1.
    start(a);
    start(b);
    EXPECT_EQ(pickers.active(), 2);
    a.stop();
    b.stop();
    a.stop();
    EXPECT_EQ(pickers.active(), 0);
    EXPECT_EQ(monitor.installed(), 0);
    // The count went 0, 1, 2, 1, 0; the repeated start and the repeated stop announce nothing.
    EXPECT_EQ(spy.size(), 4);
}

TEST_F(KeyPickerTest, APickerGoneWhileRecordingDoesNotLeaveTheSensorYielding)
{
    {
        KeyPicker picker(pickers);
        start(picker);
        EXPECT_EQ(pickers.active(), 1);
    }
    EXPECT_EQ(pickers.active(), 0);
    EXPECT_EQ(monitor.installed(), 0);
}

TEST_F(KeyPickerTest, QtKeyEventsReachThePickerAndAreSwallowed)
{
    // Has its own activity object, so the fixture's count stays at zero throughout.
    QtLocalKeyMonitor qtMonitor;
    KeyPickerActivity qtPickers(qtMonitor);
    KeyPicker picker(qtPickers);
    QSignalSpy chosenSpy(&picker, &KeyPicker::chosen);
    start(picker);

    // A window that counts what gets past the application's filter.
    struct Counter : QWindow {
        int keys = 0;
        bool event(QEvent *e) override
        {
            if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)
                ++keys;
            return QWindow::event(e);
        }
    } target;

    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(&target, &a);
    EXPECT_EQ(target.keys, 0);
    EXPECT_EQ(picker.hint(), KeyPicker::oneKeyHint);

    // Right Alt (keysym Alt_R) on X11.
    QKeyEvent altR(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier, 108, 0xffea, 0);
    // Qt::Key_Alt is the same for both sides; only the native keysym in the event tells right from
    // left.
    QCoreApplication::sendEvent(&target, &altR);
    EXPECT_EQ(target.keys, 0);
    EXPECT_EQ(chosen, DictationKey::rightAlt);
    // ASSERT, because the next line reads the first entry and must not run on an empty list.
    ASSERT_EQ(chosenSpy.size(), 1);
    EXPECT_EQ(chosenSpy.at(0).at(0).toString(), "rightOption");
    EXPECT_FALSE(picker.recording());

    QCoreApplication::sendEvent(&target, &a);
    EXPECT_EQ(target.keys, 1) << "nothing is filtered once the picker stopped";
}

} // namespace

TEST_F(KeyPickerTest, StartedFromAViewTheKeyGoesToTheTargetAndWithoutOneNowhere)
{
    KeyPicker picker(pickers);
    QSignalSpy announced(&picker, &KeyPicker::chosen);
    picker.start(); // no target: recorded and announced, written nowhere
    monitor.send(modifierEvent(Key::leftAlt, true));
    EXPECT_EQ(announced.count(), 1);
    EXPECT_FALSE(chosen);

    {
        KeyPickerTarget target([this](DictationKey k) { chosen = k; });
        picker.setTarget(&target);
        picker.start();
        monitor.send(modifierEvent(Key::rightSuper, true));
        EXPECT_EQ(chosen, DictationKey::rightSuper);
        picker.start(); // the target goes away while the picker records
    }
    // Cleared so that a write through the destroyed target would show up below.
    chosen.reset();
    EXPECT_EQ(picker.target(), nullptr);
    monitor.send(modifierEvent(Key::leftAlt, true));
    EXPECT_FALSE(chosen);
    // The key still ends the recording, though there is nowhere left to write it.
    EXPECT_FALSE(picker.recording());
}

TEST_F(KeyPickerTest, AViewsPickerRecordsAmongItsTargetsPickersAndWithoutAnyRecordsNothing)
{
    KeyPicker picker; // as a view makes it
    picker.start();
    EXPECT_FALSE(picker.recording()) << "no pickers to record among";
    EXPECT_EQ(monitor.installed(), 0);

    // The target brings the activity object that this picker was made without, so start can now
    // record.
    KeyPickerTarget target([this](DictationKey k) { chosen = k; }, &pickers);
    picker.setTarget(&target);
    picker.start();
    EXPECT_EQ(pickers.active(), 1);
    monitor.send(modifierEvent(Key::rightSuper, true));
    EXPECT_EQ(chosen, DictationKey::rightSuper);
    EXPECT_EQ(pickers.active(), 0);
    EXPECT_EQ(monitor.installed(), 0);
}
