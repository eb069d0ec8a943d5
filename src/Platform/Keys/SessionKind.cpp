#include "Platform/Keys/SessionKind.h"

#include "Platform/Environment.h"
#include "Platform/Keys/PortalChord.h"
#include "Platform/Keys/X11KeySource.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

namespace Velto::Platform::Keys {

bool isWaylandSession(const std::optional<QString> &sessionType, const std::optional<QString> &waylandDisplay)
{
    const QString type = sessionType.value_or(QString()).trimmed().toLower();
    if (type == QLatin1String("wayland"))
        return true;
    if (type == QLatin1String("x11"))
        return false;
    return waylandDisplay && !waylandDisplay->isEmpty();
}

bool isWaylandSession(const Environment &environment)
{
    return isWaylandSession(environment.variable(QStringLiteral("XDG_SESSION_TYPE")),
                            environment.variable(QStringLiteral("WAYLAND_DISPLAY")));
}

std::unique_ptr<KeySource> systemKeySource(const Environment &environment)
{
    if (isWaylandSession(environment))
        return std::make_unique<WaylandKeySource>();
    return std::make_unique<X11KeySource>();
}

bool openKeyboardSettings()
{
    // Fixed programs and arguments, no shell: the first desktop's panel found wins.
    const std::pair<const char *, const char *> panels[] = {
        {"gnome-control-center", "keyboard"},
        {"systemsettings", "kcm_keyboard"},
        {"xfce4-keyboard-settings", nullptr},
    };
    for (const auto &[program, argument] : panels) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program));
        if (path.isEmpty())
            continue;
        QStringList args;
        if (argument)
            args << QString::fromLatin1(argument);
        if (QProcess::startDetached(path, args))
            return true;
    }
    return false;
}

} // namespace Velto::Platform::Keys
