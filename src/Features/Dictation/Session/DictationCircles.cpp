/*
 * Hands the dictation controller its circle capture: one object starts and stops the pointer trail
 * and turns a finished circle into a picture, passing each call on to the trail or the shot it
 * owns.
 */
#include "Features/Dictation/Session/DictationCircles.h"

#include "Features/Dictation/Circle/CircleShot.h"
#include "Features/Dictation/Circle/CircleTrail.h"
#include "Platform/Screen/Ticker.h"

namespace Velto {

// The trail keeps using the ticker, so m_ticker must stay declared before m_trail: members are
// built in declaration order and destroyed in reverse.
DictationCircles::DictationCircles(Platform::ScreenSource &screens, Platform::ScreenGrabber &grabber,
                                   Platform::Clock &clock, DictationLog &log, Design::ScreenShareVisibility *sharing)
    : m_ticker(std::make_unique<Platform::QtTicker>()),
      m_trail(std::make_unique<Circle::CircleTrail>(screens, *m_ticker, clock)),
      m_shot(std::make_unique<Circle::CircleShot>(screens, grabber, clock, log))
{
    m_trail->setScreenShare(sharing);
}

DictationCircles::~DictationCircles() = default;

void DictationCircles::wire(DictationController::Deps &deps)
{
    deps.circles = this;
}

void DictationCircles::startTrail(OnCircle onCircle)
{
    m_trail->start(std::move(onCircle));
}

void DictationCircles::stopTrail()
{
    m_trail->stop();
}

QCoro::Task<std::optional<QString>> DictationCircles::capture(Circle::CircleHit hit, int number, QString folder)
{
    return m_shot->capture(std::move(hit), number, std::move(folder));
}

} // namespace Velto
