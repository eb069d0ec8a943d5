#pragma once

// The window every offscreen QML picture is drawn in: the software scene
// graph, the app's dark backdrop, one root item filling it.

#include <QtGui/QColor>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>

#include <memory>

namespace Velto::Testing {

/// Offscreen has no GPU: the software scene graph draws every item. Once
/// per process: a second request is refused with a warning.
inline void useSoftwareScene()
{
    static const bool software = [] {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return true;
    }();
    Q_UNUSED(software);
}

/// A shown window of `size` whose content is `root`, sized to fill it.
inline std::unique_ptr<QQuickWindow> showInWindow(QQuickItem *root, QSize size)
{
    auto window = std::make_unique<QQuickWindow>();
    window->resize(size);
    window->setColor(QColor(0x16, 0x16, 0x1A));
    root->setParentItem(window->contentItem());
    root->setSize(size);
    window->show();
    return window;
}

} // namespace Velto::Testing
