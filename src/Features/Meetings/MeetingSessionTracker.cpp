/*
 * Gives the candidates of successive ticks a lasting identity. stabilize() first drops expired
 * sessions, then finds the candidate's key, merges the candidate into the session under that key
 * or starts one, and returns a new candidate built from the session. The session map is the only
 * state. A candidate without a source application or live evidence is returned unchanged and
 * leaves no session behind.
 */
#include "Features/Meetings/MeetingSessionTracker.h"

namespace Velto {

namespace {

// Evidence that something is actually happening; a room in a focused tab
// with none of it is offered on its own id and not tracked.
bool hasLiveEvidence(const MeetingEvidenceSet &evidence)
{
    for (auto e : {MeetingEvidence::audioProcess, MeetingEvidence::micActive, MeetingEvidence::cameraActive,
                   MeetingEvidence::twoWayAudio, MeetingEvidence::micDwell, MeetingEvidence::stillPlaying}) {
        if (evidence.count(e))
            return true;
    }
    return false;
}

QString mediaKey(const QString &appId)
{
    return QStringLiteral("browser:") + appId + QStringLiteral(":media");
}

} // namespace

// Native apps have one key each, "app:<id>"; browsers have one per room,
// "browser:<id>:room:<url>", or "browser:<id>:media" while no room is known.
std::optional<QString> MeetingSessionTracker::key(const MeetingCandidate &candidate, double now) const
{
    if (!candidate.sourceAppId)
        return std::nullopt;
    const QString &sourceApp = *candidate.sourceAppId;
    if (!MeetingCatalog::isBrowser(sourceApp))
        return QStringLiteral("app:") + sourceApp;
    if (candidate.url)
        return QStringLiteral("browser:") + sourceApp + QStringLiteral(":room:") + *candidate.url;

    // A browser that holds the microphone but shows no room continues its
    // latest recent session, room or not.
    const QString prefix = QStringLiteral("browser:") + sourceApp + u':';
    const Session *latest = nullptr;
    for (const Session &s : sessions) {
        // The prefix ends in a colon so that a browser "a.b" doesn't pick up the sessions of
        // "a.bc".
        if (s.key.startsWith(prefix) && now - s.lastActive <= sessionGap
            && (!latest || s.lastActive > latest->lastActive))
            latest = &s;
    }
    return latest ? latest->key : mediaKey(sourceApp);
}

std::optional<MeetingCandidate> MeetingSessionTracker::stabilize(const std::optional<MeetingCandidate> &candidate,
                                                                 const MeetingSnapshot &snapshot)
{
    const double now = snapshot.now;
    // Done before the key is looked up, and also without a candidate. A session last active at 100
    // survives a snapshot at 130 and is dropped at 130.5.
    sessions.removeIf([&](auto it) { return now - it.value().lastActive > sessionGap; });

    if (!candidate)
        return std::nullopt;
    const auto k = key(*candidate, now);
    if (!k || !hasLiveEvidence(candidate->evidence))
        return candidate;

    // The room has just become readable: the media session moves to the room's key with its id and
    // start intact. A room that already has a session keeps that one.
    if (candidate->url && candidate->sourceAppId && !sessions.contains(*k)) {
        const QString media = mediaKey(*candidate->sourceAppId);
        if (sessions.contains(media)) {
            Session promoted = sessions.take(media);
            promoted.key = *k;
            sessions.insert(*k, promoted);
        }
    }

    Session session;
    if (auto it = sessions.find(*k); it != sessions.end()) {
        session = *it;
        session.lastActive = now;
        // An unknown platform doesn't overwrite what an earlier tick recognised; a missing address
        // below is treated the same way, and evidence is only ever added.
        if (candidate->platform != MeetingPlatform::unknown) {
            session.platform = candidate->platform;
            session.appName = candidate->appName;
        }
        if (candidate->url)
            session.url = candidate->url;
        session.evidence.insert(candidate->evidence.begin(), candidate->evidence.end());
    } else {
        // The start is cut to whole seconds: 1234.9 gives ":1234". The id is not rebuilt on
        // promotion, so it may still contain the media key.
        session.id = QStringLiteral("meeting-session:") + *k + u':' + QString::number(static_cast<qint64>(now));
        session.key = *k;
        session.startedAt = now;
        session.lastActive = now;
        session.platform = candidate->platform;
        session.appName = candidate->appName;
        session.url = candidate->url;
        session.evidence = candidate->evidence;
    }
    // The session was edited as a copy, so it has to be written back.
    sessions.insert(*k, session);

    MeetingCandidate stable;
    stable.id = session.id;
    stable.platform = session.platform;
    stable.appName = session.appName;
    stable.url = session.url;
    stable.evidence = session.evidence;
    stable.startedAt = session.startedAt;
    stable.sourceAppId = candidate->sourceAppId;
    stable.suppressionID = session.id;
    return stable;
}

} // namespace Velto
