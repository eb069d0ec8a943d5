/*
 * Maps X keysyms to the few keys the key logic tells apart, and those keys to their modifier bits,
 * from which isModifier() gets its answer.
 */
#include "Platform/Keys/KeyEvent.h"

namespace Velto::Platform::Keys {

Modifiers modifiersOf(Key key)
{
    // Each modifier sets two bits, its kind and its side: leftShift gives 0x1 | 0x10 = 0x11.
    // Without a default, compilers can warn when a new Key is not handled.
    switch (key) {
    case Key::leftShift: return Modifier::shift | Modifier::leftShift;
    case Key::rightShift: return Modifier::shift | Modifier::rightShift;
    case Key::leftControl: return Modifier::control | Modifier::leftControl;
    case Key::rightControl: return Modifier::control | Modifier::rightControl;
    case Key::leftAlt: return Modifier::alt | Modifier::leftAlt;
    case Key::rightAlt: return Modifier::alt | Modifier::rightAlt;
    case Key::leftSuper: return Modifier::super | Modifier::leftSuper;
    case Key::rightSuper: return Modifier::super | Modifier::rightSuper;
    case Key::other:
    case Key::space:
    case Key::escape: break;
    }
    return {};
}

Key keyOfKeysym(quint32 sym)
{
    switch (sym) {
    case 0x0020: return Key::space;
    case 0xff1b: return Key::escape;
    case 0xffe9: return Key::leftAlt;
    // Alt_R and AltGr have keysyms of their own, yet count as one key.
    case 0xffea:
    case 0xfe03: return Key::rightAlt;
    case 0xffeb:
    case 0xffe7: return Key::leftSuper;
    case 0xffec:
    case 0xffe8: return Key::rightSuper;
    case 0xffe1: return Key::leftShift;
    case 0xffe2: return Key::rightShift;
    case 0xffe3: return Key::leftControl;
    case 0xffe4: return Key::rightControl;
    default: return Key::other;
    }
}

bool isModifier(Key key)
{
    // A modifier key added to modifiersOf() is recognised here by itself.
    return modifiersOf(key) != Modifiers();
}

} // namespace Velto::Platform::Keys
