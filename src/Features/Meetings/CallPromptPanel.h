#pragma once

#include "Design/ScreenCapture.h"
#include "Platform/Windows/FloatingPanel.h"

namespace Velto {

/// The call card's window: a floating panel that follows the meeting
/// panels' screen-sharing switch (hidden in shares without one).
class CallPromptPanel final : public Platform::FloatingWindow, public Design::ShareAware {
    Q_OBJECT
public:
    explicit CallPromptPanel(Design::ScreenShareVisibility *sharing = nullptr, QWindow *parent = nullptr);
    bool hiddenInShares() const override;

    /// Panels of this window class for the card's controller.
    static Platform::WindowPanels::WindowMaker maker(Design::ScreenShareVisibility *sharing);

private:
    Design::ScreenShareVisibility *m_sharing;
};

} // namespace Velto
