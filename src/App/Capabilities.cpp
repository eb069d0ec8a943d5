/*
 * Copies two switches and the system's version out of an environment object into a plain value,
 * and formats that value as one diagnostic line.
 */
#include "App/Capabilities.h"

#include "Platform/Environment.h"

namespace Velto {

bool Capabilities::switchOn(const Platform::Environment &environment, const QString &name)
{
    return environment.variable(name) == QStringLiteral("1");
}

Capabilities Capabilities::read(const Platform::Environment &environment)
{
    Capabilities c;
    c.m_forceLegacy = switchOn(environment, QStringLiteral("VELTO_FORCE_LEGACY"));
    c.m_sampleHistory = switchOn(environment, QStringLiteral("VELTO_SAMPLE_HISTORY"));
    const Platform::OsVersion os = environment.osVersion();
    c.m_osMajor = os.major;
    c.m_osMinor = os.minor;
    return c;
}

QString Capabilities::lineFor(const QString &system, int major, int minor, bool current, bool forced)
{
    const QString g = current ? QStringLiteral("true") : QStringLiteral("false");
    // The single last argument fills both %4 places, so glass and speech read alike. For "Linux",
    // 6, 8, not current and forced, the result is "Linux 6.8: glass false, on-device speech false
    // (forced legacy)".
    QString line = QStringLiteral("%1 %2.%3: glass %4, on-device speech %4").arg(system).arg(major).arg(minor).arg(g);
    if (forced)
        line += QStringLiteral(" (forced legacy)");
    return line;
}

QString Capabilities::line() const
{
    return lineFor(QStringLiteral("Linux"), m_osMajor, m_osMinor, current(), m_forceLegacy);
}

} // namespace Velto
