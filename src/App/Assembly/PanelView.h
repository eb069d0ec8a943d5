#pragma once

#include <QtCore/QString>

class QObject;
class QQmlEngine;

namespace Velto::Platform {
class EdgeWindow;
}

namespace Velto {

/// Fills a floating panel's window with a view bound to `model`, sized to
/// the window as it grows and shrinks. A view that does not load leaves the
/// panel empty rather than taking the app down.
void showPanelView(Platform::EdgeWindow &window, QQmlEngine *engine, const QString &url, QObject *model);

} // namespace Velto
