#pragma once

#include "Features/Permissions/Permissions.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace Velto {

class Settings;

namespace Platform {
class Clock;
}

/// The first-note choice while it is on screen: a one-minute test, which
/// needs the microphone, or waiting for the next call, which turns call
/// noticing on. Either way notifications are asked for (once ever) without
/// holding the flow up. The microphone is polled each second from the
/// moment the step is made until leave().
class FirstNoteStep : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(FirstNoteModel)
    QML_UNCREATABLE("made by the first-run flow")
    Q_PROPERTY(bool micAllowed READ micAllowed NOTIFY micAllowedChanged)
public:
    struct Deps {
        /// A watcher of the step's own, not shared with other screens.
        std::unique_ptr<Permissions> permissions;
        Platform::Clock *clock = nullptr;
        Settings *settings = nullptr;
        /// Asks to post notifications when never asked; reports nothing.
        std::function<QCoro::Task<>()> askNotifications;
    };

    FirstNoteStep(Deps deps, std::function<void()> test, std::function<void()> wait, QObject *parent = nullptr);
    ~FirstNoteStep() override;

    bool micAllowed() const { return m_deps.permissions->microphone(); }
    Permissions *permissions() const { return m_deps.permissions.get(); }

    /// Asks for the microphone, or opens its settings once it was decided.
    Q_INVOKABLE void allowMic();
    Q_INVOKABLE void test();
    Q_INVOKABLE void wait();
    /// The step left the screen: the polling stops.
    void leave();

signals:
    void micAllowedChanged();

private:
    void go(const std::function<void()> &action);

    Deps m_deps;
    std::function<void()> m_test;
    std::function<void()> m_wait;
    bool m_micAllowed = false;
};

} // namespace Velto
