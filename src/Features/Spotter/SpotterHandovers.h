#pragma once

namespace Velto {

/// What Spotter asks of the app around it.
class SpotterHandovers {
public:
    virtual ~SpotterHandovers() = default;
    /// Shows Spotter's settings in the main window, brought forward.
    virtual void openSpotterSettings() = 0;
};

} // namespace Velto
