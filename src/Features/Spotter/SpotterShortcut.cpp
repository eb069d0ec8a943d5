/*
 * Describes key combinations and keeps one for each Spotter action. A shortcut converts between
 * key codes, key text, a readable label and JSON. The key map starts from the defaults, lays a
 * valid stored object over them, and afterwards changes only through set() and reset(). Both of
 * these update the map, save it and then emit keysChanged.
 */
#include "Features/Spotter/SpotterShortcut.h"

#include "Platform/Keys/KeyEvent.h"
#include "Platform/Keys/ShortcutCodes.h"
#include "Platform/UserDefaults.h"

#include <QtCore/QJsonDocument>
#include <QtGui/QKeySequence>

#include <cmath>

namespace Velto {

namespace {

// The symbols that stand for keys without a printable character, by the
// keys' stored codes (ShortcutCodes.h).
struct Symbol {
    int keyCode;
    // Returned by name() and matched by qtKey(). Key text is also stored with a shortcut, so after
    // a change of symbol the older stored texts no longer match.
    const char16_t *text;
    Qt::Key key;
};
constexpr Symbol symbols[] = {
    {36, u"\u21A9", Qt::Key_Return}, {48, u"\u21E5", Qt::Key_Tab},    {51, u"\u232B", Qt::Key_Backspace},
    {123, u"\u2190", Qt::Key_Left},  {124, u"\u2192", Qt::Key_Right}, {125, u"\u2193", Qt::Key_Down},
    {126, u"\u2191", Qt::Key_Up},
};

// The Qt key a shortcut's key text stands for, or Key_unknown. The text is
// the key's symbol: a character, a key name Qt knows ("F5"), or one of the
// symbols above.
Qt::Key qtKey(const QString &text)
{
    for (const Symbol &s : symbols)
        if (text == QString::fromUtf16(s.text))
            return s.key;
    const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
    // Exactly one bare key is accepted: "F5" passes, while an empty text, "Ctrl+A" and "A, B" do
    // not.
    if (sequence.count() != 1 || sequence[0].keyboardModifiers() != Qt::NoModifier)
        return Qt::Key_unknown;
    return sequence[0].key();
}

// A JSON number that is a whole unsigned 32-bit value.
std::optional<quint32> unsigned32(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // The range is checked before the cast, because converting a double that doesn't fit is
    // undefined. A fraction such as 1.5 fails the floor test.
    if (d < 0 || d > 4294967295.0 || std::floor(d) != d)
        return std::nullopt;
    return quint32(d);
}

} // namespace

// The default for newChat, super with the key text "R", reads "Super+R".
QString SpotterShortcut::label() const
{
    Qt::KeyboardModifiers qtModifiers;
    if (modifiers & control)
        qtModifiers |= Qt::ControlModifier;
    if (modifiers & alt)
        qtModifiers |= Qt::AltModifier;
    if (modifiers & shift)
        qtModifiers |= Qt::ShiftModifier;
    // Qt names the Super key Meta and writes it first; desktops call it
    // Super, the modifier of system-wide shortcuts.
    const QString superText = (modifiers & super) ? QStringLiteral("Super+") : QString();
    const Qt::Key k = qtKey(key);
    if (k == Qt::Key_unknown) {
        const QString held =
            qtModifiers
                ? QKeySequence(QKeyCombination(qtModifiers, Qt::Key_A)).toString(QKeySequence::NativeText).chopped(1)
                : QString();
        return superText + held + key;
    }
    return superText + QKeySequence(QKeyCombination(qtModifiers, k)).toString(QKeySequence::NativeText);
}

// Rebuilds the mask bit by bit, so the stored values don't depend on the platform's own flag
// values.
quint32 SpotterShortcut::modifierMask(Platform::Keys::Modifiers held)
{
    using Platform::Keys::Modifier;
    quint32 mask = 0;
    if (held & Modifier::super)
        mask |= super;
    if (held & Modifier::shift)
        mask |= shift;
    if (held & Modifier::alt)
        mask |= alt;
    if (held & Modifier::control)
        mask |= control;
    return mask;
}

QString SpotterShortcut::name(int keyCode)
{
    for (const Symbol &s : symbols)
        if (s.keyCode == keyCode)
            return QString::fromUtf16(s.text);
    // Handled apart because the printable range below starts just above the space character, 0x20.
    if (keyCode == 49) // Space's stored code
        return QStringLiteral("Space");
    const quint32 sym = Platform::Keys::keysymOfShortcutCode(keyCode);
    // In this range a keysym equals its ASCII code, so 0x72 ("r") gives "R".
    if (sym > 0x20 && sym < 0x7f)
        return QString(QChar(char16_t(sym))).toUpper();
    // 0xffc2 - 0xffbe + 1 = 5, hence "F5".
    if (sym >= 0xffbe && sym <= 0xffcc) // F1 to F15
        return QStringLiteral("F%1").arg(sym - 0xffbe + 1);
    // These spellings are ones QKeySequence parses, so qtKey() can turn them back into keys.
    switch (sym) {
    case 0xff50: return QStringLiteral("Home");
    case 0xff57: return QStringLiteral("End");
    case 0xff55: return QStringLiteral("PgUp");
    case 0xff56: return QStringLiteral("PgDown");
    case 0xffff: return QStringLiteral("Del");
    case 0xff8d: return QStringLiteral("Enter");
    case 0xff1b: return QStringLiteral("Esc");
    default: return QStringLiteral("?");
    }
}

std::optional<QJsonObject> SpotterShortcut::toJson() const
{
    if (!keyCode)
        return std::nullopt;
    // qint64 holds the full unsigned 32-bit range that fromJson() accepts.
    return QJsonObject{{QStringLiteral("keyCode"), qint64(*keyCode)},
                       {QStringLiteral("modifiers"), qint64(modifiers)},
                       {QStringLiteral("key"), key}};
}

std::optional<SpotterShortcut> SpotterShortcut::fromJson(const QJsonValue &value)
{
    // For a value that isn't an object this gives an empty one, so the lookups are harmless and
    // the test below rejects it. One missing or mistyped member rejects the whole shortcut.
    const QJsonObject o = value.toObject();
    const auto code = unsigned32(o.value(QStringLiteral("keyCode")));
    const auto mask = unsigned32(o.value(QStringLiteral("modifiers")));
    const QJsonValue key = o.value(QStringLiteral("key"));
    if (!value.isObject() || !code || !mask || !key.isString())
        return std::nullopt;
    return SpotterShortcut{*code, *mask, key.toString()};
}

// These names are the member names in the stored JSON. Renaming one makes its stored shortcut go
// unread, and the action falls back to its default.
QString rawValue(SpotterAction action)
{
    switch (action) {
    case SpotterAction::toggle: return QStringLiteral("toggle");
    case SpotterAction::listen: return QStringLiteral("listen");
    case SpotterAction::ask: return QStringLiteral("ask");
    case SpotterAction::newChat: return QStringLiteral("newChat");
    }
    return {};
}

// The defaults must differ from one another, since the constructor and reset() insert them without
// looking for clashes. The first two share a key and differ by shift.
SpotterShortcut SpotterKeyMap::defaultShortcut(SpotterAction action)
{
    switch (action) {
    case SpotterAction::toggle: return {42, SpotterShortcut::super, QStringLiteral("\\")};
    case SpotterAction::listen: return {42, SpotterShortcut::super | SpotterShortcut::shift, QStringLiteral("\\")};
    case SpotterAction::ask: return {36, SpotterShortcut::super, QStringLiteral("\u21A9")};
    case SpotterAction::newChat: return {15, SpotterShortcut::super, QStringLiteral("R")};
    }
    return {};
}

SpotterKeyMap::SpotterKeyMap(Platform::UserDefaults *store, QObject *parent) : QObject(parent), m_store(store)
{
    // Filled first, so every early return below still leaves each action with a shortcut.
    for (SpotterAction action : spotterActions)
        m_keys.insert(action, defaultShortcut(action));
    const auto data = m_store ? m_store->dataValue(storeKey) : std::nullopt;
    if (!data)
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(*data);
    if (!doc.isObject())
        return;
    // The whole object reads or none of it counts, members of other names
    // included.
    QMap<QString, SpotterShortcut> stored;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const auto shortcut = SpotterShortcut::fromJson(it.value());
        if (!shortcut)
            return;
        stored.insert(it.key(), *shortcut);
    }
    // An action the stored object doesn't mention keeps its default.
    for (SpotterAction action : spotterActions)
        if (stored.contains(rawValue(action)))
            m_keys.insert(action, stored.value(rawValue(action)));
}

