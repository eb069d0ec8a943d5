// Forgetting dictations on this computer: one, every one, and the words of
// old ones.

#include "Features/Dictation/Session/DictationForget.h"

#include "Features/Dictation/Circle/CaptureFolders.h"
#include "Features/Dictation/Records/DictationHistory.h"
#include "Features/Dictation/Records/DictationStore.h"
#include "Features/Dictation/Records/DictationSync.h"
#include "Features/Dictation/Records/DictationTrace.h"
#include "Platform/Clock.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <QtCore/QThreadPool>

namespace Velto {

namespace {

// The long wait begins when a pass has ended, so passes are six hours apart plus the time the work
// takes.
constexpr auto forgetFirst = std::chrono::seconds(10);
constexpr auto forgetEvery = std::chrono::hours(6);
constexpr qint64 keepWordsMs = 604'800'000; // 7 days

QString capturesOf(const DictationFiles &files)
{
    return Circle::CaptureFolders::root(files.root());
}

QString capturesFolder(const DictationFiles &files)
{
    return QDir(files.root()).filePath(QStringLiteral("Captures"));
}

/// Removes `path` without following a link: a link goes, not what it points at.
void removeEntry(const QString &path)
{
    // isDir follows links, so a link to a folder would count as a folder; the second test sends it
    // to QFile::remove, which deletes the link alone.
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

void removeCapturesOf(const QString &root, const QString &clientKey)
{
    if (!Circle::CaptureFolders::safeRoot(root))
        return;
    // A capture belongs to a dictation if its name ends in a dash and the last six characters of
    // the key: "a1b2c3d4e5f6" gives "-d4e5f6". A shorter key is used whole.
    const QString suffix = u'-' + clientKey.right(6);
    const QStringList names =
        QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names)
        if (name.endsWith(suffix))
            removeEntry(QDir(root).filePath(name));
}

void removeAllCaptures(const QString &root)
{
    // Must come before the recursive removal: a root that is itself a link is only unlinked, and
    // the folder it points to keeps its content.
    if (QFileInfo(root).isSymLink()) {
        QFile::remove(root);
        return;
    }
    if (Circle::CaptureFolders::safeRoot(root))
        QDir(root).removeRecursively();
}

std::optional<HistoryLine> withoutOldText(const HistoryLine &line, qint64 cutoffMs)
{
    // Clears the words but returns the line, because an empty result would make the rewrite drop
    // it. The cutoff itself is still kept: with now at 1,000,000,000 ms the cutoff is 395,200,000,
    // so a line from 395,199,999 loses its text and one from 395,200,000 does not.
    if (line.ts < cutoffMs && line.text) {
        HistoryLine copy = line;
        copy.text.reset();
        return copy;
    }
    return line;
}

QCoro::Task<> pruneCaptures(QString root, QDateTime now)
{
    // The promise is shared because the pool stores its task as a copyable function, while
    // QPromise can only be moved. The root and the time are copied into the task as well, so it
    // needs nothing from the waiting coroutine.
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start(
        [promise, root, now] {
            Circle::CaptureFolders::prune(root, 7, 524'288'000, now);
            promise->finish();
        },
        -1); // utility priority: below the app's own work
    co_await future;
}

} // namespace

DictationForget::DictationForget(Deps deps, QObject *parent) : QObject(parent), m_deps(std::move(deps)) {}

DictationForget::~DictationForget() = default;

Hooks DictationForget::Deps::hooks() const
{
    return {VELTO_HOOK(*this, clock), VELTO_HOOK(*this, sync), VELTO_HOOK(*this, history), VELTO_HOOK(*this, trace)};
}

QCoro::Task<> DictationForget::forget(QString clientKey)
{
    // An empty key must stop here: forgotten with an empty key tells listeners that everything
    // went, and the capture suffix would shrink to a bare dash.
    if (clientKey.isEmpty())
        co_return;
    QPointer<DictationForget> self(this);
    // Returning nothing for a line removes it from the history; the others are written back
    // unchanged. The history goes first, then the trace, and the signal is sent only when both are
    // done.
    auto rewriting =
        m_deps.sync->rewrite(*m_deps.history, [clientKey](const HistoryLine &line) -> std::optional<HistoryLine> {
            if (line.clientKey == clientKey)
                return std::nullopt;
            return line;
        });
    co_await std::move(rewriting);
    if (!self)
        co_return;
    auto trace = self->m_deps.trace->rewrite(DictationTrace::forgetDictation(clientKey));
    co_await std::move(trace);
    if (!self)
        co_return;
    emit self->forgotten(clientKey);
    removeCapturesOf(capturesOf(self->m_deps.files), clientKey);
}

QCoro::Task<> DictationForget::forgetAll()
{
    QPointer<DictationForget> self(this);
    auto erasing = m_deps.sync->erase(*m_deps.history);
    co_await std::move(erasing);
    if (!self)
        co_return;
    auto trace = self->m_deps.trace->erase();
    co_await std::move(trace);
    if (!self)
        co_return;
    // The empty key stands for all dictations, in contrast to the single key sent by forget.
    emit self->forgotten(QString());
    removeAllCaptures(capturesOf(self->m_deps.files));
}

// The two functions hold this object weakly, so they may be kept longer than it lives.
DictationForgetting DictationForget::forgetting()
{
    QPointer<DictationForget> me(this);
    DictationForgetting f;
    f.forget = [me](QString clientKey) -> QCoro::Task<> {
        if (me)
            return me->forget(std::move(clientKey));
        // Once the object is gone the caller gets a task that finishes at once, so it can await
        // the result without a check. The inner lambda captures nothing, so its coroutine does not
        // depend on the temporary.
        return []() -> QCoro::Task<> { co_return; }();
    };
    f.forgetAll = [me]() -> QCoro::Task<> {
        if (me)
            return me->forgetAll();
        return []() -> QCoro::Task<> { co_return; }();
    };
    return f;
}

void DictationForget::startTick()
{
    // The clock and the folder are captured here because runTick goes on using them without
    // looking at the object; the clock must therefore outlive the tick.
    m_tick = Velto::start(
        [self = QPointer<DictationForget>(this), clock = m_deps.clock,
         root = capturesFolder(m_deps.files)](CancelToken token) { return runTick(self, clock, root, token); });
}

void DictationForget::stopTick()
{
    // Takes effect at the next sleep or token check in runTick.
    m_tick.cancel();
}

QCoro::Task<> DictationForget::runTick(QPointer<DictationForget> self, Platform::Clock *clock, QString capturesRoot,
                                       CancelToken token)
{
    // On the continuous clock: a machine asleep for days forgets on waking.
    co_await clock->sleep(forgetFirst, token);
    for (;;) {
        // The token is checked around the work and not within it, so a pass that has begun
        // finishes its pruning and rewriting before a cancellation ends the loop.
        token.throwIfCancelled();
        co_await pruneCaptures(capturesRoot, clock->now());
        // The captures need only the folder, but the words need the object's stores, so this part
        // is skipped once the object is gone.
        if (self)
            co_await self->forgetOldWords(clock->now());
        token.throwIfCancelled();
        co_await clock->sleep(forgetEvery, token);
    }
}

QCoro::Task<> DictationForget::forgetOldWords(QDateTime now)
{
    QPointer<DictationForget> self(this);
    // One cutoff serves both the history and the trace, so the two forget words up to the same
    // moment although the second rewrite starts later.
    const qint64 cutoff = now.toMSecsSinceEpoch() - keepWordsMs;
    // Through the sync, so a drain never stores an offset into the old file.
    auto rewrite = m_deps.sync->rewrite(*m_deps.history,
                                        [cutoff](const HistoryLine &line) { return withoutOldText(line, cutoff); });
    co_await std::move(rewrite);
    if (!self)
        co_return;
    auto traceRewrite = self->m_deps.trace->rewrite(DictationTrace::forgetTextBefore(cutoff));
    co_await std::move(traceRewrite);
    // Sent after each completed pass, whether or not a line was old enough to change.
    if (self)
        emit self->forgotOldWords();
}

} // namespace Velto

#include "moc_DictationForget.cpp"
