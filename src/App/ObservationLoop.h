#pragma once

#include <QtCore/QObject>

#include <functional>

namespace Velto {

/// Runs `work` once after the current main-loop turn, then once per turn
/// after any change it watches: several changes in one turn give one run,
/// and a run never happens in the middle of a property change.
class ObservationLoop : public QObject {
    Q_OBJECT
public:
    explicit ObservationLoop(std::function<void()> work, QObject *parent = nullptr);

    /// Also runs after `signal` of `sender` fires.
    template <typename Sender, typename Signal>
    void watch(const Sender *sender, Signal signal)
    {
        connect(sender, signal, this, &ObservationLoop::changed);
    }

    int runs() const { return m_runs; }

public slots:
    /// Marks the watched state as changed; the run follows on the next turn.
    void changed();

private:
    void run();

    std::function<void()> m_work;
    bool m_pending = false;
    int m_runs = 0;
};

} // namespace Velto
