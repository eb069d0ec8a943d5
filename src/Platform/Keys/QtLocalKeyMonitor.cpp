#include "Platform/Keys/QtLocalKeyMonitor.h"

#include "Platform/Keys/ShortcutCodes.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>

namespace Velto::Platform::Keys {

namespace {

Key keyOfQtKey(int key)
{
    switch (key) {
    case Qt::Key_Space: return Key::space;
    case Qt::Key_Escape: return Key::escape;
    case Qt::Key_Alt: return Key::leftAlt;
    case Qt::Key_AltGr: return Key::rightAlt;
    case Qt::Key_Meta:
    case Qt::Key_Super_L: return Key::leftSuper;
    case Qt::Key_Super_R: return Key::rightSuper;
    case Qt::Key_Shift: return Key::leftShift;
    case Qt::Key_Control: return Key::leftControl;
    default: return Key::other;
    }
}

Modifiers kindsOf(Qt::KeyboardModifiers mods)
{
    Modifiers out;
    if (mods & Qt::ShiftModifier)
        out |= Modifier::shift;
    if (mods & Qt::ControlModifier)
        out |= Modifier::control;
    if (mods & Qt::AltModifier)
        out |= Modifier::alt;
    if (mods & Qt::MetaModifier)
        out |= Modifier::super;
    return out;
}

LocalKey localKeyOf(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Return: return LocalKey::returnKey;
    case Qt::Key_Enter: return LocalKey::keypadEnter;
    case Qt::Key_Up: return LocalKey::up;
    case Qt::Key_Down: return LocalKey::down;
    case Qt::Key_Escape: return LocalKey::escape;
    default: return LocalKey::other;
    }
}

// What the key types without modifiers: Qt names letter keys by their
// upper-case letter, and its text() under Ctrl is a control character.
QString charactersOf(const QKeyEvent &event)
{
    const int key = event.key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(u'a' + (key - Qt::Key_A)));
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return QString(QChar(key));
    const QString text = event.text();
    return !text.isEmpty() && text.at(0).isPrint() ? text : QString();
}

// The keysym a Qt key stands for where the event carries no native one.
quint32 keysymOfQtKey(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return quint32('a' + (key - Qt::Key_A));
    if (key > Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return quint32(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F15)
        return 0xffbe + quint32(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Space: return 0x20;
    case Qt::Key_Return: return 0xff0d;
    case Qt::Key_Enter: return 0xff8d;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 0xff09;
    case Qt::Key_Backspace: return 0xff08;
    case Qt::Key_Escape: return 0xff1b;
    case Qt::Key_Delete: return 0xffff;
    case Qt::Key_Home: return 0xff50;
    case Qt::Key_End: return 0xff57;
    case Qt::Key_PageUp: return 0xff55;
    case Qt::Key_PageDown: return 0xff56;
    case Qt::Key_Left: return 0xff51;
    case Qt::Key_Up: return 0xff52;
    case Qt::Key_Right: return 0xff53;
    case Qt::Key_Down: return 0xff54;
    default: return 0;
    }
}

// The portable code of the key by its unshifted symbol: Shift+backslash is
// still the backslash key though X reports "bar". On X the server's keymap
// says what the key's first level is; elsewhere the event's own symbol.
int shortcutCodeOf(const QKeyEvent &event)
{
    if (event.nativeScanCode()) {
        const int code = shortcutCodeOfKeysym(x11FirstLevelKeysym(event.nativeScanCode()));
        if (code >= 0)
            return code;
    }
    const int code = event.nativeVirtualKey() ? shortcutCodeOfKeysym(event.nativeVirtualKey()) : -1;
    return code >= 0 ? code : shortcutCodeOfKeysym(keysymOfQtKey(event.key()));
}

} // namespace

RawKeyEvent fromQtKeyEvent(const QKeyEvent &event)
{
    const bool press = event.type() == QEvent::KeyPress;
    Key key = keyOfKeysym(event.nativeVirtualKey());
    if (key == Key::other)
        key = keyOfQtKey(event.key());
    RawKeyEvent out;
    out.autoRepeat = event.isAutoRepeat();
    Modifiers held = kindsOf(event.modifiers());
    if (isModifier(key)) {
        // Whether a modifier's own bit is in modifiers() differs by platform
        // and by press or release, so the key itself decides it.
        const Modifiers own = modifiersOf(key);
        const Modifiers kind = own & (Modifier::shift | Modifier::control | Modifier::alt | Modifier::super);
        held = press ? (held | own) : (held & ~kind);
        out.type = EventType::ModifierChanged;
    } else {
        if (key == Key::other)
            out.nativeCode = int(event.nativeScanCode() ? event.nativeScanCode() : quint32(event.key() & 0xffff));
        out.type = press ? EventType::KeyDown : EventType::KeyUp;
        out.local = localKeyOf(event);
        out.characters = charactersOf(event);
        out.shortcutCode = shortcutCodeOf(event);
    }
    out.key = key;
    out.modifiers = held;
    return out;
}

QtLocalKeyMonitor::QtLocalKeyMonitor(QObject *parent) : QObject(parent) {}

QtLocalKeyMonitor::~QtLocalKeyMonitor()
{
    if (m_filtering && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

int QtLocalKeyMonitor::install(Handler handler)
{
    // Without an application object there is nothing to filter: no handle.
    if (!QCoreApplication::instance())
        return 0;
    m_handlers.insert(m_next, std::move(handler));
    if (!m_filtering && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        m_filtering = true;
    }
    return m_next++;
}

int QtLocalKeyMonitor::installWithKeyUps(Handler handler)
{
    const int token = install(std::move(handler));
    if (token)
        m_keyUps.insert(token);
    return token;
}

void QtLocalKeyMonitor::remove(int token)
{
    m_handlers.remove(token);
    m_keyUps.remove(token);
    if (m_handlers.isEmpty() && m_filtering && QCoreApplication::instance()) {
        QCoreApplication::instance()->removeEventFilter(this);
        m_filtering = false;
    }
}

bool QtLocalKeyMonitor::eventFilter(QObject *watched, QEvent *event)
{
    // A key event reaches its window first and is then forwarded to items or
    // widgets; looking only at the window's copy sees each press once.
    if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) || !watched->isWindowType())
        return QObject::eventFilter(watched, event);
    const RawKeyEvent raw = fromQtKeyEvent(*static_cast<const QKeyEvent *>(event));
    // Key-ups go only to the handlers that asked for them.
    const bool keyUp = raw.type == EventType::KeyUp;
    bool pass = true;
    const auto handlers = m_handlers;
    for (auto it = handlers.cbegin(); it != handlers.cend(); ++it) {
        if (!keyUp || m_keyUps.contains(it.key()))
            pass = it.value()(raw) && pass;
    }
    return !pass;
}

} // namespace Velto::Platform::Keys
