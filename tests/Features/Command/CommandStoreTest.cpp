#include "Features/Ask/AskStore.h"
#include "Features/Command/CommandStore.h"
#include "Features/Dictation/Records/DictationStore.h"
#include "Features/Notes/NotesStore.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Keys/KeyEvent.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/FakeLocalKeyMonitor.h"
#include "Platform/Sim/SimClipboard.h"
#include "Features/Notes/NoteText.h"
#include "Support/RunTask.h"

#include "NoteSeed.h"
#include "NotesBook.h"
#include "NotesService.h"
#include "StandinServer.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>

using namespace Velto;
using namespace Velto::Testing;
using namespace std::chrono_literals;
using Platform::Keys::LocalKey;
using Platform::Keys::RawKeyEvent;
using Failure = Standin::NotesService::Failure;
using Route = Standin::NotesService::Route;

namespace {

// Builds a key-down event. With the defaults it carries no characters and no modifiers, which is
// enough for keys such as Return or the arrows; letter shortcuts must pass both.
RawKeyEvent key(LocalKey local, const QString &chars = {}, Platform::Keys::Modifiers flags = {})
{
    RawKeyEvent e;
    e.type = Platform::Keys::EventType::KeyDown;
    e.local = local;
    e.characters = chars;
    e.modifiers = flags;
    return e;
}

class CommandStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Port 0 means the server did not start. A fatal failure in SetUp makes the framework skip
        // the test body, so no test runs against a dead address.
        ASSERT_NE(port, 0);
        const auto details = Standin::seededNoteDetails();
        // The list row of each seeded note is copied from its detail, so the list and the detail
        // agree on title, status and times.
        for (const QString &id :
             {QStringLiteral("note_ada_1"), QStringLiteral("note_ada_2"), QStringLiteral("note_extracting")}) {
            const QJsonObject note = details.value(id).value(QStringLiteral("note")).toObject();
            QJsonObject item{{"id", id},
                             {"title", note.value("title")},
                             {"status", note.value("status")},
                             {"abstract", note.value("abstract")},
                             {"createdAt", note.value("createdAt")},
                             {"durationMs", note.value("durationMs")}};
            book->put(QStringLiteral("usr_ada"), item, details.value(id));
        }
        // Found by the search, never listed: fifty newer notes fill the list's page.
        for (int i = 0; i < NotesStore::pageSize; ++i)
            book->put(QStringLiteral("usr_ada"), QJsonObject{{"id", QStringLiteral("filler_%1").arg(i)},
                                                             {"title", QStringLiteral("Filler %1").arg(i)},
                                                             {"status", "ready"},
                                                             {"createdAt", qint64(1'000'000'000'000) + i}});
        // At 1000 ms after the epoch this note is older than every filler, whose times start at
        // 1,000,000,000,000 ms. That keeps it off the first page while the search can still find
        // it.
        book->put(QStringLiteral("usr_ada"), QJsonObject{{"id", "note_old"},
                                                         {"title", "Bernoulli, the first draft"},
                                                         {"status", "ready"},
                                                         {"createdAt", qint64(1000)}});
        // The token "t" here must be the one api() hands out; otherwise the requests would not
        // count as coming from the owner of the seeded notes.
        service = Standin::installNotes(server, book, Standin::bearerOwner("t", QStringLiteral("usr_ada")));
        notes = std::make_unique<NotesStore>(api(), &clock);
        // The list has to be in before any search runs, since a hit is marked as listed or not by
        // looking at it.
        runTask(notes->refresh());

