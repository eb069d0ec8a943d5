#include "Features/Dictation/Records/DictationHistory.h"

#include "Core/Json/JsonDecode.h"
#include "Features/Dictation/Foundation/DictationLog.h"

#include <QtCore/QDateTime>
#include <QtCore/QRandomGenerator>

#include <algorithm>

namespace Velto {

QByteArray escapeSlashes(QByteArray json)
{
    return json.replace("/", "\\/");
}

bool logAppend(const QString &what, const Platform::AppendResult &result, const QString &logFile)
{
    if (!result.opened()) {
        DictationLog::write(what + QStringLiteral(" open failed errno=") + QString::number(result.openErrno), logFile);
        return false;
    }
    if (result.written < result.total) {
        DictationLog::write(what + QStringLiteral(" short write %1/%2").arg(result.written).arg(result.total), logFile);
        return false;
    }
    return true;
}

DictationHistory::DictationHistory(DictationFiles files, std::shared_ptr<Platform::FileIo> io)
    : m_files(std::move(files)), m_path(m_files.root() + QStringLiteral("/history.jsonl")),
      m_io(io ? std::move(io) : std::make_shared<Platform::PosixFileIo>())
{
}

DictationHistory::~DictationHistory() = default;

std::optional<QByteArray> DictationHistory::encode(const HistoryLine &line)
{
    return escapeSlashes(line.toJson().toJson());
}

std::optional<HistoryLine> DictationHistory::decode(QByteArrayView bytes)
{
    try {
        const QJsonValue value = Json::parse(bytes.toByteArray());
        if (!value.isObject())
            return std::nullopt;
        return HistoryLine::fromJson(value.toObject());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QString DictationHistory::newClientKey()
{
    const quint32 random = QRandomGenerator::system()->bounded(0x1000000u);
    return QString::number(QDateTime::currentMSecsSinceEpoch()) + u'-'
        + QStringLiteral("%1").arg(random, 6, 16, QLatin1Char('0'));
}

void DictationHistory::appendNow(const HistoryLine &line)
{
    const std::optional<QByteArray> encoded = encode(line);
    if (!encoded)
        return;
    logAppend(QStringLiteral("history"), m_io->append(m_path, *encoded + '\n'), m_files.log());
}

QCoro::Task<> DictationHistory::append(HistoryLine line)
{
    return Platform::awaited(m_executor.submit([this, line = std::move(line)] { appendNow(line); }));
}

QCoro::Task<> DictationHistory::markEdited(QString clientKey)
{
    HistoryLine line;
    line.ts = QDateTime::currentMSecsSinceEpoch();
    line.kind = QStringLiteral("edited");
    line.clientKey = std::move(clientKey);
    return append(std::move(line));
}

QList<HistoryLine> DictationHistory::recentNow(int limit)
{
    if (limit < 1)
        return {};
    const Platform::TailRead tail = m_io->readTail(m_path, tailBytes);
    if (tail.size == 0 || tail.bytes.isEmpty())
        return {};
    QByteArrayView view(tail.bytes);
    if (tail.size > tailBytes) {
        const qsizetype lf = view.indexOf('\n');
        if (lf >= 0)
            view = view.sliced(lf + 1);
    }
    QList<HistoryLine> inserted;
    qsizetype start = 0;
    while (start < view.size()) {
        qsizetype end = view.indexOf('\n', start);
        if (end < 0)
            end = view.size();
        if (end > start) {
            std::optional<HistoryLine> line = decode(view.sliced(start, end - start));
            if (line && line->kind == QLatin1String("inserted"))
                inserted.append(std::move(*line));
        }
        start = end + 1;
    }
    QList<HistoryLine> out;
    for (qsizetype i = inserted.size() - 1; i >= 0 && out.size() < limit; --i)
        out.append(inserted.at(i));
    return out;
}

QCoro::Task<QList<HistoryLine>> DictationHistory::recent(int limit)
{
    return Platform::awaited(m_executor.submit([this, limit] { return recentNow(limit); }));
}

DictationHistory::Rewritten DictationHistory::rewritten(const QByteArray &bytes, qint64 offset,
                                                       const Transform &transform)
{
    Rewritten out;
    out.data.reserve(bytes.size());
    bool tracking = true;
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    while (start < size) {
        if (tracking && start >= offset) {
            out.offset = out.data.size();
            tracking = false;
        }
        const qsizetype lf = bytes.indexOf('\n', start);
        if (lf < 0) {
            // A last piece without LF: kept as it is, never handed on.
            out.data.append(bytes.constData() + start, size - start);
            break;
        }
        const QByteArrayView line(bytes.constData() + start, lf - start);
        std::optional<HistoryLine> decoded = decode(line);
        if (!decoded) {
            out.data.append(line.data(), line.size());
            out.data.append('\n');
        } else if (std::optional<HistoryLine> next = transform(*decoded); !next) {
            out.changed = true;
        } else {
            std::optional<QByteArray> encoded;
            if (!(*next == *decoded))
                encoded = encode(*next);
            if (encoded) {
                out.data.append(*encoded);
                out.changed = true;
            } else {
                out.data.append(line.data(), line.size());
            }
            out.data.append('\n');
        }
        start = lf + 1;
    }
    if (tracking)
        out.offset = out.data.size();
    return out;
}

qint64 DictationHistory::rewriteNow(qint64 offset, const Transform &transform)
{
    const std::optional<QByteArray> bytes = m_io->readAll(m_path);
    if (!bytes || bytes->isEmpty())
        return 0;
    const Rewritten result = rewritten(*bytes, offset, transform);
    if (!result.changed)
        return offset;
    if (const std::optional<QString> error = m_io->replaceAtomically(m_path, result.data)) {
        DictationLog::write(QStringLiteral("history rewrite failed: ") + *error, m_files.log());
        return offset;
    }
    return result.offset;
}

QCoro::Task<qint64> DictationHistory::rewrite(qint64 offset, Transform transform)
{
    return Platform::awaited(m_executor.submit(
        [this, offset, transform = std::move(transform)] { return rewriteNow(offset, transform); }));
}

QCoro::Task<> DictationHistory::erase()
{
    return Platform::awaited(m_executor.submit([this] { m_io->remove(m_path); }));
}

} // namespace Velto
