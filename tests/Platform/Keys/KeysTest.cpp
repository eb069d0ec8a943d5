// Session detection and the translation of Qt key events.

#include "Platform/Keys/QtLocalKeyMonitor.h"
#include "Platform/SessionType.h"

#include <gtest/gtest.h>

#include <QtGui/QKeyEvent>

using namespace Velto::Platform::Keys;

namespace {

TEST(SessionKind, WaylandIsTheSessionTypeOrAStrayDisplayWithoutOne)
{
    // The session type decides whenever it is set, compared without regard to case: x11 with a
    // leftover wayland-0 display is still not Wayland. The display counts only when there is no
    // type at all, and an empty display name counts as none.
    const struct {
        std::optional<QString> type;
        std::optional<QString> display;
        bool wayland;
    } rows[] = {
        {QStringLiteral("wayland"), QStringLiteral("wayland-0"), true},
        {QStringLiteral("Wayland"), std::nullopt, true},
        {QStringLiteral("x11"), QStringLiteral("wayland-0"), false},
        {QStringLiteral("x11"), std::nullopt, false},
        {std::nullopt, QStringLiteral("wayland-0"), true},
        {std::nullopt, QString(), false},
        {QStringLiteral("tty"), std::nullopt, false},
        {std::nullopt, std::nullopt, false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(Velto::Platform::isWaylandSession(row.type, row.display), row.wayland)
            << row.type.value_or("-").toStdString() << " " << row.display.value_or("-").toStdString();
}

TEST(QtKeyEvents, TranslateToKeysSidesAndModifiers)
{
    // Qt's flags can lag behind the modifier key an event is about: the Alt release still carries
    // AltModifier, while the left Alt press arrives with NoModifier. The expected set therefore
    // follows the key itself, added on press and taken out on release. Qt::Key_Alt names no side,
    // so the native symbol does: 0xffea gives rightAlt and 0xffe9 leftAlt, while Control with
    // symbol 0 falls to the left. Space keeps Alt without a side, because the flags don't tell
    // which one is held.
    const struct {
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers mods;
        quint32 keysym;
        RawKeyEvent expected;
    } rows[] = {
        {QEvent::KeyPress,
         Qt::Key_Alt,
         Qt::AltModifier,
         0xffea,
         {EventType::ModifierChanged, Key::rightAlt, Modifier::alt | Modifier::rightAlt}},
        {QEvent::KeyPress,
         Qt::Key_AltGr,
         Qt::GroupSwitchModifier,
         0xfe03,
         {EventType::ModifierChanged, Key::rightAlt, Modifier::alt | Modifier::rightAlt}},
        {QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier, 0xffea, {EventType::ModifierChanged, Key::rightAlt, {}}},
        {QEvent::KeyPress,
         Qt::Key_Alt,
         Qt::NoModifier,
         0xffe9,
         {EventType::ModifierChanged, Key::leftAlt, Modifier::alt | Modifier::leftAlt}},
        {QEvent::KeyPress,
         Qt::Key_Super_R,
         Qt::MetaModifier,
         0xffec,
         {EventType::ModifierChanged, Key::rightSuper, Modifier::super | Modifier::rightSuper}},
        {QEvent::KeyPress,
         Qt::Key_Shift,
         Qt::ShiftModifier,
         0xffe2,
         {EventType::ModifierChanged, Key::rightShift, Modifier::shift | Modifier::rightShift}},
        {QEvent::KeyPress,
         Qt::Key_Control,
         Qt::NoModifier,
         0,
         {EventType::ModifierChanged, Key::leftControl, Modifier::control | Modifier::leftControl}},
        {QEvent::KeyPress,
         Qt::Key_Space,
         Qt::AltModifier,
         0x20,
         {EventType::KeyDown, Key::space, Modifier::alt, 0, false, LocalKey::other, QStringLiteral(" "), 49}},
        {QEvent::KeyPress,
         Qt::Key_Escape,
         Qt::NoModifier,
         0xff1b,
         {EventType::KeyDown, Key::escape, {}, 0, false, LocalKey::escape, {}, 53}},
        {QEvent::KeyRelease,
         Qt::Key_Escape,
         Qt::NoModifier,
         0,
         {EventType::KeyUp, Key::escape, {}, 0, false, LocalKey::escape, {}, 53}},
    };
    for (const auto &row : rows) {
        // The last three arguments are scan code, virtual key and native modifiers, so the symbol
        // travels as the virtual key.
        QKeyEvent event(row.type, row.key, row.mods, 0, row.keysym, 0);
        const RawKeyEvent got = fromQtKeyEvent(event);
        EXPECT_EQ(got, row.expected) << "key " << std::hex << row.key << " type " << int(got.type) << " key "
                                     << std::dec << int(got.key) << " modifiers " << std::hex << got.modifiers.toInt();
    }
    // Scan code 38 and symbol 0x61 differ, so the checks below show that nativeCode comes from the
    // scan code and not from the symbol.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 38, 0x61, 0);
    const RawKeyEvent got = fromQtKeyEvent(letter);
    EXPECT_EQ(got.key, Key::other);
    EXPECT_EQ(got.nativeCode, 38) << "a key without a name is known by its own code";
}

TEST(QtKeyEvents, NameTheKeyByItsShortcutCodeFromTheSymbolOrTheQtKey)
{
    // Where a native symbol is given it has to lead to the right code: 0x72 and 0x52, r and R,
    // both end at 15, so Shift doesn't change the key. With symbol 0 the Qt key is used instead,
    // and Key_Launch0, which has no code, yields -1.
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        quint32 keysym;
        int code;
    } rows[] = {
        {Qt::Key_Backslash, Qt::MetaModifier, 0x5c, 42},
        {Qt::Key_R, Qt::MetaModifier, 0x72, 15},
        {Qt::Key_R, Qt::MetaModifier | Qt::ShiftModifier, 0x52, 15}, // upper case under Shift
        {Qt::Key_R, Qt::ControlModifier, 0, 15},                     // no native symbol: the Qt key
        {Qt::Key_Left, Qt::MetaModifier, 0xff51, 123},
        {Qt::Key_Down, Qt::NoModifier, 0, 125},
        {Qt::Key_Return, Qt::NoModifier, 0xff0d, 36},
        {Qt::Key_Backspace, Qt::AltModifier, 0, 51},
        {Qt::Key_F5, Qt::NoModifier, 0xffc2, 96},
        {Qt::Key_Space, Qt::AltModifier, 0, 49},
        {Qt::Key_Launch0, Qt::NoModifier, 0, -1},
    };
    for (const auto &row : rows) {
        QKeyEvent event(QEvent::KeyPress, row.key, row.mods, 0, row.keysym, 0);
        EXPECT_EQ(fromQtKeyEvent(event).shortcutCode, row.code) << "key " << std::hex << row.key;
    }
}

} // namespace
