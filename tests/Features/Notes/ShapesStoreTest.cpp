// The shapes store against the stand-in's shapes and notes services, through
// the real client and transport on loopback.

#include "Features/Notes/NotesStore.h"
#include "Features/Notes/ShapesStore.h"

#include "Models/SummaryWire.h"
#include "NoteSeed.h"
#include "NotesBook.h"
#include "NotesService.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/FakeClock.h"
#include "ShapesService.h"
#include "StandinServer.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtTest/QSignalSpy>

using namespace Velto;
using namespace std::chrono_literals;
using Failure = Velto::Standin::ShapesService::Failure;
using Route = Velto::Standin::ShapesService::Route;
using Velto::Testing::runTask;
using Velto::Testing::waitUntil;

namespace {

// Both ids must be among the seeded details, because SetUp looks them up there by id.
const QString kNote = QStringLiteral("note_ada_1");
const QString kOther = QStringLiteral("note_ada_2");

// Each test gets its own server, services and stores. The stores talk to the server over real
// HTTP, while the time they see comes from a fake clock that moves only when a test advances it.
// Tests steer the service with fail() or once() and then look at the stores' state and at the
// requests the server recorded.
class ShapesStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a port the clients have no address to reach, so nothing after this could work.
        ASSERT_NE(port, 0);
        const QMap<QString, QJsonObject> details = Standin::seededNoteDetails();
        for (const QString &id : {kNote, kOther, QStringLiteral("a/b")}) {
            // The note "a/b" is not in the seed. It borrows the content of kNote and gets its own
            // id, both in the body and in the list item, so that a slash in an id can be tested.
            QJsonObject detail = details.value(id == u"a/b" ? kNote : id);
            QJsonObject body = detail.value("note").toObject();
            body.insert("id", id);
            detail.insert("note", body);
            const QJsonObject item{{"id", id}, {"status", "ready"}, {"createdAt", qint64(1736900000000)}};
            book->put("usr", Standin::NotesService::listedWith(item, body), detail);
        }
        // The token "t" is the one api() sends, and "usr" is the owner the notes were stored under
        // above. The three places must agree, or the requests would not find these notes.
        Standin::installNotes(server, book, Standin::bearerOwner("t", "usr"));
        service = Standin::installShapes(server, book, Standin::bearerOwner("t", "usr"));
        service->setPauseMs(1);
        // The shapes store puts active summaries and error sentences into the notes store, which
        // is where the tests read them. This has to be set before the first generation or switch.
        shapes.setNotes(&notes);
        // Both details are loaded up front because active() dereferences the detail without a
        // check. The note "a/b" is not loaded, so active() must not be asked about it.
        runTask(notes.loadDetail(kNote));
        runTask(notes.loadDetail(kOther));
    }

    APIClient api()
    {
        return APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport,
                         []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
    }
    // Counts everything since the server started, so an expected number includes the requests made
    // earlier in the same test.
    int count(const QByteArray &method, const QString &path) const { return server.requests(method, path).size(); }
    // The id goes in unescaped, which is right for the two seeded ids. For "a/b" the test compares
    // the raw path instead.
    QString summaries(const QString &note = kNote) const { return "/v1/notes/" + note + "/summaries"; }
    std::optional<ActiveSummary> active(const QString &note = kNote) const
    {
        return notes.detail(note)->activeSummary.value;
    }
    // Both conditions are needed, because the end of a generation is followed by a reload of the
    // versions. Waiting for the writing alone could let a test read the old list.
    bool idle(const QString &note = kNote) const
    {
        return !shapes.isWriting(note) && !shapes.versionsLoading().contains(note);
    }
    /// Writes the note's summary in `ref` to its end.
    void write(const QString &ref, const QString &note = kNote)
    {
        // The wait below relies on apply() marking the note as writing before it returns;
        // otherwise idle() would be true at once. It does not suit "brief", which opens no stream.
        shapes.apply(ref, note, false);
        // An assertion in a helper ends only the helper. After a timeout the test goes on, and its
        // own checks then run on an unfinished state.
        ASSERT_TRUE(waitUntil([&] { return idle(note); }, 10s));
    }

    std::shared_ptr<Standin::NotesBook> book = std::make_shared<Standin::NotesBook>();
    Standin::StandinServer server;
    // Up before the stores below, whose clients carry its address.
    const quint16 port = server.start();
    std::shared_ptr<Standin::ShapesService> service;
    Platform::QtHttpTransport transport;
    Platform::Sim::FakeClock clock;
    // The stores come last because they hold pointers to the transport and the clock. Members are
    // destroyed in reverse order, so the stores go first, and shapes goes before the notes store
    // it points to.
    NotesStore notes{api(), &clock};
    ShapesStore shapes{api(), &clock};
};

