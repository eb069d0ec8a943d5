#pragma once

#include "Core/Async/Tasks.h"

#include <QtCore/QObject>

#include <memory>

namespace Velto {

class SessionRecord;

namespace Platform {
class Clock;
}

/// A dictation's trace line waits while its receipt offers the words as
/// said, so that "Use my words" can still change what it records. The
/// owner writes the line when the stage says it is due. Main thread only.
class DictationTraceHold : public QObject {
    Q_OBJECT
public:
    using SessionPtr = std::shared_ptr<SessionRecord>;

    struct Deps {
        Platform::Clock *clock = nullptr;
    };

    explicit DictationTraceHold(Deps deps, QObject *parent = nullptr);
    ~DictationTraceHold() override;

    /// The line of `session` is due now, or in `holdMs` while the as-said
    /// offer shows.
    void hold(const SessionPtr &session);
    /// The held line, if any, is due now; its timer stops.
    void flush();
    SessionPtr held() const { return m_held; }

    static constexpr int holdMs = 2000;

signals:
    /// Write the trace line of `session` now.
    void due(const SessionPtr &session);

private:
    Deps m_deps;
    SessionPtr m_held;
    TaskHandle m_timer;
};

} // namespace Velto
