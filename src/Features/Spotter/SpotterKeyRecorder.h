#pragma once

#include "Features/Spotter/SpotterShortcut.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>
#include <optional>

namespace Velto {

namespace Platform::Keys {
class LocalKeyMonitor;
struct RawKeyEvent;
} // namespace Platform::Keys

/// Records a new shortcut for one Spotter action from the next key pressed
/// in the application: Escape cancels, a key alone or with Shift only is
/// passed over (it would take a typed character), and the first key with
/// Super, Alt or Ctrl is taken into the key map. While it records it counts
/// among the key pickers, so the dictation key sensor and the panel's own
/// keys stand aside. Main thread only.
class SpotterKeyRecorder : public QObject {
    Q_OBJECT
public:
    /// Adds one (+1) to or takes one (-1) from the count of key recorders
    /// recording now (the root object's key pickers).
    using Count = std::function<void(int delta)>;
    /// Listens through `monitor`, which outlives it.
    SpotterKeyRecorder(Platform::Keys::LocalKeyMonitor &monitor, Count count, QObject *parent = nullptr);
    /// Going away ends a recording, its end action included.
    ~SpotterKeyRecorder() override;

    /// The action whose shortcut is awaited; nullopt when not recording.
    std::optional<SpotterAction> recording() const { return m_recording; }

    /// Ends a recording in progress (running its end action), then awaits
    /// `action`'s new shortcut for `map`. `onEnd` runs once when this
    /// recording ends, however it ends.
    void start(SpotterAction action, SpotterKeyMap *map, std::function<void()> onEnd);
    /// Ends the recording without a change; harmless when idle.
    void stop();

signals:
    void recordingChanged();

private:
    bool onKey(const Platform::Keys::RawKeyEvent &event);

    Platform::Keys::LocalKeyMonitor &m_monitor;
    Count m_count;
    QPointer<SpotterKeyMap> m_map;
    std::optional<SpotterAction> m_recording;
    std::function<void()> m_onEnd;
    int m_token = 0;
};

} // namespace Velto
