/*
 * Checks the metadata kept with a recording: its exact text, what the reader refuses, which
 * folders and files may be touched, and how a note id leads back to a folder. plain() supplies a
 * minimal record, and put() writes raw bytes as a folder's meta.json without going through
 * writeMeta, so a test can also place text that does not decode. The tests that touch the disk
 * work in a temporary folder of their own. The cache test moves a fake clock by hand, and its
 * steps build on one another.
 */
#include "Features/Capture/NoteFolders.h"
#include "Features/Capture/RecordingFiles.h"
#include "Platform/Sim/FakeClock.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <sys/stat.h>

using namespace Velto;

namespace {

// No optional field is set here. The start carries 640 ms and the rate a half, so the encoded text
// shows that the first fraction is cut and the second kept. The rows of the strict reading test
// search for these very values, so changing one means changing them too.
RecordingMeta plain()
{
    RecordingMeta m;
    m.id = QStringLiteral("2025-03-03T09-05-07-ab12cd");
    m.title = QStringLiteral("Zoom call");
    m.startedAt = QDateTime(QDate(2025, 3, 3), QTime(9, 5, 7, 640), Qt::UTC);
    m.sampleRate = 44100.5;
    return m;
}

// The file is closed when f goes out of scope, so the bytes are on disk by the time a caller reads
// them. Opening for writing replaces what was there. A failed assertion leaves only this helper,
// and the calling test runs on.
void put(const QString &folder, const QByteArray &bytes)
{
    QDir().mkpath(folder);
    QFile f(folder + "/meta.json");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(RecordingMeta, WritesSortedKeysWholeSecondUtcDatesAndNoNulls)
{
    const QByteArray bytes = plain().encode();
    EXPECT_EQ(bytes, QByteArray("{\n"
                                "    \"id\": \"2025-03-03T09-05-07-ab12cd\",\n"
                                "    \"moments\": [\n"
                                "    ],\n"
                                "    \"notes\": [\n"
                                "    ],\n"
                                "    \"sampleRate\": 44100.5,\n"
                                "    \"segments\": [\n"
                                "    ],\n"
                                "    \"startedAt\": \"2025-03-03T09:05:07Z\",\n"
                                "    \"title\": \"Zoom call\"\n"
                                "}\n"));

    // The same moment given with an offset of one hour: 10:05:07.999 at +01:00 must be written as
    // 09:05:07Z, and the end 90 seconds later as 09:06:37Z.
    RecordingMeta full = plain();
    full.startedAt = QDateTime(QDate(2025, 3, 3), QTime(10, 5, 7, 999), Qt::OffsetFromUTC, 3600);
    full.endedAt = full.startedAt.addSecs(90);
    full.segments = {"seg-0001.m4a"};
    full.finalFile = QStringLiteral("recording.m4a");
    full.stopReason = QStringLiteral("you");
    full.notes = {StampedLine{1200, QStringLiteral("decide")}};
    full.moments = {3000};
    full.durationMs = 90'000;
    full.platform = QStringLiteral("zoom");
    full.appId = QStringLiteral("us.zoom.xos");
    full.audioLayout = QStringLiteral("dual");
    full.upload = QJsonObject{{"state", "waiting"}, {"noteId", "n1"}};
    full.account = RecordingAccount{"usr_kj", "katherine@example.com", QStringLiteral("Katherine Johnson")};
    const QByteArray text = full.encode();
    // The expected text runs on past the account into the next key, which pins the order of the
    // outer keys as well as the inner ones. It also shows that appId is stored under a key of
    // another name.
    EXPECT_TRUE(
        text.contains("\"account\": {\n        \"email\": \"katherine@example.com\",\n        \"id\": \"usr_kj\",\n"
                      "        \"name\": \"Katherine Johnson\"\n    },\n    \"appBundleID\""))
        << text.toStdString();
    EXPECT_TRUE(text.contains("\"startedAt\": \"2025-03-03T09:05:07Z\"")) << "UTC, fraction cut";
    EXPECT_TRUE(text.contains("\"endedAt\": \"2025-03-03T09:06:37Z\""));
    EXPECT_TRUE(text.contains("\"atMs\": 1200,\n            \"text\": \"decide\"")) << "nested keys sorted";
    EXPECT_TRUE(text.contains("\"noteId\": \"n1\",\n        \"state\": \"waiting\""));
    // This searches the whole text, so no value set above may contain the word itself.
    EXPECT_FALSE(text.contains("null"));

    auto back = RecordingMeta::decode(text);
    ASSERT_TRUE(back);
    // Writing cut the 999 ms, so the expected dates are set to whole seconds before the records
    // are compared.
    full.startedAt = QDateTime(QDate(2025, 3, 3), QTime(9, 5, 7), Qt::UTC);
    full.endedAt = full.startedAt.addSecs(90);
    EXPECT_EQ(*back, full);
    EXPECT_EQ(back->noteId(), QStringLiteral("n1"));
}

TEST(RecordingMeta, ReadingIsStrict)
{
    // The unchanged text has to read first; otherwise each row that expects a refusal would pass
    // whatever its edit did.
    const QByteArray good = plain().encode();
    ASSERT_TRUE(RecordingMeta::decode(good));
    struct Case {
        const char *name;
        QByteArray from, to;
        bool reads;
    };
    // Each row swaps one piece of the good text for another. Adding an underscore to a key takes
    // the required key away and leaves an unknown one, which the "unknown key" row shows is
    // harmless by itself. Rows that match "title" put a new key in front of it.
    const Case cases[] = {
        {"fractional date", "09:05:07Z", "09:05:07.5Z", false},
        {"zone-less date", "09:05:07Z", "09:05:07", false},
        {"offset date", "09:05:07Z", "09:05:07+01:00", false},
        {"no notes", "\"notes\"", "\"notes_\"", false},
        {"no moments", "\"moments\"", "\"moments_\"", false},
        {"no segments", "\"segments\"", "\"segments_\"", false},
        {"no sampleRate", "\"sampleRate\"", "\"sampleRate_\"", false},
        {"rate as text", "44100.5", "\"44100.5\"", false},
        {"title wrong type", "\"Zoom call\"", "7", false},
        {"null optional", "\"title\"", "\"endedAt\": null, \"upload\": null, \"title\"", true},
        {"upload not an object", "\"title\"", "\"upload\": 3, \"title\"", false},
        {"null account", "\"title\"", "\"account\": null, \"title\"", true},
        {"account without a name", "\"title\"", "\"account\": {\"email\": \"a@b\", \"id\": \"u\"}, \"title\"", true},
        {"account not an object", "\"title\"", "\"account\": \"u\", \"title\"", false},
        {"account without an id", "\"title\"", "\"account\": {\"email\": \"a@b\"}, \"title\"", false},
        {"account id wrong type", "\"title\"", "\"account\": {\"email\": \"a@b\", \"id\": 4}, \"title\"", false},
        {"unknown key", "\"title\"", "\"colour\": \"red\", \"title\"", true},
        {"fractional moment", "\"moments\": [\n    ]", "\"moments\": [1.5]", false},
        {"not json", "{", "[", false},
    };
    for (const Case &c : cases) {
        QByteArray bytes = good;
        bytes.replace(c.from, c.to);
        // If the encoder's layout changes and a row's text is no longer found, the bytes stay
        // good, and a row that expects success would pass without testing anything. This stops
        // that.
        ASSERT_NE(bytes, good) << c.name;
        EXPECT_EQ(RecordingMeta::decode(bytes).has_value(), c.reads) << c.name;
    }
}

TEST(RecordingFiles, TheIdIsTheUtcStartAndSixHexDigits)
{
    // 10:05:07.400 at +01:00 becomes 09-05-07, with dashes in place of colons and the fraction
    // gone. The ending is the first six digits of the UUID in lower case, ABCDEF becoming abcdef.
    const QString id =
        RecordingFiles::newID(QDateTime(QDate(2025, 3, 3), QTime(10, 5, 7, 400), Qt::OffsetFromUTC, 3600),
                              QUuid(QStringLiteral("{ABCDEF12-3456-7890-abcd-ef1234567890}")));
    EXPECT_EQ(id, QStringLiteral("2025-03-03T09-05-07-abcdef"));
    const QString fresh = RecordingFiles::newID(QDateTime::currentDateTimeUtc());
    // 19 characters of date and time, one dash and six hex digits make 26.
    EXPECT_EQ(fresh.size(), 26);
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d-[0-9a-f]{6}$").match(fresh).hasMatch());
}

TEST(RecordingFiles, WritesOnlyIntoFoldersThatExistAndIdsThatStayInside)
{
    QTemporaryDir dir;
    const RecordingFiles files(dir.filePath("Recordings"));
    RecordingMeta m = plain();
    EXPECT_FALSE(files.writeMeta(m)) << "no folder is created";
    EXPECT_FALSE(QDir(files.root()).exists());
    QDir().mkpath(files.root() + "/" + m.id);
    EXPECT_TRUE(files.writeMeta(m));
    EXPECT_EQ(RecordingFiles::readMeta(files.root() + "/" + m.id)->title, m.title);

    // An id that would leave the recordings folder writes nothing.
    QDir().mkpath(dir.filePath("outside"));
    // The first four ids lead to folders that exist: the one just made, the temporary folder, and
    // the recordings folder itself twice. A missing folder therefore cannot be why they are
    // refused.
    for (const QString &id : {QStringLiteral("../outside"), QStringLiteral(".."), QStringLiteral("."), QString(),
                              QStringLiteral("a/b"), QStringLiteral("a\\b")}) {
        m.id = id;
        EXPECT_FALSE(files.writeMeta(m)) << id.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("outside/meta.json")));
}

TEST(RecordingFiles, ListingSkipsWhatDoesNotDecodeAndKeepsTheListedFolder)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("Recordings");
    RecordingMeta m = plain();
    // The folder's name differs from the id in its record, so the listing has to report the name
    // found on disk rather than build one from the id.
    put(root + "/renamed", m.encode());
    put(root + "/broken", "{}");
    // This record is as good as the first, so only the leading dot of the folder's name can keep
    // it out.
    put(root + "/.hidden", m.encode());
    QDir().mkpath(root + "/nometa");
    QFile(root + "/loose.txt").open(QIODevice::WriteOnly);
    const auto all = RecordingFiles::all(root);
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].folder, root + "/renamed");
    EXPECT_EQ(all[0].meta.id, m.id);
    EXPECT_TRUE(RecordingFiles::all(dir.filePath("missing")).isEmpty());
}

