#pragma once

// The island's screens and where an island sits on one. Kept free of
// dictation state: the update island places its own panel with these too.
// Everything is in global points with y growing upwards; the one
// conversion to window coordinates happens at the panel.

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QRect>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>

#include <optional>

namespace Velto {

namespace Platform {
class ScreenSource;
}

/// One screen as the islands see it.
struct IslandScreen {
    QRectF frame;                     ///< global points, y up
    double topInset = 0;              ///< the safe area's top inset (a camera housing)
    std::optional<QRectF> auxLeft;    ///< the top bar's area left of the housing
    std::optional<QRectF> auxRight;   ///< and right of it
    std::optional<quint32> displayId; ///< a stable display number, when known
    bool operator==(const IslandScreen &) const = default;
};

/// A screen's frame and its notch.
struct IslandGeometry {
    QRectF screen;
    std::optional<QRectF> notch;
    bool operator==(const IslandGeometry &) const = default;

    static IslandGeometry of(const IslandScreen &screen);
    /// The island of `size` on this screen: centred on the notch and
    /// touching the top edge, or centred 10 points below the top edge.
    QRectF islandFrame(QSizeF size) const;
    /// The panel that holds the island: 680 wide, notch height + 90 (or
    /// 100) high, centred like the island, its top at the screen's top.
    QRectF panelFrame() const;
    std::optional<QSizeF> notchSize() const;
};

/// The screens in system order, the pointer, and a signal when screens are
/// added, removed, moved or resized. Main thread only.
class IslandScreens : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QList<IslandScreen> screens() const = 0;
    /// Index of the main (primary) screen in screens(); none without screens.
    virtual std::optional<int> mainIndex() const = 0;
    virtual QPointF pointer() const = 0;
    /// Points (y up) as a window geometry of the windowing system.
    virtual QRect windowRect(const QRectF &points) const = 0;

    /// The first screen holding `p`.
    std::optional<IslandScreen> screenUnder(QPointF p) const;
    /// The first screen with a camera housing, else the main screen, else the first.
    std::optional<IslandScreen> homeScreen() const;

signals:
    void changed();
};

/// The real screens: Qt's screens through the platform's screen source (no
/// notch on Linux), display numbers from a hash of name and serial.
class QtIslandScreens final : public IslandScreens {
    Q_OBJECT
public:
    explicit QtIslandScreens(Platform::ScreenSource &source, QObject *parent = nullptr);
    QList<IslandScreen> screens() const override;
    std::optional<int> mainIndex() const override;
    QPointF pointer() const override;
    QRect windowRect(const QRectF &points) const override;

private:
    void watch();
    Platform::ScreenSource &m_source;
};

} // namespace Velto
