// Recognising the dictation key in key events, and its keycap texts.

#include "Features/Dictation/Keys/DefaultKey.h"
#include "Features/Dictation/Keys/DictationKey.h"
#include "Features/Dictation/Keys/KeyCaps.h"
#include "Platform/Keys/KeyboardLayout.h"

#include <gtest/gtest.h>

using namespace Velto;
using namespace Velto::Platform::Keys;

namespace {

// The modifiers are those held after the change, so a press carries the key's own side bit and a
// release lacks it.
RawKeyEvent modifierEvent(Key code, Platform::Keys::Modifiers held)
{
    return {EventType::ModifierChanged, code, held};
}

// The raw strings say Option and Command where the enum says Alt and Super. They are the form read
// back by fromRawValue, so a changed spelling would no longer match a value saved under the old
// one.
TEST(DictationKey, RawValuesRoundTripInDeclarationOrder)
{
    const QStringList expected{"rightOption", "rightCommand", "leftOption",
                               "leftCommand", "optionSpace",  "rightControl"};
    QStringList raw;
    for (DictationKey k : DictationKeys::allCases()) {
        raw << DictationKeys::rawValue(k);
        EXPECT_EQ(DictationKeys::fromRawValue(raw.last()), k);
    }
    EXPECT_EQ(raw, expected);
    // Matching is case-sensitive, and a string that fits no key gives nullopt rather than the
    // default.
    EXPECT_EQ(DictationKeys::fromRawValue("RightOption"), std::nullopt);
    EXPECT_EQ(DictationKeys::fromRawValue(""), std::nullopt);
    EXPECT_EQ(DictationKeys::platformDefault(), DictationKey::rightAlt);
    EXPECT_EQ(DictationKeys::platformDefault(true), DictationKey::rightControl) << "where right Alt is AltGr";
}

TEST(DictationKey, TheDefaultKeyFollowsWhetherRightAltIsAltGr)
{
    // A layout whose answer the test can flip. Changing altGr tells nobody by itself; the changed
    // signal has to be emitted.
    struct Layout : Platform::Keys::KeyboardLayout {
        bool altGr = true;
        bool rightAltTypes() const override { return altGr; }
    } layout;
    QList<DictationKey> told;
    {
        // The context bounds the subscription: when it is destroyed at the end of this block, Qt
        // drops the connection, and the later signal must add nothing to the list.
        QObject context;
        DictationKeys::followLayout(layout, &context, [&](DictationKey key) { told << key; });
        EXPECT_EQ(told, QList{DictationKey::rightControl}) << "told at once";
        layout.altGr = false;
        emit layout.changed();
        // The new answer is read when the signal arrives: right Alt no longer types characters, so
        // the default moves from right Ctrl back to right Alt.
        EXPECT_EQ(told, (QList{DictationKey::rightControl, DictationKey::rightAlt}));
    }
    emit layout.changed();
    EXPECT_EQ(told, (QList{DictationKey::rightControl, DictationKey::rightAlt})) << "nothing once the context is gone";
}

TEST(DictationKey, KeycapTextsUseTheDesktopsKeyNames)
{
    const struct {
        DictationKey key;
        const char *label;
    } rows[] = {
        {DictationKey::rightAlt, "Right Alt"}, {DictationKey::rightSuper, "Right Super"},
        {DictationKey::leftAlt, "Left Alt"},   {DictationKey::leftSuper, "Left Super"},
        {DictationKey::altSpace, "Alt+Space"}, {DictationKey::rightControl, "Right Ctrl"},
    };
    // A legend is the key's label with the flag false and a single ellipsis with it true,
    // whichever key is set.
    KeyCaps caps;
    for (const auto &row : rows) {
        const QString raw = DictationKeys::rawValue(row.key);
        EXPECT_EQ(DictationKeys::label(row.key), QString::fromLatin1(row.label));
        EXPECT_EQ(caps.legend(raw, false), QString::fromLatin1(row.label));
        EXPECT_EQ(caps.legend(raw, true), QString::fromUtf16(u"\u2026"));
    }
    // Unlike fromRawValue, the caps never come out blank here: a string that can't be parsed falls
    // back to the default key's label.
    EXPECT_EQ(caps.label("nonsense"), QStringLiteral("Right Alt")) << "unknown reads as the default key";
    // Settings may hold "fn", a key no Linux keyboard delivers.
    EXPECT_EQ(DictationKeys::fromRawValue(QStringLiteral("fn")), std::nullopt);
    EXPECT_EQ(caps.label("fn"), QStringLiteral("Right Alt"));
}

struct HoldCase {
    DictationKey key;
    RawKeyEvent event;
    // True is a press, false a release, and nullopt an event that says nothing about this key.
    // Callers must not take nullopt for a release.
    std::optional<bool> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// HoldCase. Without it a failing row prints as raw bytes.
void PrintTo(const HoldCase &c, std::ostream *os)
{
    *os << DictationKeys::rawValue(c.key).toStdString() << " type " << int(c.event.type) << " key " << int(c.event.key);
}

class HoldState : public ::testing::TestWithParam<HoldCase> {};

TEST_P(HoldState, TellsPressReleaseOrOtherKey)
{
    EXPECT_EQ(DictationKeys::holdState(GetParam().key, GetParam().event), GetParam().expected);
}

// The generic Alt bit together with both side bits, as while both Alt keys are down.
const Platform::Keys::Modifiers bothAlts = Modifier::alt | Modifier::leftAlt | Modifier::rightAlt;

// The side bit decides, not the generic one: right Alt with only alt and leftAlt left in the
// modifiers is a release. An event of the other Alt gives nullopt even while right Alt is held,
// and so does a plain KeyDown, since modifier keys are judged by ModifierChanged. For Alt+Space
// the press needs Alt, but the release of Space counts without it, so letting go of Alt first
// still ends the hold.
INSTANTIATE_TEST_SUITE_P(
    Table, HoldState,
    ::testing::Values(
        HoldCase{DictationKey::rightAlt, modifierEvent(Key::rightAlt, Modifier::alt | Modifier::rightAlt), true},
        HoldCase{DictationKey::rightAlt, modifierEvent(Key::rightAlt, {}), false},
        // Released while left Alt stays down: the generic bit is still set.
        HoldCase{DictationKey::rightAlt, modifierEvent(Key::rightAlt, Modifier::alt | Modifier::leftAlt), false},
        HoldCase{DictationKey::rightAlt, modifierEvent(Key::leftAlt, bothAlts), std::nullopt},
        HoldCase{DictationKey::rightAlt, RawKeyEvent{EventType::KeyDown, Key::rightAlt, bothAlts}, std::nullopt},
        HoldCase{DictationKey::rightSuper, modifierEvent(Key::rightSuper, Modifier::super | Modifier::leftSuper),
                 false},
        HoldCase{DictationKey::leftSuper, modifierEvent(Key::leftSuper, Modifier::super | Modifier::leftSuper), true},
        HoldCase{DictationKey::leftAlt, modifierEvent(Key::leftAlt, Modifier::alt | Modifier::rightAlt), false},
        // Right Ctrl let go while left Ctrl stays down.
        HoldCase{DictationKey::rightControl,
                 modifierEvent(Key::rightControl, Modifier::control | Modifier::leftControl), false},
        HoldCase{DictationKey::altSpace, RawKeyEvent{EventType::KeyDown, Key::space, Modifier::alt}, true},
        HoldCase{DictationKey::altSpace, RawKeyEvent{EventType::KeyDown, Key::space, {}}, std::nullopt},
        HoldCase{DictationKey::altSpace, RawKeyEvent{EventType::KeyUp, Key::space, {}}, false},
        HoldCase{DictationKey::altSpace, modifierEvent(Key::leftAlt, Modifier::alt), std::nullopt}));

// Works without a chosen key: the event alone tells which dictation key went down. Releases give
// nullopt, as do keys that are not on offer, such as right Shift and left Ctrl.
TEST(DictationKey, PressedRecognisesOnlyPresses)
{
    const struct {
        RawKeyEvent event;
        std::optional<DictationKey> expected;
    } rows[] = {
        {RawKeyEvent{EventType::KeyDown, Key::space, Modifier::alt | Modifier::leftAlt}, DictationKey::altSpace},
        {RawKeyEvent{EventType::KeyDown, Key::space, {}}, std::nullopt},
        {modifierEvent(Key::rightSuper, Modifier::super | Modifier::rightSuper), DictationKey::rightSuper},
        {modifierEvent(Key::leftSuper, Modifier::super | Modifier::leftSuper), DictationKey::leftSuper},
        {modifierEvent(Key::leftAlt, Modifier::alt | Modifier::leftAlt), DictationKey::leftAlt},
        {modifierEvent(Key::leftAlt, {}), std::nullopt},
        {modifierEvent(Key::rightAlt, Modifier::alt | Modifier::rightAlt), DictationKey::rightAlt},
        {modifierEvent(Key::rightShift, Modifier::shift | Modifier::rightShift), std::nullopt},
        {modifierEvent(Key::rightControl, Modifier::control | Modifier::rightControl), DictationKey::rightControl},
        {modifierEvent(Key::leftControl, Modifier::control | Modifier::leftControl), std::nullopt},
        {RawKeyEvent{EventType::KeyUp, Key::space, Modifier::alt}, std::nullopt},
    };
    for (const auto &row : rows)
        EXPECT_EQ(DictationKeys::pressed(row.event), row.expected) << int(row.event.key);
}

TEST(DictationKey, TypingModifiersAreShiftAndControlChanges)
{
    // The modifiers are empty, as on a release, so both directions of a Shift or Ctrl change
    // count.
    for (Key code : {Key::leftShift, Key::leftControl, Key::rightShift, Key::rightControl})
        EXPECT_TRUE(DictationKeys::isTypingModifier(modifierEvent(code, {}))) << int(code);
    // Alt is not a typing modifier, and a Shift reported as KeyDown does not count either: the
    // event type matters as well as the key.
    EXPECT_FALSE(DictationKeys::isTypingModifier(modifierEvent(Key::leftAlt, Modifier::alt)));
    EXPECT_FALSE(DictationKeys::isTypingModifier(RawKeyEvent{EventType::KeyDown, Key::rightShift, {}}));
}

} // namespace
