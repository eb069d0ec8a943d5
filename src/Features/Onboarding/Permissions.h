#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include <QtCore/QList>

#include <functional>
#include <utility>

namespace Velto {

namespace Platform {
class MicPermission;
}

/// The system permissions the first-run flow and the menu ask for. The
/// panes that grant them elsewhere become the desktop's own settings here:
/// a request opens the matching panel, and where no settings program could
/// be started `help` says what to do by hand.
class Permissions : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString help READ help NOTIFY helpChanged)
public:
    enum class Panel { microphone, accessibility };
    /// Opens a panel of the desktop's settings; false when none started.
    using Opener = std::function<bool(Panel)>;

    /// How the grants other than the microphone are read. On Linux they all
    /// come down to whether this session lets the program see and post
    /// keys system-wide (X11 yes, Wayland no); unset checks read false.
    struct Checks {
        std::function<bool()> accessibility;
        std::function<bool()> postEvents;
        std::function<bool()> screenRecording;
        std::function<bool()> systemAudio;
    };

    /// `opener` defaults to the desktop's settings programs.
    explicit Permissions(Platform::MicPermission *mic, Opener opener = {}, QObject *parent = nullptr);

    /// Asks for the microphone while the user has not decided; otherwise
    /// opens the microphone's settings.
    Q_INVOKABLE void requestMicrophone();
    /// Opens the settings for `pane` ("Privacy_Accessibility",
    /// "Privacy_Microphone"); false when only `help` can be offered.
    Q_INVOKABLE bool openSettings(const QString &pane);

    void setChecks(Checks checks) { m_checks = std::move(checks); }
    /// Re-reads every grant (microphone, accessibility, event posting,
    /// screen recording, system audio).
    Q_INVOKABLE void refresh();
    /// The grants by name, in the order the service lists them:
    /// "microphone", "accessibility", "postEvents", "screenRecording".
    QList<std::pair<QString, bool>> asDictionary() const;
    bool systemAudio() const { return m_systemAudio; }

    /// What to do by hand after a request no settings program could
    /// answer; empty otherwise.
    QString help() const { return m_help; }

signals:
    void helpChanged();

private:
    void setHelp(const QString &help);

    Platform::MicPermission *m_mic = nullptr;
    Opener m_opener;
    QString m_help;
    Checks m_checks;
    bool m_microphone = false;
    bool m_accessibility = false;
    bool m_postEvents = false;
    bool m_screenRecording = false;
    bool m_systemAudio = false;
};

} // namespace Velto
