#include "Features/Notes/UndoOffer.h"

#include "Platform/Clock.h"

namespace Velto {

UndoOffer::UndoOffer(QObject *parent) : QObject(parent) {}

UndoOffer::~UndoOffer() = default;

void UndoOffer::setDone(const QVariant &given)
{
    if (!given.isValid() || given.isNull())
        return;
    const bool done = given.toBool();
    if (!m_done) {
        m_done = done;
        emit doneChanged();
        return;
    }
    if (*m_done == done)
        return;
    m_done = done;
    m_withdraw.cancel();
    setShown(done);
    if (done) {
        // The clock is shared into the task, so a clock this offer made
        // outlives the wait even when the row goes first.
        m_withdraw = start([self = QPointer<UndoOffer>(this), clock = waitClock()](CancelToken token) -> QCoro::Task<> {
            co_await clock->sleep(kOffer, token);
            if (self && !token.isCancelled())
                self->setShown(false);
        });
    }
    emit doneChanged();
}

void UndoOffer::setClock(QObject *clock)
{
    if (m_clockObject == clock)
        return;
    m_clockObject = clock;
    emit clockChanged();
}

void UndoOffer::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    emit shownChanged();
}

std::shared_ptr<Platform::Clock> UndoOffer::waitClock()
{
    // A clock given by the page is not ours: the task points at it without
    // owning it; the page's clock outlives the page's rows.
    QObject *given = m_clockObject.data();
    Platform::Clock *clock = dynamic_cast<Platform::Clock *>(given);
    if (!clock)
        if (auto *wrapped = qobject_cast<NoteClock *>(given))
            clock = &wrapped->clock();
    if (clock)
        return std::shared_ptr<Platform::Clock>(std::shared_ptr<void>(), clock);
    if (!m_systemClock)
        m_systemClock = std::make_shared<Platform::SystemClock>();
    return m_systemClock;
}

} // namespace Velto

#include "moc_UndoOffer.cpp"
