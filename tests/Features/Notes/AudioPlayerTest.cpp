/*
 * Drives an AudioPlayer through play, pause, seek, speed and close, and checks both what the
 * player reports and what its media backend was told. The player builds its backends through a
 * factory that records them in a shared log. The tests read that log for the addresses loaded and
 * the backends still alive, and push position, length, end and failure events in through the live
 * one. Player and log are new for each test, so the speed, which outlives close, can't leak into
 * the next.
 */
#include "Features/Notes/AudioPlayer.h"
#include "Platform/Sim/FakeMediaBackend.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

using namespace Velto;

namespace {
const QUrl kA("https://media.example/a.m4a?sig=1");
const QUrl kB("https://media.example/b.m4a?sig=1");

class AudioPlayerTest : public ::testing::Test {
protected:
    // Searches from the newest backend back, since the entry of a destroyed one reads as null.
    // Returns null when none is alive. Ask again after any step that may replace the backend; a
    // kept pointer would dangle.
    FakeMediaBackend *live() const
    {
        for (auto it = log->made.rbegin(); it != log->made.rend(); ++it)
            if (*it)
                return *it;
        return nullptr;
    }
    int liveCount() const { return int(log->made.size()) - log->destroyed; }

    // Must stay above the player, which is built from it: members are initialised in the order of
    // declaration.
    std::shared_ptr<FakeMediaBackend::Log> log = std::make_shared<FakeMediaBackend::Log>();
    AudioPlayer player{fakeMediaBackends(log)};
};
} // namespace

TEST_F(AudioPlayerTest, PlayingTheLoadedNoteAgainOnlySeeks)
{
    player.play("a", "First", kA, 1000, 90000);
    ASSERT_EQ(liveCount(), 1);
    auto *backend = live();
    EXPECT_EQ(backend->url_, kA);
    EXPECT_EQ(backend->rate(), 1.0f);
    EXPECT_TRUE(player.playing());

    // The id decides. For the loaded note the new title, address and length hint are all ignored
    // and only the 5000 counts, as a second seek after the 1000 of the first start.
    player.play("a", "Other title", kB, 5000, 1234);
    EXPECT_EQ(live(), backend) << "the recording is reused";
    EXPECT_EQ(log->loads.size(), 1);
    EXPECT_EQ(backend->seeks, (QList<qint64>{1000, 5000}));
    EXPECT_EQ(player.title(), "First");
    EXPECT_EQ(player.durationMs(), 90000);
    EXPECT_EQ(player.positionMs(), 5000);
}

TEST_F(AudioPlayerTest, AnotherNoteReplacesTheRecordingAtTheKeptSpeed)
{
    player.play("a", "A", kA);
    auto *first = live();
    player.setRate(1.5f);
    EXPECT_EQ(first->rate(), 1.5f) << "a playing recording takes the speed at once";

    player.play("b", "B", kB);
    // The log entry turns null with the backend's destruction, so `first` must not be used from
    // here on.
    EXPECT_EQ(log->made.first(), nullptr) << "A's recording is dropped";
    EXPECT_EQ(liveCount(), 1);
    EXPECT_EQ(live()->rate(), 1.5f);
    EXPECT_EQ(player.noteId(), "b");
    EXPECT_EQ(player.title(), "B");

    // A tick of the dropped recording reaches nobody: it is gone.
    player.close();
    EXPECT_EQ(liveCount(), 0);
    EXPECT_EQ(player.noteId(), "");
    EXPECT_EQ(player.rate(), 1.5f);
    player.play("a", "A", kA);
    EXPECT_EQ(live()->rate(), 1.5f) << "close keeps the speed";
}

TEST_F(AudioPlayerTest, TheHintStandsUntilTheRealLengthIsKnown)
{
    player.play("a", "A", kA, std::nullopt, 90000);
    auto *backend = live();
    backend->moveTo(400);
    EXPECT_EQ(player.durationMs(), 90000) << "length still unknown";
    EXPECT_EQ(player.positionMs(), 400);
    backend->learnLength(91234);
    backend->moveTo(650);
    EXPECT_EQ(player.durationMs(), 91234);

    // Neither the hint of 90000 nor the learned 91234 may carry over to another note.
    player.play("b", "B", kB);
    EXPECT_EQ(player.durationMs(), 0) << "no hint, nothing known yet";
}

