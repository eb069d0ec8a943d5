// Recognising the dictation key in key events, and its keycap texts.

#include "Features/Dictation/Keys/DefaultKey.h"
#include "Features/Dictation/Keys/DictationKey.h"
#include "Features/Dictation/Keys/KeyCaps.h"
#include "Platform/Keys/KeyboardLayout.h"

#include <gtest/gtest.h>

using namespace Velto;
using namespace Velto::Platform::Keys;

namespace {

RawKeyEvent flagsEvent(int code, quint64 flags)
{
    return {EventType::FlagsChanged, code, flags};
}

TEST(DictationKey, RawValuesRoundTripInDeclarationOrder)
{
    const QStringList expected{"rightOption", "rightCommand", "leftOption", "leftCommand", "optionSpace",
                               "rightControl"};
    QStringList raw;
    for (DictationKey k : DictationKeys::allCases()) {
        raw << DictationKeys::rawValue(k);
        EXPECT_EQ(DictationKeys::fromRawValue(raw.last()), k);
    }
    EXPECT_EQ(raw, expected);
    EXPECT_EQ(DictationKeys::fromRawValue("RightOption"), std::nullopt);
    EXPECT_EQ(DictationKeys::fromRawValue(""), std::nullopt);
    EXPECT_EQ(DictationKeys::platformDefault(), DictationKey::rightAlt);
    EXPECT_EQ(DictationKeys::platformDefault(true), DictationKey::rightControl) << "where right Alt is AltGr";
}

TEST(DictationKey, TheDefaultKeyFollowsWhetherRightAltIsAltGr)
{
    struct Layout : Platform::Keys::KeyboardLayout {
        bool altGr = true;
        bool rightAltTypes() const override { return altGr; }
    } layout;
    QList<DictationKey> told;
    {
        QObject context;
        DictationKeys::followLayout(layout, &context, [&](DictationKey key) { told << key; });
        EXPECT_EQ(told, QList{DictationKey::rightControl}) << "told at once";
        layout.altGr = false;
        emit layout.changed();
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
        {DictationKey::rightAlt, "Right Alt"},   {DictationKey::rightSuper, "Right Super"},
        {DictationKey::leftAlt, "Left Alt"},     {DictationKey::leftSuper, "Left Super"},
        {DictationKey::altSpace, "Alt+Space"},   {DictationKey::rightControl, "Right Ctrl"},
    };
    KeyCaps caps;
    for (const auto &row : rows) {
        const QString raw = DictationKeys::rawValue(row.key);
        EXPECT_EQ(DictationKeys::label(row.key), QString::fromLatin1(row.label));
        EXPECT_EQ(caps.legend(raw, false), QString::fromLatin1(row.label));
        EXPECT_EQ(caps.legend(raw, true), QString::fromUtf16(u"\u2026"));
    }
    EXPECT_EQ(caps.label("nonsense"), QStringLiteral("Right Alt")) << "unknown reads as the default key";
    // Settings may hold "fn", a key no Linux keyboard delivers.
    EXPECT_EQ(DictationKeys::fromRawValue(QStringLiteral("fn")), std::nullopt);
    EXPECT_EQ(caps.label("fn"), QStringLiteral("Right Alt"));
}

struct HoldCase {
    DictationKey key;
    RawKeyEvent event;
    std::optional<bool> expected;
};

void PrintTo(const HoldCase &c, std::ostream *os)
{
    *os << DictationKeys::rawValue(c.key).toStdString() << " type " << int(c.event.type) << " code " << c.event.keyCode;
}

class HoldState : public ::testing::TestWithParam<HoldCase> {};

TEST_P(HoldState, TellsPressReleaseOrOtherKey)
{
    EXPECT_EQ(DictationKeys::holdState(GetParam().key, GetParam().event), GetParam().expected);
}

const quint64 bothOptions = Flag::alt | Flag::leftAlt | Flag::rightAlt;

INSTANTIATE_TEST_SUITE_P(Table, HoldState, ::testing::Values(
    HoldCase{DictationKey::rightAlt, flagsEvent(KeyCode::rightAlt, Flag::alt | Flag::rightAlt), true},
    HoldCase{DictationKey::rightAlt, flagsEvent(KeyCode::rightAlt, 0), false},
    // Released while left Alt stays down: the generic bit is still set.
    HoldCase{DictationKey::rightAlt, flagsEvent(KeyCode::rightAlt, Flag::alt | Flag::leftAlt), false},
    HoldCase{DictationKey::rightAlt, flagsEvent(KeyCode::leftAlt, bothOptions), std::nullopt},
    HoldCase{DictationKey::rightAlt, RawKeyEvent{EventType::KeyDown, KeyCode::rightAlt, bothOptions}, std::nullopt},
    HoldCase{DictationKey::rightSuper, flagsEvent(KeyCode::rightSuper, Flag::super | Flag::leftSuper), false},
    HoldCase{DictationKey::leftSuper, flagsEvent(KeyCode::leftSuper, Flag::super | Flag::leftSuper), true},
    HoldCase{DictationKey::leftAlt, flagsEvent(KeyCode::leftAlt, Flag::alt | Flag::rightAlt), false},
    // Right Ctrl let go while left Ctrl stays down.
    HoldCase{DictationKey::rightControl, flagsEvent(KeyCode::rightControl, Flag::control | Flag::leftControl), false},
    HoldCase{DictationKey::altSpace, RawKeyEvent{EventType::KeyDown, KeyCode::space, Flag::alt}, true},
    HoldCase{DictationKey::altSpace, RawKeyEvent{EventType::KeyDown, KeyCode::space, 0}, std::nullopt},
    HoldCase{DictationKey::altSpace, RawKeyEvent{EventType::KeyUp, KeyCode::space, 0}, false},
    HoldCase{DictationKey::altSpace, flagsEvent(KeyCode::leftAlt, Flag::alt), std::nullopt}));

TEST(DictationKey, PressedRecognisesOnlyPresses)
{
    const struct {
        RawKeyEvent event;
        std::optional<DictationKey> expected;
    } rows[] = {
        {RawKeyEvent{EventType::KeyDown, KeyCode::space, Flag::alt | Flag::leftAlt}, DictationKey::altSpace},
        {RawKeyEvent{EventType::KeyDown, KeyCode::space, 0}, std::nullopt},
        {flagsEvent(KeyCode::rightSuper, Flag::super | Flag::rightSuper), DictationKey::rightSuper},
        {flagsEvent(KeyCode::leftSuper, Flag::super | Flag::leftSuper), DictationKey::leftSuper},
        {flagsEvent(KeyCode::leftAlt, Flag::alt | Flag::leftAlt), DictationKey::leftAlt},
        {flagsEvent(KeyCode::leftAlt, 0), std::nullopt},
        {flagsEvent(KeyCode::rightAlt, Flag::alt | Flag::rightAlt), DictationKey::rightAlt},
        {flagsEvent(KeyCode::rightShift, Flag::shift | Flag::rightShift), std::nullopt},
        {flagsEvent(KeyCode::rightControl, Flag::control | Flag::rightControl), DictationKey::rightControl},
        {flagsEvent(KeyCode::leftControl, Flag::control | Flag::leftControl), std::nullopt},
        {RawKeyEvent{EventType::KeyUp, KeyCode::space, Flag::alt}, std::nullopt},
    };
    for (const auto &row : rows)
        EXPECT_EQ(DictationKeys::pressed(row.event), row.expected) << row.event.keyCode;
}

TEST(DictationKey, TypingModifiersAreShiftAndControlChanges)
{
    for (int code : {KeyCode::leftShift, KeyCode::leftControl, KeyCode::rightShift, KeyCode::rightControl})
        EXPECT_TRUE(DictationKeys::isTypingModifier(flagsEvent(code, 0))) << code;
    EXPECT_FALSE(DictationKeys::isTypingModifier(flagsEvent(KeyCode::leftAlt, Flag::alt)));
    EXPECT_FALSE(DictationKeys::isTypingModifier(RawKeyEvent{EventType::KeyDown, KeyCode::rightShift, 0}));
}

} // namespace
