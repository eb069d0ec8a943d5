#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace Velto {

class Permissions;
namespace Platform {
class Clock;
class SystemClock;
} // namespace Platform

/// What the guided tour's demos need from outside the card: the clock their
/// waits run on and a maker of permission holders for the permissions demo.
/// One per card, handed to every demo.
class SpotterDemoKit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the tour's card model hands it out")
public:
    struct Deps {
        /// Every wait of the demos; the system's clock when none is given.
        Platform::Clock *clock = nullptr;
        /// A fresh permission holder, not the application's shared one.
        std::function<std::unique_ptr<Permissions>()> makePermissions;
    };

    explicit SpotterDemoKit(QObject *parent = nullptr);
    ~SpotterDemoKit() override;

    void setDeps(Deps deps);
    Platform::Clock *clock() const;
    /// A holder of its own for one demo; with no maker, one that reads every
    /// permission as not granted.
    std::unique_ptr<Permissions> makePermissions() const;

private:
    Deps m_deps;
    std::unique_ptr<Platform::SystemClock> m_systemClock;
};

} // namespace Velto
