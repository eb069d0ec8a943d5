#pragma once

#include "Core/Async/Tasks.h"

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

namespace Velto::Platform {
class Clock;
}

namespace Velto::Design {

/// The self-clearing wait of a notice: 2.5 s for information, 6 s for an
/// error, counted from when the message is first shown. A message that
/// replaces another gets its own full wait (the replaced wait never clears
/// the new message). Leaving the screen while waiting clears at once, so a
/// page shown again does not find a stale message.
class NoticeWait : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool present READ present WRITE setPresent NOTIFY presentChanged)
    Q_PROPERTY(bool isError READ isError WRITE setIsError NOTIFY isErrorChanged)
    Q_PROPERTY(bool waiting READ waiting NOTIFY waitingChanged)
public:
    explicit NoticeWait(QObject *parent = nullptr);
    ~NoticeWait() override;

    static constexpr int infoMs = 2500;
    static constexpr int errorMs = 6000;

    QString text() const { return m_text; }
    void setText(const QString &text);
    bool present() const { return m_present; }
    void setPresent(bool present);
    bool isError() const { return m_isError; }
    void setIsError(bool isError);
    bool waiting() const { return m_waiting; }

    /// The notice leaves the screen: a running wait ends and clears.
    Q_INVOKABLE void leave();

    /// The clock waits run on; tests use a fake one (nullptr: the system's).
    static void setClock(Platform::Clock *clock);

signals:
    void textChanged();
    void presentChanged();
    void isErrorChanged();
    void waitingChanged();
    /// The message's time is up (or the notice left the screen): the page
    /// should remove it.
    void clearRequested();

private:
    void restart();
    void stop();
    void setWaiting(bool on);
    void timeUp();

    QString m_text;
    bool m_present = false;
    bool m_isError = false;
    bool m_waiting = false;
    TaskHandle m_wait;
};

} // namespace Velto::Design
