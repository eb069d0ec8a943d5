#include "Features/Meetings/CallPromptPanel.h"

namespace Velto {

CallPromptPanel::CallPromptPanel(Design::ScreenShareVisibility *sharing, QWindow *parent)
    : Platform::FloatingWindow(parent), m_sharing(sharing)
{
    setTitle(QStringLiteral("Velto call card"));
    if (m_sharing)
        m_sharing->applyTo(this);
}

bool CallPromptPanel::hiddenInShares() const
{
    return m_sharing ? m_sharing->meetingPanelsHidden() : true;
}

Platform::WindowPanels::WindowMaker CallPromptPanel::maker(Design::ScreenShareVisibility *sharing)
{
    return [sharing](bool) -> std::unique_ptr<Platform::FloatingWindow> {
        return std::make_unique<CallPromptPanel>(sharing);
    };
}

} // namespace Velto

#include "moc_CallPromptPanel.cpp"