TEST(RecordingFiles, ReadsOnlyAPlainFileOfSensibleSizeAndNamesOnlyFilesOfTheFolder)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("r");
    const QByteArray encoded = plain().encode();
    put(folder, encoded);
    ASSERT_TRUE(RecordingFiles::readMeta(folder));

    // At the cap it reads; a byte more and it is not read at all.
    QByteArray padded = encoded;
    // JSON allows spaces after the closing brace, so the padded text still decodes and size alone
    // separates the two cases.
    padded.append(QByteArray(RecordingFiles::maxMetaBytes - padded.size(), ' '));
    put(folder, padded);
    EXPECT_TRUE(RecordingFiles::readMeta(folder));
    put(folder, padded + ' ');
    EXPECT_FALSE(RecordingFiles::readMeta(folder));

    // A link as the file or as the folder, and a pipe that would never end.
    put(dir.filePath("elsewhere"), encoded);
    // The old file has to go first, because a link cannot be made over an existing name.
    QFile::remove(folder + "/meta.json");
    ASSERT_TRUE(QFile::link(dir.filePath("elsewhere/meta.json"), folder + "/meta.json"));
    EXPECT_FALSE(RecordingFiles::readMeta(folder));
    ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), dir.filePath("linked")));
    EXPECT_FALSE(RecordingFiles::readMeta(dir.filePath("linked")));
    // Writing refuses a linked folder too, although the folder it points to exists.
    EXPECT_FALSE(RecordingFiles::writeMeta(plain(), dir.filePath("linked")));
    QFile::remove(folder + "/meta.json");
    // Opening a pipe to read normally waits for a writer, and none comes here, so a reader that
    // did not check the file type would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/meta.json").constData(), 0600), 0);
    EXPECT_FALSE(RecordingFiles::readMeta(folder));

    // Names from metadata: a plain regular file of the folder, or nothing.
    put(dir.filePath("elsewhere"), encoded);
    // The temporary closes at the end of the statement and leaves an empty file, which is enough:
    // the name is accepted whatever the file holds.
    QFile(folder + "/recording.m4a").open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(dir.filePath("elsewhere/meta.json"), folder + "/linked.m4a"));
    EXPECT_EQ(RecordingFiles::fileIn(folder, "recording.m4a"), folder + "/recording.m4a");
    // The first name and linked.m4a both lead to a real file, so they are turned down for where
    // they lead or for being a link, not for being missing.
    for (const char *name : {"../elsewhere/meta.json", "..", ".", "", "linked.m4a", "missing.m4a", "/etc/passwd"})
        EXPECT_EQ(RecordingFiles::fileIn(folder, QString::fromUtf8(name)), QString()) << name;
}

