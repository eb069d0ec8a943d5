// The notes page's work with 10,000 notes: a page of that size through the
// store into the grid's rows; search and rows per keystroke with 50 loaded
// details holding two-hour transcripts; the cards entering view in one
// scrolled frame. The store talks to the stand-in over loopback.

#include "Features/Notes/NotesGrid.h"
#include "Features/Notes/NotesPage.h"
#include "NotesBenchRig.h"
#include "Support/RunTask.h"

#include <benchmark/benchmark.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

using namespace Velto;
using Velto::Standin::Reply;

namespace {

using Testing::sentence;

// The list reply, newest first: each note is an hour older than the one before it. An abstract of
// thirty words holds all twenty words of the list at least once, because sentence() steps by
// three, which shares no factor with twenty; a query such as "budget" therefore has text to find
// in each note.
QJsonArray tenThousand()
{
    QJsonArray items;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < 10000; ++i)
        items.append(QJsonObject{{"id", QStringLiteral("n%1").arg(i)},
                                 {"status", "ready"},
                                 {"createdAt", now - qint64(i) * 3600000},
                                 {"title", QStringLiteral("Meeting %1 ").arg(i) + sentence(i, 3)},
                                 {"abstract", sentence(i + 1, 30)},
                                 {"summaryBullets", QJsonArray{sentence(i + 2, 12), sentence(i + 3, 12)}},
                                 {"openItemsCount", i % 4}});
    return items;
}

// One note with 3,000 turns of 2.4 each: the last starts at 2999 * 2.4 = 7197.6, just short of
// 7,200. Twenty words a turn means each turn holds each word of the list once, so a match is never
// rare.
QJsonObject twoHourDetail(const QString &id)
{
    QJsonArray utterances;
    for (int i = 0; i < 3000; ++i)
        utterances.append(QJsonObject{{"text", sentence(i, 20)}, {"start", i * 2.4}});
    return QJsonObject{
        {"note",
         QJsonObject{{"id", id}, {"status", "ready"}, {"transcriptJson", QJsonObject{{"utterances", utterances}}}}}};
}

// The page starts without a host and the store without notes; each benchmark refreshes the store
// and attaches the host itself, which decides what is timed. The host points into the base's store
// and clock, which are destroyed after it, and the page goes before the host.
struct Rig : Testing::NotesStoreRig {
    std::unique_ptr<NotesPageHost> host;
    std::unique_ptr<NotesPageModel> page;

    Rig()
    {
        server.on("GET", "/v1/notes", Reply::json(QJsonObject{{"items", tenThousand()}}));
        NotesPageHost::Deps deps;
        deps.notes = store.get();
        deps.clock = &clock;
        host = std::make_unique<NotesPageHost>(std::move(deps));
        page = std::make_unique<NotesPageModel>();
        page->setWidth(1180);
    }
};

} // namespace

static void PageOfTenThousandIntoTheGrid(benchmark::State &state)
{
    Rig rig;
    for (auto _ : state) {
        // The page is taken off the host before the refresh and put back after it, so each pass
        // fills the grid from a finished store. The request over loopback and the reading of the
        // reply are part of the time.
        rig.page->setHost(nullptr);
        Testing::runTask(rig.store->refresh());
        rig.page->setHost(rig.host.get());
        benchmark::DoNotOptimize(rig.page->grid()->rowCount());
    }
    // Reported beside the time, so that a run whose refresh brought fewer notes shows it.
    state.counters["notes"] = double(rig.store->count());
}
// Five passes are fixed here; the library would otherwise choose the number itself.
BENCHMARK(PageOfTenThousandIntoTheGrid)->Unit(benchmark::kMillisecond)->Iterations(5);

static void SearchAndRowsPerKeystroke(benchmark::State &state)
{
    Rig rig;
    Testing::runTask(rig.store->refresh());
    // The details load before the host is attached and before the loop, so neither the requests
    // nor the page's answer to them is timed.
    for (int i = 0; i < 50; ++i) {
        const QString id = QStringLiteral("n%1").arg(i);
        rig.server.on("GET", "/v1/notes/" + id, Reply::json(twoHourDetail(id)));
        Testing::runTask(rig.store->loadDetail(id));
    }
    rig.page->setHost(rig.host.get());
    // "banana" typed and partly deleted, then "budget". No entry equals its neighbour, and the
    // wrap goes from "budget" to "b", so each pass hands the page a changed query.
    const QStringList typed{"b", "ba", "ban", "bana", "banan", "banana", "banan", "bana", "bud", "budget"};
    int at = 0;
    for (auto _ : state) {
        rig.page->setQuery(typed.at(at++ % typed.size()));
        benchmark::DoNotOptimize(rig.page->grid()->rowCount());
    }
    state.counters["details"] = double(rig.store->details().size());
}
BENCHMARK(SearchAndRowsPerKeystroke)->Unit(benchmark::kMillisecond);

// The store's own search alone, with the same details: how much of a
// keystroke is the store's and how much the page's rows.
static void StoreSearchAlone(benchmark::State &state)
{
    // The rig's page never gets a host here, so it takes no part in the search.
    Rig rig;
    Testing::runTask(rig.store->refresh());
    for (int i = 0; i < 50; ++i) {
        const QString id = QStringLiteral("n%1").arg(i);
        rig.server.on("GET", "/v1/notes/" + id, Reply::json(twoHourDetail(id)));
        Testing::runTask(rig.store->loadDetail(id));
    }
    const QStringList typed{"b", "ba", "ban", "bana", "banan", "banana", "banan", "bana", "bud", "budget"};
    int at = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.store->search(typed.at(at++ % typed.size())).size());
}
BENCHMARK(StoreSearchAlone)->Unit(benchmark::kMillisecond);

// The grid model without page or search: it gets the full list each time, and only the query
// differs between passes, empty first, then "b". Two equal inputs never follow each other.
static void GridRowsAlone(benchmark::State &state)
{
    Rig rig;
    Testing::runTask(rig.store->refresh());
    GridInputs in;
    in.shown = rig.store->notes();
    in.loaded = true;
    in.listEmpty = false;
    in.columns = 3;
    NotesGridModel grid;
    int at = 0;
    for (auto _ : state) {
        in.query = (at++ % 2) ? QStringLiteral("b") : QString();
        grid.setInputs(in);
        benchmark::DoNotOptimize(grid.rowCount());
    }
}
BENCHMARK(GridRowsAlone)->Unit(benchmark::kMillisecond);

// The row count is read once, so the grid must not change during the loop. The query has to leave
// at least one line of cards: the skip ends only on such a row, and the modulo needs a count above
// zero.
static void CardsEnteringViewInOneFrame(benchmark::State &state)
{
    Rig rig;
    Testing::runTask(rig.store->refresh());
    rig.page->setHost(rig.host.get());
    rig.page->setQuery("budget");
    NotesGridModel *grid = rig.page->grid();
    int row = 0;
    const int rows = grid->rowCount();
    for (auto _ : state) {
        // A fast scroll brings at most one new line of cards per frame.
        while (grid->gridRows().at(row % rows).kind != GridRow::Kind::cards)
            ++row;
        // Only the cards role is read, which is the data a delegate would need to draw that line.
        benchmark::DoNotOptimize(grid->data(grid->index(row % rows), NotesGridModel::CardsRole));
        ++row;
    }
}
BENCHMARK(CardsEnteringViewInOneFrame)->Unit(benchmark::kMicrosecond);
