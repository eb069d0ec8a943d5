#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QPointer>

namespace Velto {

namespace Platform {
class UserDefaults;
}

/// The per-application output rules of dictation, kept in the user defaults
/// under "dictationRules", "dictationRuleVotes" and "dictationRuleAsked".
/// Absent or unreadable keys give empty rules, votes and asked set.
class OutputRuleStore : public QObject {
    Q_OBJECT
public:
    explicit OutputRuleStore(Platform::UserDefaults *store, QObject *parent = nullptr);

    /// The stored forms as read at construction (empty when absent or not data).
    QByteArray rules() const { return m_rules; }
    QByteArray votes() const { return m_votes; }
    QByteArray asked() const { return m_asked; }

private:
    QPointer<Platform::UserDefaults> m_store;
    QByteArray m_rules;
    QByteArray m_votes;
    QByteArray m_asked;
};

} // namespace Velto