TEST_F(AudioPlayerTest, SeeksAreClampedBelowAndSetThePositionAtOnce)
{
    QSignalSpy moved(&player, &AudioPlayer::positionMsChanged);
    player.seek(-5);
    EXPECT_EQ(player.positionMs(), 0);
    player.seek(700);
    EXPECT_EQ(player.positionMs(), 700) << "nothing loaded: only the position";
    player.play("a", "A", kA);
    player.seek(-5);
    EXPECT_EQ(live()->seeks.last(), 0);
    EXPECT_EQ(player.positionMs(), 0);
    player.seek(999999);
    EXPECT_EQ(live()->seeks.last(), 999999) << "no upper clamp";
}

TEST_F(AudioPlayerTest, GoingOnNearTheEndStartsAgain)
{
    struct Case {
        qint64 length;
        qint64 at;
        qint64 resumesFrom;
    };
    // The limit is 250 ms before the end: 10000 - 9750 = 250 starts again, while 9749 leaves 251
    // and goes on. A position past the end, 10040, also starts again. Length 0 stands for a length
    // never learned, so there is no end to be near and 5000 is kept.
    for (const Case c : {Case{10000, 9750, 0}, Case{10000, 9749, 9749}, Case{10000, 10040, 0}, Case{0, 5000, 5000}}) {
        SCOPED_TRACE(testing::Message() << c.length << " at " << c.at);
        // Without the close, playing "a" again would reuse the backend, along with the length
        // learned in the previous case.
        player.close();
        player.play("a", "A", kA);
        auto *backend = live();
        if (c.length > 0)
            backend->learnLength(c.length);
        backend->reachEnd(c.at);
        EXPECT_FALSE(player.playing());
        EXPECT_EQ(player.positionMs(), c.at);
        player.togglePlay();
        EXPECT_TRUE(player.playing());
        EXPECT_EQ(player.positionMs(), c.resumesFrom);
        EXPECT_EQ(backend->rate(), 1.0f);
    }
}

TEST_F(AudioPlayerTest, SpeedWhilePausedIsOnlyStored)
{
    player.togglePlay();
    EXPECT_FALSE(player.playing()) << "nothing loaded: nothing happens";
    player.play("a", "A", kA);
    player.togglePlay();
    EXPECT_FALSE(player.playing());
    QSignalSpy playing(&player, &AudioPlayer::playingChanged);
    player.setRate(1.5f);
    EXPECT_EQ(player.rate(), 1.5f);
    // Rate 0 is how the backend is held paused. The 1.5 may reach it only with the next
    // togglePlay.
    EXPECT_EQ(live()->rate(), 0.0f);
    EXPECT_EQ(playing.count(), 0);
    player.togglePlay();
    EXPECT_EQ(live()->rate(), 1.5f);
}

TEST_F(AudioPlayerTest, AStillPlayerTicksWithoutNotifying)
{
    player.play("a", "A", kA);
    live()->learnLength(5000);
    live()->moveTo(300);
    player.togglePlay();
    // The spies start after the setup, so the changes made by loading, learning the length and
    // pausing aren't counted.
    QSignalSpy moved(&player, &AudioPlayer::positionMsChanged);
    QSignalSpy playing(&player, &AudioPlayer::playingChanged);
    QSignalSpy length(&player, &AudioPlayer::durationMsChanged);
    for (int i = 0; i < 4; ++i)
        live()->moveTo(300);
    EXPECT_EQ(moved.count() + playing.count() + length.count(), 0);
}

