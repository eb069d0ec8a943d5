#pragma once

#include "Core/Async/Tasks.h"
#include "Features/Dictation/Foundation/DictationModes.h"
#include "Features/Dictation/Foundation/DictationPipeline.h"
#include "Features/Dictation/Foundation/DictationPlan.h"
#include "Features/Dictation/Insert/RichPaste.h"
#include "Features/Dictation/Records/DictationTrace.h"
#include "Features/Dictation/Session/SttTokenCache.h"
#include "Platform/Audio/InputDevice.h"

#include <QtCore/QDateTime>
#include <QtCore/QFuture>

#include <optional>
#include <vector>

namespace Velto {

/// What the output rules chose for a session's destination.
struct OutputPick {
    std::optional<QString> rule; ///< the matching rule's key; none: the defaults
    bool polished = false;
    bool operator==(const OutputPick &) const = default;
};

/// One dictation, from the press that prepared it to its conclusion. Held
/// by the controller (until the next press replaces it) and by its own
/// tasks; main thread only. Every task compares the controller's session
/// with its own by identity after each wait, so a late answer never lands
/// in a newer session.
class SessionRecord {
public:
    SessionRecord(qint64 id, QString clientKey, QDateTime downAt)
        : id(id), clientKey(std::move(clientKey)), downAt(std::move(downAt))
    {
    }
    SessionRecord(const SessionRecord &) = delete;
    SessionRecord &operator=(const SessionRecord &) = delete;

    const qint64 id;
    const QString clientKey; ///< "session <clientKey> ..." in the log
    const QDateTime downAt;
    std::optional<QDateTime> listeningAt;
    std::optional<QDateTime> keyUpAt;
    std::optional<FocusTarget> target;
    std::optional<OutputPick> output;
    DictationMode mode = DictationMode::seeded().first();
    DictationSurface surface = DictationSurface::plain;
    QStringList screenTerms;
    bool locked = false;
    bool touched = false;

    /// The speech token for this press: a held one or a request; invalid
    /// when the session takes no cloud pass.
    QFuture<std::optional<SttTokenCache::Held>> tokenTask;
    TaskHandle tokenRequest;
    bool cloudUp = false;
    bool cloudStarted = false;
    std::optional<CloudFailure> cloudOff;

    QString liveText;
    std::optional<QString> lastCommand;
    std::optional<QDateTime> lastSpeechAt;
    bool spoke = false;
    std::optional<DraftResult> draft;
    std::optional<QString> heard;
    std::optional<QString> typed;
    QList<CaptureRecord> captures;
    int shots = 0;
    bool captureDenied = false;
    std::optional<QString> folder;
    bool concluded = false;
    std::vector<TaskHandle> tasks;
    TraceTimings timings;
    TraceText texts;
    std::optional<Platform::InputDevice> input;

    // ---- landing ----
    std::optional<DictationPath> path;
    std::optional<InsertMethod> landed;
    std::optional<bool> insertVerified;
    std::optional<QDateTime> landedAt;
    std::optional<RichPaste> rich;
    bool sendIsWord = false;
    bool traced = false;

    /// Milliseconds since listening began (since key-down before that).
    qint64 elapsedMs(const QDateTime &now) const { return (listeningAt ? *listeningAt : downAt).msecsTo(now); }
    /// Milliseconds since key-up (since key-down before that).
    qint64 sinceKeyUpMs(const QDateTime &now) const { return (keyUpAt ? *keyUpAt : downAt).msecsTo(now); }

    /// Cancels every task of the session and its token request.
    void cancelTasks()
    {
        std::vector<TaskHandle> ending;
        ending.swap(tasks);
        for (auto &task : ending)
            task.cancel();
        tokenRequest.cancel();
    }
};

} // namespace Velto
