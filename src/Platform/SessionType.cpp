/*
 * Decides from desktop environment variables whether the session is Wayland and whether the
 * desktop is GNOME, trimming the values and comparing them without regard to case.
 */
#include "Platform/SessionType.h"

#include "Platform/Environment.h"

#include <QtCore/QStringList>

#include <algorithm>

namespace Velto::Platform {

bool isWaylandSession(const std::optional<QString> &sessionType, const std::optional<QString> &waylandDisplay)
{
    const QString type = sessionType.value_or(QString()).trimmed().toLower();
    if (type == QLatin1String("wayland"))
        return true;
    if (type == QLatin1String("x11"))
        return false;
    // Reached for an unset type and for other values such as "tty"; a non-empty WAYLAND_DISPLAY
    // then decides alone.
    return waylandDisplay && !waylandDisplay->isEmpty();
}

bool isWaylandSession(const Environment &environment)
{
    return isWaylandSession(environment.variable(QStringLiteral("XDG_SESSION_TYPE")),
                            environment.variable(QStringLiteral("WAYLAND_DISPLAY")));
}

bool isGnomeDesktop(const std::optional<QString> &currentDesktop)
{
    const QStringList names = currentDesktop.value_or(QString()).split(u':', Qt::SkipEmptyParts);
    // Whole entries are compared: "ubuntu:GNOME" matches, "GNOME-Classic" alone does not.
    return std::any_of(names.cbegin(), names.cend(), [](const QString &n) {
        return n.trimmed().compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0;
    });
}

} // namespace Velto::Platform
