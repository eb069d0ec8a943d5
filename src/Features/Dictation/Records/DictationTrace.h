#pragma once

#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Models/Dictation/DictationRecords.h"
#include "Platform/Files/FileIo.h"
#include "Platform/Files/SerialExecutor.h"

#include <QCoro/QCoroTask>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

namespace Velto {

/// Step durations of one dictation, in milliseconds; absent when the step
/// did not happen.
struct TraceTimings {
    std::optional<qint64> cloudFinalAfterKeyUp, draftFinish, endTurn, gateOpen, keyUpToInserted, polish, polishServer,
        socketOpen, token, warm;
    QJsonObject toJson() const;
    static TraceTimings fromJson(const QJsonObject &object);
    bool operator==(const TraceTimings &) const = default;
};

/// The texts of one dictation at each stage; kept only with keep-text on.
struct TraceText {
    std::optional<QString> cloudFormatted, cloudRaw, draftFormatted, draftRaw, polished, typed;
    QJsonObject toJson() const;
    static TraceText fromJson(const QJsonObject &object);
    bool operator==(const TraceText &) const = default;
};

/// The microphone of one dictation; every key required.
struct TraceInput {
    bool bluetooth = false;
    QString name;
    qint64 sampleRate = 0;
    QString transport; ///< "builtIn", "bluetooth", "usb", ...
    QJsonObject toJson() const;
    static TraceInput fromJson(const QJsonObject &object);
    bool operator==(const TraceInput &) const = default;
};

/// One line of "trace.jsonl": how one dictation went.
struct TraceLine {
    std::optional<QString> app;
    std::optional<QString> appClass;
    std::optional<QString> appId; ///< stored as "bundleId"
    QString clientKey;
    bool cloudComplete = false;
    std::optional<QString> cloudOff;
    bool cloudPass = false;
    qint64 cloudTurns = 0;
    std::optional<TraceInput> input;
    std::optional<QString> insertMethod;
    std::optional<bool> insertVerified;
    QString language;
    std::optional<QString> modeKey;
    QString output; ///< "Instant", "Accurate" or "Polished"
    QString path;   ///< "typeOnce", "draftFirst" or "draftOnly"
    std::optional<QString> polishModel;
    std::optional<QString> polishOutcome;
    std::optional<QString> polishSpeculative;
    std::optional<QString> reconcile;
    std::optional<SttInfo> stt;
    TraceText text;
    TraceTimings timings;
    qint64 ts = 0;
    std::optional<QString> url;

    /// Keys sorted, nested objects too (QJsonObject keeps them so).
    QJsonObject toJson() const;
    static TraceLine fromJson(const QJsonObject &object);
    /// The same line without its texts and page address.
    TraceLine stripped() const;
    bool operator==(const TraceLine &) const = default;
};

/// The diagnostic trace, "trace.jsonl": one compact line per dictation, keys
/// sorted and "/" written as "\/", cut back to the newest 400 lines once it
/// holds 501. Operations run one at a time on the trace's own thread.
class DictationTrace {
public:
    using Transform = std::function<std::optional<TraceLine>(const TraceLine &)>;

    /// `log` is the dictation log, told of appends that fall short (none: not told).
    explicit DictationTrace(DictationFiles files, std::shared_ptr<Platform::FileIo> io = {},
                            DictationLog *log = nullptr);
    ~DictationTrace();

    QString path() const { return m_path; }

    /// Appends `line`, stripped of its texts unless `keepText`.
    QCoro::Task<> append(TraceLine line, bool keepText);
    /// Every line that decodes, oldest first.
    QCoro::Task<QList<TraceLine>> lines();
    /// The newest line that decodes, indented, keys sorted, "/" plain.
    QCoro::Task<std::optional<QString>> lastPretty();
    QCoro::Task<> rewrite(Transform transform);
    QCoro::Task<> erase();

    /// Forgetting old words: lines before `cutoffMs` lose their texts.
    static Transform forgetTextBefore(qint64 cutoffMs);
    /// Forgetting one dictation: its lines go.
    static Transform forgetDictation(const QString &clientKey);

    static std::optional<QByteArray> encode(const TraceLine &line);
    static std::optional<TraceLine> decode(QByteArrayView bytes);

    static constexpr qint64 trimAt = 501;
    static constexpr qint64 keepAfterTrim = 400;

    /// The line count as last known (nullopt before the first append).
    std::optional<qint64> count() const;
    void drain() { m_executor.drain(); }

private:
    void appendNow(const TraceLine &line, bool keepText);
    void trimNow();
    QList<TraceLine> linesNow();
    void rewriteNow(const Transform &transform);

    DictationFiles m_files;
    QString m_path;
    std::shared_ptr<Platform::FileIo> m_io;
    DictationLog *m_log;
    std::optional<qint64> m_count; // touched only on the executor's thread
    Platform::SerialExecutor m_executor;
};

} // namespace Velto
