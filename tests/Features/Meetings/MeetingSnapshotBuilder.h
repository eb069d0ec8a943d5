/*
 * Supplies application identifiers shared by the meeting tests and a builder that composes a
 * snapshot by hand, without any sensing. Each call changes the one snapshot held inside and
 * returns the builder, so calls chain. Lists grow by appending, so the order of calls is the order
 * in the snapshot.
 */
#pragma once

#include "Features/Meetings/MeetingSnapshot.h"

namespace Velto::Testing {

inline const QString zoom = QStringLiteral("us.zoom.xos");
inline const QString slack = QStringLiteral("com.tinyspeck.slackmacgap");
inline const QString whatsApp = QStringLiteral("net.whatsapp.WhatsApp");
inline const QString teams = QStringLiteral("com.microsoft.teams2");
inline const QString chrome = QStringLiteral("com.google.Chrome");
inline const QString firefox = QStringLiteral("org.mozilla.firefox");
inline const QString safari = QStringLiteral("com.apple.Safari");
inline const QString arc = QStringLiteral("company.thebrowser.Browser");
inline const QString meetRoom = QStringLiteral("meet.google.com/abc-defg-hij");

/// Builds one snapshot a line at a time: Snap(12).mic().app(zoom).in(zoom).
struct Snap {
    MeetingSnapshot s;

    explicit Snap(double now) { s.now = now; }
    Snap &mic(bool on = true)
    {
        s.micActive = on;
        return *this;
    }
    Snap &cam(bool on = true)
    {
        s.cameraActive = on;
        return *this;
    }
    Snap &front(const QString &id)
    {
        s.foregroundAppId = id;
        return *this;
    }
    Snap &app(const QString &id, bool active = false, QString name = {})
    {
        // Pids follow from the list's size: the first application gets 100, the second 101.
        // Processes count from 500 in the same way, so small snapshots never share a pid between
        // the two lists.
        s.apps.append(SensedApp{id, name.isEmpty() ? id : name, qint32(s.apps.size() + 100), active});
        return *this;
    }
    Snap &process(const QString &id, bool input, bool output)
    {
        s.processes.append(SensedProcess{qint32(s.processes.size() + 500), id, input, output});
        return *this;
    }
    Snap &in(const QString &id) { return process(id, true, false); }
    Snap &out(const QString &id) { return process(id, false, true); }
    Snap &inOut(const QString &id) { return process(id, true, true); }
    /// A room read in `browser`'s window from `address`.
    Snap &room(const QString &browser, const QString &address, bool focused = false)
    {
        // The address must be one that parses as a meeting room, since the result is dereferenced
        // below. The room gets pid 0, which matches no application built here.
        const auto parsed = MeetingURL::room(address);
        Q_ASSERT(parsed);
        s.rooms.append(
            SensedRoom{browser, MeetingCatalog::browserName(browser).value_or(browser), 0, *parsed, focused});
        return *this;
    }
    // Hands out a copy, so the builder can be extended afterwards without changing snapshots
    // already taken.
    operator MeetingSnapshot() const { return s; }
};

} // namespace Velto::Testing
