#pragma once

#include <QtCore/QSizeF>
#include <QtGui/QImage>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

class QQmlEngine;
class QQuickItem;

namespace Velto {

class IslandModel;

/// Makes the island's root view (IslandStage over a model, at the panel's
/// stage size) for the island controller; the engine must outlive it.
class IslandViews {
public:
    explicit IslandViews(QQmlEngine *engine) : m_engine(engine) {}
    /// None (with the reason in the log) when the view does not build.
    QQuickItem *make(IslandModel *model, QSizeF stage) const;

private:
    QQmlEngine *m_engine;
};

/// A picture scaled into the item, smoothly: the destination's icon.
class IslandPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY imageChanged)
public:
    explicit IslandPicture(QQuickItem *parent = nullptr) : QQuickPaintedItem(parent) {}
    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    bool empty() const { return m_image.isNull(); }
    void paint(QPainter *painter) override;

signals:
    void imageChanged();

private:
    QImage m_image;
};

} // namespace Velto
