/*
 * Sets up the ground the notes page tests stand on: small builders for notes, uploads and a fixed
 * date context, and a fixture that runs real stores, a host and a page model against a loopback
 * server, with fakes for the clock, the clipboard, the opener and the like. A test first registers
 * an answer on the server, then makes the store or the model fetch, and reads the result from
 * either. The host holds plain pointers to the fixture's members, so those must stay alive for as
 * long as the host is in use.
 */
#pragma once

#include "Features/Ask/AskStore.h"
#include "Features/Integrations/IntegrationsStore.h"
#include "Features/Uploads/UploadCenter.h"
#include "Features/Notes/AudioPlayer.h"
#include "Features/Notes/LocalRecordings.h"
#include "Features/Notes/NoteCard.h"
#include "Features/Notes/NotesGrid.h"
#include "Features/Notes/NotesPage.h"
#include "Features/Notes/NotesStore.h"
#include "Platform/Sim/FakeMediaBackend.h"
#include "Platform/Sim/SimSaveDialog.h"
#include "Platform/Sim/SimServices.h"
#include "NotesBook.h"
#include "NotesServerFixture.h"
#include "NotesService.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

using namespace std::chrono_literals;
using Velto::Standin::Reply;
using Velto::Testing::runTask;
using Velto::Testing::waitUntil;

namespace Velto::Testing {

// Entries of extra go in last and replace a default under the same key: a title of "Plan" in extra
// wins over "Note a".
inline QJsonObject noteJson(const QString &id, const QString &status, qint64 createdAt = 1700000000000,
                            const QJsonObject &extra = {})
{
    QJsonObject o{{"id", id}, {"status", status}, {"createdAt", createdAt}, {"title", "Note " + id}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Leaves the abstract, the bullets and the action item count unset, which the card treats
// differently from blank text or a count of 0.
inline NoteSummary summary(const QString &id, const QString &status = QStringLiteral("ready"))
{
    NoteSummary n;
    n.id = id;
    n.status = status;
    n.title = QStringLiteral("Note ") + id;
    n.createdAt = 1700000000000;
    return n;
}

// The start is fixed at 14:07 UTC, the time behind the "02:07" that the row texts are checked
// against.
inline UploadItem upload(const QString &id, UploadInfo::State state, const QString &title, qint64 sent = 0,
                         qint64 total = 0)
{
    UploadItem it;
    it.id = id;
    it.title = title;
    it.startedAt = QDateTime(QDate(2026, 3, 5), QTime(14, 7), QTimeZone::utc());
    it.upload.state = state;
    it.upload.bytesSent = sent;
    it.upload.bytesTotal = total;
    return it;
}

// With now fixed on June 1, 2026, a date in 2025 is written with its year and one in 2026 without.
inline DateLabels::Context context()
{
    DateLabels::Context c;
    c.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    c.zone = QTimeZone::utc();
    c.now = QDateTime(QDate(2026, 6, 1), QTime(12, 0), QTimeZone::utc());
    return c;
}

class NotesPageTest : public NotesServerTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(NotesServerTest::SetUp());
        store = std::make_unique<NotesStore>(api(), &clock);
        // An empty transport pointer: tests hand the centre its items through apply() instead.
        uploads = std::make_unique<UploadCenter>(root(), std::shared_ptr<UploadTransport>());
        player = std::make_unique<AudioPlayer>(fakeMediaBackends(mediaLog));
        ask = std::make_unique<AskStore>(api());
        integrations = std::make_unique<IntegrationsStore>(api(), &opener, &clock);
        NotesPageHost::Deps d;
        d.notes = store.get();
        d.uploads = uploads.get();
        d.player = player.get();
        d.ask = ask.get();
        d.clipboard = &clipboard;
        d.opener = &opener;
        d.reveal = &reveal;
        d.saveDialog = &saveDialog;
        d.clock = &clock;
        d.recordingsRoot = root();
        d.webBase = server.baseUrl();
        // Calls api() at each use instead of holding what it returned during SetUp.
        d.api = [this] { return api(); };
        d.integrations = integrations.get();
        d.navigation = &navigation;
        host = std::make_unique<NotesPageHost>(std::move(d));
        model = std::make_unique<NotesPageModel>();
        model->setHost(host.get());
        model->setWidth(1000);
    }
    void list(const QJsonArray &items) { server.on("GET", "/v1/notes", Reply::json(QJsonObject{{"items", items}})); }
    void load(const QJsonArray &items)
    {
        list(items);
        runTask(store->refresh());
    }
    // A delay keeps the detail load under way, letting a test look at the page before the answer.
    void detail(const QString &id, const QJsonObject &note, int delayMs = 0)
    {
        Reply r = Reply::json(QJsonObject{{"note", note}});
        r.delayMs = delayMs;
        server.on("GET", "/v1/notes/" + id, r);
    }
    void slowList(const QJsonArray &items, int delayMs)
    {
        Reply r = Reply::json(QJsonObject{{"items", items}});
        r.delayMs = delayMs;
        server.on("GET", "/v1/notes", r);
    }

    Platform::Sim::RecordingUrlOpener opener;
    Platform::Sim::SimSaveDialog saveDialog;
    std::shared_ptr<FakeMediaBackend::Log> mediaLog = std::make_shared<FakeMediaBackend::Log>();
    std::unique_ptr<NotesStore> store;
    std::unique_ptr<UploadCenter> uploads;
    std::unique_ptr<AudioPlayer> player;
    std::unique_ptr<AskStore> ask;
    std::unique_ptr<IntegrationsStore> integrations;
    Navigation navigation;
    // Declared after what it points to: members are destroyed in reverse order, so the model goes
    // first, then the host, then the stores.
    std::unique_ptr<NotesPageHost> host;
    std::unique_ptr<NotesPageModel> model;
};

} // namespace Velto::Testing
