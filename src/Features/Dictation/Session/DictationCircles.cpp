#include "Features/Dictation/Session/DictationCircles.h"

#include "Features/Dictation/Circle/CircleShot.h"
#include "Features/Dictation/Circle/CircleTrail.h"
#include "Platform/Screen/Ticker.h"

namespace Velto {

DictationCircles::DictationCircles(Platform::ScreenSource &screens, Platform::ScreenGrabber &grabber,
                                   Platform::Clock &clock, QString logFile)
    : m_ticker(std::make_unique<Platform::QtTicker>()),
      m_trail(std::make_unique<Circle::CircleTrail>(screens, *m_ticker, clock)),
      m_shot(std::make_unique<Circle::CircleShot>(screens, grabber, clock, std::move(logFile)))
{
}

DictationCircles::~DictationCircles() = default;

void DictationCircles::wire(DictationController::Deps &deps)
{
    Circle::CircleTrail *trail = m_trail.get();
    Circle::CircleShot *shot = m_shot.get();
    deps.startTrail = [trail](std::function<void(const Circle::CircleHit &, int)> onHit) {
        trail->start(std::move(onHit));
    };
    deps.stopTrail = [trail] { trail->stop(); };
    deps.captureCircle = [shot](Circle::CircleHit hit, int number, QString folder) {
        return shot->capture(std::move(hit), number, std::move(folder));
    };
}

} // namespace Velto