QStringList names(const QList<ShapeMeta> &list)
{
    QStringList out;
    for (const ShapeMeta &shape : list)
        out << shape.name;
    return out;
}

} // namespace

// The age limit excludes its end: at 299 seconds the cached catalogue is used, at exactly 300 it
// is fetched again. A finished generation makes it stale whatever its age, since the recents have
// changed.
TEST_F(ShapesStoreTest, CatalogueIsFreshForThreeHundredSecondsAndStaleAfterAGeneration)
{
    EXPECT_EQ(shapes.builtins(), Shapes::builtins());
    EXPECT_TRUE(shapes.recents().isEmpty());
    runTask(shapes.loadLibrary());
    EXPECT_EQ(count("GET", "/v1/shapes"), 1);
    // One recent ref is no shape any more; the list stops at four.
    EXPECT_EQ(names(shapes.recents()),
              QStringList({"General Meeting", "Daily Stand-up", "Team Retro", "Board Meeting"}));
    EXPECT_EQ(shapes.library()->find("team-retro")->color, QString("#7C6FE0"));
    clock.advance(299s);
    runTask(shapes.loadLibrary());
    EXPECT_EQ(count("GET", "/v1/shapes"), 1);
    clock.advance(1s);
    runTask(shapes.loadLibrary());
    EXPECT_EQ(count("GET", "/v1/shapes"), 2);
    // The clock does not move between this and the next load, so the third request can only come
    // from the generation.
    write("brainstorm");
    runTask(shapes.loadLibrary());
    EXPECT_EQ(count("GET", "/v1/shapes"), 3);
    EXPECT_EQ(shapes.recents().first().name, u"Brainstorm");
}

TEST_F(ShapesStoreTest, BuiltInsFallBackToTheAppsOwnAndAFailedFetchKeepsTheCatalogue)
{
    QJsonObject library = service->library();
    // The key is present but its list is empty, which must not leave the user without any built-in
    // shapes.
    library.insert("builtins", QJsonArray{});
    service->setLibrary(library);
    runTask(shapes.loadLibrary());
    EXPECT_EQ(shapes.builtins(), Shapes::builtins());
    // The first shape has no name and is expected to show its ref "x" instead of being dropped.
    library.insert("builtins", QJsonArray{QJsonObject{{"ref", "x"}}, QJsonObject{{
                                                                                     "ref",
                                                                                     "y",
                                                                                 },
                                                                                 {"name", "Y"}}});
    service->setLibrary(library);
    // The catalogue has to be stale before each reload, or loadLibrary() would use what it has and
    // the changed answer would not be seen.
    clock.advance(300s);
    runTask(shapes.loadLibrary());
    EXPECT_EQ(names(shapes.builtins()), QStringList({"x", "Y"}));
    for (Failure failure : {Failure::badCatalogue, Failure::serverMessage}) {
        service->fail(Route::library, failure);
        clock.advance(300s);
        runTask(shapes.loadLibrary());
        EXPECT_EQ(names(shapes.builtins()), QStringList({"x", "Y"}));
    }
    // A failed fetch of the catalogue stays quiet: no sentence reaches the user, as the old list
    // still serves.
    EXPECT_FALSE(notes.lastError());
}

