#pragma once

#include "Core/Rows/RowsModel.h"
#include "Features/Command/CommandStore.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace Velto {

struct CommandItem;

/// The command store as the palette knows it (the app makes it).
struct CommandStoreForeign {
    Q_GADGET
    QML_FOREIGN(Velto::CommandStore)
    QML_NAMED_ELEMENT(CommandStore)
    QML_UNCREATABLE("The app makes the command store.")
};

/// What the palette window shows, decided from its store: the list's rows
/// (headers, the search's failure, the nothing-found message, items with
/// their tiles, highlighted texts and trailing marks), the preview of the
/// selected item and the footer's status line. The views only draw it.
class CommandPaletteModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *store READ storeObject WRITE setStoreObject NOTIFY storeChanged)
    /// Each row: {type: "header"|"error"|"nothing"|"item", ...}; see rowOf.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY rowsChanged)
    /// {kind: "none"|"note"|"dictation"|"action"|"setting", ...}.
    Q_PROPERTY(QVariantMap preview READ preview NOTIFY previewChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    /// The footer's key hints (roles key, label).
    Q_PROPERTY(QAbstractListModel *hints READ hintsModel CONSTANT)
public:
    explicit CommandPaletteModel(QObject *parent = nullptr);

    QObject *storeObject() const;
    void setStoreObject(QObject *store);
    void setStore(CommandStore *store);

    QVariantList rows() const { return m_rows; }
    QString selectedId() const { return m_selectedId; }
    QVariantMap preview() const { return m_preview; }
    QString status() const;
    /// A footer hint: the keys and what they do.
    struct Hint {
        QString key;
        QString label;
        bool operator==(const Hint &) const = default;
    };
    static QList<Hint> hints();
    QAbstractListModel *hintsModel() { return &m_hints; }

    /// The list and preview's height for the window's height.
    Q_INVOKABLE int bodyHeight(int availableHeight) const;
    /// The default footer line.
    static QString idleStatus();

signals:
    void storeChanged();
    void rowsChanged();
    void previewChanged();
    void statusChanged();

private:
    void rebuild();
    QVariantMap rowOf(const CommandItem &item, const QStringList &words, bool selected) const;
    QVariantMap previewOf(const CommandItem &item, const QStringList &words) const;

    QPointer<CommandStore> m_store;
    QList<QMetaObject::Connection> m_connections;
    QVariantList m_rows;
    QString m_selectedId;
    QVariantMap m_preview;
    RowsModel<Hint> m_hints{{
        {"key", [](const Hint &h) { return QVariant(h.key); }},
        {"label", [](const Hint &h) { return QVariant(h.label); }},
    }};
};

} // namespace Velto
