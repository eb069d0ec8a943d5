#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace Velto {

/// The running guided tour of Spotter: which of its nine steps shows, how
/// far the user got in a step that waits for a real shortcut or move, and
/// the mode picked on the way. A plain value the controller holds while a
/// tour runs; its actions report what the user did through `handle`, the
/// tour card moves it with `next` and `back`.
struct SpotterLearnFlow {
    /// In tour order; the card draws one mark per step.
    enum class Step { welcome, permissions, showHide, move, ask, listen, modes, privacy, done };
    /// Progress within a step; steps that wait for nothing stay at start.
    enum class Phase { start, middle, done };
    /// What the controller reports: the toggle shortcut left the panel
    /// hidden or shown, the panel was moved with the keys, the ask or the
    /// listen shortcut was pressed.
    enum class Event { hidden, shown, moved, asked, listened };

    /// The texts of one step in one phase.
    struct Copy {
        QString title;
        QString body;
        /// The key or keys to press, drawn as a key cap; none when nothing
        /// is to be pressed.
        std::optional<QString> press;
        bool operator==(const Copy &) const = default;
    };

    static constexpr int stepCount = 9;
    /// The step of a place in the tour (0 to 8), none outside it.
    static std::optional<Step> stepAt(int index);
    static QList<Step> steps();
    /// The steps that wait for the user to use the real thing.
    static bool waits(Step step);

    Step step = Step::welcome;
    Phase phase = Phase::start;
    /// Moves counted on the move step.
    int moves = 0;
    /// The name of the mode picked on the modes step.
    std::optional<QString> pickedMode;

    bool operator==(const SpotterLearnFlow &) const = default;

    /// Who holds Spotter's system-wide keys, and so where they are changed.
    enum class KeyHolder {
        velto,   ///< Velto grabs them itself: its Settings change them
        desktop, ///< the desktop binds them (or nothing can): its settings do
    };

    /// The current step's texts, given the labels of the toggle, ask and
    /// listen shortcuts as the user has them (empty: no key reaches
    /// Spotter, and the text says the way without one) and who holds them.
    Copy copy(const QString &toggle, const QString &ask, const QString &listen,
              KeyHolder holder = KeyHolder::velto) const;
    /// Applies what the user did; true when it moved the tour on, false
    /// (and nothing changes) when the step and phase do not wait for it.
    bool handle(Event event);
    /// The next or the previous step, at its start with no moves counted;
    /// the picked mode stays. False at either end, where nothing changes.
    bool next();
    bool back();

private:
    bool go(int by);
};

} // namespace Velto
