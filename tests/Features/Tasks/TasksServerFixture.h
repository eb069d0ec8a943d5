#pragma once

// One account's tasks on the stand-in's tasks service over loopback, and a
// tasks store that reads them through the real client: for the board's and
// the controls' tests.

#include "Backend/Backend.h"
#include "Features/Tasks/TasksStore.h"
#include "NotesBook.h"
#include "NotesService.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/FakeClock.h"
#include "StandinServer.h"
#include "Support/RunTask.h"
#include "TasksService.h"

#include <QtCore/QJsonArray>
#include <QtCore/QTimeZone>

#include <memory>

namespace Velto::Testing {

class TasksServer {
public:
    static inline const QString kOwner = QStringLiteral("usr_ada");

    /// Starts the server; false when it could not listen.
    bool start()
    {
        if (server.start() == 0)
            return false;
        notes = Standin::installNotes(server, book, [](const Standin::RecordedRequest &) -> std::optional<QString> {
            return kOwner;
        });
        service = notes->tasks();
        QObject::connect(&server, &Standin::StandinServer::requestReceived, &server,
                         [this](const Standin::RecordedRequest &r) {
                             if (r.method != "GET")
                                 sent << QString::fromLatin1(r.method) + u' ' + r.rawPath;
                         });
        return true;
    }

    static QJsonObject item(const char *text, const char *status = "open")
    {
        return {{"text", QString::fromUtf8(text)}, {"status", QLatin1String(status)}};
    }
    void putNote(const char *id, const char *title, const QJsonArray &items, int daysBack = 0)
    {
        const QDateTime day(QDate(2025, 3, 4), QTime(9, 0), QTimeZone::utc());
        service->putNote(kOwner, QLatin1String(id), QString::fromUtf8(title), "ready", day.addDays(-daysBack), items);
    }

    /// A store over the server, loaded.
    std::unique_ptr<TasksStore> loadedStore()
    {
        auto store = std::make_unique<TasksStore>(
            APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport, [] { return token(); }), &clock);
        runTask(store->load());
        return store;
    }
    bool settle(TasksStore &store)
    {
        return waitUntil([&] { return store.outstanding() == 0; }, std::chrono::seconds(15));
    }

    std::shared_ptr<Standin::NotesBook> book = std::make_shared<Standin::NotesBook>();
    std::shared_ptr<Standin::NotesService> notes;
    std::shared_ptr<Standin::TasksService> service;
    Standin::StandinServer server;
    Platform::QtHttpTransport transport;
    Platform::Sim::FakeClock clock{QDateTime(QDate(2025, 3, 5), QTime(14, 3, 7), QTimeZone::utc())};
    /// Requests other than reads: "PATCH /v1/tasks/wk/1", ...
    QStringList sent;

private:
    static QCoro::Task<std::optional<QString>> token() { co_return QStringLiteral("ada"); }
};

} // namespace Velto::Testing
