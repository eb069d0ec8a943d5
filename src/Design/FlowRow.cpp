/*
 * Wraps visible children into rows, in a polish pass that Qt runs before the next frame. Changes
 * to spacing, to the set of children, to a child's implicit size or visibility, or to the row's
 * width only call polish(), so several of them share one pass. updatePolish then measures, reports
 * the result as the implicit size and positions the children. measure and place are pure functions
 * that must keep the same wrap rule, or the reported height won't fit the rows drawn.
 */
#include "Design/FlowRow.h"

#include <cmath>

namespace Velto::Design {

FlowRow::FlowRow(QQuickItem *parent) : QQuickItem(parent) {}

void FlowRow::setSpacing(double spacing)
{
    if (m_spacing == spacing)
        return;
    m_spacing = spacing;
    emit spacingChanged();
    polish();
}

QSizeF FlowRow::measure(const QList<QSizeF> &sizes, std::optional<double> proposedWidth, double spacing)
{
    const double W = proposedWidth && std::isfinite(*proposedWidth) && *proposedWidth > 0 ? *proposedWidth
                                                                                          : fallbackWidth;
    double x = 0, y = 0, rowHeight = 0, widest = 0;
    for (const QSizeF &s : sizes) {
        // The x > 0 test keeps a child wider than the limit on the row it starts, so no empty row
        // precedes it. With W 100, spacing 8 and three children 40 wide, x goes 0, 48, 96; the
        // third would end at 136, so it wraps.
        if (x + s.width() > W && x > 0) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        x += s.width() + spacing;
        // x already includes the gap after this child, which is no part of the row's width: 96 - 8
        // = 88 in the example above.
        widest = std::max(widest, x - spacing);
        rowHeight = std::max(rowHeight, s.height());
    }
    const double width = std::min(widest, W);
    const double height = y + rowHeight;
    return QSizeF(width > 0 ? width : 0, height > 0 ? height : 0);
}

QList<QPointF> FlowRow::place(const QList<QSizeF> &sizes, const QRectF &bounds, double spacing)
{
    const double R = std::isfinite(bounds.right()) ? bounds.right() : bounds.left() + fallbackWidth;
    double x = bounds.left(), y = bounds.top(), rowHeight = 0;
    QList<QPointF> out;
    out.reserve(sizes.size());
    for (const QSizeF &s : sizes) {
        if (x + s.width() > R && x > bounds.left()) {
            x = bounds.left();
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        out.append(QPointF(x, y));
        rowHeight = std::max(rowHeight, s.height());
        x += s.width() + spacing;
    }
    return out;
}

QList<QQuickItem *> FlowRow::children() const
{
    QList<QQuickItem *> out;
    for (QQuickItem *child : childItems())
        if (child->isVisible())
            out.append(child);
    return out;
}

void FlowRow::itemChange(ItemChange change, const ItemChangeData &data)
{
    if (change == ItemChildAddedChange && data.item) {
        // Re-lay out whenever a child's ideal size or visibility changes.
        connect(data.item, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
        connect(data.item, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
        connect(data.item, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
        polish();
    } else if (change == ItemChildRemovedChange && data.item) {
        disconnect(data.item, nullptr, this, nullptr);
        polish();
    }
    QQuickItem::itemChange(change, data);
}

void FlowRow::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Height doesn't affect where rows break, so a change of height alone needs no new pass.
    if (newGeometry.width() != oldGeometry.width())
        polish();
}

void FlowRow::updatePolish()
{
    const QList<QQuickItem *> items = children();
    QList<QSizeF> sizes;
    for (QQuickItem *item : items)
        sizes.append(QSizeF(item->implicitWidth(), item->implicitHeight()));
    // Measure against the width the row was given (or the fallback), then
    // place within the row's own width, as wide as it reported when unset.
    const QSizeF need = measure(sizes, widthValid() ? std::optional<double>(width()) : std::nullopt, m_spacing);
    // Must come before place: with no explicit width, width() follows the implicit width set here.
    setImplicitSize(need.width(), need.height());
    const QList<QPointF> at = place(sizes, QRectF(0, 0, width(), height()), m_spacing);
    for (qsizetype i = 0; i < items.size(); ++i) {
        items[i]->setPosition(at[i]);
        items[i]->setSize(sizes[i]);
    }
}

} // namespace Velto::Design

#include "moc_FlowRow.cpp"
