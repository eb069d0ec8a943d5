/*
 * Checks how dictation traces and fixtures become lines of JSON, and how the files that hold them
 * grow, are trimmed or rewritten, and come through failed writes. The encoders are compared with
 * exact strings first; the rest works on files in a temporary records folder. The test and the
 * object under test share one FaultyFileIo, so a failure armed by the test hits the object's next
 * open or write. Its effect is then read from three places: the file, the object's line count and
 * the log.
 */
#include "Features/Dictation/Records/DictationFixtures.h"
#include "Features/Dictation/Records/DictationTrace.h"
#include "Platform/Sim/FaultyFileIo.h"
#include "RecordsTestSupport.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>

using namespace Velto;
using Velto::Testing::RecordsFolder;
using Velto::Testing::runTask;

namespace {

// Some optional fields stay unset, so the encoded form shows that they are left out. The typed
// text and the URL both contain slashes, which the escaping test needs.
TraceLine traceLine(const QString &key, qint64 ts = 1000)
{
    TraceLine l;
    l.clientKey = key;
    l.ts = ts;
    l.language = QStringLiteral("English");
    l.output = QStringLiteral("Polished");
    l.path = QStringLiteral("typeOnce");
    l.text.typed = QStringLiteral("and/or");
    l.url = QStringLiteral("https://example.com/a");
    l.timings.token = 40;
    l.stt = SttInfo{QStringLiteral("assembly"), std::nullopt, 90, std::nullopt};
    return l;
}

class DictationTraceFile : public ::testing::Test {
protected:
    RecordsFolder folder;
    std::shared_ptr<Platform::Sim::FaultyFileIo> io = std::make_shared<Platform::Sim::FaultyFileIo>();
    // Takes a pointer to the folder's log and shares io, so both must be declared before it.
    DictationTrace trace{folder.files, io, &folder.log};
};

} // namespace

TEST(DictationTraceLine, WritesSortedKeysWithSlashesEscaped)
{
    // The whole string is pinned because key order and escaping are part of the format. Unset
    // optionals vanish, as the second stt time does, while false and 0 are written out.
    EXPECT_EQ(
        *DictationTrace::encode(traceLine(QStringLiteral("k"))),
        R"({"clientKey":"k","cloudComplete":false,"cloudPass":false,"cloudTurns":0,"language":"English","output":"Polished","path":"typeOnce","stt":{"assemblyMs":90,"winner":"assembly"},"text":{"typed":"and\/or"},"timings":{"token":40},"ts":1000,"url":"https:\/\/example.com\/a"})");
    EXPECT_EQ(DictationTrace::decode(*DictationTrace::encode(traceLine(QStringLiteral("k")))),
              traceLine(QStringLiteral("k")));
    // Decoding is strict: a line that lacks the required keys gives no value at all, not one
    // filled with defaults.
    EXPECT_FALSE(DictationTrace::decode(R"({"clientKey":"k","ts":1})"));
    EXPECT_FALSE(DictationTrace::decode(
        R"({"clientKey":"k","cloudComplete":false,"cloudPass":false,"cloudTurns":0,"language":"English","output":"Polished","path":"typeOnce","text":{},"timings":{},"ts":1,"input":{"name":"Mic"}})"))
        << "every input key is required";
}

// The flag of append() decides for each line whether its words reach the disk. Without it the text
// object is written empty and the URL goes too, since an address can tell as much as the words.
TEST_F(DictationTraceFile, StripsTextsUnlessKeptAndCountsItsLines)
{
    runTask(trace.append(traceLine(QStringLiteral("a")), false));
    runTask(trace.append(traceLine(QStringLiteral("b")), true));
    const QList<QByteArray> lines = folder.read(trace.path()).split('\n');
    EXPECT_TRUE(lines[0].contains(R"("text":{})"));
    EXPECT_FALSE(lines[0].contains("url"));
    // The C++ literal stands for the bytes and\/or, the escaped form in the file. lastPretty()
    // below shows the same slashes plain.
    EXPECT_TRUE(lines[1].contains("and\\/or"));
    EXPECT_EQ(trace.count(), 2);
    // Octal 0600: read and write for the owner, nothing for others.
    EXPECT_EQ(RecordsFolder::mode(trace.path()), 0600);

    const std::optional<QString> pretty = runTask(trace.lastPretty());
    ASSERT_TRUE(pretty);
    EXPECT_TRUE(pretty->contains(QStringLiteral("https://example.com/a"))) << "plain slashes";
    EXPECT_TRUE(pretty->contains(u'\n'));
}

