#pragma once

#include "Models/DateLabels.h"
#include "Models/NoteDetail.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace Velto {

class NotesStore;
class ActionItemsSection;

/// The rows of one group of action items, each an item's position in the
/// note. A row keeps its delegate while its item stays in the group (the
/// row's undo offer lives there); only what changed is announced.
class ActionItemRows : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { IndexRole = Qt::UserRole + 1, ItemRole, PendingRole, ErrorRole };
    explicit ActionItemRows(ActionItemsSection *section);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setIndexes(const QList<int> &indexes);
    QList<int> indexes() const { return m_indexes; }

private:
    ActionItemsSection *m_section;
    QList<int> m_indexes;
};

/// A note's action items on its page: open items (and those ticked on this
/// page, which keep their place), the collapsed done group, the count, and
/// the tick and retry actions that go through the notes store. Lives as
/// long as the page: what was ticked here and whether the done group is
/// open start afresh with each page.
class ActionItemsSection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the note page")
    /// "N open", or "all done".
    Q_PROPERTY(QString count READ count NOTIFY changed)
    /// Items in the done group; the toggle shows when it is not zero.
    Q_PROPERTY(int doneCount READ doneCount NOTIFY changed)
    Q_PROPERTY(QString doneLabel READ doneLabel NOTIFY changed)
    Q_PROPERTY(bool showDone READ showDone NOTIFY changed)
    Q_PROPERTY(QObject *openRows READ openRowsObject CONSTANT)
    Q_PROPERTY(QObject *doneRows READ doneRowsObject CONSTANT)
public:
    struct Groups {
        QList<int> open;
        QList<int> done;
        bool operator==(const Groups &) const = default;
    };
    /// In the note's order: open items and the items ticked here in one
    /// list, the other done items in the other.
    static Groups group(const QList<ActionItem> &items, const QSet<int> &tickedHere);
    static QString countText(qint64 openCount);
    /// What a row is given for the item: its fields (absent ones
    /// undefined), whether it is the user's, its due label and whether it
    /// is due today.
    static QVariantMap itemMap(const ActionItem &item, const DateLabels::Context &context);

    explicit ActionItemsSection(QObject *parent = nullptr);

    void setStore(NotesStore *store);
    void setNoteId(const QString &id);
    /// Whether the page is read-only now (ticks are ignored then).
    void setReadOnly(std::function<bool()> readOnly) { m_readOnly = std::move(readOnly); }
    /// Today and the locale for due labels; the system's when unset.
    void setDateContext(std::function<DateLabels::Context()> context) { m_context = std::move(context); }

    QString count() const;
    int doneCount() const { return int(m_groups.done.size()); }
    QString doneLabel() const { return QStringLiteral("Done (%1)").arg(doneCount()); }
    bool showDone() const { return m_showDone; }
    QSet<int> tickedHere() const { return m_tickedHere; }
    Groups groups() const { return m_groups; }
    ActionItemRows *openRows() const { return m_open; }
    ActionItemRows *doneRows() const { return m_done; }
    QObject *openRowsObject() const { return m_open; }
    QObject *doneRowsObject() const { return m_done; }

    /// The ring or "Undo" of the item at `index`.
    Q_INVOKABLE void toggle(int index);
    /// "Try again" beside the item's error.
    Q_INVOKABLE void retry(int index);
    /// The done group's toggle.
    Q_INVOKABLE void flipShowDone();

    // What the rows read.
    std::optional<ActionItem> item(int index) const;
    QVariantMap itemData(int index) const;
    bool pending(int index) const;
    QVariant error(int index) const;

    /// Reads the store again (the page calls it on its changes too).
    void refresh();

signals:
    void changed();

private:
    QList<ActionItem> items() const;
    void save(int index);

    QPointer<NotesStore> m_store;
    QString m_noteId;
    std::function<bool()> m_readOnly;
    std::function<DateLabels::Context()> m_context;
    QSet<int> m_tickedHere;
    bool m_showDone = false;
    Groups m_groups;
    QString m_count;
    ActionItemRows *m_open;
    ActionItemRows *m_done;
    QList<QMetaObject::Connection> m_links;
};

} // namespace Velto
