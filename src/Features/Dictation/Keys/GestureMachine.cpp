/*
 * Turns key edges and times into ordered outputs for the owner to carry out. down() only records
 * the press; advance() moves it past the preparation and trigger points, and up() first catches up
 * through advance() and then decides by the phase reached. The owner should call advance() at
 * nextDeadline(), but a late call loses no output.
 */
#include "Features/Dictation/Keys/GestureMachine.h"

namespace Velto {

const char *toString(GestureOutput output)
{
    switch (output) {
    case GestureOutput::prepare: return "prepare";
    case GestureOutput::trigger: return "trigger";
    case GestureOutput::commit: return "commit";
    case GestureOutput::abort: return "abort";
    case GestureOutput::lock: return "lock";
    case GestureOutput::lockStop: return "lockStop";
    case GestureOutput::cancel: return "cancel";
    }
    return "?";
}

void GestureMachine::reset()
{
    phase = Phase::idle;
    prepared = false;
    lastShortTapAt.reset();
}

QList<GestureOutput> GestureMachine::down(qint64 now)
{
    // A repeated down in any other phase is ignored, so it can't restart the hold by moving
    // downAt.
    if (phase == Phase::idle) {
        phase = Phase::pressed;
        downAt = now;
        prepared = false;
    } else if (phase == Phase::locked) {
        phase = Phase::lockedPressed;
        downAt = now;
    }
    return {};
}

QList<GestureOutput> GestureMachine::advance(qint64 now)
{
    QList<GestureOutput> out;
    if (phase != Phase::pressed)
        return out;
    const qint64 held = now - downAt;
    if (!prepared) {
        // The guard shifts both points: with holdGuardMs 0 they lie at 150 and 250 ms, with 100 at
        // 250 and 350 ms.
        if (held < holdGuardMs + prepareMs)
            return out;
        prepared = true;
        out << GestureOutput::prepare;
    }
    // No return after preparing, so one late call at 300 ms with no guard yields prepare and
    // trigger together.
    if (held < holdGuardMs + triggerMs)
        return out;
    phase = Phase::listening;
    lastShortTapAt.reset();
    out << GestureOutput::trigger;
    return out;
}

QList<GestureOutput> GestureMachine::up(qint64 now)
{
    QList<GestureOutput> out = advance(now);
    switch (phase) {
    case Phase::pressed:
        // Measured from release to release, and the second press must be short too. Releases at
        // 1000 and 1400 lock; at 1000 and 1500 they don't, since 500 is not below doubleTapMs.
        if (handsFreeEnabled && lastShortTapAt && now - *lastShortTapAt < doubleTapMs) {
            phase = Phase::locked;
            lastShortTapAt.reset();
            // prepare comes before lock in every case, but is not sent twice when the second tap
            // already passed the preparation point.
            if (!prepared)
                out << GestureOutput::prepare;
            out << GestureOutput::lock;
            prepared = false;
        } else {
            phase = Phase::idle;
            if (prepared)
                out << GestureOutput::abort;
            // A tap that came too late to pair counts as the first of a possible new pair.
            lastShortTapAt = now;
            prepared = false;
        }
        break;
    case Phase::listening:
        phase = Phase::idle;
        lastShortTapAt.reset();
        prepared = false;
        out << GestureOutput::commit;
        break;
    // The length of this press doesn't matter: advance() ignores it, and the release finishes
    // hands-free.
    case Phase::lockedPressed:
        phase = Phase::idle;
        lastShortTapAt.reset();
        out << GestureOutput::lockStop;
        break;
    case Phase::idle:
    case Phase::locked: break;
    }
    return out;
}

QList<GestureOutput> GestureMachine::interrupt()
{
    switch (phase) {
    case Phase::listening:
    case Phase::locked:
    case Phase::lockedPressed: reset(); return {GestureOutput::cancel};
    case Phase::pressed: {
        // Read before reset() clears it; abort is sent only if prepare went out earlier.
        const bool wasPrepared = prepared;
        reset();
        return wasPrepared ? QList<GestureOutput>{GestureOutput::abort} : QList<GestureOutput>{};
    }
    case Phase::idle: break;
    }
    return {};
}

QList<GestureOutput> GestureMachine::escape()
{
    switch (phase) {
    case Phase::locked:
    case Phase::lockedPressed:
        reset();
        return {GestureOutput::lockStop}; // Escape ends hands-free the normal way, with typing
    case Phase::listening: reset(); return {GestureOutput::cancel};
    case Phase::pressed: {
        const bool wasPrepared = prepared;
        reset();
        return wasPrepared ? QList<GestureOutput>{GestureOutput::abort} : QList<GestureOutput>{};
    }
    case Phase::idle: break;
    }
    return {};
}

QList<GestureOutput> GestureMachine::toggle()
{
    switch (phase) {
    case Phase::idle:
        // Drops a remembered short tap, which could otherwise pair with a later one.
        reset();
        phase = Phase::locked;
        return {GestureOutput::prepare, GestureOutput::lock};
    case Phase::locked: reset(); return {GestureOutput::lockStop};
    case Phase::pressed:
    case Phase::listening:
    case Phase::lockedPressed: break;
    }
    return {};
}

std::optional<qint64> GestureMachine::nextDeadline() const
{
    if (phase != Phase::pressed)
        return std::nullopt;
    // Pressed at 1000 with no guard, this gives 1150, then 1250 once prepared. advance() acts at
    // exactly these times.
    return downAt + holdGuardMs + (prepared ? triggerMs : prepareMs);
}

} // namespace Velto
