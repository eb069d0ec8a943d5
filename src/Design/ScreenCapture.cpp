#include "Design/ScreenCapture.h"

namespace Velto::Design {

using Platform::SharingType;
using Platform::WindowSharingLayer;

namespace ScreenShareVisibility {

bool meetingPanelsHidden = true;
bool circleHidden = true;

namespace {
WindowSharingLayer *g_layer = nullptr;

WindowSharingLayer &layer()
{
    static Platform::LinuxWindowSharingLayer system;
    return g_layer ? *g_layer : system;
}
} // namespace

void setLayer(WindowSharingLayer *l)
{
    g_layer = l;
}

void apply()
{
    apply(layer());
}

void apply(WindowSharingLayer &l)
{
    for (QObject *window : l.windows()) {
        auto *aware = dynamic_cast<ShareAware *>(window);
        if (!aware)
            continue;
        l.setSharingType(window, aware->hiddenInShares() ? SharingType::none : SharingType::readOnly);
    }
}

void applyTo(QObject *window)
{
    auto *aware = dynamic_cast<ShareAware *>(window);
    if (!aware)
        return;
    layer().setSharingType(window, aware->hiddenInShares() ? SharingType::none : SharingType::readOnly);
}

bool supported()
{
    return layer().supported();
}

} // namespace ScreenShareVisibility

ShareAwareWindow::ShareAwareWindow(QWindow *parent) : QQuickWindow(parent)
{
    ScreenShareVisibility::applyTo(this);
}

void ShareAwareWindow::setCircleLayer(bool on)
{
    if (m_circleLayer == on)
        return;
    m_circleLayer = on;
    emit circleLayerChanged();
    ScreenShareVisibility::applyTo(this);
}

bool ShareAwareWindow::hiddenInShares() const
{
    return m_circleLayer ? ScreenShareVisibility::circleHidden : ScreenShareVisibility::meetingPanelsHidden;
}

} // namespace Velto::Design
