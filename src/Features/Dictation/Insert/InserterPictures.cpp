// Pictures after the words, and what is left on the clipboard.

#include "Features/Dictation/Insert/InsertStrategies.h"
#include "Features/Dictation/Insert/Inserter.h"
#include "Features/Dictation/Insert/KeyDownTarget.h"
#include "Platform/Clock.h"
#include "Platform/Keys/KeyPoster.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <chrono>

namespace Velto {

namespace {

QString picturesLine(const FocusTarget &target, int pasted, qsizetype left)
{
    return QStringLiteral("pictures %1 class=%2 pasted=%3 left=%4")
        .arg(target.logApp(), target.appClass.rawValue())
        .arg(pasted)
        .arg(left);
}

} // namespace

// Cancels the timed restore before writing, so that an earlier restore cannot later wipe the
// artifact off the clipboard.
void Inserter::leaveArtifact(const QString &text, const QStringList &files)
{
    // A copy, because m_pending is reset before the write, and only the result of the write tells
    // whether the snapshot is still needed.
    const std::optional<Pending> pending = m_pending;
    m_restoreTask.cancel();
    m_pending.reset();
    const bool wrote = m_s.clipboard.writeArtifact(text, files);
    // Nothing could be left: the user's own contents come back at once.
    // Otherwise the artifact stays for the user and the snapshot goes.
    if (!wrote && pending)
        m_s.clipboard.restore(pending->snapshot, pending->changeCount);
}

// Returns how many pictures were pasted, not how many were asked for. Files that are missing or
// unreadable at the start are dropped without being left on the clipboard; those that fail later
// are collected in leftOver.
QCoro::Task<int> Inserter::deliverPictures(QStringList files, FocusTarget target, QString clipboardText)
{
    // The Inserter can be destroyed while this coroutine is suspended, so self is tested after
    // each wait before a member is touched again.
    QPointer<Inserter> self(this);
    QStringList readable;
    for (const QString &file : std::as_const(files))
        if (QFileInfo(file).isFile() && QFileInfo(file).isReadable())
            readable.append(file);
    if (readable.isEmpty())
        co_return 0;

    QString reason;
    if (!m_s.keys.canPost())
        reason = QStringLiteral("no_post_events");
    else if (target.secure)
        reason = QStringLiteral("no_picture_field");

    const int firstWait = m_lastMethod == InsertMethod::accessible ? firstPictureAfterAccessibleMs : firstPictureMs;
    co_await m_s.clock.sleep(std::chrono::milliseconds(firstWait));
    if (!self)
        co_return 0;

    // A refusal is acted on only after the first wait, so the clipboard is not overwritten any
    // earlier than a picture would have been.
    if (!reason.isEmpty()) {
        leaveArtifact(clipboardText, readable);
        writeLog(picturesLine(target, 0, readable.size()) + QStringLiteral(" reason=") + reason);
        co_return 0;
    }

    // Taken once, ahead of the loop. Every Pending below carries this same snapshot, so the final
    // restore brings back what was there before the first picture and not the picture before the
    // last.
    const Platform::ClipboardSnapshot snapshot = snapshotForWrite();
    FocusTarget anchor = target;
    QStringList leftOver;
    int pasted = 0;
    for (qsizetype i = 0; i < readable.size(); ++i) {
        const QString &file = readable[i];
        if (i > 0) {
            co_await m_s.clock.sleep(std::chrono::milliseconds(picturePauseMs));
            if (!self)
                co_return pasted;
        }
        auto readTask = m_s.probe.read();
        const FocusTarget now = co_await std::move(readTask);
        if (!self)
            co_return pasted;
        if (now.secure) {
            // mid(i) includes the current picture: with four readable files and a stop at i = 2,
            // the files at 2 and 3 are left over.
            leftOver += readable.mid(i);
            break;
        }
        // Like the words, pictures go only where they were meant: the rest
        // stay on the clipboard when that application is no longer in front.
        if (KeyDownTarget::compare(anchor, now) == KeyDownTarget::Verdict::elsewhere) {
            writeLog(QStringLiteral("pictures kept: ") + anchor.shownApp() + QStringLiteral(" is no longer in front"));
            leftOver += readable.mid(i);
            break;
        }
        QFile f(file);
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        // A file that cannot be opened and a file without content both end here. Only this picture
        // is left over; the loop goes on with the next.
        if (bytes.isEmpty()) {
            leftOver.append(file);
            continue;
        }
        m_restoreTask.cancel();
        m_pending.reset();
        const QList<Platform::ClipboardFlavor> item = Platform::Clipboard::imageFlavors(bytes);
        if (item.isEmpty()) {
            leftOver.append(file);
            continue;
        }
        const int count = m_s.clipboard.write(item);
        m_pending = Pending{snapshot, count};
        auto pasteTask = paste(anchor);
        const bool ok = co_await std::move(pasteTask);
        if (!self)
            co_return pasted;
        if (!ok) {
            leftOver += readable.mid(i);
            break;
        }
        ++pasted;
    }

    // Leftovers win over the restore: leaveArtifact cancels the pending one and puts the text with
    // the remaining files on the clipboard. Three pictures of which the second read empty log
    // pasted=2 left=1.
    if (!leftOver.isEmpty())
        leaveArtifact(clipboardText, leftOver);
    else if (m_pending)
        scheduleRestore(*m_pending, picturesRestoreMs);
    writeLog(picturesLine(anchor, pasted, leftOver.size()));
    co_return pasted;
}

} // namespace Velto