void SpotterKeyMap::set(SpotterAction action, const SpotterShortcut &chosen)
{
    const SpotterShortcut before = shortcut(action);
    for (SpotterAction other : spotterActions) {
        if (other == action || !m_keys.value(other).sameCombination(chosen))
            continue;
        // The displaced action goes back to its default unless that is the
        // very combination or a third action's; then the two swap, so no
        // two actions ever hold one combination.
        SpotterShortcut displaced = defaultShortcut(other);
        bool taken = displaced.sameCombination(chosen);
        // The combination that action held before isn't counted as taken, because action gives it
        // up below.
        for (SpotterAction third : spotterActions)
            taken = taken || (third != action && third != other && m_keys.value(third).sameCombination(displaced));
        m_keys.insert(other, taken ? before : displaced);
    }
    m_keys.insert(action, chosen);
    // Saved before the signal, so a listener that reads the store finds the new keys.
    save();
    emit keysChanged();
}

void SpotterKeyMap::reset()
{
    for (SpotterAction action : spotterActions)
        m_keys.insert(action, defaultShortcut(action));
    save();
    emit keysChanged();
}

void SpotterKeyMap::save()
{
    if (!m_store)
        return;
    QJsonObject object;
    for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it) {
        const auto json = it.value().toJson();
        // One shortcut without a key code stops the whole write, while the change in memory
        // stands.
        if (!json)
            return; // what was stored stays
        object.insert(rawValue(it.key()), *json);
    }
    // Replaces the stored object whole, so members of other names don't survive a save.
    m_store->set(storeKey, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace Velto

#include "moc_SpotterShortcut.cpp"
