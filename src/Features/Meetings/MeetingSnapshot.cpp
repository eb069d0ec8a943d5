#include "Features/Meetings/MeetingSnapshot.h"

namespace Velto {

QString describe(const MeetingSnapshot &snapshot)
{
    QSet<QString> running;
    for (const SensedApp &app : snapshot.apps)
        running.insert(app.bundleID);

    QStringList audio;
    for (const SensedProcess &process : snapshot.processes) {
        const QString owner = MeetingCatalog::owner(process.bundleID, running);
        QString text = owner;
        if (owner != process.bundleID)
            text += u'(' + process.bundleID + u')';
        if (process.input)
            text += QStringLiteral("+in");
        if (process.output)
            text += QStringLiteral("+out");
        audio.append(text);
    }

    QStringList rooms;
    for (const SensedRoom &room : snapshot.rooms) {
        rooms.append(room.room.host + u'(' + room.appName + (room.isFocused ? QStringLiteral(",focused") : QString())
                     + u')');
    }

    const auto onOff = [](bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); };
    return QStringLiteral("mic=") + onOff(snapshot.micActive) + QStringLiteral(" cam=") + onOff(snapshot.cameraActive)
        + QStringLiteral(" front=") + snapshot.foregroundBundleID.value_or(QStringLiteral("-"))
        + QStringLiteral(" audio=[") + audio.join(u' ') + QStringLiteral("] rooms=[") + rooms.join(u' ')
        + QStringLiteral("]");
}

} // namespace Velto
