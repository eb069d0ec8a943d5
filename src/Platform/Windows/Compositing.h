#pragma once

#include <QtCore/QAbstractNativeEventFilter>
#include <QtCore/QObject>

namespace Velto::Platform {

/// Whether a compositing manager runs, followed while the app runs. Without
/// one an X server shows a window's transparent pixels as black (or as
/// whatever was drawn there last), so floating windows then draw opaque.
/// Main thread only.
class Compositing : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool active() const = 0;

signals:
    void activeChanged(bool active);
};

/// The display's answer. On X11: whether the `_NET_WM_CM_S<screen>`
/// selection has an owner, followed through XFixes selection events (a
/// compositor started or stopped later is seen at once). Elsewhere the
/// display server composites itself: always true.
class SystemCompositing final : public Compositing, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit SystemCompositing(QObject *parent = nullptr);
    ~SystemCompositing() override;
    bool active() const override { return m_active; }

private:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    void set(bool active);

    bool m_active = true;
    bool m_watching = false;
    quint32 m_selection = 0;
    quint8 m_firstEvent = 0;
};

} // namespace Velto::Platform
