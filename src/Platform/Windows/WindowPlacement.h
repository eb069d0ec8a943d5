#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QString>

#include <optional>

class QScreen;
class QWindow;

namespace Velto::Platform {

class UserDefaults;

/// Keeps a window's place across launches: restore() before the window is
/// first shown puts it where it was left (its frame's top-left corner, its
/// size and whether it was maximised), and from then on every move, resize
/// or change of state is written to the user's defaults under `key` (a
/// moment later, so a drag costs one write). A place that no screen shows
/// any more keeps its size, made to fit, and is centred on the primary
/// screen instead.
///
/// Stored value: a string "x y width height" (the frame's corner and the
/// content's size), followed by " maximized" while the window is.
class WindowPlacement final : public QObject {
    Q_OBJECT
public:
    WindowPlacement(QWindow *window, UserDefaults *defaults, QString key, QObject *parent = nullptr);

    /// Puts the window where it was last left; false (and nothing changed)
    /// when nothing was kept or what was kept can't be read.
    bool restore();
    /// Shows the window, raised and asking for the keyboard, where it was
    /// left: a hidden window is put back at its last place first, as the
    /// window manager would otherwise place it anew.
    void bringBack();

    struct Place {
        QRect frame; ///< the frame's corner and the content's size
        bool maximized = false;
    };
    /// None for anything format() can't have written, and for numbers past
    /// a million either way.
    static std::optional<Place> parse(const QString &text);
    static QString format(const Place &place);
    /// `frame` moved onto the screens if too little of it shows: at least
    /// 64×64 points of it on one screen's work area (made to fit that area
    /// when larger), else centred on `fallback`'s, made to fit it.
    static QRect onScreen(const QRect &frame, QScreen *fallback);

private:
    void remember();

    QPointer<QWindow> m_window;
    UserDefaults *m_defaults;
    QString m_key;
    /// The last size and place shown while neither maximised nor full
    /// screen: what a maximised window goes back to.
    QRect m_normal;
};

} // namespace Velto::Platform
