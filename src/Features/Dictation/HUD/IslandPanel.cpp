/*
 * Works out where the island and its panel sit, with y pointing up, and supplies the screens to
 * place them on. A screen is found under the pointer or by the home rule; its geometry then
 * centres both rectangles on the notch, or on the screen when there is none. The Qt side reads a
 * screen source, adds an id per screen and passes Qt's screen changes on as one signal.
 */
#include "Features/Dictation/HUD/IslandPanel.h"

#include "Platform/Screen/Screens.h"

#include <QtCore/QCryptographicHash>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <cmath>

namespace Velto {

IslandGeometry IslandGeometry::of(const IslandScreen &s)
{
    IslandGeometry g{s.frame, std::nullopt};
    // A notch needs an inset and a real gap between the two side areas. A left area ending at 650
    // and a right one starting at 850 give a notch 200 wide.
    if (s.topInset > 0 && s.auxLeft && s.auxRight && s.auxRight->left() > s.auxLeft->right()) {
        const double top = s.frame.top() + s.frame.height(); // y up: the top edge
        g.notch = QRectF(s.auxLeft->right(), top - s.topInset, s.auxRight->left() - s.auxLeft->right(), s.topInset);
    }
    return g;
}

std::optional<QSizeF> IslandGeometry::notchSize() const
{
    if (!notch)
        return std::nullopt;
    return notch->size();
}

// Flush with the top edge under a notch, else 10 below it: 240 by 40 on a 1440 by 900 screen at
// the origin lands at x 600, y 850.
QRectF IslandGeometry::islandFrame(QSizeF size) const
{
    const double top = screen.y() + screen.height();
    if (notch) {
        const double mid = notch->x() + notch->width() / 2;
        return {mid - size.width() / 2, top - size.height(), size.width(), size.height()};
    }
    const double mid = screen.x() + screen.width() / 2;
    return {mid - size.width() / 2, top - 10 - size.height(), size.width(), size.height()};
}

QRectF IslandGeometry::panelFrame() const
{
    const double height = notch ? std::ceil(notch->height() + 90) : 100;
    const double mid = notch ? notch->x() + notch->width() / 2 : screen.x() + screen.width() / 2;
    const double top = screen.y() + screen.height();
    // The 680 width leaves 60 on either side of the widest island, 560. Rounding keeps the left
    // edge on a whole point: a middle of 720.5 gives 381.
    return {std::round(mid - 340), top - height, 680, height};
}

std::optional<IslandScreen> IslandScreens::screenUnder(QPointF p) const
{
    for (const auto &s : screens()) {
        if (Platform::ScreenSource::contains(s.frame, p))
            return s;
    }
    return std::nullopt;
}

std::optional<IslandScreen> IslandScreens::homeScreen() const
{
    const auto list = screens();
    // An inset at the top outranks the main screen. The main index is checked against the list
    // because the two come from separate calls.
    for (const auto &s : list) {
        if (s.topInset > 0)
            return s;
    }
    if (const auto main = mainIndex(); main && *main >= 0 && *main < list.size())
        return list[*main];
    if (!list.isEmpty())
        return list.first();
    return std::nullopt;
}

QtIslandScreens::QtIslandScreens(Platform::ScreenSource &source, QObject *parent)
    : IslandScreens(parent), m_source(source)
{
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this] {
        // The new screen's own geometry signals are hooked up before the change is announced.
        watch();
        emit changed();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &IslandScreens::changed);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &IslandScreens::changed);
    watch();
}

void QtIslandScreens::watch()
{
    for (QScreen *screen : QGuiApplication::screens()) {
        // Each added screen runs this over the whole list again; without the unique connection,
        // older screens would announce every change several times.
        connect(screen, &QScreen::geometryChanged, this, &IslandScreens::changed, Qt::UniqueConnection);
        connect(screen, &QScreen::availableGeometryChanged, this, &IslandScreens::changed, Qt::UniqueConnection);
    }
}

QList<IslandScreen> QtIslandScreens::screens() const
{
    // The source lists the primary first and numbers screens by that order;
    // Qt's own list gives each its name and serial for a stable number.
    const auto qtScreens = QGuiApplication::screens();
    QList<IslandScreen> out;
    for (const auto &info : m_source.screens()) {
        IslandScreen s;
        // The work area: an island at the top stays below the desktop's
        // panels and docks.
        s.frame = info.visible.isEmpty() ? info.frame : info.visible;
        for (QScreen *q : qtScreens) {
            // Screens are paired by rectangle, in window coordinates. Without a match the id keeps
            // its default.
            if (m_source.windowRect(info.frame) == q->geometry()) {
                const QByteArray key = (q->name() + QLatin1Char('\n') + q->serialNumber()).toUtf8();
                const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha1);
                // The first four hash bytes, highest first: 01 02 03 FF becomes 0x010203FF. The
                // quint8 casts stop a byte such as FF from being sign-extended over the others.
                s.displayId = (quint32(quint8(hash[0])) << 24) | (quint32(quint8(hash[1])) << 16)
                    | (quint32(quint8(hash[2])) << 8) | quint32(quint8(hash[3]));
                break;
            }
        }
        out.append(s);
    }
    return out;
}

std::optional<int> QtIslandScreens::mainIndex() const
{
    if (m_source.screens().isEmpty())
        return std::nullopt;
    return 0;
}

QPointF QtIslandScreens::pointer() const { return m_source.pointer(); }

QRect QtIslandScreens::windowRect(const QRectF &points) const { return m_source.windowRect(points); }

} // namespace Velto

#include "moc_IslandPanel.cpp"
