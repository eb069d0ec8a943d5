/*
 * Answers questions about the focused element, keeping conversations with other applications off
 * the main thread. Each question packs its inputs by value into a function taking a Reader and
 * passes it to converse(), which runs it at once for this process or queues it on the single
 * worker and resumes the coroutine with the result. read() yields the target that the other reads
 * then compare or read again.
 */
#include "Features/Dictation/Focus/FocusProbe.h"

#include "Features/Dictation/Focus/AccessibilityWake.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QPointer>
#include <QtCore/QPromise>

namespace Velto {

using Platform::Accessibility::Reader;

FocusProbe::FocusProbe(Platform::Accessibility::Desktop &desktop, AccessibilityWake *wake, QObject *parent)
    : QObject(parent), m_desktop(desktop), m_wake(wake)
{
    // One thread: reads never overlap, as with one conversation at a time.
    m_worker.setMaxThreadCount(1);
    // A negative timeout keeps the thread alive between jobs instead of letting it expire when
    // idle.
    m_worker.setExpiryTimeout(-1);
}

FocusProbe::~FocusProbe()
{
    // Jobs hold bare pointers to the reader and perhaps to the waker, so they must be done before
    // the owner goes on to tear those down.
    m_worker.waitForDone();
}

std::optional<FocusProbe::Frontmost> FocusProbe::frontmost()
{
    return m_desktop.frontmost();
}

std::optional<qint32> FocusProbe::frontmostPid()
{
    if (auto front = frontmost())
        return front->pid;
    return std::nullopt;
}

template <typename T, typename F>
QCoro::Task<T> FocusProbe::converse(qint32 pid, F work)
{
    // This process's own windows answer on the main thread, so they are read
    // right here; asking them from the worker would wait on ourselves.
    if (pid == m_desktop.ownPid()) {
        T own = work(m_desktop.ownReader());
        co_return own;
    }
    // std::function needs a copyable job and QPromise can't be copied, hence the shared pointer;
    // `work` must be copyable for the same reason.
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    Reader *reader = &m_desktop.reader();
    std::function<void()> job = [promise, reader, work]() {
        promise->addResult(work(*reader));
        promise->finish();
    };
    m_worker.start(std::move(job));
    T result = co_await future;
    co_return result;
}

QCoro::Task<FocusTarget> FocusProbe::read()
{
    const auto front = m_desktop.frontmost();
    FocusTarget target;
    if (!front)
        co_return target;
    target.app = AppInfo{front->name, front->appId, front->pid};
    target.entry = front->entry;
    target.window = front->window;
    const auto known = AppClass::known(front->appId, front->appPath);
    target.appClass = known.value_or(AppClass::unknown);
    // The application, window and class are filled in by now, so they are returned even when the
    // bus doesn't answer; only the element's inspection is skipped.
    if (!m_desktop.busAnswers())
        co_return target;
    FocusReading::Wake waker;
    if (m_wake)
        waker = [wake = m_wake](qint32 pid, bool electron) { wake->wake(pid, electron); };
    // Named locals, not temporaries inside the co_await: GCC 12 mishandles
    // the lifetime of non-trivial temporaries there.
    auto work = [front = *front, known, target, waker](Reader &reader) {
        return FocusReading::inspect(reader, front, known, target, waker);
    };
    auto task = converse<FocusTarget>(front->pid, std::move(work));
    FocusTarget result = co_await std::move(task);
    co_return result;
}

QCoro::Task<bool> FocusProbe::sameTarget(FocusTarget target)
{
    const auto front = m_desktop.frontmost();
    // A window of 0 on either side counts as not known and isn't compared: 0 against 7 passes, 5
    // against 7 ends here. The process must match in any case.
    if (!front || front->pid != target.app.pid
        || (front->window != 0 && target.window != 0 && front->window != target.window))
        co_return false;
    const auto element = target.element;
    const qint32 pid = front->pid;
    auto work = [element, pid](Reader &reader) {
        auto focused = reader.focusedElement();
        // Without a focus event to go by, the focus inside the front
        // application stands in for the desktop's.
        if (!focused)
            if (auto app = reader.applicationElement(pid))
                focused = reader.focusedElementOf(*app);
        // An element missing on one side only means the focus has changed; missing on both sides
        // counts as unchanged.
        if (!focused || !element)
            return !focused && !element;
        return *focused == FocusReading::refOf(*element);
    };
    auto task = converse<bool>(front->pid, std::move(work));
    const bool same = co_await std::move(task);
    co_return same;
}

QCoro::Task<std::optional<FieldRead>> FocusProbe::readField(FocusTarget target)
{
    // The pid is the target's, not that of the application now in front, so the read still goes to
    // the old field after the focus has moved; sameTarget() is what notices the move.
    const qint32 pid = target.app.pid;
    auto work = [target](Reader &reader) { return FocusReading::readField(reader, target); };
    auto task = converse<std::optional<FieldRead>>(pid, std::move(work));
    std::optional<FieldRead> result = co_await std::move(task);
    co_return result;
}

QCoro::Task<std::optional<QString>> FocusProbe::readValue(FocusTarget target)
{
    const qint32 pid = target.app.pid;
    auto work = [target](Reader &reader) { return FocusReading::readValue(reader, target); };
    auto task = converse<std::optional<QString>>(pid, std::move(work));
    std::optional<QString> result = co_await std::move(task);
    co_return result;
}

QCoro::Task<std::optional<PaneSignals>> FocusProbe::readPaneSignals(FocusTarget target)
{
    const qint32 pid = target.app.pid;
    auto work = [target](Reader &reader) { return FocusReading::readPaneSignals(reader, target); };
    auto task = converse<std::optional<PaneSignals>>(pid, std::move(work));
    std::optional<PaneSignals> result = co_await std::move(task);
    co_return result;
}

} // namespace Velto

#include "moc_FocusProbe.cpp"
