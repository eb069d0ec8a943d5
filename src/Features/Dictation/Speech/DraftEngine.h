#pragma once

#include "Features/Dictation/Foundation/DictationTypes.h"
#include "Core/Async/Fanout.h"
#include "Core/Async/Stream.h"
#include "Core/Async/Tasks.h"
#include "Platform/Clock.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace Velto {

/// Why a draft cannot start. description() is the sentence users see.
class DraftError : public std::exception {
public:
    enum class Kind { notReady, busy };
    explicit DraftError(Kind kind) : m_kind(kind) {}
    Kind kind() const { return m_kind; }
    QString description() const;
    const char *what() const noexcept override;
    bool operator==(const DraftError &other) const { return m_kind == other.m_kind; }

private:
    Kind m_kind;
};

namespace Draft {

/// The pieces of `text` between white space (line breaks included), joined
/// by single spaces.
QString tidy(const QString &text);

/// 16-bit little-endian samples as floats (x / 32768); an odd last byte is
/// left out.
QList<float> floats(const QByteArray &chunk);

/// Milliseconds from seconds, to the nearest, halves away from zero.
qint64 roundedMs(double seconds);

/// A one-way switch that wakes whoever waits for it. Hooks run from the
/// event loop after open(), never inside it. Main thread only.
class Latch {
public:
    bool isOpen() const { return m_open; }
    void open();
    int onOpen(std::function<void()> hook);
    void removeHook(int id) { m_hooks.erase(id); }

    /// co_await latch->opened(): returns once it is open.
    struct Awaiter {
        std::shared_ptr<Latch> latch;
        bool await_ready() const { return latch->isOpen(); }
        void await_suspend(std::coroutine_handle<> h)
        {
            latch->onOpen([h] { h.resume(); });
        }
        void await_resume() const {}
    };

private:
    bool m_open = false;
    int m_next = 0;
    std::map<int, std::function<void()>> m_hooks;
};

inline Latch::Awaiter opened(std::shared_ptr<Latch> latch)
{
    return Latch::Awaiter{std::move(latch)};
}

/// Waits until `latch` opens or `limit` passes on `clock`, whichever comes
/// first, and says whether the latch won. The slow side is abandoned, not
/// waited for.
QCoro::Task<bool> waitFor(Platform::Clock &clock, std::shared_ptr<Latch> latch, std::chrono::milliseconds limit);

/// A draft's frame feeder: a task that hands each chunk of the draft's frames
/// to its engine until the frames end, the feeder is cancelled or `feed`
/// says its engine is gone (returns false). Main thread only.
class Feeder {
public:
    Feeder(Stream<QByteArray> frames, std::function<bool(const QByteArray &chunk)> feed);
    /// No chunk is fed after this.
    void cancel() { m_task.cancel(); }

private:
    friend QCoro::Task<bool> stop(Platform::Clock &clock, Feeder feeder, std::chrono::milliseconds cap);
    std::shared_ptr<Latch> m_ended = std::make_shared<Latch>();
    TaskHandle m_task;
};

/// At key-up: waits up to `cap` on `clock` for the feeder to reach the end
/// of its frames, cancels it if it did not, and says whether it did.
QCoro::Task<bool> stop(Platform::Clock &clock, Feeder feeder, std::chrono::milliseconds cap);

} // namespace Draft

/// What the draft facade asks of an on-device engine. Main thread only;
/// operations interleave only at their waits.
class DraftEngine : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isReady() const = 0;
    virtual bool isRunning() const = 0;
    virtual std::optional<QString> unavailableReason() const = 0;
    virtual bool downloading() const { return false; }
    /// Publishes the tidied draft text after every recognition result.
    virtual Fanout<QString> &live() = 0;

    virtual QCoro::Task<> prepare(QString locale, QStringList contextualTerms) = 0;
    /// Throws DraftError, or Platform::SpeechError when the recogniser refuses.
    virtual QCoro::Task<> start(Stream<QByteArray> frames) = 0;
    virtual QCoro::Task<DraftResult> finish() = 0;
    virtual void cancel() = 0;

signals:
    /// How many closed stretches of the running draft are still being
    /// decoded, from an engine that decodes in stretches.
    void unfinishedChanged(int stretches);
};

} // namespace Velto
