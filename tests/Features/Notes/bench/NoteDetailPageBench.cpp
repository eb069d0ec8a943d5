// The note page's work on the transcript tab of a two-hour meeting (3,000
// turns of twenty words): a store change that brings the same words again,
// a player tick that moves the turn being heard, and a find keystroke. The
// store talks to the stand-in over loopback; the player's media is a double.

#include "Features/Notes/AudioPlayer.h"
#include "Features/Notes/NoteDetailPage.h"
#include "Features/Notes/NotesPage.h"
#include "NotesBenchRig.h"
#include "Platform/Sim/FakeMediaBackend.h"
#include "Support/RunTask.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

using namespace Velto;
using Velto::Standin::Reply;

namespace {

using Testing::sentence;

struct Rig : Testing::NotesStoreRig {
    std::shared_ptr<FakeMediaBackend::Log> media = std::make_shared<FakeMediaBackend::Log>();
    std::unique_ptr<AudioPlayer> player;
    std::unique_ptr<NotesPageHost> host;
    std::unique_ptr<NoteDetailPage> page;

    Rig()
    {
        const QJsonObject item{
            {"id", "n0"}, {"status", "ready"}, {"createdAt", qint64(1700000000000)}, {"title", "Review"}};
        server.on("GET", "/v1/notes", Reply::json(QJsonObject{{"items", QJsonArray{item}}}));
        QJsonArray utterances;
        for (int i = 0; i < 3000; ++i)
            utterances.append(
                QJsonObject{{"speaker", QString::number(i % 3)}, {"text", sentence(i, 20)}, {"start", i * 2400}});
        QJsonObject note = item;
        note.insert("audioKey", "a.m4a");
        note.insert("transcriptJson", QJsonObject{{"utterances", utterances}});
        server.on("GET", "/v1/notes/n0", Reply::json(QJsonObject{{"note", note}}));
        player = std::make_unique<AudioPlayer>(fakeMediaBackends(media));
        NotesPageHost::Deps deps;
        deps.notes = store.get();
        deps.player = player.get();
        deps.clock = &clock;
        host = std::make_unique<NotesPageHost>(std::move(deps));
        Testing::runTask(store->refresh());
        Testing::runTask(store->loadDetail("n0", true));
        page = std::make_unique<NoteDetailPage>();
        page->setHost(host.get());
        page->setNoteId("n0");
        page->setWidth(1100);
        page->setTab("Transcript");
    }
};

} // namespace

static void StoreChangeOnTheTranscriptTab(benchmark::State &state)
{
    Rig rig;
    for (auto _ : state)
        emit rig.store->detailsChanged();
}
BENCHMARK(StoreChangeOnTheTranscriptTab)->Unit(benchmark::kMillisecond);

static void TickThatMovesTheTurnBeingHeard(benchmark::State &state)
{
    Rig rig;
    rig.player->play("n0", "Review", QUrl("http://127.0.0.1/a.m4a"), 0, std::nullopt);
    FakeMediaBackend *media = rig.media->made.last();
    qint64 ms = 0;
    for (auto _ : state) {
        media->moveTo(ms = (ms + 2400) % 7'200'000);
        QCoreApplication::processEvents(); // the page hears the player once per turn of the loop
    }
}
BENCHMARK(TickThatMovesTheTurnBeingHeard)->Unit(benchmark::kMicrosecond);

static void FindKeystrokeOnThePage(benchmark::State &state)
{
    Rig rig;
    rig.page->setFindOpen(true);
    const QStringList queries{"an", "ban", "bana", "budget", "re"};
    int q = 0;
    for (auto _ : state)
        rig.page->editFind(queries.at(q++ % queries.size()));
}
BENCHMARK(FindKeystrokeOnThePage)->Unit(benchmark::kMillisecond);
