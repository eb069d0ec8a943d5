#pragma once

#include "Core/Async/Tasks.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtQml/QQmlEngine>

#include <chrono>
#include <memory>
#include <optional>

namespace Velto {

namespace Platform {
class Clock;
}

/// A clock handed to views as an object: wraps a clock that is not one.
class NoteClock : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made in C++ around the app's clock")
public:
    explicit NoteClock(Platform::Clock &clock, QObject *parent = nullptr) : QObject(parent), m_clock(clock) {}
    Platform::Clock &clock() const { return m_clock; }

private:
    Platform::Clock &m_clock;
};

/// The short offer to take back a completion. It watches whether an item is
/// done: each change cancels the running withdrawal; becoming done shows the
/// offer and withdraws it after `kOffer` of continuous time (sleep counts),
/// becoming open hides it at once. The first value known is no change, so an
/// item first seen done offers nothing. Going away ends the offer.
class UndoOffer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// Whether the item is done; undefined or null while it is not known.
    Q_PROPERTY(QVariant done READ done WRITE setDone NOTIFY doneChanged)
    /// The clock to wait on: a Platform::Clock that is an object, or a
    /// NoteClock; null for the machine's clock.
    Q_PROPERTY(QObject *clock READ clock WRITE setClock NOTIFY clockChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
public:
    static constexpr std::chrono::milliseconds kOffer{4000};

    explicit UndoOffer(QObject *parent = nullptr);
    ~UndoOffer() override;

    QVariant done() const { return m_done ? QVariant(*m_done) : QVariant(); }
    void setDone(const QVariant &done);
    QObject *clock() const { return m_clockObject; }
    void setClock(QObject *clock);
    bool shown() const { return m_shown; }

signals:
    void doneChanged();
    void clockChanged();
    void shownChanged();

private:
    void setShown(bool shown);
    std::shared_ptr<Platform::Clock> waitClock();

    std::optional<bool> m_done;
    bool m_shown = false;
    QPointer<QObject> m_clockObject;
    std::shared_ptr<Platform::Clock> m_systemClock;
    TaskHandle m_withdraw;
};

} // namespace Velto
