/*
 * Builds the band's QML item synchronously from the app's resources, with the model as an initial
 * property so that bindings see it from the start.
 */
#include "Features/Update/UpdateIslandViews.h"

#include "Features/Update/UpdateIslandModel.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

namespace Velto {

QQuickItem *UpdateIslandViews::make(UpdateIslandModel *model, QSizeF size) const
{
    if (!m_engine)
        return nullptr;
    QQmlComponent component(m_engine, QUrl(QStringLiteral("qrc:/qt/qml/Velto/Update/UpdateIsland.qml")));
    QObject *object =
        component.isReady()
            ? component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue<QObject *>(model)}})
            : nullptr;
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        qWarning("update island view did not build: %s", qPrintable(component.errorString()));
        // The object may exist without being a QQuickItem, so it is freed here; deleting null is
        // harmless.
        delete object;
        return nullptr;
    }
    item->setSize(size);
    return item;
}

} // namespace Velto
