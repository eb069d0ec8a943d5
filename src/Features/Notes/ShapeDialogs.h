#pragma once

#include "Core/Rows/RowsModel.h"
#include "Features/Notes/ShapesStore.h"
#include "Models/DateLabels.h"
#include "Models/Shapes.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// The shape switcher and the summary versions panel: what each card and row
// shows is decided here; the dialogs only lay it out and call back.
namespace Velto::ShapeDialogs {

/// One card of the switcher.
struct Card {
    QString ref;
    QString name;
    QString symbol;
    QString outline;
    bool active = false;
    bool saved = false;
    bool generating = false;
    bool operator==(const Card &) const = default;
};

struct Group {
    QString title;
    QList<Card> cards;
    bool operator==(const Group &) const = default;
};

/// What the switcher lists: "Recent" when there are recents, "Shapes"
/// (the Brief, then the built-ins), then the catalogue's workspace and
/// personal shapes when it has them.
struct Catalogue {
    QList<ShapeMeta> recents;
    QList<ShapeMeta> builtins;
    std::optional<ShapesLibrary> library;
};
QList<Group> groups(const Catalogue &catalogue, const QSet<QString> &readyRefs, const QString &activeRef,
                    const std::optional<QString> &streamingRef);

/// One row of the versions panel.
struct VersionRow {
    QString id;
    QString title;  ///< the label, else the shape's name
    QString detail; ///< SummaryVersion::detail
    QString symbol;
    bool active = false;
    bool working = false;   ///< being written: the orb, no tools
    bool pressable = false; ///< a ready version (pressing the shown one does nothing)
    bool toolsShown = false;
    bool pinned = false;
    QString pinSymbol;
    QString pinTip;
    bool renameShown = false;
    double opacity = 1;
    bool operator==(const VersionRow &) const = default;
};
VersionRow versionRow(const SummaryVersion &version, const std::optional<QString> &activeId,
                      const DateLabels::Context &context = {});
/// A typed label as saved: its first 80 user-perceived characters, cut
/// before the store trims it.
QString cutLabel(const QString &draft);

inline const QString switcherTitle = QStringLiteral("Summary shape");
inline const QString switcherLine =
    QStringLiteral("Same meeting, different view. Switching never changes the transcript, tasks, or graph.");
inline const QString savedTip = QStringLiteral("Saved version, switches instantly");
inline const QString loadingLine = QStringLiteral("Loading versions");
inline const QString emptyLine = QStringLiteral("No generated versions yet. Pick a shape to create one.");

} // namespace Velto::ShapeDialogs

namespace Velto {

/// The shape switcher of one note while it is open: its groups re-read
/// whenever the store publishes. Made by the note page when the dialog
/// opens.
class ShapeSwitcher : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the note page")
    /// [{title, cards: [{ref, name, symbol, outline, active, saved, generating}]}]
    Q_PROPERTY(QVariantList groups READ groupsValue NOTIFY changed)
    Q_PROPERTY(bool regenerateShown READ regenerateShown NOTIFY changed)
public:
    struct Actions {
        std::function<void()> close;
        std::function<void()> versions;
    };
    ShapeSwitcher(ShapesStore *store, QString noteId, Actions actions, QObject *parent = nullptr);

    QString activeRef() const { return m_activeRef; }
    void setActiveRef(const QString &ref);
    QList<ShapeDialogs::Group> groups() const;
    QVariantList groupsValue() const;
    bool regenerateShown() const { return m_activeRef != QStringLiteral("brief"); }

    /// Fetches the catalogue, then the note's versions.
    void appear();
    /// A card: hands the shape to the store and closes; the card being
    /// written takes no pick.
    Q_INVOKABLE void pick(const QString &ref);
    Q_INVOKABLE void regenerate();
    Q_INVOKABLE void openVersions();
    Q_INVOKABLE void close();

signals:
    void changed();

private:
    std::optional<QString> streamingRef() const;
    QPointer<ShapesStore> m_store;
    QString m_noteId;
    QString m_activeRef = QStringLiteral("brief");
    Actions m_actions;
};

