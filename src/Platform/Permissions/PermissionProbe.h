#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

namespace Velto::Platform {

/// What this session allows the app to do. Every read answers from what the
/// probe last learned and never waits on another process; `changed` tells
/// when something it learned differs. Main thread only.
class PermissionProbe : public QObject {
    Q_OBJECT
public:
    /// Settings the app sends the user to.
    enum class Pane { microphone, accessibility, systemAudio };

    using QObject::QObject;

    /// The sound server offers a capture source.
    virtual bool microphone() const = 0;
    /// Other applications' fields can be read and written: the session's
    /// accessibility bus is on. Watching keys is no part of it.
    virtual bool accessibility() const = 0;
    /// Keys can be posted to other applications.
    virtual bool postEvents() const = 0;
    /// The screen can be grabbed without asking.
    virtual bool screenRecording() const = 0;
    /// This computer's sound can be captured: the sound server offers a
    /// monitor of an output.
    virtual bool systemAudio() const = 0;

    /// Looks at the microphone again. True when the system asks the user and
    /// the answer arrives through `changed`; false when there is nothing to
    /// ask (the caller then sends the user to the settings).
    virtual bool requestMicrophone() = 0;
    /// Turns reading other applications on where the session allows it; the
    /// outcome arrives through `changed`.
    virtual void requestAccessibility() = 0;
    /// Why the last request left accessibility off, in words the user can
    /// act on; empty while nothing was asked or once it holds.
    virtual QString accessibilityProblem() const { return {}; }
    /// Opens the desktop's settings for `pane`; false when none started.
    virtual bool openSettings(Pane pane) = 0;

signals:
    void changed();
};

} // namespace Velto::Platform
