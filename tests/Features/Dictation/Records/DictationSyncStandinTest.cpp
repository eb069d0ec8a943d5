// The history sync and the page store against the stand-in on a loopback
// port, through the real API client: register, upload, mark edits, list,
// delete on both sides.

#include "Backend/APIClient.h"
#include "Backend/Backend.h"
#include "DictationService.h"
#include "Features/Dictation/Records/DictationHistory.h"
#include "Features/Dictation/Records/DictationStore.h"
#include "Features/Dictation/Records/DictationSync.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/UserDefaults.h"
#include "RecordsTestSupport.h"
#include "StandinServer.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

using namespace Velto;
using Velto::Testing::runTask;

namespace {

// The tests here run the real client, sync and store against one server object, so a check can
// look at both ends: the local file and offset on one side, the service's sessions and received
// requests on the other. Members are built in the order they are declared and destroyed in
// reverse, and several of them hold pointers to earlier ones.
class DictationSyncStandin : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Port 0 means the server did not start. A fatal failure in SetUp also keeps the test body
        // from running, so no request goes to a dead address.
        ASSERT_NE(port, 0);
        service = Standin::installDictation(server, Standin::bearerToken("tok"));
        DictationSync::Deps deps;
        deps.operations = DictationSync::Operations::fromApi(api);
        deps.defaults = &defaults;
        // The sync must read the very file that history appends to, since its offset is compared
        // with that file's size.
        deps.historyPath = history.path();
        deps.log = [this](const QString &line) { log << line; };
        deps.device = DeviceFacts{DeviceFacts::machineName(QStringLiteral("ada.local")), QStringLiteral("Debian 12"),
                                  std::nullopt};
        sync = std::make_unique<DictationSync>(std::move(deps));
        store = std::make_unique<DictationStore>(std::nullopt, DictationStore::Operations::fromApi(api));
        DictationForgetting forgetting;
        // Forgetting goes through the sync and not straight to the history, because cutting a line
        // shifts every later byte and the stored offset has to shift with it. The inner lambda
        // takes its own copy of the key, as it can run after the outer call has returned its task.
        // Returning nullopt drops a line, returning the line keeps it.
        forgetting.forget = [this](QString key) {
            return sync->rewrite(history, [key](const HistoryLine &line) -> std::optional<HistoryLine> {
                if (line.clientKey == key)
                    return std::nullopt;
                return line;
            });
        };
        store->setForgetting(std::move(forgetting));
    }
    HistoryLine typed(qint64 ts, const QString &key, const QString &text)
    {
        HistoryLine line{ts, QStringLiteral("inserted"), key};
        line.words = text.split(u' ').size();
        line.text = text;
        return line;
    }
    // Gives an empty object when no such request arrived, so the caller's comparison fails instead
    // of last() being called on an empty list.
    QJsonObject lastBody(const QByteArray &method, const QString &path) const
    {
        const auto sent = server.requests(method, path);
        return sent.isEmpty() ? QJsonObject{} : QJsonDocument::fromJson(sent.last().body).object();
    }

    Standin::StandinServer server;
    // Up before the client below, which carries its address.
    const quint16 port = server.start();
    // Declared before the client, which keeps a pointer to it, so the client is destroyed first.
    Platform::QtHttpTransport transport;
    // The token has to be the one SetUp gives the service.
    APIClient api =
        APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport, nullptr).withToken(QStringLiteral("tok"));
    std::shared_ptr<Standin::DictationService> service;
    Testing::RecordsFolder folder;
    DictationHistory history{folder.files};
    Platform::UserDefaults defaults;
    QStringList log;
    std::unique_ptr<DictationSync> sync;
    // Comes after sync because its forgetting callback calls into sync; in reverse order of
    // destruction the store goes first.
    std::unique_ptr<DictationStore> store;
};

} // namespace

