#pragma once

// A private virtual X display for tests of the real X11 key source, and a
// client that types into it through XTest.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QProcess>

#include <memory>

namespace Velto::Testing {

/// Starts Xvfb on a free display number with one screen of `screen`
/// ("WxHxDepth"); ok() is false when Xvfb is missing or did not start.
class XvfbDisplay {
public:
    explicit XvfbDisplay(const QByteArray &screen = QByteArrayLiteral("640x480x24"));
    ~XvfbDisplay();
    bool ok() const { return !m_name.isEmpty(); }
    QByteArray name() const { return m_name; }
    /// Ends the server, as a crash of the display would; no other server
    /// takes its display number while this object lives.
    void kill();
    /// Switches the keyboard layout ("de", "us") with setxkbmap; false
    /// when it could not.
    bool setLayout(const QString &layout) const;

private:
    QProcess m_process;
    QByteArray m_name;
    int m_numberHeld = -1; ///< the display's socket name, bound by this process after kill()
};

/// A plain X client of the display: presses keys through XTest and owns one
/// focused window that records the key presses reaching it.
class XClient {
public:
    explicit XClient(const QByteArray &display);
    ~XClient();
    bool ok() const;
    /// Presses or releases the key that carries `keysym`.
    void key(quint32 keysym, bool press);
    /// The X key code of the key that carries `keysym`.
    int keycode(quint32 keysym) const;
    /// Maps a window and gives it the keyboard focus.
    bool focusWindow();
    /// Keysyms of the key presses that reached the window so far.
    QList<quint32> windowPresses();
    /// What the key presses that reached the window so far typed, as the
    /// keysyms their Shift and Lock state picked; modifier keys left out.
    QList<quint32> windowTyped();
    /// Grabs the key carrying `keysym` with `modifiers` on the root window,
    /// as a window manager binds a shortcut.
    bool grabOnRoot(quint32 keysym, unsigned int modifiers);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Velto::Testing