        CommandStore::Deps deps;
        // Lent as a plain pointer, like the other dependencies here: the fixture keeps ownership
        // and must outlive the store's use of them.
        deps.notes = notes.get();
        deps.dictation = &dictation;
        deps.keys = &keys;
        deps.clock = &clock;
        deps.webHost = QStringLiteral("app.velto.test");
        deps.clipboard = &clipboard;
        store.setDeps(deps);
    }

    APIClient api()
    {
        return APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport,
                         []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
    }

    QList<Standin::RecordedRequest> searches() const { return server.requests("GET", QStringLiteral("/v1/search")); }

    /// Types `text` and lets the pause pass; waits for the answer.
    bool searchFor(const QString &text)
    {
        // Counting first keeps an earlier request from passing for this one. The wait then needs
        // both a new request and an idle store, so a query that sends nothing, such as a blank
        // one, ends in a timeout and false.
        const auto before = searches().size();
        store.setQuery(text);
        clock.advance(CommandStore::debounce);
        return waitUntil([&] { return searches().size() > before && !store.searching(); });
    }

    // Item ids in the flat order that selection indexes count through, so the last id here is the
    // item an upward wrap should land on.
    QStringList itemIds() const
    {
        QStringList out;
        for (const CommandItem &i : store.items())
            out << i.id();
        return out;
    }

    Standin::StandinServer server;
    // Up before the stores below, whose clients carry its address.
    const quint16 port = server.start();
    Platform::QtHttpTransport transport;
    Platform::Sim::FakeClock clock;
    Platform::Keys::FakeLocalKeyMonitor keys;
    Platform::Sim::SimClipboard clipboard;
    std::shared_ptr<Standin::NotesBook> book = std::make_shared<Standin::NotesBook>();
    std::shared_ptr<Standin::NotesService> service;
    std::unique_ptr<NotesStore> notes;
    // The text matches "bernoulli" locally, without the server, which gives the searches below a
    // Dictation group next to Notes.
    DictationStore dictation{QList<DictationSession>{{QStringLiteral("d1"), 0, QStringLiteral("inserted"),
                                                      QStringLiteral("Slack"), 3, QStringLiteral("bernoulli again")}}};
    // Declared last so that it is built after the server and transport it needs, and destroyed
    // first, while everything it was lent still exists.
    CommandStore store{api()};
};

} // namespace

TEST_F(CommandStoreTest, TypingSendsOneRequestPerPause)
{
    store.open();
    // Each change restarts the pause. The three land at 0, 100 and 200 ms, so the only request is
    // due at 400 ms: 199 ms after the last change nothing has gone out, and one more millisecond
    // sends it.
    store.setQuery(QStringLiteral("b"));
    clock.advance(100ms);
    store.setQuery(QStringLiteral("  be"));
    clock.advance(100ms);
    store.setQuery(QStringLiteral("  Bernoulli\t"));
    // The store counts as searching from the moment of typing, before any request exists.
    EXPECT_TRUE(store.searching());
    clock.advance(199ms);
    EXPECT_TRUE(searches().isEmpty());
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return !store.searching(); }));
    ASSERT_EQ(searches().size(), 1);
    // The spaces in front and the tab behind are trimmed from what is sent, though they were part
    // of the typed query.
    EXPECT_EQ(searches().at(0).query.toString(QUrl::FullyEncoded), QStringLiteral("q=Bernoulli&limit=20"));

    // The listed note is filled from the list; the other opens on the web.
    const QList<CommandGroup> groups = store.groups();
    ASSERT_GE(groups.size(), 2);
    EXPECT_EQ(groups.at(0).label, QStringLiteral("Notes"));
    // Keyed by id so the checks do not depend on the order in which hits come back.
    QHash<QString, CommandNote> found;
    for (const CommandItem &i : groups.at(0).items)
        found.insert(i.note()->id, *i.note());
    ASSERT_TRUE(found.contains("note_ada_1") && found.contains("note_old"));
    EXPECT_TRUE(found["note_ada_1"].inList);
    EXPECT_FALSE(found["note_old"].inList);
    EXPECT_EQ(groups.at(1).label, QStringLiteral("Dictation"));

    // These characters have a meaning of their own in a URL. Left raw, the & would end the value
    // at "a" and the # would start a fragment, so the server would see a shortened query.
    for (const char *typed : {"c++", "a&b", "50% off #1"}) {
        ASSERT_TRUE(searchFor(QString::fromUtf8(typed)));
        EXPECT_EQ(searches().last().query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded),
                  QString::fromUtf8(typed));
    }
}

TEST_F(CommandStoreTest, BlankQuerySendsNothingAndClearsTheError)
{
    store.open();
    // The failure is spent on one search; later tests rely on this when they follow a failed
    // search with a good one and never reset the service.
    service->fail(Route::search, Failure::serverMessage);
    ASSERT_TRUE(searchFor(QStringLiteral("bernoulli")));
    EXPECT_EQ(store.searchError(), QStringLiteral("Could not search"));
    // Whitespace alone counts as no query. It drops the old error at once and, even after a full
    // second, leaves the request count at the one from before.
    store.setQuery(QStringLiteral(" \t "));
    clock.advance(1s);
    EXPECT_EQ(searches().size(), 1);
    EXPECT_FALSE(store.searching());
    EXPECT_TRUE(store.searchError().isEmpty());
    EXPECT_TRUE(store.hits().isEmpty());
}

