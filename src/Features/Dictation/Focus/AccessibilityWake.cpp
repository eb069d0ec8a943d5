/*
 * Turns the desktop's accessibility flags on for other applications and later restores just the
 * flags it changed. wake() records the process and what was switched; rest() takes that record and
 * undoes it; restLater() runs rest() after a delay. A generation number makes a rest that is still
 * sleeping give up once it is outdated. The lock guards the record and the number, and is not held
 * while the switches are called.
 */
#include "Features/Dictation/Focus/AccessibilityWake.h"

#include <QtCore/QPointer>

namespace Velto {

AccessibilityWake::AccessibilityWake(Platform::Accessibility::A11ySwitches &switches, Platform::Clock &clock,
                                     qint32 ownPid, QObject *parent)
    : QObject(parent), m_switches(switches), m_clock(clock), m_ownPid(ownPid)
{
}

AccessibilityWake::~AccessibilityWake()
{
    rest();
}

std::optional<bool> AccessibilityWake::record(qint32 pid) const
{
    QMutexLocker lock(&m_lock);
    if (auto it = m_woken.constFind(pid); it != m_woken.constEnd())
        return *it;
    return std::nullopt;
}

void AccessibilityWake::cancelRest()
{
    {
        QMutexLocker lock(&m_lock);
        ++m_generation;
    }
    // The sleeping task belongs to the main thread; a stale generation keeps
    // it from resting even before the cancel arrives.
    QMetaObject::invokeMethod(
        this, [this] { m_pending.cancel(); }, Qt::AutoConnection);
}

void AccessibilityWake::wake(qint32 pid, bool electron)
{
    if (pid == m_ownPid)
        return;
    std::optional<bool> earlier;
    bool enabledByUs = false;
    {
        QMutexLocker lock(&m_lock);
        if (auto it = m_woken.constFind(pid); it != m_woken.constEnd())
            earlier = *it;
        enabledByUs = m_enabledByUs;
    }
    // Done before the early return and before any switching, so a rest still sleeping can't undo
    // what this wake relies on.
    cancelRest();
    // Someone else switched accessibility on before us: leave it to them.
    if (!earlier && !enabledByUs && m_switches.isEnabled().value_or(false))
        return;
    m_switches.setEnabled(true);
    bool record = earlier.value_or(false);
    bool readerByUs = false;
    // A record already true is kept without asking again: the flag is on through us by then, and a
    // fresh look would take it for someone else's.
    if (electron && !earlier.value_or(false)) {
        if (!m_switches.screenReaderEnabled().value_or(false)) {
            m_switches.setScreenReaderEnabled(true);
            record = true;
            readerByUs = true;
        } else {
            record = false;
        }
    }
    QMutexLocker lock(&m_lock);
    m_woken.insert(pid, record);
    m_enabledByUs = true;
    // Stays true until rest(). If one Electron application gets the reader flag turned on and a
    // second finds it on, the second is recorded false, yet rest() still switches the flag off.
    m_readerByUs = m_readerByUs || readerByUs;
}

void AccessibilityWake::rest()
{
    QHash<qint32, bool> woken;
    bool enabledByUs = false, readerByUs = false;
    {
        QMutexLocker lock(&m_lock);
        // Taking the record in one locked step means a second rest() finds it empty and leaves the
        // switches alone.
        woken.swap(m_woken);
        enabledByUs = std::exchange(m_enabledByUs, false);
        readerByUs = std::exchange(m_readerByUs, false);
    }
    if (woken.isEmpty())
        return;
    bool anyReader = false;
    for (bool electron : std::as_const(woken))
        anyReader = anyReader || electron;
    if (enabledByUs)
        m_switches.setEnabled(false);
    if (anyReader && readerByUs)
        m_switches.setScreenReaderEnabled(false);
}

void AccessibilityWake::restLater()
{
    quint64 generation = 0;
    {
        QMutexLocker lock(&m_lock);
        generation = ++m_generation;
    }
    QPointer<AccessibilityWake> self(this);
    m_pending = Velto::start([self, generation, &clock = m_clock](CancelToken token) -> QCoro::Task<> {
        co_await clock.sleep(restDelay, token);
        if (!self)
            co_return;
        {
            QMutexLocker lock(&self->m_lock);
            // A rest scheduled as generation 5 ends here if a wake has since made it 6.
            if (self->m_generation != generation)
                co_return;
        }
        self->rest();
    });
}

} // namespace Velto

#include "moc_AccessibilityWake.cpp"
