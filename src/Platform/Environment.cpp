/*
 * Answers questions about the running process from Qt's own calls, asked afresh each time, with no
 * state kept here.
 */
#include "Platform/Environment.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSysInfo>
#include <QtCore/QVersionNumber>

namespace Velto::Platform {

std::optional<QString> ProcessEnvironment::variable(const QString &name) const
{
    const QByteArray key = name.toLocal8Bit();
    // Asked first so that a variable set to nothing comes back as an empty string, and nullopt
    // means unset only.
    if (!qEnvironmentVariableIsSet(key.constData()))
        return std::nullopt;
    return qEnvironmentVariable(key.constData());
}

QStringList ProcessEnvironment::arguments() const
{
    return QCoreApplication::arguments();
}

OsVersion ProcessEnvironment::osVersion() const
{
    // The kernel's version: it is what every Linux system has in common.
    const QVersionNumber v = QVersionNumber::fromString(QSysInfo::kernelVersion());
    return OsVersion{QSysInfo::prettyProductName(), v.majorVersion(), v.minorVersion(), v.microVersion()};
}

} // namespace Velto::Platform