TEST_F(CommandStoreTest, FailuresGiveOneOfTwoSentences)
{
    struct Case {
        Failure failure;
        const char *sentence;
    };
    // Only a missing route has a sentence of its own; the other failures share the general one.
    const Case cases[] = {{Failure::notFound, "Search needs a newer Velto server"},
                          {Failure::serverMessage, "Could not search"},
                          {Failure::unauthorized, "Could not search"},
                          {Failure::missingId, "Could not search"}};
    store.open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sentence);
        // A good search comes first so that there are hits to lose. Without it, the later check
        // for no hits would pass even if a failure left old results standing.
        ASSERT_TRUE(searchFor(QStringLiteral("bernoulli")));
        EXPECT_FALSE(store.hits().isEmpty());
        service->fail(Route::search, c.failure);
        ASSERT_TRUE(searchFor(QStringLiteral("bernoulli numbers")));
        EXPECT_EQ(store.searchError(), QString::fromUtf8(c.sentence));
        EXPECT_TRUE(store.hits().isEmpty());
        EXPECT_FALSE(store.searching());
        // The empty Notes group stays beside what matches here.
        ASSERT_FALSE(store.groups().isEmpty());
        EXPECT_EQ(store.groups().at(0).label, QStringLiteral("Notes"));
        EXPECT_TRUE(store.groups().at(0).items.isEmpty());
        // Puts the query back to blank so that the next case starts without this one's text or
        // error.
        store.setQuery(QString());
    }
}

TEST_F(CommandStoreTest, ClosingMidRequestDropsTheAnswer)
{
    store.open();
    // This failure leaves a known error on display. The dropped answer would have to replace it or
    // bring hits, so either change gives a late answer away.
    service->fail(Route::search, Failure::serverMessage);
    ASSERT_TRUE(searchFor(QStringLiteral("bernoulli")));
    service->fail(Route::search, Failure::slow);
    store.setQuery(QStringLiteral("numbers"));
    clock.advance(CommandStore::debounce);
    // The request must have reached the server before closing. Closing earlier would only show
    // that a pending pause is cancelled, not that an answer in flight is ignored.
    ASSERT_TRUE(waitUntil([&] { return searches().size() == 2; }));
    store.close();
    EXPECT_FALSE(store.searching());
    // The wait is meant to run out: it lasts 500 ms longer than the server's delay, so an answer
    // that was still being listened to would have arrived by then.
    EXPECT_FALSE(waitUntil([&] { return !store.hits().isEmpty() || store.searchError() != u"Could not search"; },
                           std::chrono::milliseconds(Standin::NotesService::slowMs + 500)));

    // A newer query supersedes a slow one the same way.
    store.open();
    service->fail(Route::search, Failure::slow);
    store.setQuery(QStringLiteral("cards"));
    clock.advance(CommandStore::debounce);
    ASSERT_TRUE(waitUntil([&] { return searches().size() == 3; }));
    // This returns while the slow request for "cards" is still unanswered, so the hits saved next
    // belong to the newer query, and the late answer must not overwrite them.
    ASSERT_TRUE(searchFor(QStringLiteral("bernoulli")));
    const QList<SearchHit> newest = store.hits();
    EXPECT_FALSE(waitUntil([&] { return store.hits() != newest; },
                           std::chrono::milliseconds(Standin::NotesService::slowMs + 500)));
}

TEST_F(CommandStoreTest, SelectionWrapsClampsAndFollowsThePointer)
{
    store.open();
    ASSERT_TRUE(searchFor(QStringLiteral("bernoulli")));
    const QStringList ids = itemIds();
    ASSERT_GE(ids.size(), 3);
    // From index 0, one step up wraps to the last item, and the step down after it wraps back to
    // 0.
    store.move(-1);
    EXPECT_EQ(store.selected()->id(), ids.last());
    store.move(1);
    EXPECT_EQ(store.selection(), 0);

    store.select(store.items().last());
    EXPECT_EQ(store.selection(), ids.size() - 1);
    // Fewer results: the selection reads as the last item, and Down wraps.
    ASSERT_TRUE(searchFor(QStringLiteral("bernoulli again")));
    // The index is set past the end of the shorter list and clamped when read. With five items
    // before and two now, 4 reads as 1. Moving down must start from that clamped 1 and wrap to 0;
    // stepping from the raw 4 would give 5 modulo 2, which is 1.
    store.setSelection(int(ids.size()) - 1);
    const QStringList fewer = itemIds();
    ASSERT_LT(fewer.size(), ids.size());
    EXPECT_EQ(store.selected()->id(), fewer.last());
    store.move(1);
    EXPECT_EQ(store.selection(), 0);

    // Nothing at all: nothing selected, moves do nothing.
    ASSERT_TRUE(searchFor(QStringLiteral("zzzz")));
    EXPECT_TRUE(store.items().isEmpty());
    // With no items there is no selected item, so callers must test the result before using it,
    // even though the index itself still reads 0.
    EXPECT_FALSE(store.selected());
    store.move(1);
    EXPECT_EQ(store.selection(), 0);
}

