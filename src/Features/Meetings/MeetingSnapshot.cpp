#include "Features/Meetings/MeetingSnapshot.h"

namespace Velto {

QString describe(const MeetingSnapshot &snapshot)
{
    QSet<QString> running;
    for (const SensedApp &app : snapshot.apps)
        running.insert(app.appId);

    QStringList audio;
    for (const SensedProcess &process : snapshot.processes) {
        const QString owner = MeetingCatalog::owner(process.appId, running);
        QString text = owner;
        if (owner != process.appId)
            text += u'(' + process.appId + u')';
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
        + QStringLiteral(" front=") + snapshot.foregroundAppId.value_or(QStringLiteral("-"))
        + QStringLiteral(" audio=[") + audio.join(u' ') + QStringLiteral("] rooms=[") + rooms.join(u' ')
        + QStringLiteral("]");
}

} // namespace Velto
