#include "Platform/Keys/KeyEvent.h"

namespace Velto::Platform::Keys {

quint64 flagsOfModifier(int keyCode)
{
    switch (keyCode) {
    case KeyCode::leftShift: return Flag::shift | Flag::leftShift;
    case KeyCode::rightShift: return Flag::shift | Flag::rightShift;
    case KeyCode::leftControl: return Flag::control | Flag::leftControl;
    case KeyCode::rightControl: return Flag::control | Flag::rightControl;
    case KeyCode::leftAlt: return Flag::alt | Flag::leftAlt;
    case KeyCode::rightAlt: return Flag::alt | Flag::rightAlt;
    case KeyCode::leftSuper: return Flag::super | Flag::leftSuper;
    case KeyCode::rightSuper: return Flag::super | Flag::rightSuper;
    case KeyCode::function: return Flag::function;
    default: return 0;
    }
}

int keyCodeOfKeysym(quint32 sym)
{
    switch (sym) {
    case 0x0020: return KeyCode::space;
    case 0xff1b: return KeyCode::escape;
    case 0xffe9: return KeyCode::leftAlt;
    case 0xffea:
    case 0xfe03: return KeyCode::rightAlt;
    case 0xffeb:
    case 0xffe7: return KeyCode::leftSuper;
    case 0xffec:
    case 0xffe8: return KeyCode::rightSuper;
    case 0xffe1: return KeyCode::leftShift;
    case 0xffe2: return KeyCode::rightShift;
    case 0xffe3: return KeyCode::leftControl;
    case 0xffe4: return KeyCode::rightControl;
    default: return -1;
    }
}

bool isModifierCode(int keyCode)
{
    return flagsOfModifier(keyCode) != 0;
}

} // namespace Velto::Platform::Keys
