// Spotter's key map in the user defaults, its conflicts, and the recorder
// fed through a local key monitor double.

#include "Features/Spotter/SpotterKeyRecorder.h"
#include "Features/Spotter/SpotterShortcut.h"
#include "Platform/Keys/KeyEvent.h"
#include "Platform/Sim/FakeLocalKeyMonitor.h"
#include "Platform/UserDefaults.h"

#include "Support/QStringPrint.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QSignalSpy>

using namespace Velto;
using Platform::Keys::EventType;
using Platform::Keys::Modifier;
using Platform::Keys::RawKeyEvent;

namespace {

// The tests seed and read this entry directly, so the name has to be the one SpotterKeyMap itself
// loads from and writes to.
const QString cueKeys = QStringLiteral("cueKeys");
constexpr quint32 super = SpotterShortcut::super;
constexpr quint32 shift = SpotterShortcut::shift;

// Reads the map in the order of spotterActions: toggle, listen, ask, newChat. Every expected list
// in these tests depends on that order, so reordering the actions means reordering the lists.
QStringList labels(const SpotterKeyMap &map)
{
    QStringList out;
    for (SpotterAction action : spotterActions)
        out << map.shortcut(action).label();
    return out;
}

// In the order of labels(). The load test replaces entry 0, so toggle must stay first.
const QStringList defaultLabels{"Super+\\", "Super+Shift+\\", "Super+Return", "Super+R"};

} // namespace

TEST(SpotterKeyMap, AFreshInstallHoldsTheFourDefaultsAndWritesNothing)
{
    Platform::UserDefaults defaults;
    SpotterKeyMap map(&defaults);
    EXPECT_EQ(map.keys().size(), 4);
    EXPECT_EQ(labels(map), defaultLabels);
    // Building a map over empty defaults must not store anything; only a change or a reset creates
    // the entry.
    EXPECT_FALSE(defaults.contains(cueKeys));
}

struct LoadCase {
    const char *name;
    const char *stored;
    const char *toggleLabel; // what toggle reads after loading; the rest stay default
};

class SpotterKeyMapLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(SpotterKeyMapLoad, TheStoredObjectCountsWholeOrNotAtAll)
{
    Platform::UserDefaults defaults;
    const QByteArray stored(GetParam().stored);
    // Stored before the map is built, because the map takes its keys from the defaults as it finds
    // them.
    defaults.set(cueKeys, stored);
    SpotterKeyMap map(&defaults);
    QStringList expected = defaultLabels;
    // Only toggle may differ. In the rejected cases the expected label is the default as well, so
    // one bad entry has to throw out the good ones beside it.
    expected[0] = QString::fromUtf8(GetParam().toggleLabel);
    EXPECT_EQ(labels(map), expected);
    EXPECT_EQ(defaults.dataValue(cueKeys), stored); // loading never writes
}

