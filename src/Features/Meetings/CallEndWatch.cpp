/*
 * Judges tick by tick whether a recorded call has ended. CallLiveness::isLive reads one snapshot
 * for signs of audio, and observe takes such a verdict together with the resolver's candidate and
 * turns the time since the last live tick or sighting into a phase. A watch has to come from
 * begin, or have its call set, before observe does anything.
 */
#include "Features/Meetings/CallEndWatch.h"

#include "Features/Meetings/MeetingResolver.h"

#include <algorithm>
#include <cmath>

namespace Velto {

CallEndWatch CallEndWatch::begin(const MeetingCandidate &call, double now)
{
    CallEndWatch watch;
    watch.call = call;
    watch.lastSeen = now;
    watch.lastLive = now;
    return watch;
}

// One match is enough, so a call whose address changed still counts while its app stays the same.
// Two missing addresses or apps never match.
bool CallEndWatch::sameCall(const MeetingCandidate &a, const MeetingCandidate &b)
{
    if (a.suppressionID == b.suppressionID)
        return true;
    if (a.url && b.url && *a.url == *b.url)
        return true;
    return a.sourceAppId && b.sourceAppId && *a.sourceAppId == *b.sourceAppId;
}

bool CallEndWatch::observe(const std::optional<MeetingCandidate> &candidate, bool live, bool stops, double now)
{
    if (!call)
        return false;
    if (candidate && sameCall(*candidate, *call))
        lastSeen = now;

    if (live) {
        lastLive = now;
        if (!liveSince)
            liveSince = now;
        // Once set, armed stays set here; a silent tick only restarts the five-second stretch.
        if (now - *liveSince >= armSeconds)
            armed = true;
    } else {
        liveSince.reset();
    }

    Phase next;
    if (armed) {
        const double silent = now - lastLive;
        if (silent < graceSeconds)
            next = Phase::on();
        else if (kept || !stops)
            next = Phase::ended();
        else if (silent < stopSeconds)
            next = Phase::ending(static_cast<int>(std::ceil(stopSeconds - silent)));
        else
            next = Phase::stop();
    } else {
        // Never clearly live: only the resolver losing the call ends it.
        next = now - lastSeen >= unseenSeconds ? Phase::ended() : Phase::on();
    }
    const bool changed = next != phase;
    phase = next;
    return changed;
}

namespace CallLiveness {

bool isLive(const MeetingCandidate &call, const MeetingSnapshot &snapshot)
{
    // Without an app there is no audio entry to look for, so the call is taken as going on.
    if (!call.sourceAppId)
        return true;
    const QString &sourceApp = *call.sourceAppId;
    const QList<AppAudio> audio = AudioFolding::byApp(snapshot.processes, snapshot.apps);

    // A busy microphone the process list can't place may well be the call.
    const bool anyInput = std::any_of(audio.begin(), audio.end(), [](const AppAudio &a) { return a.input; });
    if (snapshot.micActive && !anyInput)
        return true;

    const auto entry =
        std::find_if(audio.begin(), audio.end(), [&](const AppAudio &a) { return a.appId == sourceApp; });
    if (entry == audio.end())
        return false;
    if (entry->input)
        return true;
    if (MeetingCatalog::isBrowser(sourceApp)) {
        // A browser plays all kinds of sound: its output counts only while
        // the call's room is still open in it.
        if (!call.url || !entry->output)
            return false;
        return std::any_of(snapshot.rooms.begin(), snapshot.rooms.end(),
                           [&](const SensedRoom &r) { return r.appId == sourceApp && r.room.identity == *call.url; });
    }
    return entry->output;
}

} // namespace CallLiveness

} // namespace Velto
