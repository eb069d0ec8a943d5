/*
 * Builds the island's root item from QML and paints a picture for QML use; the two parts share no
 * state, and a failed build gives null.
 */
#include "Features/Dictation/HUD/IslandViews.h"

#include "Features/Dictation/HUD/IslandModel.h"

#include <QtCore/QLoggingCategory>
#include <QtGui/QPainter>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

namespace Velto {

QQuickItem *IslandViews::make(IslandModel *model, QSizeF stage) const
{
    if (!m_engine)
        return nullptr;
    QQmlComponent component(m_engine, QUrl(QStringLiteral("qrc:/qt/qml/Velto/Dictation/HUD/IslandStage.qml")));
    QObject *object =
        component.isReady()
            ? component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue<QObject *>(model)}})
            : nullptr;
    auto *item = qobject_cast<QQuickItem *>(object);
    // Covers both failures: `object` is null when the component was not ready, and a root that is
    // no QQuickItem is deleted here, as nothing else holds it.
    if (!item) {
        qWarning("island view did not build: %s", qPrintable(component.errorString()));
        delete object;
        return nullptr;
    }
    item->setSize(stage);
    return item;
}

void IslandPicture::setImage(const QImage &image)
{
    // Copies of one QImage share a cache key, so setting the same picture again neither signals
    // nor repaints.
    if (image.cacheKey() == m_image.cacheKey())
        return;
    m_image = image;
    emit imageChanged();
    update();
}

void IslandPicture::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(boundingRect(), m_image);
}

} // namespace Velto

#include "moc_IslandViews.cpp"