// The masks add up: 6144 is 4096 for Ctrl plus 2048 for Alt, hence "Ctrl+Alt+K". A well-formed
// entry under an unknown name is passed over, but an empty one spoils the whole object, as
// "malformed_stranger" shows. In "missing_field" toggle is valid, yet it stays at its default
// because ask has no modifiers. Text, negative numbers and fractions are refused, not converted.
INSTANTIATE_TEST_SUITE_P(
    Stored, SpotterKeyMapLoad,
    ::testing::Values(
        LoadCase{"one_action", R"({"toggle":{"keyCode":40,"modifiers":6144,"key":"K"}})", "Ctrl+Alt+K"},
        LoadCase{
            "other_names_ignored",
            R"({"dance":{"keyCode":1,"modifiers":256,"key":"S"},"toggle":{"keyCode":49,"modifiers":2048,"key":"Space"}})",
            "Alt+Space"},
        LoadCase{"missing_field",
                 R"({"toggle":{"keyCode":40,"modifiers":256,"key":"K"},"ask":{"keyCode":1,"key":"S"}})", "Super+\\"},
        LoadCase{"malformed_stranger", R"({"toggle":{"keyCode":40,"modifiers":256,"key":"K"},"dance":{}})", "Super+\\"},
        LoadCase{"code_as_text", R"({"toggle":{"keyCode":"40","modifiers":256,"key":"K"}})", "Super+\\"},
        LoadCase{"negative_mask", R"({"toggle":{"keyCode":40,"modifiers":-256,"key":"K"}})", "Super+\\"},
        LoadCase{"fraction", R"({"toggle":{"keyCode":40.5,"modifiers":256,"key":"K"}})", "Super+\\"},
        LoadCase{"array", R"([{"keyCode":40,"modifiers":256,"key":"K"}])", "Super+\\"},
        LoadCase{"not_json", "toggle=Super+K", "Super+\\"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SpotterKeyMap, ChangesAreWrittenAsOneObjectByActionAndReadBack)
{
    Platform::UserDefaults defaults;
    {
        SpotterKeyMap map(&defaults);
        QSignalSpy changed(&map, &SpotterKeyMap::keysChanged);
        // Nobody else holds Super+Shift+S, so no other action is displaced. The change is
        // announced once.
        map.set(SpotterAction::ask, {1, super | shift, QStringLiteral("S")});
        EXPECT_EQ(changed.count(), 1);
    }
    // A missing entry turns into empty bytes and then an empty object, so the comparison below
    // fails with a readable message instead of an empty optional being dereferenced.
    const QJsonObject stored = QJsonDocument::fromJson(defaults.dataValue(cueKeys).value_or("")).object();
    // QJsonObject returns its keys sorted, so this is alphabetical and not the order of
    // spotterActions. All four actions are stored although only ask was changed.
    EXPECT_EQ(stored.keys(), (QStringList{"ask", "listen", "newChat", "toggle"}));
    // 768 is super, 256, plus shift, 512.
    EXPECT_EQ(stored.value("ask").toObject(), (QJsonObject{{"keyCode", 1}, {"modifiers", 768}, {"key", "S"}}));
    EXPECT_EQ(stored.value("toggle").toObject(), (QJsonObject{{"keyCode", 42}, {"modifiers", 256}, {"key", "\\"}}));

    // The first map is already destroyed, so the new one can know about Super+Shift+S only through
    // the defaults.
    SpotterKeyMap again(&defaults);
    EXPECT_EQ(labels(again), (QStringList{"Super+\\", "Super+Shift+\\", "Super+Shift+S", "Super+R"}));

    again.reset();
    SpotterKeyMap afterReset(&defaults);
    EXPECT_EQ(labels(afterReset), defaultLabels);
    EXPECT_TRUE(defaults.contains(cueKeys)); // a reset writes the defaults
}

struct ConflictCase {
    const char *name;
    QList<std::pair<SpotterAction, SpotterShortcut>> before; // set in order first
    SpotterAction action;
    SpotterShortcut chosen;
    QStringList after; // toggle, listen, ask, newChat
};

class SpotterKeyMapConflicts : public ::testing::TestWithParam<ConflictCase> {};

TEST_P(SpotterKeyMapConflicts, NoCombinationEverServesTwoActions)
{
    Platform::UserDefaults defaults;
    SpotterKeyMap map(&defaults);
    for (const auto &[action, shortcut] : GetParam().before)
        map.set(action, shortcut);
    map.set(GetParam().action, GetParam().chosen);
    EXPECT_EQ(labels(map), GetParam().after);
    // Checks every pair of different actions by combination and not by label, since two labels can
    // differ while the key code and modifiers are the same.
    for (SpotterAction a : spotterActions)
        for (SpotterAction b : spotterActions)
            EXPECT_TRUE(a == b || !map.shortcut(a).sameCombination(map.shortcut(b)));
    // A second map over the same defaults must agree, which proves that the displaced action's new
    // keys were stored along with the chosen ones.
    EXPECT_EQ(labels(SpotterKeyMap(&defaults)), GetParam().after);
}

const SpotterShortcut superK{40, super, QStringLiteral("K")};
const SpotterShortcut superX{7, super, QStringLiteral("X")};
// The default of listen, so giving it to another action always raises a conflict unless listen was
// moved away first.
const SpotterShortcut superShiftBackslash{42, super | shift, QStringLiteral("\\")};

INSTANTIATE_TEST_SUITE_P(Cases, SpotterKeyMapConflicts,
                         ::testing::Values(ConflictCase{"free_combination",
                                                        {},
                                                        SpotterAction::toggle,
                                                        superK,
                                                        {"Super+K", "Super+Shift+\\", "Super+Return", "Super+R"}},
                                           ConflictCase{"displaced_goes_back_to_its_default",
                                                        {{SpotterAction::listen, superK}},
                                                        SpotterAction::toggle,
                                                        superK,
                                                        {"Super+K", "Super+Shift+\\", "Super+Return", "Super+R"}},
                                           // The displaced action's default is the very combination: a swap.
                                           ConflictCase{"default_is_the_combination_swaps",
                                                        {},
                                                        SpotterAction::toggle,
                                                        superShiftBackslash,
                                                        {"Super+Shift+\\", "Super+\\", "Super+Return", "Super+R"}},
                                           ConflictCase{"default_held_by_a_third_swaps",
                                                        {{SpotterAction::listen, superX},
                                                         {SpotterAction::ask, superShiftBackslash}},
                                                        SpotterAction::toggle,
                                                        superX,
                                                        {"Super+X", "Super+\\", "Super+Shift+\\", "Super+R"}},
                                           ConflictCase{"same_combination_other_symbol",
                                                        {},
                                                        SpotterAction::newChat,
                                                        {42, super, QStringLiteral("|")},
                                                        {"Super+R", "Super+Shift+\\", "Super+Return", "Super+|"}}),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {

// Builds a key press from a shortcut code and modifiers alone. No typed text is set, so the labels
// expected below have to come from the code.
RawKeyEvent keyDown(int code, Platform::Keys::Modifiers flags)
{
    RawKeyEvent e;
    e.type = EventType::KeyDown;
    // Code 53 is the one that must also carry the escape key; the recorder cases for cancelling
    // depend on it. Every other code, including -1, goes in as an ordinary key.
    e.key = code == 53 ? Platform::Keys::Key::escape : Platform::Keys::Key::other;
    e.shortcutCode = code;
    e.modifiers = flags;
    return e;
}

} // namespace

struct RecordCase {
    const char *name;
    RawKeyEvent event;
    // What the monitor reports back for the event: true lets it travel on, false means the
    // recorder consumed it.
    bool passes;
    bool stillRecording;
    const char *toggleAfter;
};

class SpotterKeyRecorderKeys : public ::testing::TestWithParam<RecordCase> {};

TEST_P(SpotterKeyRecorderKeys, TakesAHeldCombinationPassesOverPlainKeysAndEscapeCancels)
{
    Platform::Keys::FakeLocalKeyMonitor monitor;
    int recorders = 0; // how many key recorders record now
    SpotterKeyMap map;
    SpotterKeyRecorder recorder(monitor, [&](int delta) { recorders += delta; });
    int ends = 0;
    recorder.start(SpotterAction::toggle, &map, [&] { ++ends; });
    EXPECT_EQ(recorders, 1);
    // A key that is refused as a shortcut is still consumed. Code 40 without modifiers returns
    // false here while the recording goes on.
    EXPECT_EQ(monitor.send(GetParam().event), GetParam().passes);
    // One flag decides this and the next three checks: the recording, the count of recorders, the
    // installed monitor and the end callback must change together. An accepted key and a cancel
    // both end it; only the toggle label tells them apart.
    EXPECT_EQ(recorder.recording().has_value(), GetParam().stillRecording);
    EXPECT_EQ(recorders, GetParam().stillRecording ? 1 : 0);
    EXPECT_EQ(monitor.installed(), GetParam().stillRecording ? 1 : 0);
    EXPECT_EQ(ends, GetParam().stillRecording ? 0 : 1);
    EXPECT_EQ(map.shortcut(SpotterAction::toggle).label(), QString::fromUtf8(GetParam().toggleAfter));
}

// Shift by itself does not make a combination, and neither does a code of -1. The side of a
// modifier is dropped, so super with rightSuper reads "Super+K", and the label order is fixed
// whatever order the flags were joined in. Escape cancels even with super held, which means it
// can't be recorded as Super+Escape.
INSTANTIATE_TEST_SUITE_P(
    Keys, SpotterKeyRecorderKeys,
    ::testing::Values(
        RecordCase{"key_alone", keyDown(40, {}), false, true, "Super+\\"},
        RecordCase{"shift_only", keyDown(40, Modifier::shift | Modifier::leftShift), false, true, "Super+\\"},
        RecordCase{"a_key_no_shortcut_names", keyDown(-1, Modifier::super), false, true, "Super+\\"},
        RecordCase{"modifier_change_passes",
                   RawKeyEvent{EventType::ModifierChanged, Platform::Keys::Key::leftSuper, Modifier::super}, true, true,
                   "Super+\\"},
        RecordCase{"escape_cancels", keyDown(53, {}), false, false, "Super+\\"},
        RecordCase{"escape_with_super_cancels", keyDown(53, Modifier::super), false, false, "Super+\\"},
        RecordCase{"super_letter_upper_case", keyDown(40, Modifier::super | Modifier::rightSuper), false, false,
                   "Super+K"},
        RecordCase{"ctrl_shift_in_fixed_order", keyDown(40, Modifier::shift | Modifier::control), false, false,
                   "Ctrl+Shift+K"},
        RecordCase{"alt_space", keyDown(49, Modifier::alt), false, false, "Alt+Space"},
        RecordCase{"super_arrow", keyDown(123, Modifier::super), false, false, "Super+Left"},
        RecordCase{"ctrl_tab", keyDown(48, Modifier::control), false, false, "Ctrl+Tab"},
        RecordCase{"alt_backspace", keyDown(51, Modifier::alt), false, false, "Alt+Backspace"},
        RecordCase{"super_f5", keyDown(96, Modifier::super), false, false, "Super+F5"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SpotterKeyRecorder, EachRecordingEndsOnceHoweverItEnds)
{
    Platform::Keys::FakeLocalKeyMonitor monitor;
    int recorders = 0; // how many key recorders record now
    SpotterKeyMap map;
    QList<QString> ends;
    // Held by pointer so that the test can destroy the recorder in the middle of a recording. The
    // monitor, counter, map and list are declared earlier because ending a recording from the
    // destructor still reaches them.
    auto recorder = std::make_unique<SpotterKeyRecorder>(monitor, [&](int delta) { recorders += delta; });
    recorder->stop(); // idle: harmless
    recorder->start(SpotterAction::toggle, &map, [&] { ends << "toggle"; });
    // Another row's button: the first recording ends, then the next starts.
    recorder->start(SpotterAction::listen, &map, [&] { ends << "listen"; });
    // Starting again ended the toggle recording exactly once and has not ended the listen
    // recording yet.
    EXPECT_EQ(ends, QStringList{"toggle"});
    EXPECT_EQ(recorder->recording(), SpotterAction::listen);
    // The count went down for the first recording and up for the second. A restart that forgot the
    // first step would leave 2 here.
    EXPECT_EQ(recorders, 1);
    EXPECT_EQ(monitor.installed(), 1);
    recorder->stop();
    // Only the first stop ends the recording; this one must not call the listen callback again.
    recorder->stop();
    EXPECT_EQ(ends, (QStringList{"toggle", "listen"}));

    recorder->start(SpotterAction::ask, &map, [&] { ends << "ask"; });
    // Destruction counts as an ending: the callback runs, the count returns to 0 and the monitor
    // is removed.
    recorder.reset(); // the view went away
    EXPECT_EQ(ends.last(), "ask");
    EXPECT_EQ(recorders, 0);
    EXPECT_EQ(monitor.installed(), 0);
    // None of these recordings received a key, so however they ended, the map keeps its defaults.
    EXPECT_EQ(labels(map), defaultLabels);
}
