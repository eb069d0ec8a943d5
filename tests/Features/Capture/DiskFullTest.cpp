// Saves on a full disk: every whole-file save keeps the older file and says
// so, and a recording that runs into a full disk warns, keeps its metadata
// and is saved once there is room again.

#include "CaptureStoreFixture.h"

#include "Features/Capture/RecordingFiles.h"
#include "Platform/Files/FileIo.h"
#include "Platform/Files/SaveFile.h"
#include "Platform/UserDefaults.h"
#include "Support/SmallDisk.h"

#include <QtCore/QIODevice>

#include <functional>
#include <utility>

using namespace Velto;
using namespace Velto::Testing;
using namespace std::chrono_literals;

namespace {

// Each test sets up a SmallDisk, fills it, saves to it and then releases the space. The first test
// runs a table of different savers through one sequence: save with room, fail while full, save
// again. The second looks only at the error text. The third takes a live recording through two
// full spells, moving ticks and clock by hand, and compares the metadata read back from disk with
// what the store reports.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The id and start time are fixed, so two versions differ only in the title, which carries the
// word the test looks for.
RecordingMeta metaTitled(const QString &title)
{
    RecordingMeta m;
    m.id = QStringLiteral("2026-01-15T08-00-00-abcdef");
    m.title = title;
    m.startedAt = QDateTime(QDate(2026, 1, 15), QTime(8, 0), Qt::UTC);
    m.sampleRate = 48000;
    return m;
}

// The name serves as both trace label and folder name, so it must be unique in the table.
struct Saver {
    const char *name;
    /// Saves a version of `path` holding `word`; true when it says it saved.
    std::function<bool(const QString &path, const QString &word)> save;
};

} // namespace

TEST(SaveOnAFullDisk, EverySaveKeepsTheOlderFileAndReportsTheFailure)
{
    QTemporaryDir dir;
    SmallDisk disk(dir.filePath(QStringLiteral("small")));
    RecordProperty("full disk", disk.how());
    Platform::PosixFileIo io;
    // "older" and "newer" have the same length, so both versions do too (5 + 2000 = 2005 bytes for
    // the plain saver) and only the content tells them apart.
    const QByteArray padding(2000, ' ');
    const Saver savers[] = {
        {"bytes", [&](const QString &p, const QString &w) { return !Platform::saveFile(p, w.toUtf8() + padding); }},
        {"streamed",
         [&](const QString &p, const QString &w) {
             // The callback ignores what its writes return and reports no error, so the failure
             // has to come from saveFile itself.
             return !Platform::saveFile(p, [&](QIODevice &out) -> std::optional<QString> {
                 out.write(w.toUtf8());
                 out.write(padding);
                 return std::nullopt;
             });
         }},
        {"dictation files",
         [&](const QString &p, const QString &w) { return !io.replaceAtomically(p, w.toUtf8() + padding); }},
        {"user defaults",
         [&](const QString &p, const QString &w) {
             // A new object for each save, so the result read below belongs to this one write.
             Platform::UserDefaults defaults(p);
             defaults.set(QStringLiteral("word"), w + QString::fromUtf8(padding));
             return defaults.lastWriteSucceeded();
         }},
        {"recording metadata",
         [&](const QString &p, const QString &w) {
             // writeMeta is given only the folder, which is why the shared path below has to end
             // in meta.json.
             return RecordingFiles::writeMeta(metaTitled(w + QString::fromUtf8(padding)), QFileInfo(p).path());
         }},
    };
    for (const Saver &saver : savers) {
        SCOPED_TRACE(saver.name);
        const QString folder = dir.filePath(QStringLiteral("small/") + QLatin1String(saver.name));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/meta.json");
        ASSERT_TRUE(saver.save(path, QStringLiteral("older")));
        const QByteArray older = contents(path);
        // An unreadable file reads as empty, so without this check two failed reads would pass as
        // an unchanged file.
        ASSERT_TRUE(older.contains("older"));

        disk.fill();
        EXPECT_FALSE(saver.save(path, QStringLiteral("newer"))) << "a failed save is reported";
        EXPECT_EQ(contents(path), older) << "the older file stays whole";
        disk.release();
        // Hidden files are listed too, so a leftover with a leading dot would show.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("meta.json")})
            << "no temporary file is left behind";
        EXPECT_TRUE(saver.save(path, QStringLiteral("newer")));
        EXPECT_TRUE(contents(path).contains("newer"));
    }
}