TEST(NoteFolders, CachesForFiveSecondsPerRootAndKeepsTheFirstFolder)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("Recordings");
    Platform::Sim::FakeClock clock;
    NoteFolders folders(clock);
    RecordingMeta m = plain();
    m.upload = QJsonObject{{"noteId", "n1"}};
    put(root + "/a", m.encode());
    put(root + "/b", m.encode());
    // This lookup fills the cache, and the five seconds count from here. Both folders name the
    // same note, so the answer depends on listing order, which the test does not fix.
    const auto first = folders.folder("n1", root);
    ASSERT_TRUE(first);
    EXPECT_TRUE(*first == root + "/a" || *first == root + "/b");
    EXPECT_EQ(*first, RecordingFiles::all(root).front().folder) << "the first listed wins";

    RecordingMeta other = plain();
    other.upload = QJsonObject{{"noteId", "n2"}};
    put(root + "/c", other.encode());
    // Exactly 5000 ms still counts as fresh; one more millisecond makes the next lookup read the
    // disk and find the new folder.
    clock.advance(std::chrono::milliseconds(5000));
    EXPECT_FALSE(folders.folder("n2", root)) << "within five seconds the disk is not read again";
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(folders.folder("n2", root), root + "/c");

    QDir(root + "/c").removeRecursively();
    // The clock has not moved since the last read, so a fresh cache entry alone is not enough for
    // a folder to be returned.
    EXPECT_FALSE(folders.folder("n2", root)) << "a folder gone since gives none";
    // n1 was found under the first root, so an answer here would mean that the root had been
    // ignored.
    EXPECT_FALSE(folders.folder("n1", dir.filePath("elsewhere"))) << "another root rebuilds";
}
