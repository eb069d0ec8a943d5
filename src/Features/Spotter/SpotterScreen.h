#pragma once

#include "Platform/Accessibility/WindowTexts.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto {

/// Reads the text of the window the user is looking at: the frontmost
/// ordinary window of another application, its showing text objects over
/// accessibility put into reading order and tidied. Only text is read.
class SpotterScreen final : public QObject {
    Q_OBJECT
public:
    /// The tidy text of the front window and the name of its application.
    struct Read {
        std::optional<QString> app;
        QString text; ///< never empty
        bool operator==(const Read &) const = default;
    };

    /// The window chosen to read.
    struct Front {
        Platform::Accessibility::DesktopWindow window;
        quint32 id() const { return window.id; }
        const std::optional<QString> &app() const { return window.app; }
    };

    /// One piece of text and its box: normalised, origin at the lower left.
    using Line = Platform::Accessibility::TextPiece;

    static constexpr int textLimit = 6000;
    static constexpr int minWidth = 120; ///< a window must be wider than this
    static constexpr int minHeight = 80; ///< and taller than this

    /// `waker` switches accessibility on when it is off, once per launch;
    /// it may be null.
    SpotterScreen(Platform::Accessibility::WindowTexts &windows, qint32 ownPid, Platform::Accessibility::Waker *waker,
                  QObject *parent = nullptr);

    /// The whole reading; nothing when reading isn't allowed, no window
    /// qualifies, it can't be read or it shows no text. The text objects
    /// are read on a worker thread.
    QCoro::Task<std::optional<Read>> readFrontWindow();

    /// The first window, front to back, that is ordinary, of another
    /// process than this one, and wider than 120 and taller than 80 pixels.
    std::optional<Front> frontWindow();

    /// The texts in reading order: rows from top to bottom, each row left to
    /// right. Two lines share a row when their vertical centres are at most
    /// half the smaller height apart; lines that tie keep their order.
    static QStringList order(const QList<Line> &lines);

    /// Whether accessibility has been asked for during this launch.
    bool requested() const { return m_requested; }
    /// Why the last reading gave nothing, as a clause ("no window of another
    /// application is in front"); empty after a reading that gave text.
    QString lastMiss() const { return m_lastMiss; }

private:
    Platform::Accessibility::WindowTexts &m_windows;
    const qint32 m_ownPid;
    Platform::Accessibility::Waker *m_waker;
    bool m_requested = false;
    QString m_lastMiss;
};

} // namespace Velto
