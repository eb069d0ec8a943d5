#pragma once

// The workspace store over the stand-in's workspace service on a loopback
// port, with its demo workspaces: usr_charles owns one, usr_demo is an admin
// of another, usr_grace a member of a third, usr_alan is in none. The bearer
// token is the user id.

#include "Backend/APIClient.h"
#include "Backend/Backend.h"
#include "Features/Workspace/WorkspaceStore.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Support/RunTask.h"

#include "NotesBook.h"
#include "StandinServer.h"
#include "WorkspaceService.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QJsonDocument>

namespace Velto::Testing {

// The people of the stand-in's demo workspace, by user id.
inline const QString charles = QStringLiteral("usr_charles");
inline const QString ada = QStringLiteral("usr_demo");
inline const QString grace = QStringLiteral("usr_grace");
inline const QString alan = QStringLiteral("usr_alan");

class WorkspaceStandin : public ::testing::Test {
protected:
    using Route = Standin::WorkspaceService::Route;
    using Fault = Standin::WorkspaceService::Fault;

    void SetUp() override
    {
        ASSERT_NE(server.start(), 0);
        service = Standin::installWorkspace(server, [](const Standin::RecordedRequest &r) -> std::optional<QString> {
            const QByteArray auth = r.header("Authorization");
            if (!auth.startsWith("Bearer "))
                return std::nullopt;
            return QString::fromUtf8(auth.mid(7));
        });
        service->seedDemo(book, QDateTime::currentMSecsSinceEpoch());
    }

    static QCoro::Task<std::optional<QString>> tokenOf(QString user) { co_return user; }

    /// A store acting for `user` (a lambda coroutine must not capture: its
    /// captures die with the lambda).
    std::unique_ptr<WorkspaceStore> storeFor(const QString &user)
    {
        return std::make_unique<WorkspaceStore>(
            APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport, [user] { return tokenOf(user); }));
    }

    /// A store for `user` whose workspace and roster are loaded.
    std::unique_ptr<WorkspaceStore> loaded(const QString &user)
    {
        auto store = storeFor(user);
        runTask(store->load());
        runTask(store->loadRoster());
        return store;
    }

    qsizetype count(const QByteArray &method, const QString &path) const
    {
        return server.requests(method, path).size();
    }
    qsizetype count() const { return server.requests().size(); }

    Standin::StandinServer server;
    Platform::QtHttpTransport transport;
    Standin::NotesBook book;
    std::shared_ptr<Standin::WorkspaceService> service;
};

} // namespace Velto::Testing