TEST_F(ShapesStoreTest, VersionsLoadOnceAtATimeWithTheirReadyShapes)
{
    // A QCoro task starts running when it is called, so the first call has marked the note as
    // loading before the second begins. The second finds the mark and sends nothing, which the
    // single request below confirms.
    auto first = shapes.loadVersions(kNote);
    auto second = shapes.loadVersions(kNote);
    EXPECT_TRUE(shapes.versionsLoading().contains(kNote));
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(count("GET", summaries()), 1);
    EXPECT_FALSE(shapes.versionsLoading().contains(kNote));
    // This is a copy and not a reference, because it is compared with the store again after the
    // failed reload.
    const NoteSummaries loaded = *shapes.versions(kNote);
    ASSERT_EQ(loaded.items.size(), 3);
    EXPECT_EQ(loaded.items[2].label, QString("Kick-off notes"));
    EXPECT_TRUE(loaded.items[2].pinned);
    EXPECT_EQ(loaded.items[1].status, u"failed");
    // The failed version among the three adds no ref of its own, since only ready versions can be
    // shown at once. A note whose versions were not loaded gives an empty set.
    EXPECT_EQ(shapes.readyRefs(kNote), (QSet<QString>{"general", "standup"}));
    EXPECT_TRUE(shapes.readyRefs(kOther).isEmpty());
    // A failed reload keeps what there was.
    service->fail(Route::versions, Failure::serverMessage);
    runTask(shapes.loadVersions(kNote));
    EXPECT_EQ(shapes.versions(kNote), loaded);
}

TEST_F(ShapesStoreTest, AnIdGoesIntoThePathAsOneSegment)
{
    runTask(shapes.loadVersions("a/b"));
    ASSERT_TRUE(shapes.versions("a/b"));
    EXPECT_EQ(shapes.versions("a/b")->items.size(), 3);
    const Standin::RecordedRequest sent = server.requests().last();
    // The raw path is checked because a decoded one would show a plain slash either way.
    // Unescaped, the id would become two segments and name another route.
    EXPECT_EQ(sent.rawPath, "/v1/notes/a%2Fb/summaries");
    const SummaryVersion version = shapes.versions("a/b")->items[0];
    runTask(shapes.togglePin(version, "a/b"));
    // The version's id is a segment of its own and has to be escaped just like the note's.
    EXPECT_EQ(server.requests().last().rawPath, "/v1/notes/a%2Fb/summaries/" + QString(version.id).replace("/", "%2F"));
    EXPECT_FALSE(notes.lastError());
}

TEST_F(ShapesStoreTest, AStreamShowsWholeLinesThenBecomesTheActiveSummary)
{
    QList<ShapesStore::Stream> seen;
    // The signal also comes when the stream is dropped. There is no stream to copy then, so the
    // last entry of seen is the final state of the text.
    QObject::connect(&shapes, &ShapesStore::streamsChanged, [&] {
        if (auto s = shapes.stream(kNote))
            seen << *s;
    });
    write("team-retro");
    // Several snapshots are needed for the checks on half lines to mean something, and first() and
    // last() below need a list that is not empty.
    ASSERT_GT(seen.size(), 5);
    // The store's guess before the catalogue is known, then the service's word.
    EXPECT_EQ(seen.first().shape, (ShapeBadge{"team-retro", "Summary", std::nullopt, std::nullopt}));
    EXPECT_EQ(seen.last().shape, (ShapeBadge{"team-retro", "Team Retro", QString("users"), QString("#7C6FE0")}));
    EXPECT_TRUE(shapes.streams().isEmpty());

    const std::optional<ActiveSummary> finished = active();
    ASSERT_TRUE(finished && finished->content);
    EXPECT_EQ(finished->shape.name, u"Team Retro");
    // Read piece by piece, the text ends as the service's own sections.
    EXPECT_EQ(seen.last().content, *finished->content);
    const QList<SummarySectionBody> &sections = finished->content->sections;
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections[0].format, u"paragraph");
    EXPECT_EQ(sections[1].format, u"quotes");
    EXPECT_EQ(sections[1].blocks[1].startMs, 4200);
    EXPECT_EQ(sections[2].format, u"table");
    // No half line was ever shown: every bullet, quote and row seen is whole.
    for (const ShapesStore::Stream &s : seen) {
        for (qsizetype i = 0; i < s.content.sections.size(); ++i) {
            for (const SummaryBlock &block : s.content.sections[i].blocks) {
                // A table is one block that gains rows, so a partial one never equals the finished
                // block and is checked row by row. Bullets and quotes must equal a finished block
                // as a whole. Paragraphs are left out of the check.
                if (block.kind == SummaryBlock::Kind::table) {
                    for (const QStringList &row : block.rows)
                        EXPECT_TRUE(sections[i].blocks[0].rows.contains(row)) << row.join('|').toStdString();
                } else if (block.kind != SummaryBlock::Kind::paragraph) {
                    EXPECT_TRUE(sections[i].blocks.contains(block)) << block.text.toStdString();
                }
            }
        }
    }
    // The versions were asked for again: the new one is ready and active.
    const NoteSummaries after = *shapes.versions(kNote);
    // The list of versions and the note's detail are filled by separate paths, so they are checked
    // to name the same summary.
    EXPECT_EQ(after.activeSummaryId, finished->id);
    EXPECT_EQ(after.items.first().id, finished->id);
    EXPECT_EQ(after.items.first().status, u"ready");
    EXPECT_FALSE(notes.lastError());
}

