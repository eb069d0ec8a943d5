#pragma once

#include "Backend/APIClient.h"
#include "Features/Dictation/Session/SessionOwner.h"

#include <QtCore/QStringList>

namespace Velto {

/// The usage reports to the service: which dictionary terms and spoken
/// commands a dictation used (ranking hints, fire and forget, only while
/// the cloud is allowed; failures are dropped).
class DictationUsage {
public:
    struct Deps {
        APIClient api;
    };

    DictationUsage(Deps deps, const SessionRules &rules);

    void reportTerms(const QStringList &terms) const;
    void reportCommands(const QStringList &commands) const;

private:
    void send(const QStringList &terms, bool commands) const;

    Deps m_deps;
    const SessionRules &m_rules;
};

} // namespace Velto
