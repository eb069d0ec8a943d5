#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QImage>

namespace Velto::Platform {

/// What one screen grab gave: an image, or none with the reason (an empty
/// reason when there is nothing to say, such as an unknown display).
struct GrabResult {
    QImage image;
    QString error;
};

/// Pictures of parts of a screen, without this app's own overlays.
class ScreenGrabber {
public:
    virtual ~ScreenGrabber() = default;
    /// Whether grabs can work without asking the user.
    virtual bool preflight() const = 0;
    /// Asks the user for access where the system has such a question.
    virtual void request() = 0;
    /// One picture of `crop` (points, top-left origin, relative to the screen
    /// `screenId`) at `pixels` size.
    virtual QCoro::Task<GrabResult> grab(int screenId, QRect crop, QSize pixels) = 0;
};

} // namespace Velto::Platform