TEST(SaveOnAFullDisk, TheFailureReadsAsAFullDisk)
{
    QTemporaryDir dir;
    SmallDisk disk(dir.filePath(QStringLiteral("small")));
    disk.fill();
    const std::optional<QString> failure =
        Platform::saveFile(dir.filePath(QStringLiteral("small/f")), QByteArray(8192, 'x'));
    disk.release();
    ASSERT_TRUE(failure);
    EXPECT_TRUE(Platform::isDiskFull(*failure)) << failure->toStdString();
    EXPECT_FALSE(Platform::isDiskFull(QStringLiteral("Permission denied")));
}

TEST_F(StoreFixture, ARecordingOnAFullDiskWarnsKeepsItsMetadataAndIsSavedOnceThereIsRoom)
{
    SmallDisk disk(root());
    RecordProperty("full disk", disk.how());
    // Begun while the session is still being restored at launch.
    const std::optional<RecordingAccount> katherine = std::exchange(signedIn, std::nullopt);
    // The recording starts with no account known; the one set aside above comes back near the end.
    accountPending = true;
    start();
    ASSERT_EQ(store->state(), CaptureStore::State::recording);
    audio();
    store->addNote(QStringLiteral("before the disk filled"));
    ASSERT_EQ(diskMeta()->notes.size(), 1);

    disk.fill();
    store->addNote(QStringLiteral("while it was full"));
    EXPECT_EQ(store->warningText(), CaptureStore::diskFullNotice());
    EXPECT_TRUE(store->warningText().startsWith(QStringLiteral("Your disk is full")));
    ASSERT_TRUE(diskMeta()) << "meta.json is never emptied";
    EXPECT_EQ(diskMeta()->notes.size(), 1);
    // The argument is the recording's time in milliseconds: this tick is at 20 s, the one that
    // saves at 31 s.
    store->tick(tick(20'000));
    EXPECT_EQ(store->warningText(), CaptureStore::diskFullNotice()) << "still full: still said";

    // Room again: the next try, a tick later, saves what was missing.
    disk.release();
    store->tick(tick(31'000));
    // The second note was added while the disk was full, so the store must have held it until now.
    EXPECT_EQ(diskMeta()->notes.size(), 2);
    EXPECT_EQ(store->warningText(), QString());

    // Full again when it stops: nothing is handed on yet, nothing is lost.
    disk.fill();
    stop();
    EXPECT_EQ(store->state(), CaptureStore::State::idle);
    EXPECT_EQ(store->error(), CaptureStore::diskFullSavedLater());
    EXPECT_TRUE(saved.isEmpty());
    // An unset finalFile marks the recording as not yet finished on disk.
    EXPECT_FALSE(diskMeta()->finalFile);
    clock.advance(std::chrono::milliseconds(CaptureStore::spaceRetryMs));
    QCoreApplication::processEvents();
    EXPECT_TRUE(saved.isEmpty()) << "no room yet";
    // The restore ends while the disk is still full.
    accountPending = false;
    signedIn = katherine;
    // The account arrives while nothing can be written, so it must survive until the later save.
    store->accountSettled();

    disk.release();
    // Time moves only when the test advances it, so each poll steps one more retry interval.
    ASSERT_TRUE(waitUntil([&] {
        clock.advance(std::chrono::milliseconds(CaptureStore::spaceRetryMs));
        return !saved.isEmpty();
    }));
    // Exactly one entry: repeated retries must not hand the recording on twice.
    EXPECT_EQ(saved, QStringList{id});
    const auto last = diskMeta();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->finalFile, QStringLiteral("recording.m4a"));
    EXPECT_EQ(last->notes.size(), 2);
    EXPECT_EQ(last->stopReason, QStringLiteral("you"));
    EXPECT_EQ(last->account, katherine) << "the owner found meanwhile is kept";
    EXPECT_TRUE(files.file(folder() + "/recording.m4a"));
}
