#include "Design/NoticeWait.h"

#include "Platform/Clock.h"

#include <QtCore/QPointer>

namespace Velto::Design {

namespace {
Platform::Clock *g_clock = nullptr;

Platform::Clock &clock()
{
    static Platform::SystemClock system;
    return g_clock ? *g_clock : system;
}
} // namespace

void NoticeWait::setClock(Platform::Clock *c)
{
    g_clock = c;
}

NoticeWait::NoticeWait(QObject *parent) : QObject(parent) {}

NoticeWait::~NoticeWait()
{
    m_wait.cancel();
}

void NoticeWait::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged();
    // A new text while shown starts its own full wait; the old wait is
    // cancelled without clearing, or the new message would vanish unseen.
    if (m_present)
        restart();
}

void NoticeWait::setPresent(bool present)
{
    if (m_present == present)
        return;
    m_present = present;
    emit presentChanged();
    if (present)
        restart();
    else
        stop(); // the message is gone already: nothing to clear
}

void NoticeWait::setIsError(bool isError)
{
    if (m_isError == isError)
        return;
    m_isError = isError;
    emit isErrorChanged();
    // Text and kind arrive together from one page change; whichever lands
    // last decides the wait.
    if (m_present)
        restart();
}

void NoticeWait::leave()
{
    if (!m_waiting)
        return;
    stop();
    emit clearRequested();
}

void NoticeWait::restart()
{
    const auto wait = std::chrono::milliseconds(m_isError ? errorMs : infoMs);
    QPointer<NoticeWait> self(this);
    setWaiting(true);
    m_wait = Velto::start([self, wait](CancelToken token) -> QCoro::Task<> {
        co_await clock().sleep(wait, token);
        if (self)
            self->timeUp();
    });
}

void NoticeWait::stop()
{
    m_wait.cancel();
    setWaiting(false);
}

void NoticeWait::timeUp()
{
    setWaiting(false);
    emit clearRequested();
}

void NoticeWait::setWaiting(bool on)
{
    if (m_waiting == on)
        return;
    m_waiting = on;
    emit waitingChanged();
}

} // namespace Velto::Design

#include "moc_NoticeWait.cpp"
