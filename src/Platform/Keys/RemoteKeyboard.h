#pragma once

#include "Platform/Keys/KeyPoster.h"

#include <QtCore/QObject>
#include <QtCore/QString>

namespace Velto::Platform::Keys {

/// A keyboard the desktop lends this program to type with where it can't
/// post keys itself (Wayland): keys pressed through it reach whatever
/// window has the focus, native or XWayland. Main thread only.
class RemoteKeyboard : public QObject {
    Q_OBJECT
public:
    enum class State {
        off,      ///< not asked for yet, or the desktop closed it
        starting, ///< asked for; the desktop may be asking the user
        ready,    ///< keys can be pressed
        failed,   ///< refused or not offered: problem() says why
    };
    /// Why a failed keyboard failed.
    enum class Refusal {
        none,     ///< not failed
        noPortal, ///< the desktop offers no remote keyboard
        declined, ///< the user said no to the desktop's request
        failing,  ///< the desktop's portal answered with an error
    };

    using QObject::QObject;

    virtual State state() const = 0;
    /// Asks the desktop for its keyboard: nothing while starting or ready;
    /// a failed keyboard is asked for afresh. The desktop's dialog, where
    /// it shows one, goes over `parentWindow`: the portal's identifier of
    /// the window the user is in ("x11:<hex id>"), empty for none known.
    virtual void start(const QString &parentWindow) = 0;
    /// Whether the desktop kept the user's answer, so start() shows the
    /// user no dialog (a restore token from an earlier start).
    virtual bool remembersConsent() const = 0;
    /// Presses (`press`) or releases the key that types `keysym`; false
    /// unless ready. A key accepted may still be refused by the desktop:
    /// tally() says what became of it.
    virtual bool keysym(quint32 keysym, bool press) = 0;
    /// The keys accepted so far, taken by the desktop or lost.
    virtual KeyTally tally() const { return {}; }
    /// Why there is no keyboard, in words a user can act on; empty unless failed.
    virtual QString problem() const = 0;
    /// Why there is no keyboard; none unless failed.
    virtual Refusal refusal() const = 0;

signals:
    void stateChanged();
};

} // namespace Velto::Platform::Keys
