/*
 * Turns speaker data into maps that QML can read, and lays child items out in wrapping lines. The
 * layout item does no placing at the moment something changes: a new spacing, child, child size,
 * visibility or own width asks for a polish. updatePolish() then measures the visible children and
 * sets their places, their sizes and the item's implicit size in one pass.
 */
#include "Features/Notes/NoteViews.h"

namespace Velto {

QVariantList peopleRows(const QList<Speaking> &people)
{
    QVariantList rows;
    rows.reserve(people.size());
    for (const Speaking &p : people)
        rows.append(QVariantMap{
            {QStringLiteral("name"), p.name}, {QStringLiteral("turns"), p.turns}, {QStringLiteral("isYou"), p.isYou}});
    return rows;
}

FlowLayoutItem::FlowLayoutItem(QQuickItem *parent) : QQuickItem(parent) {}

void FlowLayoutItem::setSpacing(qreal spacing)
{
    // An equal value stops here, so a binding that writes the same spacing again causes no signal
    // and no new layout.
    if (m_flow.spacing == spacing)
        return;
    m_flow.spacing = spacing;
    emit spacingChanged();
    polish();
}

QList<QQuickItem *> FlowLayoutItem::children() const
{
    QList<QQuickItem *> out;
    for (QQuickItem *child : childItems())
        // A Repeater is an item too, but only makes the children.
        if (child->isVisible() && !child->inherits("QQuickRepeater"))
            out.append(child);
    return out;
}

void FlowLayoutItem::itemChange(ItemChange change, const ItemChangeData &data)
{
    if (change == ItemChildAddedChange && data.item) {
        connect(data.item, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
        connect(data.item, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
        connect(data.item, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
    }
    if (change == ItemChildAddedChange || change == ItemChildRemovedChange)
        polish();
    QQuickItem::itemChange(change, data);
}

void FlowLayoutItem::geometryChange(const QRectF &now, const QRectF &before)
{
    QQuickItem::geometryChange(now, before);
    // The height is left out on purpose: updatePolish() sets the implicit height itself, and
    // polishing on that change would make the layout ask for itself again.
    if (now.width() != before.width())
        polish();
}

void FlowLayoutItem::updatePolish()
{
    const QList<QQuickItem *> items = children();
    QList<QSizeF> sizes;
    for (QQuickItem *item : items)
        sizes.append({item->implicitWidth(), item->implicitHeight()});
    // Measured without a width limit, so this is the width of everything on one line.
    setImplicitWidth(m_flow.measure(sizes, std::nullopt).width());
    // With no width set from outside, the one-line width is used and nothing wraps.
    const bool sized = widthValid();
    const qreal w = sized ? width() : implicitWidth();
    setImplicitHeight(m_flow.measure(sizes, w).height());
    const QList<QPointF> at = m_flow.place(sizes, {0, 0}, w);
    for (qsizetype i = 0; i < items.size(); ++i) {
        items.at(i)->setPosition(at.at(i));
        items.at(i)->setSize(sizes.at(i));
    }
}

} // namespace Velto

#include "moc_NoteViews.cpp"
