/*
 * Merges the audio reading, the caller's application list, browser documents and window titles
 * into one snapshot. snapshot() and snapshotAtHand() differ in where the audio reading comes from
 * and in whether browsers may be probed; both end in build(). The static helpers prepare the list
 * build() is given: watchedApps() makes it, and addTitles() then fills in the titles that build()
 * falls back on for rooms. What is kept from one reading to the next is the set of own process
 * ids, guarded by the lock.
 */
#include "Features/Meetings/MeetingSensing.h"

#include "Platform/Accessibility/BrowserWindows.h"
#include "Platform/Accessibility/WindowTexts.h"
#include "Platform/Apps/AppAliases.h"
#include "Platform/Audio/MeetingSensors.h"

#include <algorithm>

namespace Velto {

MeetingSensing::MeetingSensing(Platform::MeetingSensors &audio, Platform::Processes::ProcessTree processes,
                               Platform::Accessibility::BrowserWindows &browsers, Clock clock)
    : m_audio(audio), m_processes(std::move(processes)), m_browsers(browsers), m_clock(std::move(clock))
{
    // An empty std::function throws when called, so an unset clock becomes the steady one, which
    // never runs backwards. The member is tested because the parameter has already been moved
    // from.
    if (!m_clock)
        m_clock = [] { return std::chrono::steady_clock::now(); };
}

QSet<qint32> MeetingSensing::ownPIDs()
{
    // Held through the rescan too, so two threads can't both refresh the set, and the returned
    // copy is made before the lock is released.
    std::lock_guard g(m_lock);
    const auto at = m_clock();
    // A set worked out at 10 s still serves a call at 15 s; one at 15.1 s works it out again. A
    // child started in between is missing from the set until then.
    if (!m_selfPIDsAt || at - *m_selfPIDsAt > std::chrono::seconds(5)) {
        m_selfPIDs = Platform::Processes::ProcessTree::descendants(m_processes.parentMap(), m_processes.selfPid());
        m_selfPIDsAt = at;
    }
    return m_selfPIDs;
}

MeetingSnapshot MeetingSensing::snapshot(const QList<SensedApp> &apps, const std::optional<QString> &foreground,
                                         bool probeBrowsers, double now)
{
    return build(m_audio.reading(), apps, foreground, probeBrowsers, now);
}

std::optional<MeetingSnapshot> MeetingSensing::snapshotAtHand(const QList<SensedApp> &apps,
                                                              const std::optional<QString> &foreground,
                                                              bool probeBrowsers, double now)
{
    // The camera's check scans every process's descriptors where a video
    // device exists: that waits on the worker, off the main thread.
    if (probeBrowsers || m_processes.hasVideoDevice())
        return std::nullopt;
    const auto audio = m_audio.readingAtHand();
    if (!audio)
        return std::nullopt;
    // Probing was ruled out above, so rooms can come only from the window titles here.
    return build(*audio, apps, foreground, false, now);
}

MeetingSnapshot MeetingSensing::build(const Platform::MeetingSensors::Reading &audio, const QList<SensedApp> &apps,
                                      const std::optional<QString> &foreground, bool probeBrowsers, double now)
{
    const QSet<qint32> own = ownPIDs();
    const std::vector<SensedProcess> &all = audio.processes;

    // Asked of the full list, because the loop below leaves our own processes out of the snapshot.
    const bool weHoldInput =
        std::any_of(all.begin(), all.end(), [&](const SensedProcess &p) { return p.input && own.contains(p.pid); });
    QSet<QString> running;
    for (const SensedApp &app : apps)
        running.insert(app.appId);

    MeetingSnapshot s;
    for (const SensedProcess &p : all) {
        // The process tree catches our descendants whatever their identifier; the owner check
        // catches a process of this application that is outside that tree.
        if (own.contains(p.pid) || MeetingCatalog::isSelf(MeetingCatalog::owner(p.appId, {})))
            continue;
        // Output alone says little: only a known application's sound counts.
        if (!p.input && !MeetingCatalog::known().contains(MeetingCatalog::owner(p.appId, running)))
            continue;
        s.processes.push_back(p);
    }
    const bool othersHoldInput =
        std::any_of(s.processes.cbegin(), s.processes.cend(), [](const SensedProcess &p) { return p.input; });
    // With the default input running, this is false only when we hold an input and no listed
    // process does. If nobody in the list holds one, the microphone still counts as active: the
    // user of it is simply not known.
    s.micActive = audio.defaultInputRunning && (othersHoldInput || !weHoldInput);

    if (probeBrowsers) {
        for (const SensedApp &app : apps) {
            const auto browserName = MeetingCatalog::browserName(app.appId);
            if (!browserName || own.contains(app.pid))
                continue;
            // Each address handed to the callback overwrites the room, so one that is no meeting
            // leaves it empty; the callback's result tells whether a room was found.
            std::optional<MeetingRoom> room;
            m_browsers.firstDocument(app.pid, [&](const QString &address) {
                room = MeetingURL::room(address);
                return room.has_value();
            });
            // The browser as it is called here (its own name), the
            // catalog's short name without one.
            if (room)
                s.rooms.push_back(SensedRoom{app.appId,
                                             app.name.isEmpty() || app.name == app.appId ? *browserName : app.name,
                                             app.pid, *room, app.isActive});
        }
    }
    // A browser that records, whose room the accessibility bus didn't give:
    // its window titles may show the call's page (the active tab's).
    for (const SensedApp &app : apps) {
        if (!MeetingCatalog::isBrowser(app.appId) || own.contains(app.pid) || app.titles.isEmpty())
            continue;
        // The recording process may be a helper with an identifier of its own, so it is matched to
        // the browser through its owner.
        const bool records = std::any_of(s.processes.cbegin(), s.processes.cend(), [&](const SensedProcess &p) {
            return p.input && MeetingCatalog::owner(p.appId, running) == app.appId;
        });
        const bool hasRoom =
            std::any_of(s.rooms.cbegin(), s.rooms.cend(), [&](const SensedRoom &r) { return r.appId == app.appId; });
        // Titles are a fallback: a browser that isn't recording may just show an old call page,
        // and one with a room already must not be listed twice.
        if (!records || hasRoom)
            continue;
        for (const QString &title : app.titles) {
            if (const auto room = MeetingURL::roomFromTitle(title)) {
                s.rooms.push_back(SensedRoom{app.appId, app.name, app.pid, *room, app.isActive});
                break;
            }
        }
    }
    s.cameraActive = m_processes.cameraInUse();
    s.foregroundAppId = foreground;
    s.apps = apps;
    s.now = now;
    return s;
}

std::optional<QString> MeetingSensing::frontIdentifier(const std::optional<Platform::Accessibility::Frontmost> &front)
{
    // Without an alias the application's own identifier is used, so a front application unknown to
    // the table still gets one.
    if (!front || front->appId.isEmpty())
        return std::nullopt;
    return Platform::Apps::meetingIdFor(front->appId).value_or(front->appId);
}

QList<SensedApp> MeetingSensing::watchedApps(const QList<Platform::Processes::RunningApp> &running,
                                             const std::optional<Platform::Accessibility::Frontmost> &front,
                                             const OwnName &ownName)
{
    const QString frontId = frontIdentifier(front).value_or(QString());
    auto displayName = [](const QString &id, const QString &fallback) {
        if (auto app = MeetingCatalog::app(id))
            return app->name;
        if (auto browser = MeetingCatalog::browserName(id))
            return *browser;
        return fallback.isEmpty() ? id : fallback;
    };
    QList<SensedApp> out;
    bool frontListed = false;
    for (const auto &app : running) {
        if (!MeetingCatalog::known().contains(app.appId) || MeetingCatalog::isSelf(app.appId))
            continue;
        // An active row implies that `front` has a value, since frontId is empty without it; the
        // lines below rely on this to read the front process id.
        const bool active = !frontId.isEmpty() && app.appId == frontId;
        frontListed = frontListed || active;
        // A browser or call app may run several processes; the one that owns the front window wins
        // when its id is known.
        const qint32 pid = active && front->pid > 0 ? front->pid : app.pid;
        QString name = displayName(app.appId, app.name);
        if (MeetingCatalog::isBrowser(app.appId) && ownName)
            if (const QString own = ownName(app); !own.isEmpty())
                name = own;
        out.push_back(SensedApp{app.appId, name, pid, active});
    }
    // A front application outside the catalog is added as well, but only with a real process id.
    // Its name falls back from the window's name to its entry, then to the identifier.
    if (!frontListed && !frontId.isEmpty() && !MeetingCatalog::isSelf(frontId) && front->pid > 0)
        out.push_back(SensedApp{frontId, displayName(frontId, front->name.isEmpty() ? front->entry : front->name),
                                front->pid, true});
    return out;
}

void MeetingSensing::addTitles(QList<SensedApp> &apps, const QList<Platform::Accessibility::DesktopWindow> &windows)
{
    for (SensedApp &app : apps) {
        if (!MeetingCatalog::isBrowser(app.appId))
            continue;
        for (const auto &window : windows) {
            if (!window.ordinary || window.title.isEmpty())
                continue;
            // The check for a positive id keeps an application without a process id from matching
            // windows that have none either.
            const bool its = (app.pid > 0 && window.pid == app.pid)
                             || (window.app && Platform::Apps::meetingIdFor(*window.app) == app.appId);
            // Several windows can share a title, and one may match by both process and alias; each
            // title is kept once.
            if (its && !app.titles.contains(window.title))
                app.titles << window.title;
        }
    }
}

} // namespace Velto
