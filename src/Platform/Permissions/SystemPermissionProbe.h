#pragma once

#include "Platform/Permissions/PermissionProbe.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <memory>
#include <optional>

class QDBusPendingCallWatcher;

namespace Velto::Platform {

class ScreenGrabber;
namespace Keys {
class KeyPoster;
class KeySource;
} // namespace Keys

/// The Linux meaning of each permission:
/// - microphone: the sound server offers a capture source, watched through
///   the server's change events (there is no per-application grant);
/// - accessibility: `org.a11y.Status` IsEnabled is on; its request switches
///   IsEnabled and the desktop's toolkit setting on, reads the switch back
///   and says why when it does not hold (watching keys needs none of it);
/// - system audio: the sound server offers a monitor of an output, which
///   can be captured without asking;
/// - post events: XTest is there; screen recording: grabs need no question.
/// The sound server is reached from its own thread and D-Bus asynchronously,
/// so no read waits on either.
class SystemPermissionProbe final : public PermissionProbe {
    Q_OBJECT
public:
    SystemPermissionProbe(Keys::KeySource *keys, Keys::KeyPoster *poster, ScreenGrabber *grabber,
                          QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~SystemPermissionProbe() override;

    bool microphone() const override;
    bool accessibility() const override;
    bool postEvents() const override;
    bool screenRecording() const override;
    bool systemAudio() const override;
    bool requestMicrophone() override;
    void requestAccessibility() override;
    QString accessibilityProblem() const override { return m_problem; }
    bool openSettings(Pane pane) override;

    /// The accessibility switch as last heard.
    bool accessibilityBusOn() const { return m_a11yOn; }

    /// What the Accessibility row says when a request did not hold. Nothing
    /// answers for the accessibility bus: with at-spi2-core `installed` only
    /// its bus isn't running in this session; `typesWithout`: words still
    /// go in by keys.
    static QString noBusText(bool installed, bool typesWithout);
    /// The same for this computer and session.
    QString noBusText() const;
    /// Whether at-spi2-core can start its bus here: its D-Bus service is installed.
    static bool atspiInstalled();
    static QString refusedText(const QString &why);
    static QString resetText();

private slots:
    void onProperties(const QDBusMessage &signal);

private:
    void readSwitch();
    void setSwitch(bool on);
    void setProblem(const QString &problem);
    void readBack();
    /// Asks the accessibility bus for its switch; the answer comes to the watcher.
    QDBusPendingCallWatcher *askSwitch();
    void sourcesChanged();

    struct SourceWatch;
    Keys::KeySource *m_keys = nullptr;
    Keys::KeyPoster *m_poster = nullptr;
    ScreenGrabber *m_grabber = nullptr;
    QDBusConnection m_bus;
    std::shared_ptr<SourceWatch> m_sources;
    bool m_a11yOn = false;
    bool m_asked = false; // the user asked for accessibility in this run
    QString m_problem;
    bool m_microphone = false;
    bool m_systemAudio = false;
    mutable std::optional<bool> m_canPost;
};

} // namespace Velto::Platform
