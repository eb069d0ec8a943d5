#include "Features/Meetings/CallPromptPolicy.h"

#include <limits>

namespace Velto {

bool CallPromptPolicy::Decision::offerable() const
{
    return reason == Reason::eligible || reason == Reason::visible || reason == Reason::timedOut
           || reason == Reason::dismissed;
}

QString CallPromptPolicy::name(Action action)
{
    switch (action) {
    case Action::show: return QStringLiteral("show");
    case Action::hide: return QStringLiteral("hide");
    case Action::none: return QStringLiteral("none");
    }
    return {};
}

QString CallPromptPolicy::name(Reason reason)
{
    switch (reason) {
    case Reason::eligible: return QStringLiteral("eligible");
    case Reason::noCandidate: return QStringLiteral("noCandidate");
    case Reason::disabled: return QStringLiteral("disabled");
    case Reason::recording: return QStringLiteral("recording");
    case Reason::visible: return QStringLiteral("visible");
    case Reason::pending: return QStringLiteral("pending");
    case Reason::timedOut: return QStringLiteral("timedOut");
    case Reason::dismissed: return QStringLiteral("dismissed");
    case Reason::recorded: return QStringLiteral("recorded");
    }
    return {};
}

void CallPromptPolicy::clearPending()
{
    pendingID.reset();
    pendingSince.reset();
}

void CallPromptPolicy::clearVisible(const MeetingCandidate &candidate)
{
    if (visibleID == candidate.id)
        visibleID.reset();
}

CallPromptPolicy::Decision CallPromptPolicy::evaluate(const std::optional<MeetingCandidate> &candidate, bool enabled,
                                                      bool recording, double now)
{
    timedOut.removeIf([&](auto it) { return !(it.value() > now); });
    const auto stale = [&](auto it) { return now - it.value() > roomMemorySeconds; };
    dismissedRooms.removeIf(stale);
    recordedRooms.removeIf(stale);

    // A dismissed or recorded room stays held back while it keeps being seen.
    if (candidate && candidate->url) {
        if (auto it = dismissedRooms.find(*candidate->url); it != dismissedRooms.end())
            *it = now;
        if (auto it = recordedRooms.find(*candidate->url); it != recordedRooms.end())
            *it = now;
    }

    const Action hideOrNone = visibleID ? Action::hide : Action::none;
    const auto heldBack = [&](Action action, Reason reason, std::optional<MeetingCandidate> shown) {
        clearPending();
        return Decision{action, std::move(shown), reason};
    };

    if (!enabled)
        return heldBack(hideOrNone, Reason::disabled, std::nullopt);
    if (recording)
        return heldBack(hideOrNone, Reason::recording, candidate);
    if (!candidate)
        return heldBack(hideOrNone, Reason::noCandidate, std::nullopt);

    const MeetingCandidate &c = *candidate;
    const auto roomIn = [&](const QHash<QString, double> &rooms) { return c.url && rooms.contains(*c.url); };
    if (dismissed.contains(c.suppressionID) || roomIn(dismissedRooms))
        return heldBack(hideOrNone, Reason::dismissed, c);
    if (recorded.contains(c.suppressionID) || roomIn(recordedRooms))
        return heldBack(hideOrNone, Reason::recorded, c);
    if (timedOut.contains(c.suppressionID))
        return heldBack(Action::none, Reason::timedOut, c);
    if (visibleID == c.id)
        return Decision{Action::none, c, Reason::visible};

    // A change of id restarts the wait, so a flickering call is never shown.
    if (pendingID != c.id) {
        pendingID = c.id;
        pendingSince = now;
    }
    if (now - *pendingSince < pendingSeconds)
        return Decision{Action::none, c, Reason::pending};
    return Decision{Action::show, c, Reason::eligible};
}

void CallPromptPolicy::recordingStarted(const MeetingCandidate &candidate, double now)
{
    clearVisible(candidate);
    recorded.insert(candidate.suppressionID);
    if (candidate.url)
        recordedRooms.insert(*candidate.url, now);
    dismissed.remove(candidate.suppressionID);
    timedOut.remove(candidate.suppressionID);
    clearPending();
}

void CallPromptPolicy::dismissedCall(const MeetingCandidate &candidate, double now)
{
    clearVisible(candidate);
    dismissed.insert(candidate.suppressionID);
    if (candidate.url)
        dismissedRooms.insert(*candidate.url, now);
    timedOut.remove(candidate.suppressionID);
    clearPending();
}

void CallPromptPolicy::timedOutCall(const MeetingCandidate &candidate, double now)
{
    clearVisible(candidate);
    constexpr double forGood = std::numeric_limits<double>::infinity();
    // A tracked session is not offered again; an untracked room may be a new
    // call a while later, so it gets another chance.
    double until = forGood;
    if (!candidate.suppressionID.startsWith(QStringLiteral("meeting-session:")) && candidate.url)
        until = now + roomTimeOutSeconds;
    timedOut.insert(candidate.suppressionID, until);
    clearPending();
}

} // namespace Velto
