#include "Features/Meetings/CallPromptPanel.h"

namespace Velto {

CallPromptPanel::CallPromptPanel(QWindow *parent) : Platform::FloatingWindow(parent)
{
    setTitle(QStringLiteral("Velto call card"));
    Design::ScreenShareVisibility::applyTo(this);
}

bool CallPromptPanel::hiddenInShares() const
{
    return Design::ScreenShareVisibility::meetingPanelsHidden;
}

Platform::WindowPanels::WindowMaker CallPromptPanel::maker()
{
    return [](bool) -> std::unique_ptr<Platform::FloatingWindow> { return std::make_unique<CallPromptPanel>(); };
}

} // namespace Velto
