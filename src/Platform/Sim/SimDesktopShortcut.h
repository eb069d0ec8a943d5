#pragma once

#include "Platform/Keys/DesktopShortcut.h"

namespace Velto::Platform::Sim {

/// A desktop's custom shortcuts, held in memory: available or not, a key
/// it gives, a write it refuses; the "desktop's settings" change it through
/// userSets().
class SimDesktopShortcut final : public Keys::DesktopShortcut {
public:
    bool isAvailable = true;
    /// What add() binds; empty: every key is taken.
    QString freeKey = QStringLiteral("<Super><Alt>d");
    QString freeLabel = QStringLiteral("Super+Alt+D");
    bool refuseWrites = false;
    std::optional<Bound> held;
    int adds = 0;
    int removes = 0;

    bool available() const override { return isAvailable; }
    std::optional<Bound> bound() const override { return held; }
    Outcome add() override
    {
        ++adds;
        if (held)
            return {held, {}};
        if (refuseWrites)
            return {std::nullopt, QStringLiteral("GNOME's keyboard settings could not be written.")};
        if (freeKey.isEmpty())
            return {std::nullopt, QStringLiteral("Every key Velto would use is taken.")};
        userSets(Bound{freeKey, freeLabel});
        return {held, {}};
    }
    bool remove() override
    {
        ++removes;
        if (refuseWrites)
            return false;
        userSets(std::nullopt);
        return true;
    }
    void setChanged(std::function<void()> changed) override { m_changed = std::move(changed); }
    /// The shortcut as changed in the desktop's own settings.
    void userSets(std::optional<Bound> bound)
    {
        held = std::move(bound);
        if (m_changed)
            m_changed();
    }

private:
    std::function<void()> m_changed;
};

} // namespace Velto::Platform::Sim
