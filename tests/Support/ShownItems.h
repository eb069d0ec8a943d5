#pragma once

// Items found through the item tree, as a user sees them: a loader's or a
// view's items are not their window's QObject children.

#include <QtQuick/QQuickItem>

#include <functional>

namespace Velto::Testing {

/// The visible items under `root` (itself included) named `name`, in tree
/// order; a hidden item hides what it holds.
inline QList<QQuickItem *> shownItems(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> out;
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (!item->isVisible())
            return;
        if (item->objectName() == name)
            out << item;
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    if (root)
        walk(root);
    return out;
}

} // namespace Velto::Testing
