#pragma once

#include <QtCore/QObject>
#include <QtCore/QVariant>
#include <QtQml/QJSValue>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace Velto::Design {

/// Small choice menus at the pointer. Views describe the menu as a list of
/// items and hand it to `show`; they never draw a menu themselves.
class PopUp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    enum class Kind { action, header, separator };

    /// One entry as the caller describes it (its action stays on the JS side).
    struct Item {
        QString title;
        QString symbol;
        bool checked = false;
        Kind kind = Kind::action;
    };

    /// How one entry is drawn.
    struct Row {
        QString title;
        QString icon; ///< resource of the symbol's icon; empty when none or unknown
        bool checked = false;
        Kind kind = Kind::action;
        bool choosable = true;
        bool operator==(const Row &) const = default;
    };

    explicit PopUp(QObject *parent = nullptr);

    /// The rows of a menu, in the items' order: nothing sorted, merged or
    /// dropped. Headers and separators cannot be chosen; a symbol without an
    /// icon leaves the row without one.
    static QList<Row> rows(const QList<Item> &items);

    /// A choosable entry.
    Q_INVOKABLE QJSValue item(const QString &title, const QString &symbol, bool checked, const QJSValue &action);
    /// A section heading that cannot be chosen.
    Q_INVOKABLE QJSValue header(const QString &title);
    /// A dividing line.
    Q_INVOKABLE QJSValue separator();

    /// Pops the menu up at the pointer in the window of `from` (the item the
    /// user clicked). Without such an item or window nothing is shown and
    /// false is returned. Choosing an entry runs its action once; dismissing
    /// runs none.
    Q_INVOKABLE bool show(const QJSValue &items, QQuickItem *from);
    /// The same for a picker: the menu drops from under `from`, its left
    /// edge on the box's and at least as wide, wherever the box was clicked.
    Q_INVOKABLE bool showUnder(const QJSValue &items, QQuickItem *from);

    /// The rows of JS items, as the menu view reads them.
    static QVariantList rowsFor(const QJSValue &items);

private:
    static bool open(const QJSValue &items, QQuickItem *from, bool under);
    QJSValue make(const QString &title, const QString &symbol, bool checked, const QString &kind,
                  const QJSValue &action);
};

} // namespace Velto::Design