// Trimming starts above 500 lines and cuts down to 400, so it does not have to run again on every
// append after that.
TEST_F(DictationTraceFile, CountsExistingLinesThenTrimsToTheNewest400)
{
    QByteArray existing;
    for (int i = 0; i < 499; ++i)
        existing += *DictationTrace::encode(traceLine(QString::number(i))) + '\n';
    folder.write(trace.path(), existing);
    // 499 lines plus this one make exactly 500, the largest count that is left alone.
    runTask(trace.append(traceLine(QStringLiteral("499")), true));
    EXPECT_EQ(trace.count(), 500) << "500 lines are not trimmed";
    EXPECT_EQ(runTask(trace.lines()).size(), 500);

    // A fresh instance counts LF bytes, the blank line too; the trim counts
    // only the lines.
    folder.write(trace.path(), folder.read(trace.path()) + "\n");
    // The first instance has counted its lines already; only a new one has to count what it finds
    // in the file.
    DictationTrace again(folder.files, io, &folder.log);
    runTask(again.append(traceLine(QStringLiteral("500")), true));
    const QList<TraceLine> lines = runTask(again.lines());
    ASSERT_EQ(lines.size(), 400);
    // The keys run from 0 to 500, which is 501 lines. Keeping the newest 400 drops the first 101,
    // keys 0 to 100.
    EXPECT_EQ(lines.first().clientKey, QStringLiteral("101"));
    EXPECT_EQ(lines.last().clientKey, QStringLiteral("500"));
    EXPECT_EQ(again.count(), 400);
    EXPECT_EQ(RecordsFolder::mode(trace.path()), 0600);
}

// Rewrites touch only lines they can decode and that really change; a damaged line is carried over
// as it is.
TEST_F(DictationTraceFile, ForgettingTransformsRewriteOnlyWhatChanged)
{
    // Gives k0 at 1000, k1 at 1001 and k0 at 1002, so that one key has two lines with another
    // between them.
    for (int i = 0; i < 3; ++i)
        runTask(trace.append(traceLine(QStringLiteral("k%1").arg(i % 2), 1000 + i), true));
    folder.write(trace.path(), folder.read(trace.path()) + "damaged\n");
    // The limit is exclusive: the lines at 1000 and 1001 lose their texts and the one at 1002
    // keeps them.
    runTask(trace.rewrite(DictationTrace::forgetTextBefore(1002)));
    QList<TraceLine> lines = runTask(trace.lines());
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].text, TraceText{});
    EXPECT_FALSE(lines[1].url);
    EXPECT_TRUE(lines[2].text.typed);
    EXPECT_TRUE(folder.read(trace.path()).endsWith("damaged\n"));

    const QByteArray before = folder.read(trace.path());
    // Nothing is left to strip and nobody has that key, so both rewrites must leave the file byte
    // for byte the same.
    runTask(trace.rewrite(DictationTrace::forgetTextBefore(1002)));
    runTask(trace.rewrite(DictationTrace::forgetDictation(QStringLiteral("nobody"))));
    EXPECT_EQ(folder.read(trace.path()), before);

    runTask(trace.rewrite(DictationTrace::forgetDictation(QStringLiteral("k0"))));
    lines = runTask(trace.lines());
    // Both k0 lines are gone. lines() returns what decodes, so 1, while count() goes by lines in
    // the file, so 2 with the damaged one.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].clientKey, QStringLiteral("k1"));
    EXPECT_EQ(trace.count(), 2) << "the damaged line is kept";

    runTask(trace.erase());
    EXPECT_EQ(trace.count(), 0);
    EXPECT_FALSE(runTask(trace.lastPretty()));
    runTask(trace.append(traceLine(QStringLiteral("again")), true));
    EXPECT_EQ(trace.count(), 1);
}

