/*
 * Turns a sound server's description of a source into an InputDevice and gives its transport a
 * word that can be written out and read back. inputDeviceFromSource() fills the record and leaves
 * the transport to transportFromProperties(), which sorts the source by its device properties.
 * Both name lookups walk one table, so a word from transportName() reads back as the same
 * transport. Nothing is kept between calls.
 */
#include "Platform/Audio/InputDevice.h"

#include <array>
#include <utility>

namespace Velto::Platform {

namespace {
constexpr std::array<std::pair<InputTransport, const char *>, 7> names{{
    {InputTransport::builtIn, "builtIn"},
    {InputTransport::bluetooth, "bluetooth"},
    {InputTransport::usb, "usb"},
    {InputTransport::virtual_, "virtual"},
    {InputTransport::continuity, "continuity"},
    {InputTransport::airPlay, "airPlay"},
    {InputTransport::other, "other"},
}};
} // namespace

QString transportName(InputTransport transport)
{
    for (const auto &[t, n] : names)
        if (t == transport)
            return QString::fromLatin1(n);
    return QStringLiteral("other");
}

std::optional<InputTransport> transportFromName(const QString &name)
{
    for (const auto &[t, n] : names)
        if (name == QLatin1String(n))
            return t;
    return std::nullopt;
}

InputTransport transportFromProperties(const QMap<QString, QString> &p)
{
    // The first match below wins, so the order matters: a monitor of a USB card has class
    // "monitor" and bus "usb" and must come out as virtual_, not usb. A missing property reads as
    // an empty string and matches none of the tests.
    const QString api = p.value(QStringLiteral("device.api"));
    const QString bus = p.value(QStringLiteral("device.bus"));
    const QString cls = p.value(QStringLiteral("device.class"));
    if (api.startsWith(QLatin1String("bluez")) || bus == QLatin1String("bluetooth"))
        return InputTransport::bluetooth;
    // Monitors of outputs, filter chains and other software sources.
    if (cls == QLatin1String("monitor") || cls == QLatin1String("filter") || cls == QLatin1String("abstract"))
        return InputTransport::virtual_;
    if (bus == QLatin1String("usb") || bus == QLatin1String("firewire"))
        return InputTransport::usb;
    // A laptop's own microphone hangs off the PCI audio controller.
    if (bus == QLatin1String("pci") || p.value(QStringLiteral("device.form_factor")) == QLatin1String("internal"))
        return InputTransport::builtIn;
    return InputTransport::other;
}

InputDevice inputDeviceFromSource(const QString &sourceName, const QString &description, quint32 index, int sampleRate,
                                  const QMap<QString, QString> &properties)
{
    InputDevice d;
    d.uid = sourceName.isEmpty() ? QStringLiteral("device-%1").arg(index) : sourceName;
    d.name = description.isEmpty() ? QStringLiteral("Microphone") : description;
    d.sampleRate = sampleRate;
    d.transport = transportFromProperties(properties);
    return d;
}

QString InputDevice::line() const
{
    // A device named "Mic" on USB at 48000 gives "Mic (usb, 48000 Hz)".
    return QStringLiteral("%1 (%2, %3 Hz)").arg(name, transportName(transport)).arg(sampleRate);
}

} // namespace Velto::Platform
