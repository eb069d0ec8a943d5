/*
 * Keeps the sharing type of share-aware windows in step with two switches, one for the meeting
 * panels and one for the circle layer. Changing a switch goes over all the layer's windows, while
 * a window that receives its switches or changes its circleLayer updates only itself.
 */
#include "Design/ScreenCapture.h"

namespace Velto::Design {

using Platform::SharingType;
using Platform::WindowSharingLayer;

void ScreenShareVisibility::setMeetingPanelsHidden(bool hidden)
{
    m_meetingPanelsHidden = hidden;
    apply();
}

void ScreenShareVisibility::setCircleHidden(bool hidden)
{
    m_circleHidden = hidden;
    apply();
}

void ScreenShareVisibility::apply()
{
    for (QObject *window : m_layer.windows()) {
        // ShareAware is not a QObject, so the cast crosses from one base to the other; a window
        // without it gives null and is skipped.
        auto *aware = dynamic_cast<ShareAware *>(window);
        if (!aware)
            continue;
        m_layer.setSharingType(window, aware->hiddenInShares() ? SharingType::none : SharingType::readOnly);
    }
}

void ScreenShareVisibility::applyTo(QObject *window)
{
    auto *aware = dynamic_cast<ShareAware *>(window);
    if (!aware)
        return;
    m_layer.setSharingType(window, aware->hiddenInShares() ? SharingType::none : SharingType::readOnly);
}

ShareAwareWindow::ShareAwareWindow(QWindow *parent) : QQuickWindow(parent) {}

void ShareAwareWindow::setVisibility(ScreenShareVisibility *visibility)
{
    m_visibility = visibility;
    if (m_visibility)
        m_visibility->applyTo(this);
}

void ShareAwareWindow::setCircleLayer(bool on)
{
    if (m_circleLayer == on)
        return;
    // Stored before applyTo, which asks hiddenInShares and so reads the new value.
    m_circleLayer = on;
    emit circleLayerChanged();
    if (m_visibility)
        m_visibility->applyTo(this);
}

bool ShareAwareWindow::hiddenInShares() const
{
    if (!m_visibility)
        return true;
    return m_circleLayer ? m_visibility->circleHidden() : m_visibility->meetingPanelsHidden();
}

} // namespace Velto::Design

#include "moc_ScreenCapture.cpp"
