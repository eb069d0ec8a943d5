#pragma once

// What the Ask views need of the system, handed to them by their host, and
// the small timed states they keep: the copy feedback, the activity line's
// rotation and the answer's progressive reveal.

#include "Core/Async/Tasks.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>

#include <chrono>

namespace Velto {

namespace Platform {
class Clipboard;
class Clock;
class UrlOpener;
} // namespace Platform

/// The clock, clipboard and link opener of the Ask views. Made by a host.
class AskViewKit : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    struct Deps {
        Platform::Clock *clock = nullptr;
        Platform::Clipboard *clipboard = nullptr;
        Platform::UrlOpener *opener = nullptr;
    };
    explicit AskViewKit(Deps deps, QObject *parent = nullptr) : QObject(parent), m_deps(deps) {}

    Platform::Clock *clock() const { return m_deps.clock; }
    /// Clears the clipboard and puts `text` on it as plain text.
    Q_INVOKABLE void copy(const QString &text);
    /// A link clicked in answer text: a citation's number, or -1 when the
    /// link is another one, which opens in the browser when it is a web or
    /// mail address and does nothing otherwise.
    Q_INVOKABLE int follow(const QString &link);
    /// The local files on the clipboard ("text/uri-list"); web links and
    /// other content never count.
    QList<QUrl> clipboardFiles() const;

private:
    Deps m_deps;
};

/// "Copied" for 1.8 s after a copy; a second copy meanwhile copies again
/// without restarting the wait.
class AskCopyFeedback : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Velto::AskViewKit *kit READ kit WRITE setKit NOTIFY kitChanged)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)
public:
    static constexpr std::chrono::milliseconds wait{1800};
    explicit AskCopyFeedback(QObject *parent = nullptr) : QObject(parent) {}
    ~AskCopyFeedback() override;

    AskViewKit *kit() const { return m_kit; }
    void setKit(AskViewKit *kit);
    bool copied() const { return m_copied; }
    Q_INVOKABLE void copy(const QString &text);

signals:
    void kitChanged();
    void copiedChanged();

private:
    QPointer<AskViewKit> m_kit;
    bool m_copied = false;
    TaskHandle m_wait;
};

/// The activity line's label: the given one, else the rotating labels, one
/// step every 2.4 s from the moment the line was made.
class AskActivityTicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Velto::AskViewKit *kit READ kit WRITE setKit NOTIFY kitChanged)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY shownChanged)
    Q_PROPERTY(int tick READ tick NOTIFY shownChanged)
    Q_PROPERTY(QString shown READ shown NOTIFY shownChanged)
public:
    static constexpr std::chrono::milliseconds step{2400};
    explicit AskActivityTicker(QObject *parent = nullptr) : QObject(parent) {}
    ~AskActivityTicker() override;

    AskViewKit *kit() const { return m_kit; }
    void setKit(AskViewKit *kit);
    QString label() const { return m_label; }
    void setLabel(const QString &label);
    int tick() const { return m_tick; }
    QString shown() const;

signals:
    void kitChanged();
    void shownChanged();

private:
    QPointer<AskViewKit> m_kit;
    QString m_label;
    int m_tick = 0;
    TaskHandle m_loop;
};

} // namespace Velto
