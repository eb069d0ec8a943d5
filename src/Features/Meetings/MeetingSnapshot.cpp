/*
 * Formats a snapshot as one log line. The watched applications serve twice: their identifiers let
 * a helper process be traced to its owner, and their names are preferred over the catalog's.
 */
#include "Features/Meetings/MeetingSnapshot.h"

namespace Velto {

namespace {

// The name the log gives an application: the one its window or desktop
// entry gave when it is among the watched ones, else the catalog's.
QString nameOf(const QString &appId, const QList<SensedApp> &apps)
{
    // A name equal to the identifier means that no display name was found, so the catalog is asked
    // instead.
    for (const SensedApp &app : apps)
        if (app.appId == appId && !app.name.isEmpty() && app.name != appId)
            return app.name;
    return MeetingCatalog::linuxName(appId);
}

} // namespace

QString describe(const MeetingSnapshot &snapshot)
{
    QSet<QString> running;
    for (const SensedApp &app : snapshot.apps)
        running.insert(app.appId);

    QStringList audio;
    for (const SensedProcess &process : snapshot.processes) {
        const QString owner = MeetingCatalog::owner(process.appId, running);
        QString text = nameOf(owner, snapshot.apps);
        // A helper process shows its owner first and itself in brackets, such as
        // "Owner(Helper)+in".
        if (owner != process.appId)
            text += u'(' + MeetingCatalog::linuxName(process.appId) + u')';
        if (process.input)
            text += QStringLiteral("+in");
        if (process.output)
            text += QStringLiteral("+out");
        audio.append(text);
    }

    QStringList rooms;
    for (const SensedRoom &room : snapshot.rooms) {
        // Only the room's host is printed, not its full address.
        rooms.append(room.room.host + u'(' + room.appName + (room.isFocused ? QStringLiteral(",focused") : QString())
                     + u')');
    }

    const auto onOff = [](bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); };
    // A snapshot with nothing in it prints "mic=off cam=off front=- audio=[] rooms=[]".
    return QStringLiteral("mic=") + onOff(snapshot.micActive) + QStringLiteral(" cam=") + onOff(snapshot.cameraActive)
           + QStringLiteral(" front=")
           + (snapshot.foregroundAppId ? nameOf(*snapshot.foregroundAppId, snapshot.apps) : QStringLiteral("-"))
           + QStringLiteral(" audio=[") + audio.join(u' ') + QStringLiteral("] rooms=[") + rooms.join(u' ')
           + QStringLiteral("]");
}

} // namespace Velto
