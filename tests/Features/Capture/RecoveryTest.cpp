/*
 * Lays out recording folders as a crash, a quit or a hand edit would leave them, runs the store's
 * recoverAtLaunch and checks the metadata, the joined audio and the message for the user. A piece
 * exists twice here: as an empty file on disk, which the folder listing finds, and as samples in
 * the in-memory files, which the join reads. Tests supply one without the other to make a join
 * fail. The message stays until clearRecovered, so tests that launch twice clear it in between.
 */
#include "CaptureStoreFixture.h"

#include <QtTest/QSignalSpy>

using namespace Velto;
using namespace Velto::Testing;

namespace {

class Recovery : public StoreFixture {
protected:
    /// A recording folder with meta.json and pieces whose samples are `value`.
    QString leave(const QString &name, RecordingMeta meta, const QList<std::pair<QString, float>> &pieces)
    {
        const QString f = root() + "/" + name;
        QDir().mkpath(f);
        RecordingFiles::writeMeta(meta, f);
        for (const auto &[piece, value] : pieces) {
            // The temporary QFile closes at the end of the statement and leaves a file of zero
            // bytes.
            QFile(f + "/" + piece).open(QIODevice::WriteOnly); // what the listing sees
            auto w = files.create(f + "/" + piece, Platform::AudioFiles::Spec{48000, 2, 128000});
            // Each piece has 100 frames of one value, so a joined file's length tells how many
            // pieces went in and its first and last samples tell their order.
            const std::vector<float> s(100, value);
            const float *planes[] = {s.data(), s.data()};
            w->write(planes, 100);
        }
        return f;
    }
    RecordingMeta meta(const QString &id)
    {
        // The end, stop reason, duration and final file stay unset, which is how a recording cut
        // short by a crash looks. Tests fill in what a quit would have written.
        RecordingMeta m;
        m.id = id;
        m.title = QStringLiteral("Recording");
        m.startedAt = clock.now().addSecs(-600);
        m.sampleRate = 48000;
        return m;
    }
};

} // namespace

TEST_F(Recovery, JoinsCrashedAndQuitRecordingsInPieceOrderKeepingTheirReasons)
{
    // The pieces are given in reverse, so the right order cannot come from the order in which they
    // were made.
    const QString crashed = leave("2026-01-15T08-50-00-aaaaaa", meta("2026-01-15T08-50-00-aaaaaa"),
                                  {{"seg-0010.m4a", 0.2f}, {"seg-0009.m4a", 0.1f}});
    RecordingMeta quit = meta("2026-01-15T08-40-00-bbbbbb");
    quit.endedAt = clock.now().addSecs(-300);
    quit.stopReason = QStringLiteral("quit");
    quit.durationMs = 1000;
    const QString quitFolder = leave(quit.id, quit, {{"seg-0001.m4a", 0.3f}});

    runTask(store->recoverAtLaunch());

    auto a = RecordingFiles::readMeta(crashed);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->segments, (QStringList{"seg-0009.m4a", "seg-0010.m4a"}));
    EXPECT_EQ(a->finalFile, QStringLiteral("recording.m4a"));
    EXPECT_EQ(a->stopReason, QStringLiteral("crash"));
    // The time goes through the text form and back, so that both sides have lost the same
    // precision.
    EXPECT_EQ(a->endedAt, RecordingMeta::readDate(RecordingMeta::dateText(clock.now())));
    // A crash left no measured length, and recovery does not make one up.
    EXPECT_FALSE(a->durationMs);
    auto joined = files.file(crashed + "/recording.m4a");
    ASSERT_TRUE(joined);
    ASSERT_EQ(joined->frames(), 200);
    EXPECT_EQ(joined->planes[0].front(), 0.1f) << "seg-0009 before seg-0010";
    EXPECT_EQ(joined->planes[0].back(), 0.2f);

    auto b = RecordingFiles::readMeta(quitFolder);
    EXPECT_EQ(b->stopReason, QStringLiteral("quit"));
    // The stored text has no milliseconds, so they are taken off the expected time. The quit's own
    // end is kept and not replaced by the time of the launch.
    EXPECT_EQ(b->endedAt, quit.endedAt->addMSecs(-quit.endedAt->time().msec()));
    EXPECT_EQ(b->finalFile, QStringLiteral("recording.m4a"));
    EXPECT_EQ(b->durationMs, 1000);
    // The crash's recording is said to be back; the quit's was never lost.
    EXPECT_EQ(store->recovered(), QStringLiteral("Velto recovered \u201cUntitled recording\u201d, cut short when "
                                                 "Velto stopped unexpectedly. It uploads as usual."));
    store->clearRecovered();
    EXPECT_EQ(store->recovered(), QString());
}

TEST_F(Recovery, SaysHowManyACrashCutShortAndNothingAfterAQuit)
{
    leave("a", meta("a"), {{"seg-0001.m4a", 0.1f}});
    leave("b", meta("b"), {{"seg-0001.m4a", 0.2f}});
    QSignalSpy said(store.get(), &CaptureStore::recoveredChanged);
    runTask(store->recoverAtLaunch());
    EXPECT_EQ(store->recovered(), QStringLiteral("Velto recovered 2 recordings cut short when Velto stopped "
                                                 "unexpectedly. They upload as usual."));
    // Two recordings come back, but the change is signalled once, with the message already
    // complete.
    EXPECT_EQ(said.count(), 1);
    store->clearRecovered();

    RecordingMeta quit = meta("c");
    quit.endedAt = clock.now();
    quit.stopReason = QStringLiteral("quit");
    leave("c", quit, {{"seg-0001.m4a", 0.3f}});
    // The first two folders are still there, but their joins gave them a final file, so this
    // launch does not count them again.
    runTask(store->recoverAtLaunch());
    EXPECT_EQ(store->recovered(), QString());
}

