#pragma once

#include "Core/Async/Tasks.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <QtCore/QList>

#include <functional>
#include <memory>
#include <utility>

namespace Velto {

namespace Platform {
class Clock;
class MicPermission;
class PermissionProbe;
class UserDefaults;
} // namespace Platform

/// The permissions the app needs (microphone, accessibility, posting keys,
/// screen grabs, system audio) as this holder last read them, and the ways
/// to ask for them. Each holder makes its own; holders agree because they
/// read the same probe and the same remembered system-audio grant. The
/// settings panes that grant them elsewhere become the desktop's own
/// settings here: a request opens the matching panel, and where no settings
/// program could be started `help` says what to do by hand.
class Permissions : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString help READ help NOTIFY helpChanged)
    Q_PROPERTY(bool microphone READ microphone NOTIFY grantsChanged)
    Q_PROPERTY(bool accessibility READ accessibility NOTIFY grantsChanged)
    Q_PROPERTY(QString accessibilityProblem READ accessibilityProblem NOTIFY grantsChanged)
    Q_PROPERTY(bool postEvents READ postEvents NOTIFY grantsChanged)
    Q_PROPERTY(bool screenRecording READ screenRecording NOTIFY grantsChanged)
    Q_PROPERTY(QString systemAudioGrant READ systemAudioGrant NOTIFY grantsChanged)
    Q_PROPERTY(bool systemAudio READ systemAudio NOTIFY grantsChanged)
    Q_PROPERTY(bool allDone READ allDone NOTIFY grantsChanged)
public:
    enum class Panel { microphone, accessibility };
    /// Opens a panel of the desktop's settings; false when none started.
    using Opener = std::function<bool(Panel)>;

    /// The reads of a holder built over a microphone permission alone; unset
    /// checks read false.
    struct Checks {
        std::function<bool()> accessibility;
        std::function<bool()> postEvents;
        std::function<bool()> screenRecording;
        std::function<bool()> systemAudio;
    };

    /// The remembered system-audio grant (the user default
    /// "systemAudioGrant": "unasked", "asked", "allowed" or "denied") and
    /// the tap's own question, which proves the tap can be opened.
    struct SystemAudio {
        Platform::UserDefaults *defaults = nullptr;
        std::function<QCoro::Task<>()> ask;
    };

    /// Reads everything through `probe`, which must outlive this.
    Permissions(Platform::PermissionProbe *probe, SystemAudio audio, QObject *parent = nullptr);
    /// The same, with the system-audio grant kept by this holder alone.
    explicit Permissions(Platform::PermissionProbe *probe, QObject *parent = nullptr);
    /// Reads the microphone from `mic` and the rest from setChecks();
    /// `opener` defaults to the desktop's settings programs.
    explicit Permissions(Platform::MicPermission *mic, Opener opener = {}, QObject *parent = nullptr);
    ~Permissions() override;

    /// Asks for the microphone where the system asks; otherwise looks again
    /// and opens the microphone's settings.
    Q_INVOKABLE void requestMicrophone();
    /// Switches reading other applications on; the watch or the next
    /// refresh() picks up the outcome.
    Q_INVOKABLE void requestAccessibility();
    /// requestAccessibility(), then the accessibility settings.
    Q_INVOKABLE void openAccessibility();
    /// Opens the settings for `pane` ("Privacy_Microphone",
    /// "Privacy_Accessibility", "Privacy_AudioCapture"); false when only
    /// `help` can be offered.
    Q_INVOKABLE bool openSettings(const QString &pane);

    void setChecks(Checks checks);
    void setSystemAudio(SystemAudio access) { m_audio = std::move(access); }
    /// Opens the settings for capturing audio; a grant never asked becomes
    /// "asked".
    Q_INVOKABLE void openSystemAudio();
    /// Asks for system audio once: a grant already asked only opens the
    /// settings; otherwise it becomes "asked" and the tap asks.
    Q_INVOKABLE void requestSystemAudio();
    /// The grant as last read or written here.
    QString systemAudioGrant() const { return m_systemAudioGrant; }
    /// This computer's sound can be captured (the sound server offers a
    /// monitor source), as last read by refresh(), whatever the grant says.
    bool systemAudio() const { return m_systemAudio; }
    /// Looks at screen grabs again; where they cannot be allowed from here
    /// `help` says what to do.
    Q_INVOKABLE void requestScreenCapture();
    /// As last read by refresh(); all false before the first one.
    bool microphone() const { return m_microphone; }
    bool accessibility() const { return m_accessibility; }
    /// Why asking for Accessibility left it off, as last read (empty once it
    /// holds or while nothing was asked); `help` says it too.
    QString accessibilityProblem() const { return m_accessibilityProblem; }
    bool postEvents() const { return m_postEvents; }
    bool screenRecording() const { return m_screenRecording; }
    /// The microphone and Accessibility granted, system audio at least asked.
    bool allDone() const;
    /// The microphone granted, words can be typed (Accessibility granted, or
    /// keys can be posted without it), system audio at least asked: the
    /// first run goes on, while Settings still marks what is missing.
    bool enoughToStart() const;

    /// Re-reads the grants now and then every second on `clock`, until
    /// stopWatching() or the object goes; a second call starts over.
    void startWatching(Platform::Clock *clock);
    void stopWatching() { m_watch = TaskHandle(); }
    bool watching() const { return m_watch.isSet(); }
    /// Re-reads every grant (microphone, accessibility, event posting,
    /// screen recording, system audio); tells only what changed.
    Q_INVOKABLE void refresh();
    /// The grants by name, in the order the service lists them:
    /// "microphone", "accessibility", "postEvents", "screenRecording".
    QList<std::pair<QString, bool>> asDictionary() const;

    /// What to do by hand after a request no settings program could
    /// answer; empty otherwise.
    QString help() const { return m_help; }

signals:
    void helpChanged();
    /// A grant read or written here changed.
    void grantsChanged();

private:
    void setHelp(const QString &help);
    void setGrant(const QString &grant);

    class MicOnlyProbe;
    std::unique_ptr<MicOnlyProbe> m_ownProbe;
    Platform::PermissionProbe *m_probe = nullptr;
    QString m_help;
    bool m_microphone = false;
    bool m_accessibility = false;
    QString m_accessibilityProblem;
    bool m_postEvents = false;
    bool m_screenRecording = false;
    bool m_systemAudio = false;
    SystemAudio m_audio;
    QString m_systemAudioGrant = QStringLiteral("unasked");
    TaskHandle m_watch;
};

} // namespace Velto
