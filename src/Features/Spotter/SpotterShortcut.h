#pragma once

#include "Platform/Keys/KeyEvent.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <array>
#include <optional>

namespace Velto {

namespace Platform {
class UserDefaults;
}

/// A global shortcut of Spotter: a key and a modifier mask (Super 0x100,
/// Shift 0x200, Alt 0x800, Ctrl 0x1000). Both are stored in the settings
/// as they are, so the key is a portable code (ShortcutCodes) and the mask
/// keeps these bits.
struct SpotterShortcut {
    static constexpr quint32 super = 0x100;
    static constexpr quint32 shift = 0x200;
    static constexpr quint32 alt = 0x800;
    static constexpr quint32 control = 0x1000;
    /// The modifiers a recorded shortcut needs one of: a key alone or with
    /// Shift only would take a typed character.
    static constexpr quint32 holding = super | alt | control;

    /// The key's portable code (0 the A key, 42 backslash, 36 Return...).
    std::optional<quint32> keyCode;
    quint32 modifiers = 0;
    /// The key's symbol, shown in labels.
    QString key;

    /// The shortcut in the desktop's key names, Super first:
    /// "Super+Shift+\\", "Super+Ctrl+Alt+Shift+R", "Ctrl+Alt+Return".
    QString label() const;
    /// The same key and modifiers, whatever the symbol says.
    bool sameCombination(const SpotterShortcut &other) const
    {
        return keyCode == other.keyCode && modifiers == other.modifiers;
    }
    bool operator==(const SpotterShortcut &) const = default;

    /// The mask of the modifiers a key event holds: Caps Lock and the
    /// sides do not count.
    static quint32 modifierMask(Platform::Keys::Modifiers held);
    /// The symbol of the key with portable code `keyCode`: arrows and
    /// symbols for Return, Tab and Backspace, "Space", a character upper
    /// case, else the key's name ("F5", "Home"); "?" for a key without one.
    static QString name(int keyCode);

    /// {"keyCode": 42, "modifiers": 256, "key": "\\"}; nullopt without a key code.
    std::optional<QJsonObject> toJson() const;
    /// The shortcut of such an object; nullopt when a member is missing or
    /// of the wrong type, or a number is no whole unsigned 32-bit one.
    static std::optional<SpotterShortcut> fromJson(const QJsonValue &value);
};

/// What a Spotter shortcut does.
enum class SpotterAction { toggle, listen, ask, newChat };

/// The actions in their order; hot-key ids follow it.
inline constexpr std::array<SpotterAction, 4> spotterActions{SpotterAction::toggle, SpotterAction::listen,
                                                             SpotterAction::ask, SpotterAction::newChat};
/// "toggle", "listen", "ask", "newChat": the names the stored map uses.
QString rawValue(SpotterAction action);

/// Spotter's shortcuts by action, kept under "cueKeys" in the user
/// defaults it is made with (none: kept in memory only). Loaded once; every
/// change is written at once. Main thread only.
class SpotterKeyMap : public QObject {
    Q_OBJECT
public:
    static inline const QString storeKey = QStringLiteral("cueKeys");
    /// The shortcut an action has when the user set none: Super+\,
    /// Super+Shift+\, Super+Return and (inside the panel) Super+R.
    static SpotterShortcut defaultShortcut(SpotterAction action);

    /// The defaults, with what "cueKeys" holds in their place. A stored
    /// value that does not read as a whole is ignored and left as it is
    /// until the next change.
    explicit SpotterKeyMap(Platform::UserDefaults *store = nullptr, QObject *parent = nullptr);

    /// All four actions' shortcuts.
    QMap<SpotterAction, SpotterShortcut> keys() const { return m_keys; }
    SpotterShortcut shortcut(SpotterAction action) const { return m_keys.value(action, defaultShortcut(action)); }
    /// Gives `action` the shortcut. Another action that held the same
    /// combination gets its default back, or, where its default is taken
    /// too, the shortcut `action` had: one combination never serves two
    /// actions.
    void set(SpotterAction action, const SpotterShortcut &chosen);
    /// Every action back to its default.
    void reset();

signals:
    void keysChanged();

private:
    void save();

    Platform::UserDefaults *m_store;
    QMap<SpotterAction, SpotterShortcut> m_keys;
};

} // namespace Velto
