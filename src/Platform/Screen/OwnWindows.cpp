/*
 * Lists the application's own Qt windows as plain facts, with a floating level picked by the first
 * matching rule and frames flipped from Qt's top-left origin to y-up points.
 */
#include "Platform/Screen/OwnWindows.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QWindow>

namespace Velto::Platform {

int levelOf(Qt::WindowFlags flags, Qt::WindowModality modality)
{
    // Window types share bits: Qt::Tool contains those of Qt::Popup, so the masked type is
    // compared whole; testFlag(Qt::Popup) would also match a tool window.
    const Qt::WindowType type = Qt::WindowType(int(flags & Qt::WindowType_Mask));
    if (type == Qt::Popup || type == Qt::ToolTip)
        return 101;
    if (flags.testFlag(Qt::WindowStaysOnTopHint))
        return flags.testFlag(Qt::BypassWindowManagerHint) || flags.testFlag(Qt::X11BypassWindowManagerHint) ? 25 : 3;
    if (modality != Qt::NonModal && (type == Qt::Dialog || type == Qt::Sheet))
        return 8;
    return 0;
}

QList<WindowFacts> ownWindows()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    // QRect::bottom() is one less than this edge, hence top plus height. With a primary screen
    // 1080 high at 0, a window at y 100 and 200 high gets y 780.
    const qreal bottom = primary ? primary->geometry().top() + primary->geometry().height() : 0;
    QList<WindowFacts> out;
    for (QWindow *window : QGuiApplication::allWindows()) {
        const QRect g = window->geometry();
        out << WindowFacts{QString::fromLatin1(window->metaObject()->className()),
                           levelOf(window->flags(), window->modality()),
                           window->opacity(),
                           window->isVisible(),
                           window->flags().testFlag(Qt::WindowTransparentForInput),
                           QRectF(g.x(), bottom - (g.y() + g.height()), g.width(), g.height()),
                           window->title()};
    }
    return out;
}

} // namespace Velto::Platform
