/*
 * Records one key press through the application's key monitor. start() raises the shared count of
 * recording pickers and installs a handler; onEvent() then either takes a key, gives a hint or
 * ends on Escape, and stop() takes back both the handler and the count.
 */
#include "Features/Dictation/Keys/KeyPicker.h"

#include "Platform/Keys/KeySource.h"

#include <QtCore/QPointer>

namespace Velto {

using namespace Platform::Keys;

void KeyPickerActivity::add(int delta)
{
    // A surplus -1 at zero changes nothing and emits nothing.
    const int value = std::max(0, m_active + delta);
    if (value == m_active)
        return;
    m_active = value;
    emit activeChanged(value);
}

KeyPicker::KeyPicker(QObject *parent) : QObject(parent) {}

KeyPicker::KeyPicker(KeyPickerActivity &pickers, QObject *parent) : QObject(parent), m_pickers(&pickers) {}

KeyPicker::~KeyPicker()
{
    stop();
}

void KeyPicker::setTarget(KeyPickerTarget *target)
{
    if (m_target == target)
        return;
    m_target = target;
    emit targetChanged();
}

KeyPickerActivity *KeyPicker::pickers() const
{
    if (m_pickers)
        return m_pickers;
    return m_target ? m_target->pickers() : nullptr;
}

void KeyPicker::start()
{
    // Captures the target as it is now, so a later setTarget() doesn't redirect a running
    // recording, and a destroyed target reads as null.
    start([target = m_target](DictationKey key) {
        if (target)
            target->take(key);
    });
}

void KeyPicker::start(Sink into)
{
    if (m_recording)
        return;
    KeyPickerActivity *in = pickers();
    if (!in)
        return;
    m_sink = std::move(into);
    m_recording = true;
    // stop() must lower the same count and clear the same monitor, even if pickers() answers
    // differently by then.
    m_recordingIn = in;
    in->add(1);
    setHint({});
    emit recordingChanged();
    m_token = in->monitor().install(
        [self = QPointer<KeyPicker>(this)](const RawKeyEvent &event) { return self ? self->onEvent(event) : true; });
}

void KeyPicker::stop()
{
    // Token and flag are tested separately, so a repeated stop() does nothing.
    if (m_token) {
        if (m_recordingIn)
            m_recordingIn->monitor().remove(m_token);
        m_token = 0;
    }
    if (m_recording) {
        if (m_recordingIn)
            m_recordingIn->add(-1);
        m_recordingIn.clear();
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
    if (event.type == EventType::KeyDown && event.key == Key::escape) {
        stop();
        return false;
    }
    if (const auto key = DictationKeys::pressed(event)) {
        // The sink may destroy this picker. The local copy keeps the function alive during its own
        // call, and the guarded pointer tells whether members may still be touched.
        const QPointer<KeyPicker> self(this);
        const Sink sink = m_sink;
        if (sink)
            sink(*key);
        if (self) {
            // Stopped before the announcement, so a listener to chosen finds recording false and
            // can start again.
            stop();
            emit chosen(DictationKeys::rawValue(*key));
        }
        return false;
    }
    if (DictationKeys::isTypingModifier(event))
        setHint(typingHint);
    else if (event.type == EventType::KeyDown)
        setHint(oneKeyHint);
    // Key presses that only earn a hint return false like the chosen key; releases and modifier
    // changes return true.
    return event.type != EventType::KeyDown;
}

} // namespace Velto

#include "moc_KeyPicker.cpp"
