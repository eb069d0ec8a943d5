#pragma once

#include <QtCore/QString>

#include <functional>
#include <optional>

namespace Velto::Platform::Keys {

/// A keyboard shortcut the desktop itself holds and answers by starting a
/// command (GNOME's custom keybindings): the way to a key where no portal
/// binds global shortcuts. The desktop is the one record of it: what is
/// bound is always read back from there, so a change the user makes in the
/// desktop's settings is what Velto shows. Main thread only.
class DesktopShortcut {
public:
    struct Bound {
        /// The desktop's own form ("<Super><Alt>d").
        QString accelerator;
        /// As users read it ("Super+Alt+D").
        QString label;
        friend bool operator==(const Bound &, const Bound &) = default;
    };
    /// What setting one up came to: the key bound, or why none was.
    struct Outcome {
        std::optional<Bound> bound;
        QString error;
    };

    virtual ~DesktopShortcut() = default;
    /// Whether this desktop takes such shortcuts at all.
    virtual bool available() const = 0;
    /// The shortcut as the desktop holds it now; none when it holds none
    /// (never set up, removed, or its key cleared in the desktop's settings).
    virtual std::optional<Bound> bound() const = 0;
    /// Adds the shortcut on a key the desktop doesn't use, beside the
    /// user's own shortcuts; the bound key read back, or why not.
    virtual Outcome add() = 0;
    /// Takes Velto's shortcut out again, leaving the user's; false when
    /// the desktop's settings could not be written.
    virtual bool remove() = 0;
    /// Called whenever the desktop's shortcuts change (here or in its settings).
    virtual void setChanged(std::function<void()> changed) = 0;
};

} // namespace Velto::Platform::Keys
