#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

namespace Velto {

namespace Platform {
class MicPermission;
}

/// The system permissions the first-run flow and the menu ask for. A
/// desktop session has no privacy panes of its own to open, so a request
/// for one is handed to whatever view listens (settingsRequested).
class Permissions : public QObject {
    Q_OBJECT
public:
    explicit Permissions(Platform::MicPermission *mic, QObject *parent = nullptr);

    /// Asks for the microphone while the user has not decided; otherwise
    /// asks for the microphone's settings.
    Q_INVOKABLE void requestMicrophone();
    /// Asks for the settings pane named `pane` ("Privacy_Accessibility").
    Q_INVOKABLE void openSettings(const QString &pane);

signals:
    void settingsRequested(const QString &pane);

private:
    Platform::MicPermission *m_mic = nullptr;
};

} // namespace Velto
