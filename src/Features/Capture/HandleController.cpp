#include "Features/Capture/HandleController.h"

#include "Features/Capture/CaptureStore.h"

namespace Velto {

HandleController::HandleController(QObject *parent) : QObject(parent) {}

CaptureStore *HandleController::capture() const { return m_capture; }

void HandleController::setCapture(CaptureStore *capture) { m_capture = capture; }

void HandleController::show() { setVisible(true); }

void HandleController::hide() { setVisible(false); }

void HandleController::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    emit visibleChanged();
}

} // namespace Velto
