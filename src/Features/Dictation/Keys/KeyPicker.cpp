#include "Features/Dictation/Keys/KeyPicker.h"

#include "Platform/Keys/QtLocalKeyMonitor.h"

#include <QtCore/QPointer>

namespace Velto {

using namespace Platform::Keys;

namespace {
int s_active = 0;

void setActive(int value)
{
    value = std::max(0, value);
    if (value == s_active)
        return;
    s_active = value;
    emit KeyPicker::activity().activeChanged(value);
}
} // namespace

KeyPicker::KeyPicker(QObject *parent) : QObject(parent) {}

KeyPicker::KeyPicker(LocalKeyMonitor &monitor, QObject *parent) : QObject(parent), m_monitor(&monitor) {}

KeyPicker::~KeyPicker()
{
    stop();
}

int KeyPicker::active()
{
    return s_active;
}

KeyPickerActivity &KeyPicker::activity()
{
    static KeyPickerActivity activity;
    return activity;
}

void KeyPicker::setTarget(KeyPickerTarget *target)
{
    if (m_target == target)
        return;
    m_target = target;
    emit targetChanged();
}

LocalKeyMonitor &KeyPicker::monitor()
{
    if (!m_monitor)
        m_monitor = &QtLocalKeyMonitor::shared();
    return *m_monitor;
}

void KeyPicker::start()
{
    start([target = m_target](DictationKey key) {
        if (target)
            target->take(key);
    });
}

void KeyPicker::start(Sink into)
{
    if (m_recording)
        return;
    m_sink = std::move(into);
    m_recording = true;
    setActive(s_active + 1);
    setHint({});
    emit recordingChanged();
    m_token = monitor().install([self = QPointer<KeyPicker>(this)](const RawKeyEvent &event) {
        return self ? self->onEvent(event) : true;
    });
}

void KeyPicker::stop()
{
    if (m_token) {
        monitor().remove(m_token);
        m_token = 0;
    }
    if (m_recording) {
        setActive(s_active - 1);
        m_recording = false;
        emit recordingChanged();
    }
}

void KeyPicker::setHint(const QString &hint)
{
    if (m_hint == hint)
        return;
    m_hint = hint;
    emit hintChanged();
}

bool KeyPicker::onEvent(const RawKeyEvent &event)
{
    if (event.type == EventType::KeyDown && event.keyCode == KeyCode::escape) {
        stop();
        return false;
    }
    if (const auto key = DictationKeys::pressed(event)) {
        const QPointer<KeyPicker> self(this);
        const Sink sink = m_sink;
        if (sink)
            sink(*key);
        if (self) {
            stop();
            emit chosen(DictationKeys::rawValue(*key));
        }
        return false;
    }
    if (DictationKeys::isTypingModifier(event))
        setHint(typingHint);
    else if (event.type == EventType::KeyDown)
        setHint(oneKeyHint);
    return event.type != EventType::KeyDown;
}

} // namespace Velto
