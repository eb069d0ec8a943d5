#pragma once

#include <QtCore/QMap>
#include <QtCore/QString>

#include <optional>

namespace Velto::Platform {

/// How an input device is connected.
enum class InputTransport { builtIn, bluetooth, usb, virtual_, continuity, airPlay, other };

/// The raw word of a transport, equal to its case name ("builtIn", "virtual").
QString transportName(InputTransport transport);
/// The transport for an unknown word is none.
std::optional<InputTransport> transportFromName(const QString &name);

/// The transport of a sound-server source, from its properties
/// ("device.api", "device.bus", "device.class", "device.form_factor").
InputTransport transportFromProperties(const QMap<QString, QString> &properties);

/// The default input device.
struct InputDevice {
    QString uid;
    QString name;
    int sampleRate = 0;
    InputTransport transport = InputTransport::other;

    /// "<name> (<transport>, <rate> Hz)", as written to logs.
    QString line() const;
    bool operator==(const InputDevice &) const = default;
};

/// The device a sound-server source describes: its name is the stable uid
/// ("device-<index>" without one), its description the display name
/// ("Microphone" without one).
InputDevice inputDeviceFromSource(const QString &sourceName, const QString &description, quint32 index, int sampleRate,
                                  const QMap<QString, QString> &properties);

/// Reads the current default input device.
class InputDeviceReader {
public:
    virtual ~InputDeviceReader() = default;
    virtual std::optional<InputDevice> currentInput() = 0;
};

} // namespace Velto::Platform