TEST_F(ShapesStoreTest, ASummarySentAsTextInsideTheEventStillLands)
{
    // The cue makes the final event carry the summary as a string. The store has to parse it once
    // more and arrive at the same kind of content.
    service->fail(Route::generate, Failure::summaryAsText);
    write("standup");
    ASSERT_TRUE(active());
    EXPECT_EQ(active()->shape.ref, u"standup");
    EXPECT_EQ(active()->content->sections.size(), 5);
    // The flag for a section that was not discussed has to survive this second parse, as the view
    // chooses its text by it.
    EXPECT_TRUE(active()->content->sections[4].empty);
}

struct GenerationFailure {
    const char *name;
    // Empty when the service needs no cue to fail, as with a ref it does not know.
    std::optional<Failure> cue;
    const char *ref;
    const char *sentence;
    // True when the summary was written although an error came with it: the sentence is shown and
    // the new summary becomes active all the same.
    bool summaryLands;
    // Lets GoogleTest print the name of the case instead of the bytes of the struct.
    friend void PrintTo(const GenerationFailure &c, std::ostream *os) { *os << c.name; }
};

class ShapesGenerationFailures : public ShapesStoreTest, public ::testing::WithParamInterface<GenerationFailure> {};

TEST_P(ShapesGenerationFailures, SayWhyThenDropTheStreamAndReloadTheVersions)
{
    const GenerationFailure &c = GetParam();
    if (c.cue)
        service->fail(Route::generate, *c.cue);
    // Taken before the generation, so that a failure can be shown to leave the active summary
    // exactly as it was.
    const std::optional<ActiveSummary> before = active();
    write(c.ref);
    EXPECT_EQ(notes.lastError(), QString::fromUtf8(c.sentence));
    EXPECT_TRUE(shapes.streams().isEmpty());
    if (c.summaryLands)
        EXPECT_EQ(active()->shape.ref, QString::fromUtf8(c.ref));
    else
        EXPECT_EQ(active(), before);
    // Nothing loaded the versions before this, so the one request is the reload after the failure.
    // It is needed even then, because the service may have recorded a failed version.
    EXPECT_EQ(count("GET", summaries()), 1);
    EXPECT_TRUE(shapes.versions(kNote));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShapesGenerationFailures,
    ::testing::Values(GenerationFailure{"daily limit", Failure::tooMany, "general",
                                        "Daily summary limit reached. Try again tomorrow.", false},
                      GenerationFailure{"already writing", Failure::busy, "general",
                                        "Already writing a summary for this note. Give it a moment.", false},
                      GenerationFailure{"server sentence", Failure::serverMessage, "general",
                                        Standin::ShapesService::serverSentence, false},
                      GenerationFailure{"refused shape", std::nullopt, "no-such-shape",
                                        "There is no summary shape called \u201cno-such-shape\u201d.", false},
                      GenerationFailure{"cut midway", Failure::cutShort, "general",
                                        "Can't reach Velto. Check your connection.", false},
                      GenerationFailure{"chat error word", Failure::chatErrorWord, "general",
                                        "Summary generation failed", true},
                      GenerationFailure{"chat error sentence", Failure::chatErrorSentence, "general",
                                        Standin::ShapesService::chatErrorSentence, true}));

