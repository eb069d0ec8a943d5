/*
 * Turns four environment variables into one session value, picks a Qt platform from it and puts
 * that choice in the environment. The decision looks only at the value passed in. Only the last
 * two functions change the environment.
 */
#include "Platform/Windows/WindowingChoice.h"

#include <QtCore/QtGlobal>

namespace Velto::Platform {

namespace {
std::optional<QString> variable(const char *name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

bool given(const std::optional<QString> &value)
{
    // A variable that is set but blank counts as absent.
    return value && !value->trimmed().isEmpty();
}
} // namespace

WindowingSession WindowingSession::current()
{
    return {variable("QT_QPA_PLATFORM"), variable("XDG_SESSION_TYPE"), variable("WAYLAND_DISPLAY"),
            variable("DISPLAY")};
}

std::optional<QByteArray> chosenQtPlatform(const WindowingSession &session)
{
    if (given(session.qtPlatform))
        return std::nullopt;
    const QString type = session.sessionType.value_or(QString()).trimmed().toLower();
    // An X11 session with a stray WAYLAND_DISPLAY (a nested compositor) is
    // Qt's to handle: it chooses xcb there anyway.
    if (type == QLatin1String("x11") || !given(session.waylandDisplay) || !given(session.display))
        return std::nullopt;
    return QByteArrayLiteral("xcb;wayland");
}

bool applyQtPlatform(const WindowingSession &session)
{
    const std::optional<QByteArray> platform = chosenQtPlatform(session);
    if (!platform)
        return false;
    qputenv("QT_QPA_PLATFORM", *platform);
    return true;
}

void forgetQtPlatform()
{
    // This removes whatever value is there, so call it only after applyQtPlatform() returned true;
    // otherwise a platform the user chose is lost.
    qunsetenv("QT_QPA_PLATFORM");
}

} // namespace Velto::Platform
