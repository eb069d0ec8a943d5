#pragma once

// A store on the real client against the stand-in's integrations service,
// signed in as one account, with a recording page opener and a fake clock.

#include "Features/Integrations/IntegrationsStore.h"

#include "IntegrationsService.h"
#include "NotesService.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/SimServices.h"
#include "StandinServer.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrlQuery>

namespace Velto::Testing {

class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(server.start(), 0);
        service = Standin::installIntegrations(server, Standin::bearerOwner("t", kOwner));
        store = std::make_unique<IntegrationsStore>(APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport,
                                                              []() -> QCoro::Task<std::optional<QString>> {
                                                                  co_return QStringLiteral("t");
                                                              }),
                                                    &opener, &clock);
    }

    /// Requests the stand-in received for `path` (and method), in order.
    int count(const QByteArray &method, const QString &path) const { return int(server.requests(method, path).size()); }
    QList<Standin::RecordedRequest> api() const
    {
        QList<Standin::RecordedRequest> out;
        for (const auto &r : server.requests())
            if (r.path.startsWith(QStringLiteral("/v1/")))
                out << r;
        return out;
    }
    /// What a browser does on the consent page it was sent to: follows
    /// "Allow" (or "Cancel") and returns the app link the page leads on to.
    QString decide(const QUrl &consent, bool allow)
    {
        const QString grant = QUrlQuery(consent).queryItemValue(QStringLiteral("grant"));
        QUrl next = server.baseUrl().resolved(QUrl(QString::fromLatin1(
            allow ? Standin::IntegrationsService::allowPath : Standin::IntegrationsService::cancelPath)));
        next.setQuery(QStringLiteral("grant=") + grant);
        Platform::HttpRequest page;
        page.url = next;
        const QString html = QString::fromUtf8(runTask(transport.send(page)).body);
        static const QRegularExpression link(QStringLiteral("href=\"(velto://[^\"]+)\""));
        return link.match(html).captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    }

    static constexpr const char *kOwner = "usr_test";
    Standin::StandinServer server;
    std::shared_ptr<Standin::IntegrationsService> service;
    Platform::QtHttpTransport transport;
    Platform::Sim::RecordingUrlOpener opener;
    Platform::Sim::FakeClock clock;
    std::unique_ptr<IntegrationsStore> store;
};

inline QJsonObject connectionJson(const QString &id, const QString &provider,
                                  const QString &status = QStringLiteral("active"))
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("provider"), provider},
                       {QStringLiteral("status"), status}};
}

} // namespace Velto::Testing
