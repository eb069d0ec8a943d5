#pragma once

#include "Platform/Environment.h"
#include "Platform/Services.h"
#include "Platform/Sim/SimServices.h"

#include <QtCore/QHash>
#include <QtCore/QUrl>

#include <memory>

namespace Velto::Testing {

/// The process's own environment with the service's addresses laid over it,
/// for tests that build the app on the real services.
class AddressedEnvironment final : public Platform::Environment {
public:
    AddressedEnvironment(std::unique_ptr<Platform::Environment> under, QHash<QString, QString> over)
        : m_under(std::move(under)), m_over(std::move(over))
    {
    }
    std::optional<QString> variable(const QString &name) const override
    {
        if (const auto it = m_over.constFind(name); it != m_over.cend())
            return *it;
        return m_under ? m_under->variable(name) : std::nullopt;
    }
    QStringList arguments() const override { return m_under ? m_under->arguments() : QStringList(); }
    Platform::OsVersion osVersion() const override { return m_under ? m_under->osVersion() : Platform::OsVersion(); }

private:
    std::unique_ptr<Platform::Environment> m_under;
    QHash<QString, QString> m_over;
};

/// Has the app built on `services` talk to `server` (its API and web app)
/// and, when given, to the speech socket at `speech`: the addresses it reads
/// from its environment at start-up.
inline void serveFrom(Platform::Services &services, const QUrl &server, const QUrl &speech = QUrl())
{
    QHash<QString, QString> over{{QStringLiteral("VELTO_API_URL"), server.toString()},
                                 {QStringLiteral("VELTO_WEB_URL"), server.toString()}};
    if (!speech.isEmpty())
        over.insert(QStringLiteral("VELTO_SPEECH_URL"), speech.toString());
    if (Platform::Sim::FakeEnvironment *fake = Platform::Sim::fakeEnvironment(services)) {
        fake->variables.insert(over);
        return;
    }
    services.environment = std::make_unique<AddressedEnvironment>(std::move(services.environment), std::move(over));
}

} // namespace Velto::Testing
