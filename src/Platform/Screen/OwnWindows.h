#pragma once

#include <QtCore/QList>
#include <QtCore/QRectF>
#include <QtCore/QString>

namespace Velto::Platform {

/// One window of this application as the window dump describes it.
struct WindowFacts {
    QString className; ///< the window's C++ class
    int level = 0;     ///< how high it floats (levelOf)
    qreal alpha = 1;
    bool visible = false;
    bool ignoresMouse = false; ///< clicks pass through it
    QRectF frame;              ///< global points, y up from the primary screen's bottom
    QString title;
    bool operator==(const WindowFacts &) const = default;
};

/// Levels by how a window floats: 0 normal, 3 kept above others, 8 a modal
/// dialog, 25 an overlay above other windows that bypasses the window
/// manager, 101 a popup or tooltip.
int levelOf(Qt::WindowFlags flags, Qt::WindowModality modality);

/// Every window of the application, in Qt's order. Needs a GUI application.
QList<WindowFacts> ownWindows();

} // namespace Velto::Platform
