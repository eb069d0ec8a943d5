/*
 * Tracks the open overlays and works out which one is drawn on top by comparing their places in
 * the item tree. `open` hands out a token that the caller keeps and passes to `close`; both end in
 * `recompute`, the one place that updates the top and emits the signals. A later change of z or
 * parent is therefore noticed only at the next open or close, while `covers` looks at the items
 * afresh on each call.
 */
#include "Design/Overlays.h"

#include <QtQuick/QQuickItem>

#include <algorithm>

namespace Velto::Design {

namespace {
// Lists the ancestors from the root down to the item itself, so two chains can be compared from
// the front.
QList<const QQuickItem *> chain(const QQuickItem *item)
{
    QList<const QQuickItem *> out;
    for (; item; item = item->parentItem())
        out.prepend(item);
    return out;
}
} // namespace

Overlays::Overlays(QObject *parent) : QObject(parent) {}

bool Overlays::drawnAbove(const QQuickItem *a, const QQuickItem *b)
{
    const auto ca = chain(a), cb = chain(b);
    qsizetype i = 0;
    while (i < ca.size() && i < cb.size() && ca[i] == cb[i])
        ++i;
    if (i == 0)
        return false; // different trees: no order
    // One chain ran out, so one item contains the other or both are the same; the same item gives
    // false.
    if (i == ca.size() || i == cb.size())
        return ca.size() > cb.size(); // a descendant draws over its ancestor
    const QQuickItem *sa = ca[i], *sb = cb[i];
    // The items compared are the two children of the deepest shared ancestor, since z orders
    // siblings only. With equal z, the later child is drawn above.
    if (sa->z() != sb->z())
        return sa->z() > sb->z();
    const QList<QQuickItem *> siblings = ca[i - 1]->childItems();
    return siblings.indexOf(const_cast<QQuickItem *>(sa)) > siblings.indexOf(const_cast<QQuickItem *>(sb));
}

int Overlays::open(QQuickItem *item)
{
    const int token = m_next++;
    m_open.append({token, item});
    recompute();
    return token;
}

void Overlays::close(int token)
{
    m_open.removeIf([token](const Entry &e) { return e.token == token; });
    recompute();
}

bool Overlays::covers(QQuickItem *item) const
{
    if (!item || !item->window())
        return false;
    // Overlays inside `item`, or `item` itself, do not count, nor do hidden ones or those in other
    // windows.
    return std::any_of(m_open.begin(), m_open.end(), [item](const Entry &e) {
        return e.item && e.item->isVisible() && e.item->window() == item->window() && !item->isAncestorOf(e.item)
               && e.item != item;
    });
}

void Overlays::recompute()
{
    // An item destroyed without a `close` leaves a null pointer; it is dropped before the
    // comparisons below.
    m_open.removeIf([](const Entry &e) { return e.item.isNull(); });
    int top = -1;
    const QQuickItem *topItem = nullptr;
    for (const Entry &e : m_open) {
        // Later arrivals win ties (and overlays of other windows).
        if (!topItem || !drawnAbove(topItem, e.item)) {
            top = e.token;
            topItem = e.item;
        }
    }
    // open() and close() change the list even when the top stays.
    emit showingChanged();
    if (top == m_top)
        return;
    m_top = top;
    emit topChanged();
}

} // namespace Velto::Design

#include "moc_Overlays.cpp"
