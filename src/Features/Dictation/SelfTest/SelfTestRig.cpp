/*
 * Forwards the rig's calls to the app's controller, its key sensor and HUD, and the microphone; it
 * holds two references and no state, so each answer is the current one.
 */
#include "Features/Dictation/SelfTest/SelfTestRig.h"

#include "Features/Dictation/HUD/DictationWidget.h"
#include "Features/Dictation/Mic/DictationMic.h"
#include "Features/Dictation/Session/DictationController.h"

#include <QtCore/QMetaEnum>

namespace Velto {

ControllerRig::ControllerRig(DictationController &controller, DictationMic &microphone)
    : m_controller(controller), m_microphone(microphone)
{
}

QString ControllerRig::phase() const
{
    // A value without a key in the enum gives a null pointer, which fromLatin1() turns into an
    // empty string.
    return QString::fromLatin1(QMetaEnum::fromType<DictationController::Phase>().valueToKey(int(m_controller.phase())));
}

void ControllerRig::handle(const SensorSignal &signal)
{
    m_controller.handle(signal);
}

bool ControllerRig::holdMode() const
{
    // The controller may have no sensor; that reads as false here and in keyHeld(), and as no key
    // in key().
    return m_controller.sensor() && m_controller.sensor()->holdMode();
}

std::optional<DictationKey> ControllerRig::key() const
{
    return m_controller.sensor() ? m_controller.sensor()->key() : std::nullopt;
}

bool ControllerRig::keyHeld() const
{
    return m_controller.sensor() && m_controller.sensor()->held();
}

WidgetState ControllerRig::widget() const
{
    return m_controller.widget()->state();
}

void ControllerRig::attach(Stream<QByteArray> feed)
{
    // The stream is moved on, so the caller's feed is used up.
    m_microphone.attach(std::move(feed));
}

void ControllerRig::detach()
{
    m_microphone.detach();
}

} // namespace Velto
