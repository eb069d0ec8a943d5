#pragma once

#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>

namespace Velto {

/// A global shortcut of Spotter: a key and a modifier mask (command 0x100,
/// shift 0x200, option 0x800, control 0x1000).
struct SpotterShortcut {
    static constexpr quint32 command = 0x100;
    static constexpr quint32 shift = 0x200;
    static constexpr quint32 option = 0x800;
    static constexpr quint32 control = 0x1000;

    std::optional<quint16> keyCode;
    quint32 modifiers = 0;
    QString key;

    /// The shortcut in the desktop's key names, command written Super:
    /// "Super+Shift+\\", "Super+Ctrl+Alt+Shift+R", "Ctrl+Alt+Return".
    QString label() const;
    bool operator==(const SpotterShortcut &) const = default;
};

/// What a Spotter shortcut does.
enum class SpotterAction { toggle, listen, ask, newChat };

/// Spotter's shortcuts by action. An action without an entry uses its
/// default shortcut.
class SpotterKeyMap : public QObject {
    Q_OBJECT
public:
    explicit SpotterKeyMap(QObject *parent = nullptr);

    QMap<SpotterAction, SpotterShortcut> keys() const { return m_keys; }
    void setKeys(const QMap<SpotterAction, SpotterShortcut> &keys);

signals:
    void keysChanged();

private:
    QMap<SpotterAction, SpotterShortcut> m_keys;
};

} // namespace Velto
