#pragma once

#include <QtCore/QList>
#include <QtCore/QtGlobal>

#include <optional>

namespace Velto {

/// What the owner of the gesture machine must do, in list order.
enum class GestureOutput { prepare, trigger, commit, abort, lock, lockStop, cancel };

const char *toString(GestureOutput output);

/// Tells a hold (push-to-talk), a double tap (hands-free) and a short tap
/// apart from the dictation key's edges and the times they came at. Pure:
/// it reads no clock and starts no timer; times are whole milliseconds of a
/// monotonic clock the owner chooses.
struct GestureMachine {
    enum class Phase { idle, pressed, listening, locked, lockedPressed };

    static constexpr qint64 prepareMs = 150;
    static constexpr qint64 triggerMs = 250;
    static constexpr qint64 doubleTapMs = 500;

    bool handsFreeEnabled = false;
    qint64 holdGuardMs = 0;
    Phase phase = Phase::idle;
    qint64 downAt = 0;
    bool prepared = false;
    std::optional<qint64> lastShortTapAt;

    QList<GestureOutput> down(qint64 now);
    QList<GestureOutput> up(qint64 now);
    QList<GestureOutput> advance(qint64 now);
    QList<GestureOutput> interrupt();
    QList<GestureOutput> escape();
    /// A press of a key that reports no release (a desktop's keyboard
    /// shortcut, which starts a command): at rest it starts hands-free
    /// listening, in hands-free it finishes. Ignored while a held key is
    /// in the middle of its own gesture.
    QList<GestureOutput> toggle();

    /// When the owner's timer should next call advance(): the preparation
    /// point, then the trigger point, while the key is pressed; else nullopt.
    std::optional<qint64> nextDeadline() const;

    friend bool operator==(const GestureMachine &, const GestureMachine &) = default;

private:
    void reset();
};

} // namespace Velto
