/*
 * Gives draft engines their shared pieces: text and sample conversion, a one-way latch and a task
 * that pumps frames into an engine. The feeder's latch opens when its task ends; waitFor() races a
 * latch against a clock, and stop() combines the two so that key-up waits a bounded time for the
 * last frames.
 */
#include "Features/Dictation/Speech/DraftEngine.h"

#include "Core/Async/Cancellation.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>

#include <cmath>

namespace Velto {

QString DraftError::description() const
{
    switch (m_kind) {
    case Kind::notReady: return QStringLiteral("Speech on this computer is not ready yet.");
    case Kind::busy: return QStringLiteral("The draft is already running.");
    }
    return {};
}

const char *DraftError::what() const noexcept
{
    return m_kind == Kind::busy ? "busy" : "notReady";
}

namespace Draft {

QString tidy(const QString &text)
{
    QStringList pieces;
    QString piece;
    for (const QChar c : text) {
        // QChar::isSpace is Unicode White_Space (line and paragraph
        // separators included).
        if (c.isSpace()) {
            // The check drops empty pieces, so leading, trailing and repeated white space vanish:
            // " a \n b " becomes "a b".
            if (!piece.isEmpty())
                pieces.append(std::exchange(piece, QString()));
        } else {
            piece.append(c);
        }
    }
    if (!piece.isEmpty())
        pieces.append(piece);
    return pieces.join(QLatin1Char(' '));
}

QList<float> floats(const QByteArray &chunk)
{
    const qsizetype frames = chunk.size() / 2;
    QList<float> out;
    out.reserve(frames);
    const auto *bytes = reinterpret_cast<const uchar *>(chunk.constData());
    for (qsizetype i = 0; i < frames; ++i) {
        // The low byte comes first: bytes 00 40 give 16384 and so 0.5, while 00 80 give -32768 and
        // so -1.0.
        const auto sample = qint16(quint16(bytes[2 * i]) | quint16(quint16(bytes[2 * i + 1]) << 8));
        out.append(float(sample) * (1.0f / 32768.0f));
    }
    return out;
}

qint64 roundedMs(double seconds)
{
    // llround has no defined result for NaN or infinity, so the caller must pass a finite value.
    return std::llround(seconds * 1000.0);
}

void Latch::open()
{
    if (m_open)
        return;
    m_open = true;
    // Emptied before queueing: from here removeHook() finds nothing to erase, and a hook already
    // queued still runs.
    auto hooks = std::exchange(m_hooks, {});
    for (auto &[id, hook] : hooks)
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(hook), Qt::QueuedConnection);
}

int Latch::onOpen(std::function<void()> hook)
{
    if (m_open) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(hook), Qt::QueuedConnection);
        return -1;
    }
    const int id = m_next++;
    m_hooks.emplace(id, std::move(hook));
    return id;
}

QCoro::Task<bool> waitFor(Platform::Clock &clock, std::shared_ptr<Latch> latch, std::chrono::milliseconds limit)
{
    if (latch->isOpen())
        co_return true;
    CancelSource stop;
    // The hook cancels the sleep, which ends it early through the Cancelled exception caught
    // below.
    const int hook = latch->onOpen([stop]() mutable { stop.cancel(); });
    try {
        co_await clock.sleep(limit, stop.token());
    } catch (const Cancelled &) {
    }
    latch->removeHook(hook);
    // Asks the latch rather than how the sleep ended, so a latch that opened right at the limit
    // still counts as won.
    co_return latch->isOpen();
}

Feeder::Feeder(Stream<QByteArray> frames, std::function<bool(const QByteArray &chunk)> feed)
{
    m_task = Velto::start([ended = m_ended, frames = std::move(frames),
                           feed = std::move(feed)](CancelToken token) mutable -> QCoro::Task<> {
        // A destructor opens the latch on whichever way the coroutine ends, be it the end of the
        // frames, a refused chunk, a cancel or an exception; otherwise stop() would sit out its
        // whole cap.
        struct OpenAtEnd {
            std::shared_ptr<Latch> latch;
            ~OpenAtEnd() { latch->open(); }
        } openAtEnd{ended};
        while (auto chunk = co_await frames.next(token)) {
            // The token is checked again after the wait, so a chunk that arrives together with a
            // cancel is not fed.
            if (token.isCancelled() || !feed(*chunk))
                co_return;
        }
    });
}

QCoro::Task<bool> stop(Platform::Clock &clock, Feeder feeder, std::chrono::milliseconds cap)
{
    const bool ended = co_await waitFor(clock, feeder.m_ended, cap);
    if (!ended)
        feeder.cancel();
    co_return ended;
}

} // namespace Draft

} // namespace Velto

#include "moc_DraftEngine.cpp"
