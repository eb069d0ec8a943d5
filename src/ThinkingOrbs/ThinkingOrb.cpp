/*
 * Runs and draws an animated orb as a Qt Quick item. A timer tick reads the shared clock into
 * m_elapsed and requests a repaint; paint() turns that time into a frame, renders it into a buffer
 * and places it in the item's centre. updateSchedule() alone starts and stops the timer, so
 * whatever affects visibility, pausing or reduced motion has to lead there. Because the time comes
 * from the clock and not from counting ticks, missed ticks don't slow the figure and orbs with
 * equal settings stay in step.
 */
#include "ThinkingOrbs/ThinkingOrb.h"

#include "ThinkingOrbs/OrbEnvironment.h"
#include "ThinkingOrbs/OrbPainter.h"

#include <QtGui/QPainter>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

namespace Velto::Orbs {
namespace {

// lock guards the other three fields. An empty source means the steady clock.
struct ClockState {
    std::mutex lock;
    std::function<double()> source;
    bool started = false;
    double origin = 0;
};

ClockState &clockState()
{
    static ClockState state;
    return state;
}

double monotonicSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// The first call fixes the origin and returns 0. The source runs while the lock is held, so it
// must not call back into OrbClock.
double OrbClock::seconds()
{
    ClockState &s = clockState();
    std::lock_guard guard(s.lock);
    const double now = s.source ? s.source() : monotonicSeconds();
    if (!s.started) {
        s.started = true;
        s.origin = now;
    }
    return now - s.origin;
}

// Clearing started makes the next reading the new origin, so time restarts at 0. An empty function
// goes back to the steady clock.
void OrbClock::setSourceForTesting(std::function<double()> source)
{
    ClockState &s = clockState();
    std::lock_guard guard(s.lock);
    s.source = std::move(source);
    s.started = false;
}

double orbTime(double presetSpeed, double speed, double elapsed, bool reduceMotion)
{
    // Speed multiplies the whole elapsed time, so changing it makes a running figure jump: at 10 s
    // with preset 1.5, going from speed 1 to 2 moves the time from 15 to 30. Reduced motion
    // ignores both and holds one pose.
    return reduceMotion ? 0.6 : (presetSpeed * speed) * elapsed;
}

int frameIntervalMs(OrbSize size)
{
    // Rounded up so the cap is never exceeded.
    return size == OrbSize::px64 ? 17 : 34;
}

ThinkingOrbCanvas::ThinkingOrbCanvas(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setOpaquePainting(false);
    setImplicitSize(points(engineSize(m_size)), points(engineSize(m_size)));
    m_ticker.setTimerType(Qt::PreciseTimer);
    m_ticker.setInterval(frameIntervalMs(engineSize(m_size)));
    connect(&m_ticker, &QTimer::timeout, this, &ThinkingOrbCanvas::tick);
    // A change on any ancestor can pause or resume this orb, so it listens to the shared notifier
    // and looks up its own value again.
    connect(OrbEnvironment::notifier(), &OrbEnvironment::anyChanged, this, &ThinkingOrbCanvas::updateSchedule);
    // A parent given to the constructor brings its window before our
    // itemChange() override is in place.
    if (window())
        watchWindow(window());
}

OrbState ThinkingOrbCanvas::engineState(State state)
{
    // State values are used as indexes into allOrbStates, so the two orders must match. A value
    // out of range falls back to working.
    const int i = int(state);
    return i >= 0 && i < int(allOrbStates.size()) ? allOrbStates[std::size_t(i)] : OrbState::working;
}

OrbSize ThinkingOrbCanvas::engineSize(Size size)
{
    return size == Px20 ? OrbSize::px20 : OrbSize::px64;
}

void ThinkingOrbCanvas::setOrbState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit orbStateChanged();
    update();
}

void ThinkingOrbCanvas::setOrbSize(Size size)
{
    if (m_size == size)
        return;
    m_size = size;
    const double px = points(engineSize(size));
    setImplicitSize(px, px);
    // The frame rate depends on the size, so the interval has to change with it.
    m_ticker.setInterval(frameIntervalMs(engineSize(size)));
    emit orbSizeChanged();
    update();
}

void ThinkingOrbCanvas::setTheme(Theme theme)
{
    if (m_theme == theme)
        return;
    m_theme = theme;
    emit themeChanged();
    update();
}

void ThinkingOrbCanvas::setTint(const QColor &tint)
{
    if (m_tint == tint)
        return;
    m_tint = tint;
    emit tintChanged();
    update();
}

void ThinkingOrbCanvas::setSpeed(double speed)
{
    if (m_speed == speed)
        return;
    m_speed = speed;
    emit speedChanged();
    update();
}

void ThinkingOrbCanvas::setPaused(bool paused)
{
    if (m_paused == paused)
        return;
    m_paused = paused;
    emit pausedChanged();
    // No repaint is requested: a paused orb keeps the figure it last showed.
    updateSchedule();
}

void ThinkingOrbCanvas::setOrbsPaused(bool paused)
{
    if (m_orbsPaused == paused)
        return;
    m_orbsPaused = paused;
    emit orbsPausedChanged();
    updateSchedule();
}

void ThinkingOrbCanvas::setReduceMotion(bool on)
{
    if (m_reduceMotion == on)
        return;
    m_reduceMotion = on;
    emit reduceMotionChanged();
    updateSchedule();
    update(); // the fixed pose shows at once
}

void ThinkingOrbCanvas::setDarkAppearance(bool dark)
{
    if (m_darkAppearance == dark)
        return;
    m_darkAppearance = dark;
    emit darkAppearanceChanged();
    // With a fixed theme the system appearance doesn't affect the picture.
    if (m_theme == Auto)
        update();
}

QString ThinkingOrbCanvas::accessibleLabel() const
{
    const std::string_view label = accessibilityLabel(engineState(m_state));
    return QString::fromUtf8(label.data(), qsizetype(label.size()));
}

double ThinkingOrbCanvas::currentTime() const
{
    return orbTime(ThinkingOrbEngine::speed(engineState(m_state), engineSize(m_size)), m_speed, m_elapsed,
                   m_reduceMotion);
}

bool ThinkingOrbCanvas::dark() const
{
    switch (m_theme) {
    case Dark: return true;
    case Light: return false;
    case Auto: return m_darkAppearance;
    }
    // Reached only if m_theme holds a value outside the enum.
    return true;
}

OrbFrame ThinkingOrbCanvas::currentFrame() const
{
    return ThinkingOrbEngine::frame(engineState(m_state), engineSize(m_size), currentTime());
}

void ThinkingOrbCanvas::paint(QPainter *painter)
{
    // The figure is laid out for its own square whatever the item's size,
    // drawn at the device's resolution and placed in the middle.
    const double px = points(engineSize(m_size));
    const QTransform device = painter->deviceTransform();
    // The length of the transform's first row gives the device scale even when the item is
    // rotated. The limits stop the buffer from falling below one pixel per point or growing
    // without bound.
    const double scale = std::clamp(std::hypot(device.m11(), device.m12()), 1.0, 8.0);
    const int side = int(std::ceil(px * scale));
    // The buffer is kept between frames and replaced only when its side changes, so it must be
    // cleared each time.
    if (m_buffer.width() != side || m_buffer.height() != side)
        m_buffer = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    m_buffer.fill(Qt::transparent);
    const std::optional<QColor> tint = m_tint.isValid() ? std::optional<QColor>(m_tint) : std::nullopt;
    OrbPainter::render(m_buffer, currentFrame(), dark(), tint, scale);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The target is side / scale and not px, so buffer pixels keep their size on the device. For
    // px 20 at scale 1.33, side is 27 and the target about 20.3 wide.
    painter->drawImage(QRectF((width() - px) / 2, (height() - px) / 2, side / scale, side / scale), m_buffer);
}

void ThinkingOrbCanvas::tick()
{
    // With reduced motion the last elapsed time is kept; orbTime() doesn't use it then.
    if (!m_reduceMotion)
        m_elapsed = OrbClock::seconds();
    update();
    emit ticked();
}

bool ThinkingOrbCanvas::windowShowing() const
{
    return m_window && m_window->isVisible() && m_window->visibility() != QWindow::Minimized;
}

void ThinkingOrbCanvas::updateSchedule()
{
    const bool shown = isVisible() && windowShowing();
    if (shown && !m_shownOnce) {
        // Even an orb that starts paused first shows the figure of the
        // current time; pausing only stops later ticks.
        m_shownOnce = true;
        if (!m_reduceMotion) {
            m_elapsed = OrbClock::seconds();
            update();
        }
    }
    // The walk up the parents comes last, so it is skipped when a cheaper test already stops the
    // orb.
    const bool run = shown && !m_paused && !m_orbsPaused && !m_reduceMotion && !OrbEnvironment::pausedAt(this);
    // Acting only on a real change keeps repeated calls from restarting the timer or emitting
    // tickingChanged() again.
    if (run == m_ticker.isActive())
        return;
    if (run) {
        // The timer starts before tick(), so if a ticked() handler leads back here, the orb
        // already counts as running and the call returns early.
        m_ticker.start();
        tick(); // resuming jumps to the figure of the current time
    } else {
        m_ticker.stop();
    }
    emit tickingChanged();
}

void ThinkingOrbCanvas::watchWindow(QQuickWindow *window)
{
    // Without this, the previous window would go on triggering updates after the item has moved to
    // another one.
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    m_window = window;
    if (window)
        connect(window, &QWindow::visibilityChanged, this, &ThinkingOrbCanvas::updateSchedule);
    updateSchedule();
}

void ThinkingOrbCanvas::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemSceneChange)
        watchWindow(value.window);
    else if (change == ItemVisibleHasChanged || change == ItemParentHasChanged)
        updateSchedule();
}

} // namespace Velto::Orbs

#include "moc_ThinkingOrb.cpp"
