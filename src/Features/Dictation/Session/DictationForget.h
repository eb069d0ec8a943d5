#pragma once

#include "Core/Async/Tasks.h"
#include "Core/Wiring/Hooks.h"
#include "Features/Dictation/Foundation/DictationFiles.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QPointer>

namespace Velto {

class DictationHistory;
class DictationSync;
class DictationTrace;
struct DictationForgetting;

namespace Platform {
class Clock;
}

/// Forgetting dictations on this computer: one dictation or every one (the
/// dictation page's deletes), and while dictation is armed, 10 s after
/// arming and every 6 hours after, the words of dictations older than 7
/// days and capture folders past their age or size. History lines go
/// through the history sync, so its upload offset stays right. Never fails.
/// Main thread only.
class DictationForget : public QObject {
    Q_OBJECT
public:
    /// What the stage is built on; pointers must outlive it.
    struct Deps {
        DictationFiles files;
        Platform::Clock *clock = nullptr;
        DictationSync *sync = nullptr;
        DictationHistory *history = nullptr;
        DictationTrace *trace = nullptr;

        Hooks hooks() const;
    };

    explicit DictationForget(Deps deps, QObject *parent = nullptr);
    ~DictationForget() override;

    /// Erases one dictation: its history lines, trace lines and captures.
    QCoro::Task<> forget(QString clientKey);
    /// Erases every dictation.
    QCoro::Task<> forgetAll();
    /// The page store's way to forget, holding this stage weakly.
    DictationForgetting forgetting();
    /// Removes the words of dictations older than 7 days before `now` from
    /// the history and the trace.
    QCoro::Task<> forgetOldWords(QDateTime now);

    /// Starts and stops the periodic forgetting (dictation armed, disarmed).
    void startTick();
    void stopTick();

    Hooks hooks() const { return m_deps.hooks(); }

signals:
    /// The records of `clientKey` are gone (empty: of every dictation), its
    /// captures about to go; the owner drops what it shows of them.
    void forgotten(const QString &clientKey);
    /// One pass of forgetting old words ended.
    void forgotOldWords();

private:
    static QCoro::Task<> runTick(QPointer<DictationForget> self, Platform::Clock *clock, QString capturesRoot,
                                 CancelToken token);

    Deps m_deps;
    TaskHandle m_tick;
};

} // namespace Velto
