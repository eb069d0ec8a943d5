#pragma once

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include <optional>

namespace Velto::Design {

/// Lays children out like words: left to right, a new row when the next
/// child would pass the right edge. Children keep their ideal (implicit)
/// sizes; rows share their top edge; `spacing` separates children and rows.
class FlowRow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
public:
    /// The width limit when none is known.
    static constexpr double fallbackWidth = 600;

    explicit FlowRow(QQuickItem *parent = nullptr);

    double spacing() const { return m_spacing; }
    void setSpacing(double spacing);

    /// The size the row needs for children of `sizes` when offered
    /// `proposedWidth` (absent, infinite or not positive: 600).
    static QSizeF measure(const QList<QSizeF> &sizes, std::optional<double> proposedWidth, double spacing);
    /// The top-left corner of each child inside `bounds`.
    static QList<QPointF> place(const QList<QSizeF> &sizes, const QRectF &bounds, double spacing);

signals:
    void spacingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;

private:
    QList<QQuickItem *> children() const;
    double m_spacing = 8;
};

} // namespace Velto::Design
