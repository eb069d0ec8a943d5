#include "App/Assembly/PanelView.h"

#include "Platform/Windows/EdgePanel.h"

#include <QtCore/QDebug>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>

namespace Velto {

void showPanelView(Platform::EdgeWindow &window, QQmlEngine *engine, const QString &url, QObject *model)
{
    QQmlComponent component(engine, QUrl(url));
    if (!component.isReady()) {
        qWarning().noquote() << "panel view" << url << "did not load:" << component.errorString();
        return;
    }
    auto *item = qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(model)}}));
    if (!item)
        return;
    item->setParent(&window);
    item->setParentItem(window.contentItem());
    const auto fit = [item, &window] { item->setSize(window.size()); };
    QObject::connect(&window, &QWindow::widthChanged, item, fit);
    QObject::connect(&window, &QWindow::heightChanged, item, fit);
    fit();
}

} // namespace Velto
