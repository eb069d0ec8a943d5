#pragma once

#include "Core/Async/Tasks.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

class QEvent;
class QWindow;

namespace Velto {

class DictationLog;

namespace Platform {
class ApplicationHost;
class Clock;
} // namespace Platform

/// Writes the app's activation state, and with --diagnose-events every click,
/// key press and (once a second) pointer move inside its windows plus a
/// heartbeat, into the dictation log, so one can read afterwards where a
/// click landed and which window was key or modal.
class ClickDiagnostics : public QObject {
    Q_OBJECT
public:
    /// Lines go to the dictation log `log`, which must outlive this object.
    ClickDiagnostics(Platform::ApplicationHost *host, Platform::Clock *clock, DictationLog &log,
                     QObject *parent = nullptr);

    /// Writes the launch line and starts the observations; once per launch.
    void start(const QStringList &arguments);

    /// "launch: active=true windows=1 args=..." with any velto://
    /// link's query left out (it carries the sign-in code).
    QString launchLine(const QStringList &arguments) const;
    /// Arguments as the launch line shows them.
    static QString safeArguments(const QStringList &arguments);
    /// The line of one event ("down", "up", "right-down", "move", "key ...").
    QString eventLine(const QString &kind, QWindow *window, QPointF position) const;
    QString heartbeatLine() const;
    /// The kind of a key press: "key <code>" for keys that type nothing,
    /// plain "key" for keys that type a character (never which one).
    static QString keyKind(const QString &text, quint32 nativeCode);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> heartbeat(CancelToken token);

    QPointer<Platform::ApplicationHost> m_host;
    Platform::Clock *m_clock;
    DictationLog &m_log;
    TaskHandle m_heartbeat;
    qint64 m_lastMove = -1;
    bool m_started = false;
};

} // namespace Velto
