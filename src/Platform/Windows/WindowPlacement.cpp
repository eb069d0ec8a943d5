#include "Platform/Windows/WindowPlacement.h"

#include "Platform/UserDefaults.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QWindow>

#include <algorithm>

namespace Velto::Platform {

namespace {
constexpr int kMinShown = 64;
// Far past any desktop, far short of where a corner plus a size overflows
// an int (and Qt's intersections with it).
constexpr int kMaxCoordinate = 1'000'000;
} // namespace

WindowPlacement::WindowPlacement(QWindow *window, UserDefaults *defaults, QString key, QObject *parent)
    : QObject(parent), m_window(window), m_defaults(defaults), m_key(std::move(key))
{
    if (!m_window || !m_defaults)
        return;
    // A hidden window's moves are the window manager letting it go, not
    // the user's.
    auto moved = [this] {
        if (m_window->isVisible())
            remember();
    };
    connect(m_window, &QWindow::xChanged, this, moved);
    connect(m_window, &QWindow::yChanged, this, moved);
    connect(m_window, &QWindow::widthChanged, this, moved);
    connect(m_window, &QWindow::heightChanged, this, moved);
    connect(m_window, &QWindow::windowStateChanged, this, [this] { remember(); });
}

std::optional<WindowPlacement::Place> WindowPlacement::parse(const QString &text)
{
    const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
    if (parts.size() != 4 && parts.size() != 5)
        return std::nullopt;
    int numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (numbers[2] <= 0 || numbers[3] <= 0)
        return std::nullopt;
    for (const int n : numbers)
        if (n < -kMaxCoordinate || n > kMaxCoordinate)
            return std::nullopt;
    if (parts.size() == 5 && parts[4] != u"maximized")
        return std::nullopt;
    return Place{QRect(numbers[0], numbers[1], numbers[2], numbers[3]), parts.size() == 5};
}

QString WindowPlacement::format(const Place &place)
{
    const QRect &r = place.frame;
    QString text = QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    if (place.maximized)
        text += QStringLiteral(" maximized");
    return text;
}

QRect WindowPlacement::onScreen(const QRect &frame, QScreen *fallback)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        const QRect shown = frame.intersected(area);
        if (shown.width() < kMinShown || shown.height() < kMinShown)
            continue;
        if (frame.width() <= area.width() && frame.height() <= area.height())
            return frame;
        // Larger than the screen it shows on: made to fit, kept inside it
        // where it had to shrink.
        QRect fitted(frame.topLeft(), frame.size().boundedTo(area.size()));
        if (fitted.width() < frame.width())
            fitted.moveLeft(std::clamp(fitted.left(), area.left(), area.right() - fitted.width() + 1));
        if (fitted.height() < frame.height())
            fitted.moveTop(std::clamp(fitted.top(), area.top(), area.bottom() - fitted.height() + 1));
        return fitted;
    }
    if (!fallback)
        return frame;
    const QRect area = fallback->availableGeometry();
    QRect placed(QPoint(), QSize(std::min(frame.width(), area.width()), std::min(frame.height(), area.height())));
    placed.moveCenter(area.center());
    return placed;
}

bool WindowPlacement::restore()
{
    if (!m_window || !m_defaults)
        return false;
    const std::optional<QString> text = m_defaults->stringValue(m_key);
    const std::optional<Place> place = text ? parse(*text) : std::nullopt;
    if (!place)
        return false;
    const QRect frame = onScreen(place->frame, QGuiApplication::primaryScreen());
    const QSize size = frame.size().expandedTo(m_window->minimumSize()).boundedTo(m_window->maximumSize());
    m_window->resize(size);
    m_window->setFramePosition(frame.topLeft());
    m_normal = QRect(frame.topLeft(), size);
    if (place->maximized)
        m_window->setWindowState(Qt::WindowMaximized);
    remember();
    return true;
}

void WindowPlacement::bringBack()
{
    if (!m_window)
        return;
    // Qt maps a hidden window again with its last client position, which
    // the window manager takes for the frame's: it would come back lower
    // by the title bar each time. Its frame goes back where it was left.
    const bool large = m_window->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    if (!m_window->isVisible() && !large && !m_normal.isEmpty())
        m_window->setFramePosition(m_normal.topLeft());
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

void WindowPlacement::remember()
{
    if (!m_window || !m_defaults)
        return;
    const Qt::WindowStates state = m_window->windowStates();
    if (state & Qt::WindowMinimized)
        return; // where it was is still where it goes back to
    const bool large = state & (Qt::WindowMaximized | Qt::WindowFullScreen);
    if (!large && (m_window->isVisible() || m_normal.isEmpty()))
        m_normal = QRect(m_window->framePosition(), m_window->size());
    if (m_normal.isEmpty())
        return;
    const QString text = format(Place{m_normal, large});
    if (m_defaults->stringValue(m_key) != text)
        m_defaults->setSoon(m_key, DefaultsValue(text));
}

} // namespace Velto::Platform

#include "moc_WindowPlacement.cpp"
