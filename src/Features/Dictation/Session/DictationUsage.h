#pragma once

#include "Backend/APIClient.h"
#include "Features/Dictation/Session/SessionContext.h"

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

    DictationUsage(Deps deps, const SessionContext &owner);

    void reportTerms(const QStringList &terms) const;
    void reportCommands(const QStringList &commands) const;

private:
    void send(const QStringList &terms, bool commands) const;

    Deps m_deps;
    const SessionContext &m_owner;
};

} // namespace Velto