TEST_F(CommandStoreTest, PreviewLoadsOnlyANoteNotHeldFinished)
{
    // Counts the requests for one note's detail, which is how the test tells a reload from the
    // reuse of a held note.
    const auto detailLoads = [&](const QString &id) {
        return server.requests("GET", QStringLiteral("/v1/notes/") + id).size();
    };
    store.open();
    ASSERT_TRUE(searchFor(QStringLiteral("bernoulli numbers")));
    // Item ids carry a kind in front of the note's own id. Selecting the item is what starts the
    // load; no separate call is made.
    store.selectId(QStringLiteral("note/note_ada_1"));
    ASSERT_TRUE(waitUntil([&] { return notes->detail(QStringLiteral("note_ada_1")).has_value(); }));
    EXPECT_EQ(detailLoads("note_ada_1"), 1);
    // The matched line comes from the loaded detail, so it is asked for only after the wait above.
    const auto line = store.matchedLine(*store.selected()->note());
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->text.contains(QStringLiteral("Bernoulli numbers")));

    // Held and ready: moving off and back starts no load.
    store.move(1);
    store.selectId(QStringLiteral("note/note_ada_1"));
    ASSERT_TRUE(searchFor(QStringLiteral("recording")));
    store.selectId(QStringLiteral("note/note_extracting"));
    // Until its load has wound up, selecting it again joins that load.
    ASSERT_TRUE(waitUntil([&] {
        return notes->detail(QStringLiteral("note_extracting")).has_value()
               && !notes->isDetailLoading(QStringLiteral("note_extracting"));
    }));
    // Checked only after another note's load has finished, which gives an unwanted repeat of this
    // one time to show up at the server.
    EXPECT_EQ(detailLoads("note_ada_1"), 1);
    // Held but still being processed: selecting it again loads it again.
    const auto before = detailLoads("note_extracting");
    store.move(1);
    store.selectId(QStringLiteral("note/note_extracting"));
    EXPECT_TRUE(waitUntil([&] { return detailLoads("note_extracting") > before; }));
}

TEST_F(CommandStoreTest, NoticeKeepsItsFullTimeAndReopeningStartsFresh)
{
    store.open();
    // "Saved" would run out at 3 s. "Copied" replaces it at 2 s and must still stand at 4 s, which
    // holds only if the new notice restarts the time.
    store.say(QStringLiteral("Saved"));
    clock.advance(2s);
    store.say(QStringLiteral("Copied"));
    clock.advance(2s);
    EXPECT_EQ(store.noticeText(), QStringLiteral("Copied"));
    ASSERT_TRUE(searchFor(QStringLiteral("bernoulli")));
    store.move(1);
    store.close();
    // Closing leaves the query as it was; it is opening that clears the query, the hits, the error
    // and the selection. The notice survives both and keeps its running time.
    EXPECT_EQ(store.query(), QStringLiteral("bernoulli"));
    store.open();
    EXPECT_TRUE(store.query().isEmpty());
    EXPECT_TRUE(store.hits().isEmpty());
    EXPECT_TRUE(store.searchError().isEmpty());
    EXPECT_EQ(store.selection(), 0);
    EXPECT_EQ(store.noticeText(), QStringLiteral("Copied"));
    clock.advance(799ms); // 2.2 s of its 3 had passed
    EXPECT_EQ(store.noticeText(), QStringLiteral("Copied"));
    clock.advance(1ms);
    EXPECT_TRUE(waitUntil([&] { return store.noticeText().isEmpty(); }));
}

