#pragma once

#include "Models/Dictation/OutputRules.h"

#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>

namespace Velto {

namespace Platform {
class UserDefaults;
}

/// The output rules of dictation with the letter votes that teach them, kept
/// in the user defaults: "dictationRules" (data: a JSON array of rules),
/// "dictationRuleVotes" (a map from rule key to a JSON object of letters to
/// count) and "dictationRuleAsked" (the asked rule keys, sorted). Votes and
/// the asked set only grow. Main thread only.
class OutputRuleStore : public QObject {
    Q_OBJECT
public:
    using Writing = DictationLanguages::Writing;

    explicit OutputRuleStore(Platform::UserDefaults *store, QObject *parent = nullptr);

    QList<OutputRule> rules() const { return m_rules; }
    /// Replaces the list without saving; tells observers only when it differs.
    void setRules(const QList<OutputRule> &rules);
    QMap<QString, QMap<QString, int>> votes() const { return m_votes; }
    QSet<QString> asked() const { return m_asked; }

    /// The letters to offer remembering for the destination, or nullopt.
    std::optional<Writing> offer(const Destination &destination) const;
    /// The offer was shown: never offer again for this destination.
    void offered(const Destination &destination);
    /// Counts one vote; true when an offer is now due.
    bool vote(Writing letters, const Destination &destination);
    /// The accepted offer: remembers the letters for the destination.
    void setLetters(Writing letters, const Destination &destination);
    /// Changes one field of the rule with `id` (nullopt clears it).
    void setLetters(std::optional<Writing> letters, const QString &id);
    void setStyle(std::optional<OutputRule::Style> style, const QString &id);
    /// Adds an application rule unless that application has one.
    void addApp(const QString &appId, const QString &name, std::optional<Writing> letters,
                std::optional<OutputRule::Style> style);
    void remove(const QString &id);

signals:
    void rulesChanged();

private:
    void save();
    void saveVotes();
    void saveAsked();
    void assign(QList<OutputRule> rules);

    QPointer<Platform::UserDefaults> m_store;
    QList<OutputRule> m_rules;
    QMap<QString, QMap<QString, int>> m_votes;
    QSet<QString> m_asked;
};

} // namespace Velto
