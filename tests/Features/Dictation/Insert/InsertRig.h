/*
 * Gives a test a desktop whose pastes loop back to its own clipboard, so a paste shows in a field
 * only what that clipboard holds. A test sets up the focus with field(), takes the target with
 * read() and drives the inserter's task with run(). Probe, keys and inserter share the one
 * desktop, and the inserter sleeps on the one clock, which run() and settle() move. What the
 * inserter logs collects in `lines`.
 */
#pragma once

// A fake desktop with one application, a clipboard and keys for tests of
// the inserter, run on the fake clock.

#include "Features/Dictation/Focus/FocusProbe.h"
#include "Features/Dictation/Insert/Inserter.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/FakeDesktop.h"
#include "Platform/Sim/FakeDesktopKeys.h"
#include "Platform/Sim/SimClipboard.h"
#include "Support/RunTask.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>

#include <gtest/gtest.h>

namespace Velto::Testing {

// Time moves 1 ms at a time, only while something sleeps on the clock and
// nothing else is left to do.
template <typename T>
T runOnFakeClock(QCoro::Task<T> task, Platform::Sim::FakeClock &clock)
{
    auto state = std::make_shared<detail::RunState<T>>();
    detail::drive<T>(std::move(task), state);
    QElapsedTimer real;
    real.start();
    // The limit is 20 s of real time, because the fake clock stands still for a task that waits on
    // something other than a sleep.
    while (!state->done && real.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // The pause lets other threads post their results, which the second pass handles before
        // the clock may move.
        QThread::usleep(100);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!state->done && clock.pendingSleeps() > 0)
            clock.advance(std::chrono::milliseconds(1));
    }
    // Checked first: a task that did not finish has neither an error nor a value to hand out.
    if (!state->done)
        throw TaskTimedOut();
    if (state->error)
        std::rethrow_exception(state->error);
    return std::move(*state->value);
}

class InsertRig : public ::testing::Test {
protected:
    using FakeDesktop = Platform::Sim::FakeDesktop;
    static constexpr qint32 appPid = 100;
    static constexpr qint32 otherPid = 200;
    static constexpr qint32 ownPid = 42;

    InsertRig()
    {
        desktop.setOwnPid(ownPid);
        desktop.pasteSource = [this] { return clipboard.fetch(); };
        desktop.pastePicture = [this] { return clipboard.fetchPicture(); };
        addApp(appPid, "org.example.Notes");
        clipboard.foreignCopy(QStringLiteral("the user's own"));
    }

    void addApp(qint32 pid, const char *bundle)
    {
        desktop.addApp({pid, QString::fromLatin1(bundle), QString::fromLatin1(bundle), std::nullopt});
        // field() builds its parent id by the same rule, so pid 100 gives `window-100` in both.
        const QString window = QStringLiteral("window-") + QString::number(pid);
        desktop.app(pid).focusedWindow = window;
        FakeDesktop::Element w;
        w.id = window;
        w.pid = pid;
        w.attributes = {{Platform::Accessibility::Attribute::role, QStringLiteral("AXWindow")}};
        desktop.add(w);
    }

    // A focused field of `pid` holding `text`, the caret at its end.
    FakeDesktop::Element &field(qint32 pid, const QString &text, const QString &id = QStringLiteral("field"),
                                const char *role = "AXTextArea")
    {
        FakeDesktop::Element e;
        e.id = id;
        e.pid = pid;
        e.parent = QStringLiteral("window-") + QString::number(pid);
        e.attributes = {{Platform::Accessibility::Attribute::role, QString::fromLatin1(role)}};
        e.text = text;
        // Counted in UTF-16 units and with no length: `abc` gives {3, 0}.
        e.selection = Platform::Accessibility::TextRange{text.size(), 0};
        FakeDesktop::Element &added = desktop.add(e);
        focus(pid, id);
        return added;
    }

    // The field `id` turns into a password field (its role says so).
    void makePassword(const QString &id = QStringLiteral("field"))
    {
        desktop.element(id).attributes[Platform::Accessibility::Attribute::role] =
            QString(Platform::Accessibility::Roles::passwordText);
    }

    void focus(qint32 pid, const QString &id)
    {
        // The front application, its own focused element and the desktop's focus are set together,
        // so that readings by either route agree.
        desktop.setFrontmost(pid);
        desktop.app(pid).focusedElement = id;
        desktop.setFocus(id);
    }

    FocusTarget read() { return runTask(probe.read()); }
    template <typename T>
    T run(QCoro::Task<T> task)
    {
        return runOnFakeClock(std::move(task), clock);
    }
    QString fieldText(const QString &id = QStringLiteral("field"))
    {
        return desktop.element(id).text.value_or(QString());
    }
    qint64 caret(const QString &id = QStringLiteral("field")) { return desktop.element(id).selection->location; }
    void settle(std::chrono::milliseconds by)
    {
        // Events are handled after each millisecond, so code woken at 5 ms can start its next
        // sleep from there and not from the end of the wait.
        for (auto left = by; left > std::chrono::milliseconds(0); left -= std::chrono::milliseconds(1)) {
            clock.advance(std::chrono::milliseconds(1));
            QCoreApplication::processEvents();
        }
    }

    // Built in this order and destroyed in reverse: the inserter refers to the members above it,
    // so it has to stay below them.
    FakeDesktop desktop;
    Platform::Sim::FakeClock clock;
    Platform::Sim::SimClipboard clipboard;
    Platform::Sim::FakeDesktopKeys keys{desktop};
    FocusProbe probe{desktop, nullptr};
    QStringList lines;
    Inserter inserter{{probe, desktop, desktop.writer(), desktop.writer(), keys, clipboard, clock,
                       QStringLiteral("org.velto.Velto"), [this](const QString &line) { lines << line; }}};
};

} // namespace Velto::Testing
