#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtCore/QStringList>

#include <optional>

namespace Velto::Platform {

/// One window of the application, as diagnostics and the close rule see it.
struct WindowInfo {
    QString className;
    QString title;
    bool visible = false;
    /// A document-style window (not a panel, tool window, pop-up or alert).
    bool canBecomeMain = false;
};

/// The application as the windowing system sees it: its windows, whether it
/// is the active one, quitting and modal questions. Main thread only.
class ApplicationHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QList<WindowInfo> windows() const = 0;
    virtual bool isActive() const = 0;
    /// Brings the application forward.
    virtual void activate() = 0;
    virtual std::optional<QString> keyWindowTitle() const = 0;
    virtual std::optional<QString> mainWindowTitle() const = 0;
    virtual bool hasModalWindow() const = 0;
    virtual QPoint pointerPosition() const = 0;
    /// Asks a modal question; returns 1000 for the first button, 1001 for
    /// the second, and so on.
    virtual QCoro::Task<int> runAlert(QString message, QString informative, QStringList buttons) = 0;
    /// Ends the event loop: the quit was already agreed to.
    virtual void terminate() = 0;

signals:
    /// A window closed; emitted after it is gone.
    void windowClosed();
    void becameActive();
    void resignedActive();
    /// The user asked to quit (window manager, session end, tray menu).
    void quitRequested();
};

} // namespace Velto::Platform
