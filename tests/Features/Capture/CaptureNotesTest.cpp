// The user's notes and moments during a recording, the merged list the
// column shows, and folding.

#include "CaptureStoreFixture.h"

#include "Core/Async/Tasks.h"
#include "Platform/Sim/SimWebSocket.h"

#include <QtCore/QCoreApplication>
#include <QtTest/QSignalSpy>

using namespace Velto;
using namespace Velto::Testing;
using namespace std::chrono_literals;

namespace {

using NotesFixture = StoreFixture;

// The text goes into the JSON unescaped, so it must not hold quotes or backslashes.
QString turnJson(int order, const QString &text)
{
    return QStringLiteral(R"({"type":"Turn","turn_order":%1,"transcript":"%2","end_of_turn":true})")
        .arg(order)
        .arg(text);
}

// Puts side, time and text into one string, such as mine@1500:agenda, so that one comparison
// covers order and content. Ids are left out and need their own check.
QStringList lines(const QList<Turn> &turns)
{
    QStringList out;
    for (const Turn &t : turns)
        out << QStringLiteral("%1@%2:%3").arg(Turn::sideText(t.who, t.name)).arg(t.atMs).arg(t.text);
    return out;
}

TEST_F(NotesFixture, NotesAreTrimmedStampedAndKeptWithTheMoments)
{
    start();
    // A note is stamped with the time of the last tick, so this sets the 1500 expected below.
    store->tick(tick(1500));
    store->addNote(QStringLiteral("  \n agenda\n "));
    // Nothing is left of this note after trimming, so it reaches neither the list nor the disk.
    store->addNote(QStringLiteral(" \t\n"));
    store->markMoment();
    store->markMoment(); // same millisecond: stored twice
    EXPECT_EQ(lines(store->typed()),
              (QStringList{"mine@1500:agenda", "mine@1500:Moment marked", "mine@1500:Moment marked"}));
    EXPECT_NE(store->typed()[1].id, store->typed()[2].id);
    // Both are on disk before the stop. Moments are saved as bare times; their text exists only in
    // the list.
    EXPECT_EQ(diskMeta()->notes, (QList<StampedLine>{{1500, "agenda"}}));
    EXPECT_EQ(diskMeta()->moments, (QList<qint64>{1500, 1500}));
    audio();
    stop();

    // After the recording: nothing, not even the list.
    store->addNote(QStringLiteral("late"));
    store->markMoment();
    EXPECT_EQ(store->typed().size(), 3);
    EXPECT_EQ(diskMeta()->notes.size(), 1);
    EXPECT_TRUE(diskMeta()->endedAt);

    start(); // the next recording begins with an empty list
    EXPECT_TRUE(store->typed().isEmpty());
    audio();
    stop();
}

TEST_F(NotesFixture, TheMergedListIsSortedByTimeAndStableAcrossSides)
{
    start();
    ASSERT_TRUE(store->tapRunning());
    QSignalSpy changed(store.get(), &CaptureStore::turnsChanged);
    store->tick(tick(1000));
    store->addNote(QStringLiteral("mine first in time order? no, last"));
    // At equal times the side decides, not the arrival: you, then the others, then typed notes. So
    // "them" arrives before "me" but is listed after it.
    store->othersWords()->handle(turnJson(0, "them"));
    store->words()->handle(turnJson(0, "me"));
    store->tick(tick(400)); // an earlier stamp sorts first
    store->words()->handle(turnJson(1, "earlier"));
    EXPECT_EQ(lines(store->turns()), (QStringList{"you@400:earlier", "you@1000:me", R"(other("Others")@1000:them)",
                                                  "mine@1000:mine first in time order? no, last"}));
    EXPECT_GE(changed.count(), 4);
    audio();
    stop();
}

TEST_F(NotesFixture, ANoteWhileTheRecordingStopsLandsInTheFinishedMetadata)
{
    // The microphone side's live words hold a socket, so the stop waits
    // 300 ms after Terminate: the user types a note meanwhile.
    Platform::Sim::SimWebSockets sockets;
    LiveWords::Deps deps;
    deps.token = []() -> QCoro::Task<SttToken> { co_return SttToken{QStringLiteral("t"), 60, false, {}, {}, {}, {}}; };
    deps.sockets = &sockets;
    // The words wait on the fixture's clock, so the stop can't finish until the test advances it.
    deps.clock = &clock;
    deps.speechBase = QUrl(QStringLiteral("ws://127.0.0.1:9"));
    deps.log = [](const QString &) {};
    store->words()->setDeps(deps);
    start();
    ASSERT_TRUE(store->words()->listening());
    store->tick(tick(2000));
    audio();
    bool done = false;
    // The pointers are parameters, not captures: a coroutine copies its parameters into its frame,
    // while captures would die with this temporary lambda at the end of the statement.
    spawn([](CaptureStore *s, bool *done) -> QCoro::Task<> {
        co_await s->stop(CaptureStore::StopReason::you);
        *done = true;
    }(store.get(), &done));
    // A pending sleep shows that the stop has reached its wait, so the note below falls inside it.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleeps() > 0; }));
    ASSERT_EQ(store->state(), CaptureStore::State::stopping);
    store->addNote(QStringLiteral("typed while stopping"));
    store->markMoment();
    clock.advance(300ms);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    const auto meta = diskMeta();
    ASSERT_TRUE(meta);
    // The note would be lost here if the stop wrote back metadata it had copied before the wait.
    EXPECT_EQ(meta->notes, (QList<StampedLine>{{2000, "typed while stopping"}}));
    EXPECT_EQ(meta->moments, (QList<qint64>{2000}));
    EXPECT_TRUE(meta->endedAt);
    EXPECT_EQ(meta->stopReason, QStringLiteral("you"));
    EXPECT_TRUE(meta->finalFile);
}

TEST_F(NotesFixture, FoldingFlipsTheColumnAndClearsDim)
{
    start();
    ASSERT_TRUE(store->unfolded());
    store->setDim(true);
    store->toggleUnfolded();
    EXPECT_FALSE(store->unfolded());
    EXPECT_FALSE(store->dim());
    // Dim was cleared by the fold, and unfolding must not bring it back.
    store->toggleUnfolded();
    EXPECT_TRUE(store->unfolded());
    EXPECT_FALSE(store->dim());
    audio();
    stop();
}

} // namespace
