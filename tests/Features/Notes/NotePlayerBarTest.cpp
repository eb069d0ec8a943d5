#include "Features/Notes/AudioPlayer.h"
#include "Features/Notes/NotePlayerBar.h"
#include "Features/Notes/NotesStore.h"
#include "NotesBook.h"
#include "NotesService.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/FakeMediaBackend.h"
#include "StandinServer.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonObject>

using namespace Velto;
using Velto::Testing::runTask;
using Velto::Testing::waitUntil;

namespace {
constexpr const char *kBarOwner = "u1";

class NotePlayerBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Port 0 means the server did not start, and nothing after this could work.
        ASSERT_NE(port, 0);
        // The token "t" stands for the owner the notes are filed under. It must be the same one
        // api() hands out, or the store would find no notes.
        service = Standin::installNotes(server, book, Standin::bearerOwner("t", kBarOwner));
        // The three notes differ in what the player's title is made from: one with blanks around
        // its title and a platform, one with a title only, and one with no title at all.
        put("a", {{"title", "  Weekly sync\t"}, {"meetingPlatform", "zoom"}, {"durationMs", 60000}});
        put("m", {{"title", "Voice memo"}});
        put("d", {{"source", "dictation"}});
        runTask(store.refresh());
        // Dictation notes are not in the meetings list; they open from the
        // dictation page, which hands the store their record.
        if (!store.summary("d"))
            store.remember(NoteSummary::fromJson(book->find(kBarOwner, "d")->item));
    }
    // The id, status and time are written last and replace any the caller gave. The detail is
    // derived from the finished item, so list and detail agree.
    void put(const QString &id, QJsonObject item)
    {
        item.insert("id", id);
        item.insert("status", "ready");
        item.insert("createdAt", qint64(1700000000000));
        book->put(kBarOwner, item, Standin::NotesService::detailFor(item));
    }
    APIClient api()
    {
        return APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport,
                         []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
    }
    // The newest backend that still exists, or null if there is none. Entries of the log can be
    // null, so they are skipped.
    FakeMediaBackend *live() const
    {
        for (auto it = log->made.rbegin(); it != log->made.rend(); ++it)
            if (*it)
                return *it;
        return nullptr;
    }
    // Starts playback and waits until it shows: a new load, a new seek on the live backend, or an
    // error text. The counts are taken before the call so earlier plays do not satisfy the wait.
    // An error also returns true, so callers must check what happened.
    bool playPlease(const QString &id, qint64 ms)
    {
        const auto loads = log->loads.size();
        const auto seeks = live() ? live()->seeks.size() : 0;
        playback.play(id, ms);
        return waitUntil([&] {
            return log->loads.size() > loads || (live() && live()->seeks.size() > seeks)
                   || !store.lastErrorText().isEmpty();
        });
    }

    Standin::StandinServer server;
    // Up before the stores below, whose clients carry its address.
    const quint16 port = server.start();
    Platform::QtHttpTransport transport;
    std::shared_ptr<Standin::NotesBook> book = std::make_shared<Standin::NotesBook>();
    std::shared_ptr<Standin::NotesService> service;
    // Members are built in the order they are declared and destroyed in reverse. The store needs
    // the server's address and the transport, so both stand above it, and playback comes last
    // because it refers to the store and the player.
    NotesStore store{api()};
    std::shared_ptr<FakeMediaBackend::Log> log = std::make_shared<FakeMediaBackend::Log>();
    AudioPlayer player{fakeMediaBackends(log)};
    NotePlayback playback{store, player};
};
} // namespace

TEST_F(NotePlayerBarTest, PlayFetchesTheAddressAndNamesThePlayer)
{
    struct Case {
        QString id;
        QString title;
        qint64 hint;
    };
    for (const Case &c : {Case{"a", "Weekly sync \u00b7 Zoom", 60000}, Case{"m", "Voice memo \u00b7 Recording", 0},
                          Case{"d", "Untitled recording \u00b7 Dictation", 0}}) {
        SCOPED_TRACE(c.id.toStdString());
        ASSERT_TRUE(playPlease(c.id, 1500));
        EXPECT_EQ(player.noteId(), c.id);
        EXPECT_EQ(player.title(), c.title);
        // The backend has not reported a length yet, so this is the record's durationMs, or 0
        // where the record has none.
        EXPECT_EQ(player.durationMs(), c.hint);
        EXPECT_EQ(live()->url_.path(), "/standin/audio/" + c.id + ".m4a");
        // A single entry in every round, so no seek from the note before carries over.
        EXPECT_EQ(live()->seeks, QList<qint64>{1500});
    }
    // Another moment of the loaded note: the cached address, only a seek.
    ASSERT_TRUE(playPlease("d", 800));
    // Still one request and three loads after four plays: the fourth fetched and loaded nothing.
    EXPECT_EQ(server.requests("GET", "/v1/notes/d/audio").size(), 1);
    EXPECT_EQ(log->loads.size(), 3);
}