TEST_F(ShapesStoreTest, ASecondApplyToAWritingNoteIsIgnoredWhileAnotherNoteStreamsApart)
{
    // The held answer keeps the stream open after its first sections. The cue covers one request
    // only, which is why the other note's generation below can run to its end.
    service->fail(Route::generate, Failure::hold);
    shapes.apply("general", kNote, false);
    ASSERT_TRUE(waitUntil([&] { return shapes.stream(kNote) && !shapes.stream(kNote)->content.sections.isEmpty(); }));
    // Both the ref and the last argument differ from the running generation, and still the call is
    // dropped: one note has at most one generation at a time. The count of one POST below confirms
    // it.
    shapes.apply("board", kNote, true);
    EXPECT_EQ(shapes.stream(kNote)->shape.ref, u"general");
    write("board", kOther);
    EXPECT_EQ(active(kOther)->shape.ref, u"board");
    EXPECT_TRUE(shapes.isWriting(kNote));
    EXPECT_EQ(count("POST", summaries()), 1);
    EXPECT_EQ(QJsonDocument::fromJson(server.requests("POST", summaries(kOther)).first().body).object(),
              (QJsonObject{{"shapeRef", "board"}, {"regenerate", false}}));
    // The held stream would not end by itself, so it is cancelled before the fixture is taken
    // down.
    shapes.reset();
}

TEST_F(ShapesStoreTest, ResetCancelsAWritingSummaryQuietlyAndAsksForNothingMore)
{
    service->fail(Route::generate, Failure::hold);
    // The catalogue and the versions are loaded first, so that the reset has something to clear
    // and the request counts below start from one each.
    runTask(shapes.loadLibrary());
    runTask(shapes.loadVersions(kNote));
    shapes.apply("general", kNote, false);
    ASSERT_TRUE(waitUntil([&] { return shapes.stream(kNote) && !shapes.stream(kNote)->content.sections.isEmpty(); }));
    // Made only once sections have arrived, so it counts the signals from the reset onwards. The
    // check at the end expects a single one: the cancelled generation must not announce anything
    // later.
    QSignalSpy streams(&shapes, &ShapesStore::streamsChanged);
    shapes.reset();
    EXPECT_TRUE(shapes.streams().isEmpty());
    EXPECT_TRUE(shapes.versions().isEmpty());
    EXPECT_FALSE(shapes.library());
    EXPECT_FALSE(shapes.isWriting(kNote));
    // The catalogue is fetched at once after a reset; by its answer the
    // cancelled generation has long ended.
    runTask(shapes.loadLibrary());
    // The clock has not moved since the first load, so the second request shows that the reset
    // also forgot how fresh the catalogue was.
    EXPECT_EQ(count("GET", "/v1/shapes"), 2);
    EXPECT_EQ(count("GET", summaries()), 1) << "the signed-out account's versions are not asked for";
    EXPECT_FALSE(notes.lastError());
    EXPECT_EQ(streams.size(), 1);
}

TEST_F(ShapesStoreTest, ActivatingSwitchesTheSummaryAndAFailurePutsItBack)
{
    runTask(shapes.loadVersions(kNote));
    const QString general = shapes.versions(kNote)->items[2].id;
    runTask(shapes.activate(kNote, general));
    ASSERT_TRUE(active());
    EXPECT_EQ(active()->id, general);
    EXPECT_EQ(shapes.versions(kNote)->activeSummaryId, general);

    // The Brief shows at once; the failure brings the summary back with the service's sentence.
    service->fail(Route::activate, Failure::serverMessage);
    // The task runs up to its first wait before it is returned, so the switch is already visible
    // on the next line while the request is still under way.
    auto pending = shapes.activate(kNote, std::nullopt);
    EXPECT_FALSE(active());
    EXPECT_TRUE(shapes.switching().contains(kNote));
    runTask(shapes.activate(kNote, general)); // ignored while switching
    runTask(std::move(pending));
    EXPECT_EQ(active()->id, general);
    EXPECT_EQ(notes.lastError(), QString(Standin::ShapesService::serverSentence));
    EXPECT_FALSE(shapes.switching().contains(kNote));
    // The one request is the successful switch at the start. The call made during the pending
    // switch sent nothing.
    EXPECT_EQ(count("POST", summaries() + "/" + general + "/activate"), 1);

    // A bare failure says the store's own sentence; apply("brief") opens no stream.
    server.once("POST", "/v1/notes/" + kNote + "/activate-brief", Standin::Reply::raw(503, ""));
    runTask(shapes.activate(kNote, std::nullopt));
    EXPECT_EQ(notes.lastError(), QString("Couldn't switch the summary view"));
    shapes.apply("brief", kNote, false);
    // Both conditions are needed: the active summary goes away as soon as the switch begins, while
    // the switching mark stays until the service has answered.
    ASSERT_TRUE(waitUntil([&] { return !active() && shapes.switching().isEmpty(); }));
    EXPECT_EQ(count("POST", summaries()), 0);
    EXPECT_EQ(shapes.versions(kNote)->activeSummaryId, std::nullopt);
}

