#pragma once

#include "ThinkingOrbs/Engine/OrbEngine.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

#include <functional>

namespace Velto::Orbs {

/// The orbs' shared clock: seconds since the first moving frame any orb
/// computed (monotonic), so orbs of one state, size and speed move in step.
class OrbClock {
public:
    static double seconds();
    /// Replaces the monotonic source (seconds, any origin); tests only.
    static void setSourceForTesting(std::function<double()> source);
};

/// The orb clock for a picture: a fixed pose under reduce motion, otherwise
/// `elapsed` seconds scaled by the preset's and the caller's speed.
double orbTime(double presetSpeed, double speed, double elapsed, bool reduceMotion);

/// The shortest gap between two frames of an orb of this size, in ms
/// (60 frames a second at 64 points, 30 at 20 points).
int frameIntervalMs(OrbSize size);

/// The animated orb: draws the figure of `orbState` in a `orbSize` square
/// centred in the item. Frames tick at the size's cap while the orb is shown
/// and nothing pauses it; a paused orb keeps its last picture, and resuming
/// jumps to the figure of the current time.
class ThinkingOrbCanvas : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(OrbCanvas)
    Q_PROPERTY(State orbState READ orbState WRITE setOrbState NOTIFY orbStateChanged)
    Q_PROPERTY(Size orbSize READ orbSize WRITE setOrbSize NOTIFY orbSizeChanged)
    Q_PROPERTY(Theme theme READ theme WRITE setTheme NOTIFY themeChanged)
    Q_PROPERTY(QColor tint READ tint WRITE setTint RESET resetTint NOTIFY tintChanged)
    Q_PROPERTY(double speed READ speed WRITE setSpeed NOTIFY speedChanged)
    Q_PROPERTY(bool paused READ paused WRITE setPaused NOTIFY pausedChanged)
    Q_PROPERTY(bool orbsPaused READ orbsPaused WRITE setOrbsPaused NOTIFY orbsPausedChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(bool darkAppearance READ darkAppearance WRITE setDarkAppearance NOTIFY darkAppearanceChanged)
    Q_PROPERTY(QString accessibleLabel READ accessibleLabel NOTIFY orbStateChanged)
    Q_PROPERTY(bool ticking READ ticking NOTIFY tickingChanged)

public:
    enum State { Working, Searching, Solving, Listening, Connecting, Weaving, Composing, Breathing, Shaping };
    Q_ENUM(State)
    enum Size { Px64, Px20 };
    Q_ENUM(Size)
    enum Theme { Auto, Dark, Light };
    Q_ENUM(Theme)

    explicit ThinkingOrbCanvas(QQuickItem *parent = nullptr);

    State orbState() const { return m_state; }
    void setOrbState(State state);
    Size orbSize() const { return m_size; }
    void setOrbSize(Size size);
    Theme theme() const { return m_theme; }
    void setTheme(Theme theme);
    /// An invalid colour means no tint.
    QColor tint() const { return m_tint; }
    void setTint(const QColor &tint);
    void resetTint() { setTint(QColor()); }
    double speed() const { return m_speed; }
    void setSpeed(double speed);
    bool paused() const { return m_paused; }
    void setPaused(bool paused);
    /// Set by the app to pause this orb as part of a paused view; the
    /// attached OrbEnvironment.paused on any ancestor pauses it as well.
    bool orbsPaused() const { return m_orbsPaused; }
    void setOrbsPaused(bool paused);
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool on);
    /// Whether the system appearance is dark; read for the `Auto` theme.
    bool darkAppearance() const { return m_darkAppearance; }
    void setDarkAppearance(bool dark);

    QString accessibleLabel() const;
    /// True while frames are being produced.
    bool ticking() const { return m_ticker.isActive(); }

    /// The clock value the current picture shows.
    double currentTime() const;
    bool dark() const;
    /// The frame the current picture shows.
    OrbFrame currentFrame() const;

    void paint(QPainter *painter) override;

    static OrbState engineState(State state);
    static OrbSize engineSize(Size size);

signals:
    void orbStateChanged();
    void orbSizeChanged();
    void themeChanged();
    void tintChanged();
    void speedChanged();
    void pausedChanged();
    void orbsPausedChanged();
    void reduceMotionChanged();
    void darkAppearanceChanged();
    void tickingChanged();
    /// Emitted on every frame tick (tests and diagnostics).
    void ticked();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void tick();
    void updateSchedule();
    void watchWindow(QQuickWindow *window);
    bool windowShowing() const;

    State m_state = Working;
    Size m_size = Px64;
    Theme m_theme = Dark;
    QColor m_tint;
    double m_speed = 1;
    bool m_paused = false;
    bool m_orbsPaused = false;
    bool m_reduceMotion = false;
    bool m_darkAppearance = true;
    double m_elapsed = 0; // clock seconds of the last tick; frozen while paused
    bool m_shownOnce = false;
    QTimer m_ticker;
    QImage m_buffer; // touched only while painting
    QPointer<QQuickWindow> m_window;
};

} // namespace Velto::Orbs