// One long scenario: each step relies on the file, the offset and the service's sessions left by
// the step before, so the counts run on from 2 to 4 and back to 3.
TEST_F(DictationSyncStandin, RegistersUploadsMarksEditsListsAndDeletes)
{
    service->setKeepText(true);
    const auto answer = runTask(sync->registerDevice({{QStringLiteral("microphone"), true}},
                                                     {{QStringLiteral("handsFree"), QStringLiteral("off")}}));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->device.installId, sync->installId());
    const QJsonObject device = lastBody("POST", QStringLiteral("/v1/dictation/devices"));
    EXPECT_EQ(device.value(QStringLiteral("platform")).toString(), QStringLiteral("mac"));
    EXPECT_EQ(device.value(QStringLiteral("name")).toString(), QStringLiteral("ada"));
    EXPECT_EQ(device.value(QStringLiteral("osVersion")).toString(), QStringLiteral("Debian 12"));
    EXPECT_FALSE(device.contains(QStringLiteral("appVersion")));

    // Each dictation gets its own start time in the past, 3000, 2000, 1000 and 500 ms ago. That
    // fixes the newest-first order and lets a session be recognised by its start time alone.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    runTask(history.append(typed(now - 3000, QStringLiteral("a"), QStringLiteral("first words"))));
    runTask(history.append(typed(now - 2000, QStringLiteral("b"), QStringLiteral("second words here"))));
    runTask(history.markEdited(QStringLiteral("a")));
    runTask(sync->drain());
    EXPECT_EQ(service->sessions().size(), 2);
    EXPECT_EQ(service->sessions().at(0).toObject().value(QStringLiteral("text")).toString(),
              QStringLiteral("second words here"));
    EXPECT_EQ(service->editedKeys(), QStringList{QStringLiteral("a")});
    // An offset equal to the file size means that nothing is left to send.
    EXPECT_EQ(sync->offset(), QFileInfo(history.path()).size());
    EXPECT_EQ(log.last(), QStringLiteral("sync edits count=1"));

    // A cut connection is a transport failure: no log line, the offset stays.
    runTask(history.append(typed(now - 1000, QStringLiteral("c"), QStringLiteral("third"))));
    const qint64 before = sync->offset();
    const qsizetype lines = log.size();
    // Applies to the next matching request only, so the drain further down sends "third" again and
    // succeeds.
    server.once("POST", QStringLiteral("/v1/dictation/sessions"), Standin::DictationService::cutConnection());
    runTask(sync->drain());
    EXPECT_EQ(sync->offset(), before);
    EXPECT_EQ(log.size(), lines);
    // The account stops keeping words: the answer says so, later uploads carry none.
    service->setKeepText(false);
    // This upload still goes out under the old setting; its answer is what turns keepText off.
    runTask(sync->drain());
    EXPECT_EQ(service->sessions().size(), 3);
    EXPECT_FALSE(sync->keepText());
    runTask(history.append(typed(now - 500, QStringLiteral("d"), QStringLiteral("secret"))));
    runTask(sync->drain());
    const QJsonArray items =
        lastBody("POST", QStringLiteral("/v1/dictation/sessions")).value(QStringLiteral("items")).toArray();
    // One item only: the three earlier dictations lie before the offset and are not sent again.
    ASSERT_EQ(items.size(), 1);
    EXPECT_FALSE(items.at(0).toObject().contains(QStringLiteral("text")));

    // The page lists this computer's dictations, and the service's numbers.
    runTask(store->loadLocal(history));
    runTask(store->refresh());
    EXPECT_TRUE(store->loaded());
    EXPECT_EQ(store->local().size(), 4);
    EXPECT_EQ(store->serviceSessions().size(), 4);
    EXPECT_TRUE(store->hasAny());
    EXPECT_EQ(store->sessions().first().id, QStringLiteral("d"));

    // Deleting one erases it here and finds and deletes the service's copy.
    const DictationSession second = store->local().at(2);
    ASSERT_EQ(second.id, QStringLiteral("b"));
    runTask(store->deleteSession(second));
    EXPECT_FALSE(store->deleteError());
    EXPECT_EQ(service->sessions().size(), 3);
    for (const auto &v : service->sessions())
        EXPECT_NE(v.toObject().value(QStringLiteral("startedAt")).toInteger(), second.startedAt);
    const QList<HistoryLine> left = runTask(history.recent(10));
    EXPECT_TRUE(std::none_of(left.cbegin(), left.cend(),
                             [](const HistoryLine &l) { return l.clientKey == QLatin1String("b"); }));
    // The line of "b" lay before the offset. Had the offset stayed, it would now point past the
    // end of the shorter file.
    EXPECT_EQ(sync->offset(), QFileInfo(history.path()).size()) << "the offset moved with the rewrite";
    const auto lookups = server.requests("GET", QStringLiteral("/v1/dictation/sessions"));
    EXPECT_TRUE(std::any_of(lookups.cbegin(), lookups.cend(), [&](const auto &r) {
        // The service's copy is looked for by time: a short list that ends just after the start. A
        // start of 5000 asks for before=5002.
        return r.query.toString() == QStringLiteral("limit=5&before=%1").arg(second.startedAt + 2);
    }));

    // The lookup's connection is cut: only this computer's copy goes, and the page says so.
    runTask(store->loadLocal(history));
    server.once("GET", QStringLiteral("/v1/dictation/sessions"), Standin::DictationService::cutConnection());
    runTask(store->deleteSession(store->local().first()));
    EXPECT_EQ(store->deleteError(),
              QStringLiteral("Deleted on this computer. Couldn't reach Velto to delete it there."));
    EXPECT_EQ(service->sessions().size(), 3);
}
