#pragma once

#include "Features/Dictation/Records/DictationSession.h"

#include <QtCore/QList>
#include <QtCore/QObject>

#include <optional>

namespace Velto {

/// The dictation history. Given samples, it shows those instead of the
/// user's own history. The local history file and its sync to the service
/// are not read yet, so without samples the history is empty.
class DictationStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY sessionsChanged)
public:
    explicit DictationStore(std::optional<QList<DictationSession>> samples = std::nullopt, QObject *parent = nullptr);

    const std::optional<QList<DictationSession>> &samples() const { return m_samples; }
    /// The sessions to show, newest first.
    QList<DictationSession> sessions() const { return m_samples.value_or(m_sessions); }
    int count() const { return int(sessions().size()); }

signals:
    void sessionsChanged();

private:
    std::optional<QList<DictationSession>> m_samples;
    QList<DictationSession> m_sessions;
};

} // namespace Velto