TEST_F(NotePlayerBarTest, AnUnfetchableAddressPlaysNothing)
{
    service->fail(Standin::NotesService::Route::audio, Standin::NotesService::Failure::serverBare);
    NotePlayerBar bar(player, playback);
    bar.setNoteId("a");
    bar.setDurationMs(60000);
    bar.playClicked();
    ASSERT_TRUE(waitUntil([&] { return !store.lastErrorText().isEmpty(); }));
    EXPECT_TRUE(store.lastErrorText().startsWith("Could not fetch the recording: "));
    EXPECT_TRUE(log->loads.isEmpty());
    // A bar whose note never loaded does not hold the player, so its button still offers play.
    EXPECT_FALSE(bar.holds());
    EXPECT_EQ(bar.playIcon(), "play.fill");
}

TEST_F(NotePlayerBarTest, APlaybackFailureShowsInTheErrorLine)
{
    ASSERT_TRUE(playPlease("a", 0));
    live()->fail("403 Forbidden");
    EXPECT_EQ(store.lastErrorText(), "The recording could not be played. Press play to try again.")
        << "a sentence of the app's own, not the transport's reason";
    EXPECT_FALSE(player.playing());
}

TEST_F(NotePlayerBarTest, TheBarFollowsThePlayerItHoldsAndLoadsItsNoteOtherwise)
{
    NotePlayerBar bar(player, playback);
    bar.setNoteId("a");
    bar.setDurationMs(60000);
    // Not loaded: 0 elapsed, the page's length, no knob, an empty track.
    EXPECT_EQ(bar.elapsedText(), "0:00");
    EXPECT_EQ(bar.totalText(), "1:00");
    EXPECT_FALSE(bar.knobShown());
    EXPECT_EQ(bar.fraction(), 0.0);
    EXPECT_EQ(bar.playHelp(), "Play (Space)");

    // The arguments are a position and the track's width: 150 of 100 is 1.5, brought down to 1.
    // The knob shows during a drag even though nothing is loaded.
    bar.dragTo(150, 100);
    EXPECT_EQ(bar.fraction(), 1.0) << "past the end clamps";
    EXPECT_TRUE(bar.knobShown());
    bar.release(50, 100);
    ASSERT_TRUE(waitUntil([&] { return bar.holds(); }));
    EXPECT_EQ(live()->seeks, QList<qint64>{30000}) << "released at half: plays from half the length";
    EXPECT_EQ(bar.playIcon(), "pause.fill");
    EXPECT_EQ(bar.playHelp(), "Pause (Space)");

    // The length the backend reports replaces the page's 60000: 80000 ms reads 1:20, and 40000 of
    // it is half.
    live()->learnLength(80000);
    live()->moveTo(40000);
    EXPECT_EQ(bar.totalText(), "1:20");
    EXPECT_EQ(bar.elapsedText(), "0:40");
    EXPECT_DOUBLE_EQ(bar.fraction(), 0.5);

    bar.playClicked();
    EXPECT_FALSE(player.playing());
    // A position left of the track counts as 0.
    bar.release(-20, 100);
    EXPECT_EQ(live()->seeks.last(), 0) << "held: seeks, stays paused";
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(log->loads.size(), 1);

    EXPECT_EQ(bar.speedLabels(), (QStringList{"1x", "1.25x", "1.5x", "2x"}));
    // The argument is an index into the labels, so 1 picks "1.25x".
    bar.chooseSpeed(1);
    EXPECT_EQ(bar.rateText(), "1.25x");
    EXPECT_FALSE(player.playing()) << "a speed does not start playback";

    // Another note's bar shows its own length and nothing of the player.
    NotePlayerBar other(player, playback);
    // This bar is given no length, so 70 of 100 is 70 % of 0 and playback starts at 0.
    other.setNoteId("m");
    EXPECT_EQ(other.totalText(), "0:00");
    EXPECT_FALSE(other.knobShown());
    other.release(70, 100);
    ASSERT_TRUE(waitUntil([&] { return other.holds(); }));
    EXPECT_EQ(live()->seeks, QList<qint64>{0}) << "no length: plays from 0";
    // The speed picked on the first bar applies to the other note too, so it belongs to the shared
    // player and not to a bar or a recording.
    EXPECT_EQ(live()->rate(), 1.25f);
}
