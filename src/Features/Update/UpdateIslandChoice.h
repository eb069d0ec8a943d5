#pragma once

namespace Velto {

/// What the update island's two buttons ask of the app around it.
class UpdateIslandChoice {
public:
    virtual ~UpdateIslandChoice() = default;
    /// Update: the update page opens in the main window.
    virtual void updateChosen() = 0;
    /// Later: this build is not offered again.
    virtual void laterChosen() = 0;
};

} // namespace Velto
