#pragma once

#include "Core/Json/JsonEncode.h"
#include "Core/Rows/RowsModel.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

namespace Velto {

namespace Platform {
class UserDefaults;
}

/// One Spotter mode: what kind of help the user wants, and whether its
/// questions read the front window.
struct SpotterMode {
    QString id; ///< a fixed word for a built-in mode, an upper-case UUID for the user's
    QString name;
    QString prompt;
    bool useScreen = true;
    QString notes;
    bool builtIn = false;

    /// Every key is required.
    static SpotterMode fromJson(const QJsonObject &o);
    Json::OrderedObject toJson() const;
    bool operator==(const SpotterMode &) const = default;
};

/// A mode as a chip shows it: its name, lit while it is the selected one.
struct SpotterModeChipRow {
    QString modeId;
    QString name;
    bool selected = false;
    bool operator==(const SpotterModeChipRow &) const = default;
};

class SpotterModeStore;

/// The chips of `store`'s modes, the selected one lit; none without a store.
QList<SpotterModeChipRow> modeChipRows(const SpotterModeStore *store);

/// The list a chip row repeats (roles modeId, name, selected).
class SpotterModeChips : public RowsModel<SpotterModeChipRow> {
public:
    SpotterModeChips();
};

/// The modes and the selected one, kept in the user defaults: the list
/// under "cueModes" (JSON, written only once it changes), the selection
/// under "cueModeID". The list is never empty: deleting its last mode is
/// refused, so there is always a selected mode.
class SpotterModeStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString selectedID READ selectedID WRITE setSelectedID NOTIFY selectedIDChanged)
public:
    static constexpr qsizetype notesLimit = 6000;

    /// The seven shipped modes, in their order.
    static QList<SpotterMode> templates();

    /// Loads the list (the templates when none is stored, it does not read
    /// or it is empty) and the selection (the first mode when the stored id
    /// names none).
    explicit SpotterModeStore(Platform::UserDefaults *store, QObject *parent = nullptr);

    QList<SpotterMode> modes() const { return m_modes; }
    /// Replaces the list without saving it; an equal list notifies nobody,
    /// an empty one is refused.
    void setModes(const QList<SpotterMode> &modes);

    QString selectedID() const { return m_selectedID; }
    /// Writes the id under "cueModeID" on every call.
    void setSelectedID(const QString &id);
    /// The mode whose id is selected, else the first mode.
    SpotterMode selected() const;

    /// Appends "New mode" (reads the screen, empty prompt and notes),
    /// selects it, saves, and returns it.
    SpotterMode add();
    /// Replaces the mode with the same id, its notes cut to their first
    /// 6000 characters, and saves when the changes pause (an editor calls
    /// it on every keystroke); an unknown id changes nothing.
    void update(const SpotterMode &mode);
    /// Removes the user's mode `id` and saves; a built-in mode, an unknown id
    /// and the list's last mode stay.
    void remove(const QString &id);
    /// The templates back in front, unchanged, followed by the user's own
    /// modes; the selection falls back to "general" when its mode went.
    void resetTemplates();

signals:
    void modesChanged();
    void selectedIDChanged();

private:
    /// Writes the list, or lets it wait for the next pause in changes.
    void save(bool soon = false);
    void selectFirstUnlessPresent();

    Platform::UserDefaults *m_store;
    QList<SpotterMode> m_modes;
    QString m_selectedID;
};

} // namespace Velto
