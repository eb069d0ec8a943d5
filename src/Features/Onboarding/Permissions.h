#pragma once

#include "Core/Async/Tasks.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <QtCore/QList>

#include <functional>
#include <utility>

namespace Velto {

namespace Platform {
class Clock;
class MicPermission;
class UserDefaults;
} // namespace Platform

/// The system permissions the first-run flow and the menu ask for. The
/// panes that grant them elsewhere become the desktop's own settings here:
/// a request opens the matching panel, and where no settings program could
/// be started `help` says what to do by hand.
class Permissions : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString help READ help NOTIFY helpChanged)
    Q_PROPERTY(bool microphone READ microphone NOTIFY grantsChanged)
    Q_PROPERTY(bool accessibility READ accessibility NOTIFY grantsChanged)
    Q_PROPERTY(QString systemAudioGrant READ systemAudioGrant NOTIFY grantsChanged)
    Q_PROPERTY(bool allDone READ allDone NOTIFY grantsChanged)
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

    /// The remembered system-audio grant (the user default
    /// "systemAudioGrant": "unasked", "asked", "allowed" or "denied") and
    /// the tap's own question, which proves the tap can be opened.
    struct SystemAudio {
        Platform::UserDefaults *defaults = nullptr;
        std::function<QCoro::Task<>()> ask;
    };
    void setSystemAudio(SystemAudio access) { m_audio = std::move(access); }
    /// Opens the settings for capturing audio; a grant never asked becomes
    /// "asked". No result: there is no such pane here, so only `help`.
    Q_INVOKABLE void openSystemAudio();
    /// Asks for system audio once: a grant already asked only opens the
    /// settings; otherwise it becomes "asked" and the tap asks.
    Q_INVOKABLE void requestSystemAudio();
    /// The grant as last read or written here.
    QString systemAudioGrant() const { return m_systemAudioGrant; }
    /// As last read by refresh(); all false before the first one.
    bool microphone() const { return m_microphone; }
    bool accessibility() const { return m_accessibility; }
    /// The microphone and Accessibility granted, system audio at least asked.
    bool allDone() const;

    /// Re-reads the grants now and then every second on `clock`, until
    /// stopWatching() or the object goes; a second call starts over.
    void startWatching(Platform::Clock *clock);
    void stopWatching() { m_watch = TaskHandle(); }
    bool watching() const { return m_watch.isSet(); }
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
    /// A grant read or written here changed.
    void grantsChanged();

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
    SystemAudio m_audio;
    QString m_systemAudioGrant = QStringLiteral("unasked");
    TaskHandle m_watch;
};

} // namespace Velto
