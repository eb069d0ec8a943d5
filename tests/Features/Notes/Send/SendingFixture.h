/*
 * Runs tests against an HTTP server inside the process. SetUp starts it and then installs the
 * integrations service before the sending service, which is given the first. Tests script both
 * through the shared pointers, call through clients from api(), and check what arrived with
 * requests(). The clients' fixed token is mapped to kOwner, so connections stored under kOwner are
 * the ones they see.
 */
#pragma once

// The stand-in's sending and integrations services on a loopback port, the
// real client, and the fake clock of the panel's waits.

#include "Backend/APIClient.h"
#include "Backend/Backend.h"
#include "Features/Integrations/IntegrationsStore.h"
#include "IntegrationsService.h"
#include "NotesService.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/SimServices.h"
#include "SendingService.h"
#include "StandinServer.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>

namespace Velto::Testing {

class SendingTest : public ::testing::Test {
protected:
    using Route = Standin::SendingService::Route;
    using Fault = Standin::SendingService::Fault;

    // The space and the slash make a path that forgets to escape the id fail.
    static inline const QString kNote = QStringLiteral("note 1/a");
    static inline const QString kOwner = QStringLiteral("usr_ada");

    void SetUp() override
    {
        // 0 means no port; a fatal failure here keeps the test body from running.
        ASSERT_NE(server.start(), 0);
        const auto owner = Standin::bearerOwner("t", kOwner);
        integrations = Standin::installIntegrations(server, owner);
        sending = Standin::installSending(server, nullptr, integrations, owner);
    }

    // The client borrows the fixture's transport and must not outlive it.
    APIClient api()
    {
        return APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport,
                         []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
    }
    /// An active Jira connection with `config`.
    void connectJira(const QJsonObject &config = {}, const char *label = "engines.atlassian.net")
    {
        QJsonObject c{{"id", "conn_jira"}, {"provider", "atlassian"}, {"status", "active"}};
        // A null label leaves the key out altogether, as an empty config does below.
        if (label)
            c.insert("accountLabel", label);
        if (!config.isEmpty())
            c.insert("config", config);
        integrations->putConnection(kOwner, c);
    }
    std::unique_ptr<IntegrationsStore> makeStore()
    {
        return std::make_unique<IntegrationsStore>(api(), &opener, &clock);
    }
    QList<Standin::RecordedRequest> requests(const QByteArray &method, const QString &pathEnd) const
    {
        QList<Standin::RecordedRequest> out;
        // Matches the raw path, with its escapes, by its ending, so the note id need not be
        // spelled out.
        for (const auto &r : server.requests())
            if (r.method == method && r.rawPath.endsWith(pathEnd))
                out << r;
        return out;
    }

    Standin::StandinServer server;
    Platform::QtHttpTransport transport;
    Platform::Sim::FakeClock clock;
    Platform::Sim::RecordingUrlOpener opener;
    std::shared_ptr<Standin::IntegrationsService> integrations;
    std::shared_ptr<Standin::SendingService> sending;
};

} // namespace Velto::Testing
