#pragma once

#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Models/Dictation/HistoryLine.h"
#include "Platform/Files/FileIo.h"
#include "Platform/Files/SerialExecutor.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

namespace Velto {

/// The local dictation history, "history.jsonl" in the dictation folder: one
/// compact HistoryLine per line, "/" written as "\/". Every operation runs
/// on the history's own thread, one at a time in the order they were asked
/// for, so a "draft" line always lands before the "inserted" line after it.
/// No operation reports an error; failures go to the dictation log.
class DictationHistory {
public:
    using Transform = std::function<std::optional<HistoryLine>(const HistoryLine &)>;

    /// `io` defaults to the real file system.
    /// `log` is the dictation log, told of appends that fall short (none: not told).
    explicit DictationHistory(DictationFiles files, std::shared_ptr<Platform::FileIo> io = {},
                              DictationLog *log = nullptr);
    ~DictationHistory();

    QString path() const { return m_path; }

    QCoro::Task<> append(HistoryLine line);
    /// Appends the "edited" marker of `clientKey` (counts 0, now as ts).
    QCoro::Task<> markEdited(QString clientKey);
    /// Up to `limit` "inserted" lines of the file's last 256 KiB, newest first.
    QCoro::Task<QList<HistoryLine>> recent(int limit);
    /// Rewrites the file through `transform`; returns where `offset` moved.
    QCoro::Task<qint64> rewrite(qint64 offset, Transform transform);
    QCoro::Task<> erase();

    /// Milliseconds since 1970, "-", six hex digits of a secure random number.
    static QString newClientKey();

    static constexpr qint64 tailBytes = 262'144;

    /// The compact encoding of one line, without its LF.
    static std::optional<QByteArray> encode(const HistoryLine &line);
    static std::optional<HistoryLine> decode(QByteArrayView bytes);

    struct Rewritten {
        QByteArray data;
        qint64 offset = 0;
        bool changed = false;
    };
    /// The file `bytes` through `transform`: unchanged lines, lines that do
    /// not decode and a last piece without LF are copied byte for byte; the
    /// new offset is the output length of the lines that began before
    /// `offset`.
    static Rewritten rewritten(const QByteArray &bytes, qint64 offset, const Transform &transform);

    /// Blocks until queued operations have run (tests).
    void drain() { m_executor.drain(); }

private:
    void appendNow(const HistoryLine &line);
    QList<HistoryLine> recentNow(int limit);
    qint64 rewriteNow(qint64 offset, const Transform &transform);

    DictationFiles m_files;
    QString m_path;
    std::shared_ptr<Platform::FileIo> m_io;
    DictationLog *m_log;
    Platform::SerialExecutor m_executor; // last: its jobs finish before the rest goes
};

/// Writes "<what> open failed errno=<n>" or "<what> short write <w>/<t>" to
/// the dictation log when an append fell short. True when it was whole.
bool logAppend(const QString &what, const Platform::AppendResult &result, DictationLog *log);

/// Compact JSON text with every "/" written as "\/" (a "/" can only stand
/// inside a string in JSON text, so a plain replace is exact).
QByteArray escapeSlashes(QByteArray json);

} // namespace Velto
