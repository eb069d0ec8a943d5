#include "Features/Spotter/SpotterKeyRecorder.h"

#include "Platform/Keys/KeyEvent.h"
#include "Platform/Keys/KeySource.h"

#include <utility>

namespace Velto {

using Platform::Keys::EventType;
using Platform::Keys::RawKeyEvent;

SpotterKeyRecorder::SpotterKeyRecorder(Platform::Keys::LocalKeyMonitor &monitor, Count count, QObject *parent)
    : QObject(parent), m_monitor(monitor), m_count(std::move(count))
{
}

SpotterKeyRecorder::~SpotterKeyRecorder()
{
    stop();
}

void SpotterKeyRecorder::start(SpotterAction action, SpotterKeyMap *map, std::function<void()> onEnd)
{
    stop();
    m_recording = action;
    m_map = map;
    m_onEnd = std::move(onEnd);
    if (m_count)
        m_count(1);
    m_token = m_monitor.install([self = QPointer<SpotterKeyRecorder>(this)](const RawKeyEvent &event) {
        return self ? self->onKey(event) : true;
    });
    emit recordingChanged();
}

void SpotterKeyRecorder::stop()
{
    if (m_token)
        m_monitor.remove(m_token);
    m_token = 0;
    if (m_recording) {
        if (m_count)
            m_count(-1);
        m_recording.reset();
        emit recordingChanged();
    }
    // Taken first: the end action may start the next recording.
    const std::function<void()> onEnd = std::exchange(m_onEnd, nullptr);
    if (onEnd)
        onEnd();
}

bool SpotterKeyRecorder::onKey(const RawKeyEvent &event)
{
    // Modifiers going down and up, and key-ups, are not the key chosen.
    if (event.type != EventType::KeyDown || !m_recording)
        return true;
    if (event.key == Platform::Keys::Key::escape) {
        stop();
        return false;
    }
    const quint32 mask = SpotterShortcut::modifierMask(event.modifiers);
    // A key alone or with Shift only, or a key no shortcut can name, is used
    // up and the recording goes on.
    if (!(mask & SpotterShortcut::holding) || event.shortcutCode < 0)
        return false;
    if (m_map)
        m_map->set(*m_recording, {quint32(event.shortcutCode), mask, SpotterShortcut::name(event.shortcutCode)});
    stop();
    return false;
}

} // namespace Velto

#include "moc_SpotterKeyRecorder.cpp"
