/*
 * Turns one flag on after a delay taken from the item's index, and does not turn it off again. QML
 * sets the initial properties and then calls componentComplete(), which waits on the kit's clock,
 * or skips the wait with reduced motion or without a clock. Both ways lead to turnOn().
 */
#include "Features/Spotter/SpotterEntrance.h"

#include "Features/Spotter/SpotterDemoKit.h"
#include "Features/Spotter/SpotterMotion.h"
#include "Platform/Clock.h"

namespace Velto {

SpotterEntrance::SpotterEntrance(QObject *parent) : QObject(parent) {}

SpotterEntrance::~SpotterEntrance() = default;

void SpotterEntrance::setKit(SpotterDemoKit *kit)
{
    if (m_kit == kit)
        return;
    m_kit = kit;
    emit kitChanged();
}

void SpotterEntrance::setIndex(int index)
{
    if (m_index == index)
        return;
    m_index = index;
    emit indexChanged();
}

void SpotterEntrance::setReduceMotion(bool reduce)
{
    if (m_reduceMotion == reduce)
        return;
    m_reduceMotion = reduce;
    emit reduceMotionChanged();
    // Motion switched off while waiting: nothing is left to wait for.
    if (reduce && m_started)
        turnOn();
}

void SpotterEntrance::componentComplete()
{
    if (m_started)
        return;
    m_started = true;
    Platform::Clock *clock = m_kit ? m_kit->clock() : nullptr;
    if (m_reduceMotion || !clock) {
        turnOn();
        return;
    }
    m_wait = start([self = QPointer<SpotterEntrance>(this), clock](CancelToken token) -> QCoro::Task<> {
        const std::chrono::milliseconds delay(SpotterMotion::staggerMs(self->m_index));
        QCoro::Task<> wait = clock->sleep(delay, token);
        // The item may be destroyed during the wait, so self is tested afterwards.
        co_await std::move(wait);
        if (self)
            self->turnOn();
    });
}

void SpotterEntrance::turnOn()
{
    // The wait's handle is dropped even when m_on is already set; onChanged is emitted just once.
    m_wait = TaskHandle();
    if (m_on)
        return;
    m_on = true;
    emit onChanged();
}

} // namespace Velto

#include "moc_SpotterEntrance.cpp"