TEST_F(AudioPlayerTest, AFailedRecordingIsRebuiltFromTheNextAddressAtTheAskedMoment)
{
    QSignalSpy failures(&player, &AudioPlayer::playbackFailed);
    player.play("a", "A", kA, 2000);
    live()->fail("403 Forbidden");
    EXPECT_FALSE(player.playing()) << "no Pause over silence";
    ASSERT_EQ(failures.count(), 1);
    EXPECT_EQ(failures.at(0).at(0).toString(), "a");
    // The signal carries the note id and a message, and the backend's own error text must not show
    // up in that message.
    EXPECT_FALSE(failures.at(0).at(1).toString().contains("Forbidden"));

    player.togglePlay();
    EXPECT_FALSE(player.playing());

    const QUrl fresh("https://media.example/a.m4a?sig=2");
    // After a failure the same id loads again instead of only seeking. The new backend sees just
    // 7000; the 2000 asked of the failed one isn't replayed.
    player.play("a", "A", fresh, 7000);
    EXPECT_EQ(log->loads, (QList<QUrl>{kA, fresh}));
    EXPECT_EQ(liveCount(), 1);
    EXPECT_EQ(live()->seeks, QList<qint64>{7000});
    EXPECT_TRUE(player.playing());
    EXPECT_EQ(player.title(), "A");

    // Without a moment it goes on where it stood.
    live()->fail("gone");
    player.play("a", "A", kA);
    EXPECT_EQ(live()->seeks, QList<qint64>{7000});
}

TEST_F(AudioPlayerTest, OnlySafeAddressesReachTheBackend)
{
    struct Case {
        const char *url;
        bool plays;
    };
    // The https address plays on a remote host, plain http only on the two loopback hosts. A
    // refused address never becomes a load and is reported once through playbackFailed.
    for (const Case c : {Case{"https://media.example/a.m4a", true}, Case{"http://127.0.0.1:8080/a.m4a", true},
                         Case{"http://localhost/a.m4a", true}, Case{"http://media.example/a.m4a", false},
                         Case{"file:///etc/passwd", false}, Case{"ftp://media.example/a", false}}) {
        SCOPED_TRACE(c.url);
        player.close();
        // The log outlives close, so the loads of the previous case have to be cleared before
        // counting.
        log->loads.clear();
        QSignalSpy failures(&player, &AudioPlayer::playbackFailed);
        player.play("a", "A", QUrl(c.url), 100);
        EXPECT_EQ(log->loads.size(), c.plays ? 1 : 0);
        EXPECT_EQ(player.playing(), c.plays);
        EXPECT_EQ(failures.count(), c.plays ? 0 : 1);
    }
}

TEST_F(AudioPlayerTest, AFileKeptInTheLocalFolderPlaysAndNoOtherFileDoes)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("Recordings");
    QDir().mkpath(folder + "/r1");
    // Shares its first letters with the folder's name, so comparing paths as plain text prefixes
    // would wrongly let it in.
    QDir().mkpath(dir.filePath("RecordingsElsewhere"));
    for (const QString &path :
         {folder + "/r1/recording.m4a", dir.filePath("RecordingsElsewhere/a.m4a"), dir.filePath("outside.m4a")}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("m4a");
    }
    // The link lies inside the folder but its target doesn't, so the decision has to rest on the
    // resolved path.
    ASSERT_TRUE(QFile::link(dir.filePath("outside.m4a"), folder + "/r1/linked.m4a"));
    struct Case {
        QString path;
        bool plays;
    };
    const Case cases[] = {
        {folder + "/r1/recording.m4a", true},
        {folder + "/r1/../r1/recording.m4a", true},
        {folder + "/r1/linked.m4a", false},
        {folder + "/r1/missing.m4a", false},
        {folder + "/r1", false},
        {dir.filePath("RecordingsElsewhere/a.m4a"), false},
        {dir.filePath("outside.m4a"), false},
        {"/etc/passwd", false},
    };
    // The pass without a folder has to come first, because the folder stays set on the player. In
    // that pass every case is refused, even the recording that plays later.
    for (bool withFolder : {false, true}) {
        if (withFolder)
            player.setLocalFolder(folder);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.path.toStdString());
            player.close();
            log->loads.clear();
            player.play("a", "A", QUrl::fromLocalFile(c.path), 0);
            EXPECT_EQ(log->loads.size(), withFolder && c.plays ? 1 : 0) << "with the folder: " << withFolder;
        }
    }
}
