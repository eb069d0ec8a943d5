#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QObject>

#include <memory>

namespace Velto::Platform::Keys {

/// What the keyboard layouts in use make of the keys dictation may take.
class KeyboardLayout : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    /// Whether the right Alt key is AltGr (ISO_Level3_Shift) in any of the
    /// session's layouts: then it types characters (@, €, ł...).
    virtual bool rightAltTypes() const = 0;
signals:
    /// The layouts changed (setxkbmap, the desktop's settings).
    void changed();
};

/// The layouts of an X display, read through XKB and read again whenever
/// the server announces a new keymap (MappingNotify, watched on a
/// connection of its own). Without the display (Wayland without XWayland)
/// right Alt counts as plain Alt.
class X11KeyboardLayout final : public KeyboardLayout {
    Q_OBJECT
public:
    explicit X11KeyboardLayout(const QByteArray &display = {}, QObject *parent = nullptr);
    ~X11KeyboardLayout() override;
    bool rightAltTypes() const override { return m_rightAltTypes; }
    /// Whether the display answered.
    bool connected() const;

private:
    void read();
    void drain();

    struct Connection;
    std::unique_ptr<Connection> m_connection;
    bool m_rightAltTypes = false;
};

} // namespace Velto::Platform::Keys
