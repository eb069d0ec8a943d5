#pragma once

// The Ask store over the stand-in's chat and notes services on a loopback
// port, acting for one account whose notes are the seeded ones.

#include "Backend/APIClient.h"
#include "Backend/Backend.h"
#include "Features/Ask/AskStore.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Support/RunTask.h"

#include "ChatService.h"
#include "NoteSeed.h"
#include "NotesBook.h"
#include "NotesService.h"
#include "StandinServer.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace Velto::Testing {

class AskStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(server.start(), 0);
        const auto details = Standin::seededNoteDetails();
        for (const QString &id : {QStringLiteral("note_ada_1"), QStringLiteral("note_ada_2")}) {
            const QJsonObject note = details.value(id).value(QStringLiteral("note")).toObject();
            QJsonObject item{{"id", id},
                             {"title", note.value("title")},
                             {"status", "ready"},
                             {"createdAt", note.value("createdAt")},
                             {"durationMs", note.value("durationMs")}};
            book->put(QStringLiteral("usr_ada"), item, details.value(id));
        }
        const auto owner = Standin::bearerOwner("t", QStringLiteral("usr_ada"));
        notesService = Standin::installNotes(server, book, owner);
        chat = Standin::installChat(server, book, owner);
        chat->chunkMs = 2;
    }

    APIClient api()
    {
        return APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport,
                         []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
    }

    /// The JSON body of each request to `method path`, in order.
    QList<QJsonObject> bodies(const QByteArray &method, const QString &path) const
    {
        QList<QJsonObject> out;
        for (const auto &r : server.requests(method, path))
            out << QJsonDocument::fromJson(r.body).object();
        return out;
    }

    int listLoads() const { return int(server.requests("GET", QStringLiteral("/v1/chat/threads")).size()); }

    /// Waits until the answer under `key` ended and the list load it
    /// started came back.
    bool answered(AskStore &store, const QString &key, int loadsBefore)
    {
        return waitUntil([&] { return !store.streaming(key) && !store.isAsking(key) && listLoads() > loadsBefore; })
               && waitUntil([&] { return store.threadsState().kind != AskThreadsState::Kind::loading; });
    }

    Standin::StandinServer server;
    Platform::QtHttpTransport transport;
    std::shared_ptr<Standin::NotesBook> book = std::make_shared<Standin::NotesBook>();
    std::shared_ptr<Standin::NotesService> notesService;
    std::shared_ptr<Standin::ChatService> chat;
};

} // namespace Velto::Testing
