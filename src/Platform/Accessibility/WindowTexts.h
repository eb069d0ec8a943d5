#pragma once

// The text other applications' windows show, for questions about the
// screen. Only text is read; no picture of a window is ever taken.

#include <QtCore/QList>
#include <QtCore/QRect>
#include <QtCore/QRectF>
#include <QtCore/QString>

#include <optional>

namespace Velto::Platform::Accessibility {

/// One top-level window of the desktop.
struct DesktopWindow {
    quint32 id = 0;             ///< the X window; 0 on Wayland, where windows have no number
    qint32 pid = 0;             ///< its process; 0 when it names none
    std::optional<QString> app; ///< its application's name, when one is known
    QString title;              ///< an ordinary window's title (X11 only)
    QRect frame;                ///< on the screen, in pixels
    /// An ordinary window the user reads: shown (viewable, not minimised)
    /// and a normal window or a dialog, not a dock, menu, tooltip or panel.
    bool ordinary = false;
    bool operator==(const DesktopWindow &) const = default;
};

/// One piece of text a window shows and where: `box` in the window's
/// normalised coordinates, 0 to 1 on both axes with the origin at the lower
/// left.
struct TextPiece {
    QRectF box;
    QString text;
    bool operator==(const TextPiece &) const = default;
};

/// The desktop's windows and the text they show.
class WindowTexts {
public:
    virtual ~WindowTexts() = default;
    /// Whether other applications' text can be read now: the accessibility
    /// bus answers with accessibility switched on.
    virtual bool allowed() = 0;
    /// Whether the accessibility bus answers at all, switched on or not:
    /// what tells "no bus on this desktop" from "accessibility is off".
    virtual bool busAnswers() { return allowed(); }
    /// The top-level windows, front to back; main thread.
    virtual QList<DesktopWindow> windows() = 0;
    /// Every showing text object (and label) of the window's application
    /// inside that window, as its tree lists them, level by level; password
    /// fields never. None when the window or its application can't be read.
    /// Blocking; call it off the main thread.
    virtual std::optional<QList<TextPiece>> texts(const DesktopWindow &window) = 0;
};

/// Switches an application's accessibility tree on (the dictation's wake).
class Waker {
public:
    virtual ~Waker() = default;
    virtual void wake(qint32 pid, bool electron) = 0;
};

} // namespace Velto::Platform::Accessibility
