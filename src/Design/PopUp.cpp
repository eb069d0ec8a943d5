/*
 * Builds menu entries for scripts, turns them into display rows and opens the menu with both. A
 * script makes entries with `item`, `header` and `separator` and passes an array of them to `show`
 * or `showUnder`, which differ only in where the menu appears. `open` then creates the menu from
 * QML, giving it the original entries, which hold the action functions, and the rows, which hold
 * only what is drawn. There is one row per entry in the same order, so an index means the same in
 * both lists.
 */
#include "Design/PopUp.h"

#include "Design/Icons.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

namespace Velto::Design {

namespace {
QString kindName(PopUp::Kind k)
{
    switch (k) {
    case PopUp::Kind::header: return QStringLiteral("header");
    case PopUp::Kind::separator: return QStringLiteral("separator");
    case PopUp::Kind::action: break;
    }
    return QStringLiteral("action");
}

// The inverse of `kindName`, except that any unknown or missing name becomes an action.
PopUp::Kind kindOf(const QString &name)
{
    if (name == u"header")
        return PopUp::Kind::header;
    if (name == u"separator")
        return PopUp::Kind::separator;
    return PopUp::Kind::action;
}
} // namespace

PopUp::PopUp(QObject *parent) : QObject(parent) {}

QList<PopUp::Row> PopUp::rows(const QList<Item> &items)
{
    QList<Row> out;
    out.reserve(items.size());
    for (const Item &item : items) {
        Row row;
        row.kind = item.kind;
        row.choosable = item.kind == Kind::action;
        // Fields that do not suit the kind are left at their defaults: a separator loses its
        // title, and headers and separators get neither a check mark nor an icon.
        if (item.kind != Kind::separator)
            row.title = item.title;
        if (item.kind == Kind::action) {
            row.checked = item.checked;
            if (!item.symbol.isEmpty())
                row.icon = Icons::file(item.symbol);
        }
        out.append(row);
    }
    return out;
}

QJSValue PopUp::make(const QString &title, const QString &symbol, bool checked, const QString &kind,
                     const QJSValue &action)
{
    // Needs an instance that belongs to an engine; otherwise the entry comes back undefined.
    QJSEngine *engine = qjsEngine(this);
    if (!engine)
        return {};
    QJSValue v = engine->newObject();
    v.setProperty(QStringLiteral("title"), title);
    v.setProperty(QStringLiteral("symbol"), symbol);
    v.setProperty(QStringLiteral("checked"), checked);
    v.setProperty(QStringLiteral("kind"), kind);
    v.setProperty(QStringLiteral("action"), action);
    return v;
}

QJSValue PopUp::item(const QString &title, const QString &symbol, bool checked, const QJSValue &action)
{
    return make(title, symbol, checked, QStringLiteral("action"), action);
}

QJSValue PopUp::header(const QString &title)
{
    return make(title, QString(), false, QStringLiteral("header"), QJSValue());
}

QJSValue PopUp::separator()
{
    return make(QString(), QString(), false, QStringLiteral("separator"), QJSValue());
}

QVariantList PopUp::rowsFor(const QJSValue &items)
{
    QList<Item> list;
    // A value without a length, such as undefined, converts to 0 and yields no rows.
    const int n = items.property(QStringLiteral("length")).toInt();
    for (int i = 0; i < n; ++i) {
        const QJSValue v = items.property(quint32(i));
        // The symbol is read only when it is a string, because converting undefined would give the
        // text "undefined", which would then be looked up as an icon name.
        list.append(Item{v.property(QStringLiteral("title")).toString(),
                         v.property(QStringLiteral("symbol")).isString()
                             ? v.property(QStringLiteral("symbol")).toString()
                             : QString(),
                         v.property(QStringLiteral("checked")).toBool(),
                         kindOf(v.property(QStringLiteral("kind")).toString())});
    }
    QVariantList out;
    for (const Row &r : rows(list)) {
        // The registry returns a resource path, while QML needs a URL: ":/a.svg" becomes
        // "qrc:/a.svg". An empty path stays empty, so that no icon is requested.
        out.append(QVariantMap{{QStringLiteral("title"), r.title},
                               {QStringLiteral("icon"), r.icon.isEmpty() ? QString() : QStringLiteral("qrc") + r.icon},
                               {QStringLiteral("checked"), r.checked},
                               {QStringLiteral("kind"), kindName(r.kind)},
                               {QStringLiteral("choosable"), r.choosable}});
    }
    return out;
}

bool PopUp::show(const QJSValue &items, QQuickItem *from)
{
    return open(items, from, false);
}

bool PopUp::showUnder(const QJSValue &items, QQuickItem *from)
{
    return open(items, from, true);
}

bool PopUp::open(const QJSValue &items, QQuickItem *from, bool under)
{
    // The menu is placed in the window's content item, so an item that is not in a window cannot
    // open one.
    if (!from || !from->window() || !from->window()->contentItem())
        return false;
    QQmlEngine *engine = qmlEngine(from);
    if (!engine)
        return false;
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Velto/Design/PopUpMenu.qml")));
    QQuickItem *host = from->window()->contentItem();
    // Initial properties are set before the menu completes, so its bindings see the entries, rows
    // and parent from the start.
    QObject *menu = component.createWithInitialProperties({{QStringLiteral("entries"), QVariant::fromValue(items)},
                                                           {QStringLiteral("rows"), rowsFor(items)},
                                                           {QStringLiteral("parent"), QVariant::fromValue(host)}},
                                                          qmlContext(from));
    if (!menu) {
        qWarning() << "PopUp:" << component.errorString();
        return false;
    }
    // The menu removes itself once closed.
    menu->setParent(host);
    // QML's `destroy()` works only on objects with JavaScript ownership, so the menu could not
    // remove itself without this. The parent set above keeps the garbage collector from taking it
    // while it is open, and deletes it along with the window's content at the latest.
    QQmlEngine::setObjectOwnership(menu, QQmlEngine::JavaScriptOwnership);
    if (under) {
        // The point is mapped to the host's coordinates, because the host is the menu's parent.
        // For an item 30 high it starts as (0, 34): the left edge, 4 below the bottom.
        const QPointF at = from->mapToItem(host, QPointF(0, from->height() + 4));
        QMetaObject::invokeMethod(menu, "openAt", Q_ARG(double, at.x()), Q_ARG(double, at.y()),
                                  Q_ARG(double, from->width()));
    } else {
        // Both functions are found by name at run time, so renaming them or changing their
        // parameters in PopUpMenu.qml has to be matched here.
        QMetaObject::invokeMethod(menu, "openAtPointer");
    }
    return true;
}

} // namespace Velto::Design

#include "moc_PopUp.cpp"
