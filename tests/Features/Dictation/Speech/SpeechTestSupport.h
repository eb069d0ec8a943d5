#pragma once

// What the draft tests share: a scripted recogniser on a fake clock, a
// private dictation log, audio streams the test feeds, and tasks run in the
// background while the test moves the clock.

#include "Features/Dictation/Foundation/DictationLog.h"
#include "Core/Async/Stream.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/ScriptedSpeech.h"
#include "Support/RunTask.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <exception>
#include <memory>
#include <optional>

namespace Velto::Testing {

/// A task running in the background; done once it ended.
template <typename T>
struct Pending {
    bool done = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
};

template <typename T>
std::shared_ptr<Pending<T>> launch(QCoro::Task<T> task)
{
    auto pending = std::make_shared<Pending<T>>();
    [](QCoro::Task<T> t, std::shared_ptr<Pending<T>> p) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(t);
            else
                p->value = co_await std::move(t);
        } catch (...) {
            p->error = std::current_exception();
        }
        p->done = true;
    }(std::move(task), pending);
    return pending;
}

/// Audio the test hands over chunk by chunk.
struct Feed {
    std::shared_ptr<StreamState<QByteArray>> state = std::make_shared<StreamState<QByteArray>>(10000);
    Stream<QByteArray> stream() { return Stream<QByteArray>(state); }
    void push(const QByteArray &chunk) { state->yield(chunk); }
    void end() { state->finish(); }
};

/// 16-bit little-endian samples.
inline QByteArray pcm(std::initializer_list<qint16> samples)
{
    QByteArray out;
    for (qint16 s : samples) {
        out.append(char(quint16(s) & 0xff));
        out.append(char(quint16(s) >> 8));
    }
    return out;
}

struct SpeechRig {
    QTemporaryDir dir;
    Platform::Sim::FakeClock clock;
    Platform::Sim::ScriptedRecognizer recognizer{clock};

    mutable DictationLog dictationLog{dir.path() + QStringLiteral("/dictation.log")};

    QString log() const
    {
        dictationLog.flush();
        QFile f(dir.path() + QStringLiteral("/dictation.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    /// Lets queued deliveries and woken tasks run.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    /// Moves the fake clock once somebody sleeps on it.
    void advanceWhenWaited(std::chrono::milliseconds by)
    {
        waitUntil([&] { return clock.pendingSleeps() > 0; }, std::chrono::seconds(2));
        clock.advance(by);
        settle();
    }
};

} // namespace Velto::Testing
