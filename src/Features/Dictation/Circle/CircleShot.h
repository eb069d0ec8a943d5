#pragma once

#include "Features/Dictation/Circle/CircleDetector.h"
#include "Features/Dictation/Foundation/DictationLog.h"

#include "Platform/Clock.h"
#include "Platform/Screen/ScreenGrabber.h"
#include "Platform/Screen/Screens.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QRect>
#include <QtCore/QString>

#include <optional>

namespace Velto::Circle {

/// Takes the picture of each circle: the screen under it, cropped to the
/// circle's box with a margin, the circle redrawn as a ring with its badge,
/// written as "capture-<n>.png" into the dictation's capture folder. Every
/// failure is one line in the dictation log and no file. Made once by the
/// dictation controller; main thread.
class CircleShot : public QObject {
    Q_OBJECT
public:
    /// The screen a picture is taken from.
    struct Display {
        int displayId = 0; ///< the screen's place in the platform's list
        QRectF frame;      ///< global points, y up
        qreal scale = 1;
        bool operator==(const Display &) const = default;
    };

    /// `log` is the dictation log.
    CircleShot(Platform::ScreenSource &screens, Platform::ScreenGrabber &grabber, Platform::Clock &clock,
               DictationLog &log, QObject *parent = nullptr);

    /// The file written for circle `number` into `folder`, or nothing.
    QCoro::Task<std::optional<QString>> capture(CircleHit hit, int number, QString folder);

    /// The screen holding `p`, else the first one; nothing without screens.
    static std::optional<Display> display(const Platform::ScreenSource &screens, QPointF p);
    /// The margin around a circle of `radius`: 0.35 × radius within 24…96.
    static qreal margin(qreal radius);
    /// The circle's box (bbox grown by 4) in the display's top-left points.
    static QRectF boxOnDisplay(const QRectF &bbox, const Display &display);
    /// The crop of `box`: grown by the margin, cut to the display, made whole.
    static QRect crop(const QRectF &box, qreal radius, const Display &display);
    /// The picture: `image` (of `crop`) with the ring round `box` and badge `number`.
    static QImage compose(const QImage &image, const QRect &crop, const QRectF &box, int number);
    /// "1.0", "2.0", "1.5": a scale as the log writes it.
    static QString scaleText(qreal scale);

    static constexpr int retryMs = 140;

private:
    void log(const QString &line) const;

    Platform::ScreenSource &m_screens;
    Platform::ScreenGrabber &m_grabber;
    Platform::Clock &m_clock;
    DictationLog &m_log;
    bool m_requested = false;
};

} // namespace Velto::Circle
