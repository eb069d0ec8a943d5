#pragma once

#include "Features/Dictation/Session/DictationController.h"

#include <QtCore/QString>

#include <memory>

namespace Velto {

class DictationLog;

namespace Design {
class ScreenShareVisibility;
}
namespace Circle {
class CircleShot;
class CircleTrail;
} // namespace Circle

namespace Platform {
class Clock;
class ScreenGrabber;
class ScreenSource;
class Ticker;
} // namespace Platform

/// Circle capture for dictation: the trail that follows the pointer while a
/// dictation listens and the shot that pictures each circle, handed to the
/// dictation controller's circle seams. Main thread.
class DictationCircles final : public CircleCapture {
public:
    /// Everything passed must outlive this object; `log` is the dictation
    /// log the shot writes its failures to; the overlay follows `sharing`'s
    /// switches in screen shares (none: it stays hidden in them).
    DictationCircles(Platform::ScreenSource &screens, Platform::ScreenGrabber &grabber, Platform::Clock &clock,
                     DictationLog &log, Design::ScreenShareVisibility *sharing = nullptr);
    ~DictationCircles() override;

    /// Fills the controller's circles seam with this.
    void wire(DictationController::Deps &deps);

    void startTrail(OnCircle onCircle) override;
    void stopTrail() override;
    QCoro::Task<std::optional<QString>> capture(Circle::CircleHit hit, int number, QString folder) override;

    Circle::CircleTrail *trail() const { return m_trail.get(); }

private:
    std::unique_ptr<Platform::Ticker> m_ticker;
    std::unique_ptr<Circle::CircleTrail> m_trail;
    std::unique_ptr<Circle::CircleShot> m_shot;
};

} // namespace Velto
