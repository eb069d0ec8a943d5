#pragma once

#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <functional>
#include <optional>

namespace Velto::Platform::Keys {

/// System-wide key combinations that reach this application whichever window
/// has the focus. A combination another client holds is refused silently.
/// Presses arrive on the main thread. Main thread only.
class HotKeys {
public:
    /// Called with the id of each pressed combination.
    using Pressed = std::function<void(int id)>;
    virtual ~HotKeys() = default;
    virtual void setPressed(Pressed pressed) = 0;
    /// Holds the key of portable code `keyCode` with the modifier mask
    /// `modifiers` (command 0x100, shift 0x200, option 0x800, control
    /// 0x1000) under `id`, first letting go of what `id` held. False when
    /// the key has no code here or the system refused the combination.
    virtual bool grab(int id, int keyCode, quint32 modifiers) = 0;
    virtual void release(int id) = 0;
    virtual void releaseAll() = 0;
    /// Where the desktop, not this program, holds the combinations (the
    /// Wayland portal): its own words for what it bound under `id`, empty
    /// while it bound nothing. Nullopt where this program grabs the keys
    /// itself and names them.
    virtual std::optional<QString> desktopLabel(int id) const
    {
        Q_UNUSED(id);
        return std::nullopt;
    }
    /// Called on the main thread whenever desktopLabel() may have changed.
    virtual void setLabelsChanged(std::function<void()> changed) { Q_UNUSED(changed); }
};

} // namespace Velto::Platform::Keys