TEST_F(Recovery, LeavesSavedEmptyAndUnreadableFoldersAlone)
{
    RecordingMeta done = meta("done");
    done.finalFile = QStringLiteral("recording.m4a");
    const QString saved = leave("done", done, {{"seg-0001.m4a", 0.1f}});
    const QString empty = leave("empty", meta("empty"), {});
    QDir().mkpath(root() + "/bad");
    QFile bad(root() + "/bad/meta.json");
    bad.open(QIODevice::WriteOnly);
    // This is valid JSON with nothing but an id, so the folder tests incomplete metadata and not a
    // syntax error.
    bad.write("{\"id\":\"bad\"}");
    bad.close();
    const auto before = [](const QString &f) {
        QFile file(f + "/meta.json");
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    };
    // Raw bytes are compared, so even rewriting the same metadata in another layout would be
    // noticed.
    const QByteArray savedBytes = before(saved), emptyBytes = before(empty);

    runTask(store->recoverAtLaunch());

    EXPECT_EQ(before(saved), savedBytes);
    EXPECT_FALSE(files.file(saved + "/recording.m4a")) << "a saved recording is not joined again";
    EXPECT_EQ(before(empty), emptyBytes);
    EXPECT_EQ(before(root() + "/bad"), QByteArray("{\"id\":\"bad\"}"));
}

TEST_F(Recovery, AFailedJoinIsTriedAgainAtTheNextLaunch)
{
    const QString f = leave("gone", meta("gone"), {});
    // The listing finds this piece, but the in-memory files hold no samples for it, so the join
    // fails on opening it.
    QFile(f + "/seg-0001.m4a").open(QIODevice::WriteOnly); // on disk, but unreadable
    runTask(store->recoverAtLaunch());
    // The missing final file is what keeps the folder open to another attempt; once set, a launch
    // passes the folder by.
    EXPECT_FALSE(RecordingFiles::readMeta(f)->finalFile);
}

TEST_F(Recovery, WritesIntoTheFolderItListedNotTheOneTheIdNames)
{
    // A folder renamed by hand: its meta.json still names the old id.
    const QString renamed = leave("renamed", meta("original"), {{"seg-0001.m4a", 0.1f}});
    // With this folder present, a write addressed by the id would succeed unnoticed, so the check
    // for its meta.json has something to catch.
    QDir().mkpath(root() + "/original");
    runTask(store->recoverAtLaunch());
    EXPECT_EQ(RecordingFiles::readMeta(renamed)->finalFile, QStringLiteral("recording.m4a"));
    EXPECT_FALSE(QFile::exists(root() + "/original/meta.json"));
}

TEST_F(Recovery, NoRecordingsFolderIsNothingToDo)
{
    EXPECT_FALSE(QDir(root()).exists());
    runTask(store->recoverAtLaunch());
    EXPECT_FALSE(QDir(root()).exists());
}

TEST_F(Recovery, FollowsNoLinkUnderTheRecordings)
{
    // A folder elsewhere reached through a link in Recordings, and a real
    // recording whose one piece is a link to that folder's piece.
    const QString outside = dir.filePath(QStringLiteral("outside"));
    const QString target = leave("../outside", meta("2026-01-15T08-30-00-cccccc"), {{"seg-0001.m4a", 0.4f}});
    // The name passed to leave climbs out of the recordings folder. If it ended up anywhere else,
    // the link made below would point at nothing and the test would prove nothing.
    ASSERT_EQ(QDir(target).canonicalPath(), QDir(outside).canonicalPath());
    QFile metaFile(outside + "/meta.json");
    ASSERT_TRUE(metaFile.open(QIODevice::ReadOnly));
    const QByteArray written = metaFile.readAll();
    metaFile.close();
    ASSERT_TRUE(QFile::link(outside, root() + "/2026-01-15T08-30-00-cccccc"));
    const QString real = leave("2026-01-15T08-35-00-dddddd", meta("2026-01-15T08-35-00-dddddd"), {});
    ASSERT_TRUE(QFile::link(outside + "/seg-0001.m4a", real + "/seg-0001.m4a"));
    {
        // What the link would read as, were it followed.
        auto w = files.create(real + "/seg-0001.m4a", Platform::AudioFiles::Spec{48000, 2, 128000});
        const std::vector<float> s(100, 0.5f);
        const float *planes[] = {s.data(), s.data()};
        w->write(planes, 100);
    }

    runTask(store->recoverAtLaunch());

    EXPECT_FALSE(files.file(outside + "/recording.m4a")) << "nothing joined through the link";
    // The joined file is looked for under the link's path as well as the target's, since either
    // could have been used to write it.
    EXPECT_FALSE(files.file(root() + "/2026-01-15T08-30-00-cccccc/recording.m4a"));
    ASSERT_TRUE(metaFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(metaFile.readAll(), written) << "the linked folder's metadata is untouched";
    EXPECT_FALSE(files.file(real + "/recording.m4a")) << "a linked piece is no piece";
    EXPECT_FALSE(RecordingFiles::readMeta(real)->finalFile);
}