TEST_F(ShapesStoreTest, RenameTrimsOrClearsAndPinToggles)
{
    const SummaryVersion missing{"nope", "", "Summary", {}, "ready", {}, false, {}, {}};
    // A rename needs the version to be in the loaded list. It is tried before loading and again
    // after it, and neither call may send a request.
    runTask(shapes.rename(missing, kNote, "x"));
    EXPECT_TRUE(server.requests("PATCH", summaries() + "/nope").isEmpty()) << "versions not loaded";
    runTask(shapes.loadVersions(kNote));
    runTask(shapes.rename(missing, kNote, "x"));
    EXPECT_TRUE(server.requests("PATCH", summaries() + "/nope").isEmpty()) << "not among the loaded versions";

    // This copy keeps the label and pin from the first load and is passed to the later calls, so
    // it is mainly the id that ties them to the stored version.
    const SummaryVersion general = shapes.versions(kNote)->items[2];
    const QString path = summaries() + "/" + general.id;
    const auto lastBody = [&] { return QJsonDocument::fromJson(server.requests("PATCH", path).last().body).object(); };
    // The trim also takes the no-break space and the tab at the ends, while the space inside "Q3
    // plan" stays.
    runTask(shapes.rename(general, kNote, "\u00a0 Q3 plan\t "));
    EXPECT_EQ(lastBody(), QJsonObject({{"label", "Q3 plan"}}));
    EXPECT_EQ(shapes.versions(kNote)->items[2].label, QString("Q3 plan"));
    runTask(shapes.rename(general, kNote, "   "));
    // A label of spaces alone is sent as null, which clears it. An empty string would be stored as
    // a label without text.
    EXPECT_EQ(lastBody(), QJsonObject({{"label", QJsonValue::Null}}));
    EXPECT_EQ(shapes.versions(kNote)->items[2].label, std::nullopt);
    runTask(shapes.togglePin(general, kNote));
    EXPECT_EQ(lastBody(), QJsonObject({{"pinned", false}}));
    EXPECT_FALSE(shapes.versions(kNote)->items[2].pinned);
    // Until here the store showed its own changes. The reload replaces them with the service's
    // list and so proves that the service took them.
    runTask(shapes.loadVersions(kNote));
    EXPECT_EQ(shapes.versions(kNote)->items[2].label, std::nullopt) << "the service kept the changes";
    EXPECT_FALSE(notes.lastError());

    // A failed edit shows at once, then puts back what was there.
    server.once("PATCH", path, Standin::Reply::raw(503, ""));
    // The version is read afresh because its pin was removed above. The edit shows before the
    // answer arrives, and the failure has to restore the unpinned state.
    auto pending = shapes.togglePin(shapes.versions(kNote)->items[2], kNote);
    EXPECT_TRUE(shapes.versions(kNote)->items[2].pinned);
    runTask(std::move(pending));
    EXPECT_FALSE(shapes.versions(kNote)->items[2].pinned);
    EXPECT_EQ(notes.lastError(), QString("Couldn't update this version"));
    service->fail(Route::update, Failure::serverMessage);
    runTask(shapes.rename(shapes.versions(kNote)->items[2], kNote, "Later"));
    // The label was cleared earlier, so putting back what was there means no label, neither
    // "Later" nor the seeded one.
    EXPECT_EQ(shapes.versions(kNote)->items[2].label, std::nullopt);
    EXPECT_EQ(notes.lastError(), QString(Standin::ShapesService::serverSentence));
}
