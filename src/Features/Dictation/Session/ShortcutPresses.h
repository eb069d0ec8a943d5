#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <chrono>

namespace Velto {

class DictationArming;
class DictationLog;
class Navigation;
class SessionStore;

/// Presses of the desktop's own dictation shortcut, which runs
/// "velto --dictate": a running Velto hears each press over its instance
/// channel, a Velto it starts carries the press in its arguments. A press
/// starts a dictation or finishes the one running. Signed out nothing can
/// dictate: the main window comes forward instead, where signing in is.
class ShortcutPresses : public QObject {
    Q_OBJECT
public:
    /// `arming` may be null (no key sensor here): every press then brings
    /// the window forward. All of them must outlive this.
    ShortcutPresses(SessionStore &session, DictationArming *arming, Navigation &navigation, DictationLog &log,
                    QObject *parent = nullptr);

    /// A press while Velto runs; false when dictation isn't armed (signed
    /// out, say), and the window was brought forward instead.
    bool press();
    /// The press that started Velto: it dictates once the session is back
    /// and the key armed, within `patience`, into the window the user was
    /// in; signed out, or past `patience`, the window comes forward.
    void pressOnceReady(std::chrono::milliseconds patience = std::chrono::seconds(30));

private:
    bool toggle();
    /// Dictates, or brings the window forward where the session can't;
    /// false while the session is still being restored.
    bool settle();

    SessionStore &m_session;
    QPointer<DictationArming> m_arming;
    Navigation &m_navigation;
    DictationLog &m_log;
};

} // namespace Velto
