#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

namespace Velto {

class CaptureStore;

/// The recording's tab at the screen edge with its live-words column. There
/// is no edge panel on screen yet: the controller keeps its link to the
/// capture store and whether the tab would be shown.
class HandleController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
public:
    explicit HandleController(QObject *parent = nullptr);

    /// The capture store that owns this handle (a weak link).
    CaptureStore *capture() const;
    void setCapture(CaptureStore *capture);

    bool visible() const { return m_visible; }
    void show();
    void hide();

signals:
    void visibleChanged();

private:
    void setVisible(bool visible);

    QPointer<CaptureStore> m_capture;
    bool m_visible = false;
};

} // namespace Velto
