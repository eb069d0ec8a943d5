#pragma once

#include "Core/Async/Stream.h"
#include "Features/Dictation/Foundation/DictationTypes.h"
#include "Features/Dictation/Keys/KeySensor.h"
#include "Models/Dictation/DictationKey.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

namespace Velto {

class DictationController;
class DictationMic;

/// What a self-test's dictation drives: the controller's phase and its
/// signal entry, its key sensor, its HUD and the microphone's feed. Main
/// thread only.
class SelfTestRig {
public:
    virtual ~SelfTestRig() = default;
    /// The controller's phase by its case name ("idle", "listening", ...).
    virtual QString phase() const = 0;
    /// Hands the controller a sensor signal, as the sensor would.
    virtual void handle(const SensorSignal &signal) = 0;
    /// Whether the sensor's global tap runs (a held key is seen anywhere).
    virtual bool holdMode() const = 0;
    /// The key the sensor watches.
    virtual std::optional<DictationKey> key() const = 0;
    /// Whether the sensor has reported a press of its key and not yet its
    /// release.
    virtual bool keyHeld() const = 0;
    /// What the HUD shows.
    virtual WidgetState widget() const = 0;
    /// Prepared chunks stand in for the microphone until detach().
    virtual void attach(Stream<QByteArray> feed) = 0;
    virtual void detach() = 0;
};

/// The rig of the app's own controller and microphone (both outlive it).
class ControllerRig final : public SelfTestRig {
public:
    ControllerRig(DictationController &controller, DictationMic &microphone);
    QString phase() const override;
    void handle(const SensorSignal &signal) override;
    bool holdMode() const override;
    std::optional<DictationKey> key() const override;
    bool keyHeld() const override;
    WidgetState widget() const override;
    void attach(Stream<QByteArray> feed) override;
    void detach() override;

private:
    DictationController &m_controller;
    DictationMic &m_microphone;
};

} // namespace Velto