TEST_F(CommandStoreTest, KeysWhileOpen)
{
    using Platform::Keys::Modifier::control;
    // In this test, true from send means the key was passed on to the rest of the app, and false
    // means the palette took it.
    QSignalSpy runs(&store, &CommandStore::runRequested);
    QSignalSpy copies(&store, &CommandStore::copyRequested);
    EXPECT_TRUE(keys.send(key(LocalKey::returnKey))); // closed: nothing is taken
    store.open();
    EXPECT_EQ(keys.installed(), 1);
    EXPECT_FALSE(keys.send(key(LocalKey::down)));
    EXPECT_EQ(store.selection(), 1);
    // The first Up goes from 1 to 0 and the second wraps to the last item, whose id the run signal
    // must then carry.
    EXPECT_FALSE(keys.send(key(LocalKey::up)));
    EXPECT_FALSE(keys.send(key(LocalKey::up)));
    EXPECT_EQ(store.selected()->id(), itemIds().last());
    EXPECT_FALSE(keys.send(key(LocalKey::keypadEnter)));
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.at(0).at(0).toString(), itemIds().last());
    // Copy is recognised with a capital C and Shift held as well. Without Control the letter is
    // ordinary typing and passes through, and so does Control with no character.
    EXPECT_FALSE(keys.send(key(LocalKey::other, QStringLiteral("C"), control | Platform::Keys::Modifier::shift)));
    EXPECT_EQ(copies.size(), 1);
    EXPECT_TRUE(keys.send(key(LocalKey::other, QStringLiteral("c"))));
    EXPECT_TRUE(keys.send(key(LocalKey::other, QString(), control)));

    // Nothing listed: Return is still taken and runs nothing.
    ASSERT_TRUE(searchFor(QStringLiteral("zzzz")));
    EXPECT_FALSE(keys.send(key(LocalKey::returnKey)));
    EXPECT_EQ(runs.size(), 1);
    // Control with K closes the palette, and closing removes the key monitor as well, so the
    // installed count drops to 0.
    EXPECT_FALSE(keys.send(key(LocalKey::other, QStringLiteral("k"), control)));
    EXPECT_FALSE(store.isOpen());
    EXPECT_EQ(keys.installed(), 0);

    // A monitor that can't be made leaves the keys alone until the next open.
    keys.refuse = true;
    // The store still opens when the monitor is refused; it only stops taking keys. Closing and
    // opening again is what makes it try once more, after which Escape is taken and closes it.
    store.open();
    EXPECT_FALSE(store.monitoring());
    EXPECT_TRUE(keys.send(key(LocalKey::escape)));
    store.close();
    keys.refuse = false;
    store.open();
    EXPECT_TRUE(store.monitoring());
    EXPECT_FALSE(keys.send(key(LocalKey::escape)));
    EXPECT_FALSE(store.isOpen());
}

// Each new chat must give a different id, because a repeated value would look unchanged to whoever
// watches it and the second request would be lost. The other focus request stays null, so the two
// are independent.
TEST(AskStore, NewChatAsksForTheComposerEveryTime)
{
    AskStore ask{APIClient()};
    QSignalSpy composer(&ask, &AskStore::composerFocusRequestChanged);
    ask.newChat();
    const QUuid first = ask.composerFocusRequest();
    ask.newChat();
    EXPECT_FALSE(first.isNull());
    EXPECT_NE(ask.composerFocusRequest(), first);
    EXPECT_EQ(composer.count(), 2);
    EXPECT_TRUE(ask.focusRequest().isNull());
}

TEST_F(CommandStoreTest, CtrlCOnALoadedNoteCopiesTheWholeNote)
{
    store.open();
    ASSERT_TRUE(searchFor(QStringLiteral("bernoulli numbers")));
    store.selectId(QStringLiteral("note/note_ada_1"));
    ASSERT_TRUE(waitUntil([&] { return notes->detail(QStringLiteral("note_ada_1")).has_value(); }));
    // The key goes straight to the store here, not through the monitor; false again means it was
    // taken.
    EXPECT_FALSE(store.handleKey(key(LocalKey::other, QStringLiteral("c"), Platform::Keys::Modifier::control)));
    const QString whole = NoteText::notes(*notes->detail(QStringLiteral("note_ada_1")),
                                          notes->speakers().value(QStringLiteral("note_ada_1")));
    // Guards the comparison below, which would also hold if both the expected text and the
    // clipboard were empty.
    ASSERT_FALSE(whole.isEmpty());
    EXPECT_EQ(clipboard.text, whole);
    EXPECT_EQ(store.notice(), QStringLiteral("Copied"));
}