/// The summary versions panel of one note while it is open; it keeps which
/// row's label is being edited and the label being typed.
class SummaryVersions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the note page")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool emptyShown READ emptyShown NOTIFY changed)
    Q_PROPERTY(bool briefActive READ briefActive NOTIFY changed)
    /// The versions' rows (roles versionId, title, detail, symbol, active,
    /// working, pressable, toolsShown, pinned, pinSymbol, pinTip,
    /// renameShown, rowOpacity, editing, placeholder).
    Q_PROPERTY(QAbstractListModel *rows READ rowsModel CONSTANT)
    Q_PROPERTY(QString editing READ editing NOTIFY changed)
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)
public:
    SummaryVersions(ShapesStore *store, QString noteId, std::function<void()> close, QObject *parent = nullptr);

    void setActiveId(const std::optional<QString> &id);
    bool loading() const;
    bool emptyShown() const { return !loading() && items().isEmpty(); }
    bool briefActive() const { return !m_activeId; }
    QList<ShapeDialogs::VersionRow> rows() const;
    QAbstractListModel *rowsModel() { return &m_rows; }
    QString editing() const { return m_editing.value_or(QString()); }
    QString draft() const { return m_draft; }
    void setDraft(const QString &draft);

    /// Fetches the note's versions; those held already show at once.
    void appear();
    /// The Brief's row: always asks for the Brief.
    Q_INVOKABLE void pressBrief();
    /// A version's row: switches to it when it is ready and not shown.
    Q_INVOKABLE void press(const QString &id);
    Q_INVOKABLE void togglePin(const QString &id);
    /// Opens the label editor on the row, with its own label.
    Q_INVOKABLE void rename(const QString &id);
    /// Return or "Save": the editor closes and the cut label goes to the store.
    Q_INVOKABLE void save();
    /// Escape in the editor: closes it, nothing sent.
    Q_INVOKABLE void cancelEdit();
    Q_INVOKABLE void close();

signals:
    void changed();
    void draftChanged();

private:
    QList<SummaryVersion> items() const;
    std::optional<SummaryVersion> find(const QString &id) const;

    /// A row as the panel draws it: with its label editor, open or not, and
    /// the editor's placeholder, the shape's name.
    struct PanelRow {
        ShapeDialogs::VersionRow row;
        bool editing = false;
        QString placeholder;
        bool operator==(const PanelRow &) const = default;
    };
    QList<PanelRow> panelRows() const;

    QPointer<ShapesStore> m_store;
    QString m_noteId;
    std::optional<QString> m_activeId;
    std::optional<QString> m_editing;
    QString m_draft;
    std::function<void()> m_close;
    RowsModel<PanelRow> m_rows{{
        {"versionId", [](const PanelRow &r) { return QVariant(r.row.id); }},
        {"title", [](const PanelRow &r) { return QVariant(r.row.title); }},
        {"detail", [](const PanelRow &r) { return QVariant(r.row.detail); }},
        {"symbol", [](const PanelRow &r) { return QVariant(r.row.symbol); }},
        {"active", [](const PanelRow &r) { return QVariant(r.row.active); }},
        {"working", [](const PanelRow &r) { return QVariant(r.row.working); }},
        {"pressable", [](const PanelRow &r) { return QVariant(r.row.pressable); }},
        {"toolsShown", [](const PanelRow &r) { return QVariant(r.row.toolsShown); }},
        {"pinned", [](const PanelRow &r) { return QVariant(r.row.pinned); }},
        {"pinSymbol", [](const PanelRow &r) { return QVariant(r.row.pinSymbol); }},
        {"pinTip", [](const PanelRow &r) { return QVariant(r.row.pinTip); }},
        {"renameShown", [](const PanelRow &r) { return QVariant(r.row.renameShown); }},
        {"rowOpacity", [](const PanelRow &r) { return QVariant(r.row.opacity); }},
        {"editing", [](const PanelRow &r) { return QVariant(r.editing); }},
        {"placeholder", [](const PanelRow &r) { return QVariant(r.placeholder); }},
    }};
};

} // namespace Velto
