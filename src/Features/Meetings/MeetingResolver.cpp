/*
 * Turns a snapshot of processes, apps and browser rooms into one call candidate or none, trying
 * the sources from most to least specific and stopping at the first that fits. Audio is first
 * folded by owning application, and both the room check and the later audio-based choices read
 * that folded list. Three tables keyed by application id carry state from one resolve to the next:
 * microphone hold times, session ids and the last microphone use in a call. All ages are
 * differences between snapshot times, so one resolver has to be fed successive snapshots in time
 * order.
 */
#include "Features/Meetings/MeetingResolver.h"

#include <algorithm>

namespace Velto {

namespace AudioFolding {

QList<AppAudio> byApp(const QList<SensedProcess> &processes, const QList<SensedApp> &apps)
{
    // The ids of the running apps let the catalog decide which application a helper process
    // belongs to.
    QSet<QString> running;
    for (const SensedApp &app : apps)
        running.insert(app.appId);

    QList<AppAudio> folded;
    for (const SensedProcess &process : processes) {
        const QString owner = MeetingCatalog::owner(process.appId, running);
        if (MeetingCatalog::isSelf(owner))
            continue;
        auto it = std::find_if(folded.begin(), folded.end(), [&](const AppAudio &a) { return a.appId == owner; });
        if (it != folded.end()) {
            // Flags are only ever added: one process with input and another with output under the
            // same owner fold into one entry with both, which bestCallApp can then take as two-way
            // audio.
            it->input = it->input || process.input;
            it->output = it->output || process.output;
            continue;
        }
        // The owner's id is the name of last resort, kept when neither the catalog nor the app
        // list knows the application.
        QString name = owner;
        auto sensed = std::find_if(apps.begin(), apps.end(), [&](const SensedApp &a) { return a.appId == owner; });
        if (auto app = MeetingCatalog::app(owner)) {
            name = app->name;
        } else if (auto browser = MeetingCatalog::browserName(owner)) {
            // One catalog entry stands for several browsers here (Chromium
            // and Chrome): the running one's own name, when it has one.
            const bool ownName = sensed != apps.end() && !sensed->name.isEmpty() && sensed->name != owner;
            name = ownName ? sensed->name : *browser;
        } else if (sensed != apps.end()) {
            name = sensed->name;
        }
        folded.append(AppAudio{owner, name, process.input, process.output});
    }
    return folded;
}

} // namespace AudioFolding

namespace {

void addSensedDevices(MeetingEvidenceSet &evidence, const MeetingSnapshot &snapshot)
{
    if (snapshot.micActive)
        evidence.insert(MeetingEvidence::micActive);
    if (snapshot.cameraActive)
        evidence.insert(MeetingEvidence::cameraActive);
}

} // namespace

// Keeps the start of each unbroken microphone hold. It has to see every snapshot, since a missed
// release would join two holds into one.
void MeetingResolver::trackDwell(const QList<AppAudio> &audio, double now)
{
    QSet<QString> held;
    for (const AppAudio &a : audio) {
        if (a.input)
            held.insert(a.appId);
    }
    for (const QString &id : held) {
        // An existing start time is left alone; overwriting it each tick would keep the dwell at
        // zero.
        if (!micHeldSince.contains(id))
            micHeldSince.insert(id, now);
    }
    // Letting go of the microphone for a single snapshot drops the entry, so the dwell starts
    // again from nothing.
    micHeldSince.removeIf([&](auto it) { return !held.contains(it.key()); });
}

// Gives an application's call an id that survives short gaps. First seen at 100.7, the id ends in
// ":session:100"; seen again at 108 it is reused; seen next at 119, 11 seconds later, a new one
// ending in ":session:119" is made.
QString MeetingResolver::sessionID(const QString &key, const QString &prefix, double now)
{
    QString id;
    if (auto it = sessions.constFind(key); it != sessions.constEnd() && now - it->lastSeen <= sessionGap)
        id = it->id;
    else
        id = prefix + u':' + key + QStringLiteral(":session:") + QString::number(static_cast<qint64>(now));
    // Stored even when the id is reused, so the gap is measured from the last sighting and a long
    // call keeps its id.
    sessions.insert(key, Session{id, now});
    return id;
}

std::optional<SensedRoom> MeetingResolver::bestRoom(const QList<SensedRoom> &rooms)
{
    if (rooms.isEmpty())
        return std::nullopt;
    QList<SensedRoom> sorted = rooms;
    // Focus first, then Google Meet (a browser often keeps a stale tab of
    // another service open), then the browser's name for a steady choice.
    std::stable_sort(sorted.begin(), sorted.end(), [](const SensedRoom &a, const SensedRoom &b) {
        if (a.isFocused != b.isFocused)
            return a.isFocused;
        const bool aMeet = a.room.platform == MeetingPlatform::googleMeet;
        const bool bMeet = b.room.platform == MeetingPlatform::googleMeet;
        if (aMeet != bMeet)
            return aMeet;
        return a.appName < b.appName;
    });
    return sorted.first();
}

// The id comes from platform and room identity alone, so the same room gets the same id after any
// gap, unlike the session ids of the other audio-based calls.
MeetingCandidate MeetingResolver::candidate(const SensedRoom &room, const MeetingSnapshot &snapshot, bool hasInput)
{
    MeetingCandidate c;
    addSensedDevices(c.evidence, snapshot);
    c.evidence.insert(MeetingEvidence::browserURL);
    if (room.isFocused)
        c.evidence.insert(MeetingEvidence::foregroundApp);
    if (hasInput)
        c.evidence.insert(MeetingEvidence::audioProcess);
    c.id = rawValue(room.room.platform) + u':' + room.room.identity;
    c.platform = room.room.platform;
    c.appName = room.appName;
    c.url = room.room.identity;
    c.startedAt = snapshot.now;
    c.sourceAppId = room.appId;
    c.suppressionID = c.id;
    return c;
}

// Picks the call application with the best audio evidence. Apps marked weak in the catalog need
// more than a held microphone: sound both ways, or a long hold.
std::optional<std::pair<AppAudio, MeetingEvidence>> MeetingResolver::bestCallApp(const QList<AppAudio> &audio,
                                                                                 double now) const
{
    struct Choice {
        AppAudio entry;
        MeetingEvidence evidence;
        bool later;
    };
    QList<Choice> choices;
    for (const AppAudio &entry : audio) {
        const auto app = MeetingCatalog::app(entry.appId);
        if (!app)
            continue;
        if (entry.input && !app->weak) {
            choices.append({entry, MeetingEvidence::audioProcess, false});
        } else if (entry.input && entry.output) {
            choices.append({entry, MeetingEvidence::twoWayAudio, true});
        } else if (entry.input) {
            // With the microphone held since 100, this first passes at 125. An app with no
            // recorded start counts as held for 0 seconds.
            if (now - micHeldSince.value(entry.appId, now) >= dwellSeconds)
                choices.append({entry, MeetingEvidence::micDwell, true});
        } else if (entry.output) {
            // Output alone counts only for a while after the app was chosen with its microphone
            // on. If that was last at 1000, playback still qualifies at 1300 but not at 1301.
            if (auto it = lastMicInCall.constFind(entry.appId);
                it != lastMicInCall.constEnd() && now - *it <= stillPlayingSeconds)
                choices.append({entry, MeetingEvidence::stillPlaying, app->weak});
        }
    }
    if (choices.isEmpty())
        return std::nullopt;
    // Evidence marked later yields to the rest whatever the names; the name only settles ties, so
    // the choice doesn't depend on process order.
    std::stable_sort(choices.begin(), choices.end(), [](const Choice &a, const Choice &b) {
        if (a.later != b.later)
            return !a.later;
        return a.entry.appName < b.entry.appName;
    });
    return std::make_pair(choices.first().entry, choices.first().evidence);
}

std::optional<MeetingCandidate> MeetingResolver::resolve(const MeetingSnapshot &snapshot)
{
    const double now = snapshot.now;
    // Expired sessions are dropped here to keep the table small; sessionID checks the gap itself
    // as well.
    sessions.removeIf([&](auto it) { return now - it.value().lastSeen > sessionGap; });

    const QList<AppAudio> audio = AudioFolding::byApp(snapshot.processes, snapshot.apps);
    // Runs before any return, so hold times stay right even while a browser room is the one
    // chosen.
    trackDwell(audio, now);

    // A room in a browser: focused, or in a browser that holds the microphone.
    if (const auto room = bestRoom(snapshot.rooms)) {
        const bool hasInput = std::any_of(audio.begin(), audio.end(),
                                          [&](const AppAudio &a) { return a.appId == room->appId && a.input; });
        if (hasInput || room->isFocused)
            return candidate(*room, snapshot, hasInput);
    }

    // A browser holding the microphone without a readable room.
    QList<AppAudio> browsersWithInput;
    for (const AppAudio &a : audio) {
        if (a.input && MeetingCatalog::isBrowser(a.appId))
            browsersWithInput.append(a);
    }
    std::stable_sort(browsersWithInput.begin(), browsersWithInput.end(),
                     [](const AppAudio &a, const AppAudio &b) { return a.appName < b.appName; });
    if (!browsersWithInput.isEmpty()) {
        const AppAudio &entry = browsersWithInput.first();
        MeetingCandidate c;
        // Without a room there is no identity to build on, so the browser's session stands in for
        // the call.
        c.id = sessionID(entry.appId, QStringLiteral("browser"), now);
        c.platform = MeetingPlatform::unknown;
        c.appName = entry.appName;
        addSensedDevices(c.evidence, snapshot);
        c.evidence.insert(MeetingEvidence::audioProcess);
        if (snapshot.foregroundAppId == entry.appId)
            c.evidence.insert(MeetingEvidence::foregroundApp);
        c.startedAt = now;
        c.sourceAppId = entry.appId;
        c.suppressionID = c.id;
        return c;
    }

    // A call application, by its audio.
    if (const auto best = bestCallApp(audio, now)) {
        const auto &[entry, why] = *best;
        // The lookup can be dereferenced because bestCallApp skips applications the catalog
        // doesn't know.
        const MeetingCatalog::App app = *MeetingCatalog::app(entry.appId);
        // Written only with input on, so a call kept by playback alone can't renew its own 300
        // seconds.
        if (entry.input)
            lastMicInCall.insert(entry.appId, now);
        MeetingCandidate c;
        c.id = sessionID(entry.appId, QStringLiteral("app"), now);
        c.platform = app.platform;
        c.appName = app.name;
        addSensedDevices(c.evidence, snapshot);
        c.evidence.insert(MeetingEvidence::audioProcess);
        c.evidence.insert(MeetingEvidence::dedicatedApp);
        // For an app that isn't weak and holds the microphone this is audioProcess again, which
        // leaves the set unchanged.
        c.evidence.insert(why);
        if (snapshot.foregroundAppId == entry.appId)
            c.evidence.insert(MeetingEvidence::foregroundApp);
        c.startedAt = now;
        c.sourceAppId = entry.appId;
        c.suppressionID = c.id;
        return c;
    }

    // A call application in front with camera and microphone on, whose audio
    // the process list doesn't show.
    if (snapshot.micActive && snapshot.cameraActive && snapshot.foregroundAppId) {
        const QString &front = *snapshot.foregroundAppId;
        // The front app must also be marked active in the app list; the foreground id alone isn't
        // enough.
        const bool activeInApps = std::any_of(snapshot.apps.begin(), snapshot.apps.end(),
                                              [&](const SensedApp &a) { return a.appId == front && a.isActive; });
        if (activeInApps) {
            if (const auto app = MeetingCatalog::app(front)) {
                MeetingCandidate c;
                // No session time goes into this id, so it stays the same across gaps, but it
                // differs from the session id the app gets once its audio shows.
                c.id = QStringLiteral("app:") + front;
                c.platform = app->platform;
                c.appName = app->name;
                c.evidence = {MeetingEvidence::micActive, MeetingEvidence::cameraActive, MeetingEvidence::dedicatedApp,
                              MeetingEvidence::foregroundApp};
                c.startedAt = now;
                c.sourceAppId = front;
                c.suppressionID = c.id;
                return c;
            }
        }
    }
    return std::nullopt;
}

} // namespace Velto
