/*
 * Places a floating panel at the top centre of a screen and switches whether clicks pass through
 * it. Screen frames use coordinates whose y grows upwards, and windowRect converts a rectangle
 * before the panel gets it. A screen matched to Qt's list carries a number made from its name and
 * serial, by which currentScreen() finds it again after the list changes. The panel is made when
 * first needed and then kept.
 */
#include "Platform/Screen/IslandPanel.h"

#include "Platform/Screen/Screens.h"
#include "Platform/Screen/Ticker.h"
#include "Platform/Windows/FloatingPanel.h"

#include <QtCore/QCryptographicHash>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <cmath>

namespace Velto::Platform {

IslandGeometry IslandGeometry::of(const IslandScreen &s)
{
    return IslandGeometry{s.frame};
}

QRectF IslandGeometry::islandFrame(QSizeF size) const
{
    // The top edge is y plus height. On a 1920 by 1080 screen at 0,0, a 200 by 40 island gets x
    // 860 and y 1030.
    const double top = screen.y() + screen.height();
    const double mid = screen.x() + screen.width() / 2;
    return {mid - size.width() / 2, top - 10 - size.height(), size.width(), size.height()};
}

QRectF IslandGeometry::panelFrame() const
{
    const double height = 100;
    const double mid = screen.x() + screen.width() / 2;
    const double top = screen.y() + screen.height();
    // The same screen gives x 620 and y 980. Rounding matters for odd widths: 1367 leads to 343.5,
    // which becomes 344.
    return {std::round(mid - 340), top - height, 680, height};
}

std::optional<IslandScreen> IslandScreens::screenUnder(QPointF p) const
{
    for (const auto &s : screens()) {
        if (ScreenSource::contains(s.frame, p))
            return s;
    }
    return std::nullopt;
}

std::optional<IslandScreen> IslandScreens::homeScreen() const
{
    const auto list = screens();
    // An index outside the list falls back to the first screen.
    if (const auto main = mainIndex(); main && *main >= 0 && *main < list.size())
        return list[*main];
    if (!list.isEmpty())
        return list.first();
    return std::nullopt;
}

QtIslandScreens::QtIslandScreens(ScreenSource &source, QObject *parent) : IslandScreens(parent), m_source(source)
{
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this] {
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
        // This runs over every screen again when one is added; unique connections keep the older
        // ones from reporting a change twice.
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
            // The full frame is compared, not the work area in s.frame, because
            // QScreen::geometry() covers the whole screen.
            if (m_source.windowRect(info.frame) == q->geometry()) {
                const QByteArray key = (q->name() + QLatin1Char('\n') + q->serialNumber()).toUtf8();
                const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha1);
                // Bytes 01 02 03 04 give 0x01020304. Without the quint8 cast, a byte above 7F
                // could be sign-extended over the higher bits.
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

QPointF QtIslandScreens::pointer() const
{
    return m_source.pointer();
}

QRect QtIslandScreens::windowRect(const QRectF &points) const
{
    return m_source.windowRect(points);
}

IslandPanel::IslandPanel(IslandScreens *screens, FloatingPanels *panels, Ticker *ticker)
    : m_screens(screens), m_panels(panels), m_ticker(ticker)
{
}

IslandPanel::~IslandPanel()
{
    stopPolling();
}

FloatingPanel *IslandPanel::ensure()
{
    if (m_panel || !m_panels)
        return m_panel.get();
    m_panel = m_panels->make(false);
    m_panel->setClickThrough(true);
    return m_panel.get();
}

bool IslandPanel::place(std::optional<quint32> key, const IslandScreen &screen)
{
    if (!placeable())
        return false;
    const IslandGeometry geometry = IslandGeometry::of(screen);
    // False tells the caller that nothing moved. Without a key the panel is placed anew on each
    // call.
    if (key && m_key == key && m_geometry == geometry && m_panel)
        return false;
    m_key = key;
    m_geometry = geometry;
    ensure()->setFrame(m_screens->windowRect(geometry.panelFrame()));
    return true;
}

void IslandPanel::forgetScreen()
{
    // With the key gone, the next place() can't take its shortcut, even for the same screen; the
    // panel itself stays.
    m_geometry.reset();
    m_key.reset();
}

std::optional<IslandScreen> IslandPanel::currentScreen() const
{
    if (!m_key || !m_screens)
        return std::nullopt;
    // The list is read anew, so the result has the screen's present frame, or is none once it is
    // unplugged.
    for (const auto &s : m_screens->screens()) {
        if (s.displayId == m_key)
            return s;
    }
    return std::nullopt;
}

void IslandPanel::setPointerOver(bool over)
{
    // Click-through must be the opposite of `over`, so equal values are the case that needs a
    // change.
    if (m_panel && m_panel->clickThrough() == over)
        m_panel->setClickThrough(!over);
}

bool IslandPanel::polling() const
{
    return m_ticker && m_ticker->running();
}

void IslandPanel::startPolling(std::chrono::milliseconds interval, std::function<void()> tick)
{
    // A running ticker keeps its interval and callback; changing them takes a stopPolling() first.
    if (!m_ticker || m_ticker->running())
        return;
    m_ticker->start(interval, std::move(tick));
}

void IslandPanel::stopPolling()
{
    if (m_ticker)
        m_ticker->stop();
}

} // namespace Velto::Platform

#include "moc_IslandPanel.cpp"