// A failed append loses its own line but must not harm the next. If the 3 bytes of the short write
// stayed at the end of the file, "c" would be joined to them and could not be decoded.
TEST_F(DictationTraceFile, FailuresReachTheLog)
{
    io->failNextOpen(ENOSPC);
    runTask(trace.append(traceLine(QStringLiteral("a")), true));
    io->shortWriteNext(3);
    runTask(trace.append(traceLine(QStringLiteral("b")), true));
    runTask(trace.append(traceLine(QStringLiteral("c")), true));
    const QStringList log = folder.logLines();
    EXPECT_TRUE(log.contains(QStringLiteral("trace open failed errno=%1").arg(ENOSPC)));
    // Matched by its beginning only, as the number after the slash is the full length of the line.
    EXPECT_TRUE(log.filter(QStringLiteral("trace short write 3/")).size() == 1);
    const QList<TraceLine> lines = runTask(trace.lines());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].clientKey, QStringLiteral("c"));
}

// Fixtures differ from traces on two points: slashes stay plain, and reading fills missing keys
// with defaults. A key that is there with the wrong type still throws, like the string "1" for ts.
TEST(DictationFixtures, WritesSortedKeysWithPlainSlashesAndReadsLeniently)
{
    DictationFixture f;
    f.id = QStringLiteral("k");
    f.stages.typed = QStringLiteral("a/b");
    EXPECT_EQ(
        *DictationFixtures::encode(f),
        R"({"expected":"","id":"k","language":"English","markup":false,"modeKey":"default","needsServer":false,"note":"","output":"","stages":{"typed":"a/b"},"surface":"plain","ts":0,"unexpectedScripts":[]})");
    EXPECT_EQ(DictationFixture::fromJson({}), DictationFixture{});
    EXPECT_THROW(DictationFixture::fromJson({{QStringLiteral("ts"), QStringLiteral("1")}}), Json::DecodingError);
}

TEST(DictationFixtures, ShortensTheHomeFolder)
{
    // Covers a path inside the home folder, the home folder itself with nothing after it, and a
    // path outside, which comes back unchanged.
    EXPECT_EQ(DictationFixtures::shortPath(QStringLiteral("/home/ada/x/f.jsonl"), QStringLiteral("/home/ada")),
              QStringLiteral("~/x/f.jsonl"));
    EXPECT_EQ(DictationFixtures::shortPath(QStringLiteral("/home/ada"), QStringLiteral("/home/ada")),
              QStringLiteral("~"));
    EXPECT_EQ(DictationFixtures::shortPath(QStringLiteral("/tmp/f"), QStringLiteral("/home/ada")),
              QStringLiteral("/tmp/f"));
}

// append() gives the path on success and an empty optional on failure, so a caller can tell the
// user where the fixture went.
TEST(DictationFixtures, AppendsAndReportsFailures)
{
    RecordsFolder folder;
    auto io = std::make_shared<Platform::Sim::FaultyFileIo>();
    DictationFixtureStore store(folder.files, io, &folder.log);
    EXPECT_EQ(runTask(store.append(DictationFixture{})), store.path());
    EXPECT_EQ(runTask(store.append(DictationFixture{})), store.path());
    EXPECT_EQ(folder.read(store.path()).count('\n'), 2);
    EXPECT_EQ(RecordsFolder::mode(store.path()), 0600);
    io->shortWriteNext(5);
    EXPECT_FALSE(runTask(store.append(DictationFixture{})));
    EXPECT_EQ(folder.read(store.path()).count('\n'), 2);

    QFile::remove(store.path());
    // A folder in place of the file makes a real open fail with EISDIR, with no failure armed. The
    // file has to be removed first, since mkpath cannot create a folder over it.
    QDir().mkpath(store.path());
    EXPECT_FALSE(runTask(store.append(DictationFixture{})));
    const QStringList log = folder.logLines();
    EXPECT_TRUE(log.filter(QStringLiteral("fixtures short write 5/")).size() == 1);
    EXPECT_TRUE(log.contains(QStringLiteral("fixtures open failed errno=%1").arg(EISDIR)));
}
