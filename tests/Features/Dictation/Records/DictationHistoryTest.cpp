#include "Features/Dictation/Records/DictationHistory.h"
#include "Platform/Sim/FaultyFileIo.h"
#include "RecordsTestSupport.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QJsonDocument>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Velto;
using Velto::Testing::RecordsFolder;
using Velto::Testing::runTask;

namespace {

HistoryLine line(const QString &key, const QString &kind = QStringLiteral("inserted"), qint64 ts = 1000)
{
    HistoryLine l{ts, kind, key};
    l.chars = 5;
    l.words = 1;
    l.text = QStringLiteral("hello");
    return l;
}

QByteArray bytesOf(const HistoryLine &l)
{
    return *DictationHistory::encode(l) + '\n';
}

// What the transform does to the line of each client key; others stay.
enum class Act { Keep, Drop, Grow };

DictationHistory::Transform acting(QMap<QString, Act> acts, int *calls = nullptr)
{
    return [acts, calls](const HistoryLine &l) -> std::optional<HistoryLine> {
        if (calls)
            ++*calls;
        switch (acts.value(l.clientKey, Act::Keep)) {
        case Act::Drop: return std::nullopt;
        case Act::Grow: {
            HistoryLine g = l;
            g.text = QStringLiteral("a much longer text than before");
            return g;
        }
        case Act::Keep: break;
        }
        return l;
    };
}

struct RewriteCase {
    const char *name;
    QMap<QString, Act> acts;
    // The old offset, from the three lines' lengths.
    std::function<qint64(qint64 a, qint64 b, qint64 c)> offset;
    // The new offset, from the lengths of the rewritten lines before it.
    std::function<qint64(qint64 a, qint64 b, qint64 c, qint64 grown)> expected;
};

} // namespace

class HistoryRewritten : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(HistoryRewritten, MapsTheOffsetToTheRewrittenFile)
{
    const RewriteCase &c = GetParam();
    const QByteArray a = bytesOf(line(QStringLiteral("A"))), b = bytesOf(line(QStringLiteral("B"))),
                     l3 = bytesOf(line(QStringLiteral("C")));
    HistoryLine grownLine = line(QStringLiteral("X"));
    grownLine.text = QStringLiteral("a much longer text than before");
    const qint64 grown = bytesOf(grownLine).size() - bytesOf(line(QStringLiteral("X"))).size();
    const auto result =
        DictationHistory::rewritten(a + b + l3, c.offset(a.size(), b.size(), l3.size()), acting(c.acts));
    EXPECT_EQ(result.offset, c.expected(a.size(), b.size(), l3.size(), grown)) << c.name;
    EXPECT_EQ(result.changed, !c.acts.isEmpty()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Offsets, HistoryRewritten,
                         ::testing::Values(RewriteCase{"drop before",
                                                       {{"A", Act::Drop}},
                                                       [](auto a, auto b, auto) { return a + b; },
                                                       [](auto, auto b, auto, auto) { return b; }},
                                           RewriteCase{"grow before",
                                                       {{"A", Act::Grow}},
                                                       [](auto a, auto b, auto) { return a + b; },
                                                       [](auto a, auto b, auto, auto g) { return a + b + g; }},
                                           RewriteCase{"drop at",
                                                       {{"C", Act::Drop}},
                                                       [](auto a, auto b, auto) { return a + b; },
                                                       [](auto a, auto b, auto, auto) { return a + b; }},
                                           RewriteCase{"grow after",
                                                       {{"C", Act::Grow}},
                                                       [](auto a, auto, auto) { return a; },
                                                       [](auto a, auto, auto, auto) { return a; }},
                                           RewriteCase{"inside dropped",
                                                       {{"B", Act::Drop}},
                                                       [](auto a, auto, auto) { return a + 3; },
                                                       [](auto a, auto, auto, auto) { return a; }},
                                           RewriteCase{"inside grown",
                                                       {{"B", Act::Grow}},
                                                       [](auto a, auto, auto) { return a + 3; },
                                                       [](auto a, auto b, auto, auto g) { return a + b + g; }},
                                           RewriteCase{"zero",
                                                       {{"A", Act::Drop}},
                                                       [](auto, auto, auto) { return 0; },
                                                       [](auto, auto, auto, auto) { return 0; }},
                                           RewriteCase{"past end",
                                                       {{"B", Act::Grow}},
                                                       [](auto a, auto b, auto c) { return a + b + c + 99; },
                                                       [](auto a, auto b, auto c, auto g) { return a + b + c + g; }},
                                           RewriteCase{"unchanged inside",
                                                       {},
                                                       [](auto a, auto, auto) { return a + 1; },
                                                       [](auto a, auto b, auto, auto) { return a + b; }}),
                         [](const auto &info) {
                             std::string n = info.param.name;
                             for (char &ch : n)
                                 if (ch == ' ')
                                     ch = '_';
                             return n;
                         });

TEST(DictationHistory, RewriteKeepsDamagedLinesByteForByte)
{
    const QByteArray a = bytesOf(line(QStringLiteral("A"))), b = bytesOf(line(QStringLiteral("B")));
    const QByteArray bad = "not json\n", blank = "\n", wrongType = "{\"ts\":\"1\",\"kind\":\"inserted\"}\n",
                     tail = "{\"ts\":1,\"kind\":\"inserted\"";
    int calls = 0;
    const auto result = DictationHistory::rewritten(a + bad + blank + wrongType + b + tail, 0,
                                                    acting({{QStringLiteral("A"), Act::Drop}}, &calls));
    EXPECT_EQ(result.data, bad + blank + wrongType + b + tail);
    EXPECT_EQ(calls, 2) << "only whole lines that decode reach the transform";
}

TEST(DictationHistory, EncodesSlashesEscapedAndLeavesAbsentKeysOut)
{
    HistoryLine l = line(QStringLiteral("k"));
    l.windowTitle = QStringLiteral("a/b");
    l.text.reset();
    EXPECT_EQ(
        *DictationHistory::encode(l),
        R"({"ts":1000,"kind":"inserted","clientKey":"k","windowTitle":"a\/b","chars":5,"words":1,"durationMs":0,"captures":0,"correctedChars":0})");
    EXPECT_EQ(DictationHistory::decode(*DictationHistory::encode(l)), l);
}

TEST(DictationHistory, WritesStringsAsTheJsonWriterDoes)
{
    HistoryLine l = line(QStringLiteral("k"));
    for (const QString &text : {QStringLiteral("quote \" back \\ tab \t nl \n cr \r bell \a del \x7f"),
                                QStringLiteral("caf\u00e9 \u65e5\u672c \U0001F600 a/b"), QString(QChar(0xD800)) + u'x',
                                QString(QChar(0xDC00)), QStringLiteral("\b\f\x01\x1f")}) {
        l.text = text;
        l.windowTitle = text;
        EXPECT_EQ(*DictationHistory::encode(l), escapeSlashes(l.toJson().toJson())) << text.toStdString();
    }
}

// The quick reader must agree with the general one on every line.
TEST(DictationHistory, ReadsLinesAsTheGeneralReaderDoes)
{
    const auto general = [](const QByteArray &b) -> std::optional<HistoryLine> {
        const QJsonDocument doc = QJsonDocument::fromJson(b);
        if (!doc.isObject())
            return std::nullopt;
        try {
            return HistoryLine::fromJson(doc.object());
        } catch (const std::exception &) {
            return std::nullopt;
        }
    };
    const QByteArray counts = R"("chars":1,"words":2,"durationMs":3,"captures":0,"correctedChars":0)";
    const QList<QByteArray> lines{
        R"({"ts":1,"kind":"inserted","clientKey":"k",)" + counts + "}",
        R"( { "ts" : 1 , "kind":"inserted","clientKey":"k",)" + counts
            + R"(,"text":"a\/b \"q\" \\ \n\t\u00e9\ud83d\ude00"} )",
        R"({"ts":1,"kind":"inserted","clientKey":"k",)" + counts + R"(,"text":null,"app":null})",
        R"({"ts":null,"kind":"inserted","clientKey":"k",)" + counts + "}",
        R"({"ts":1,"kind":"inserted",)" + counts + "}",
        R"({"ts":"1","kind":"inserted","clientKey":"k",)" + counts + "}",
        R"({"ts":1.0,"kind":"inserted","clientKey":"k",)" + counts + "}",
        R"({"ts":1.5,"kind":"inserted","clientKey":"k",)" + counts + "}",
        R"({"ts":1e3,"kind":"inserted","clientKey":"k",)" + counts + "}",
        R"({"ts":01,"kind":"inserted","clientKey":"k",)" + counts + "}",
        R"({"ts":12345678901234567890,"kind":"inserted","clientKey":"k",)" + counts + "}",
        R"({"ts":-99999999999999999999,"kind":"inserted","clientKey":"k",)" + counts + "}",
        R"({"ts":1,"kind":"inserted","clientKey":"k",)" + counts + R"(,"x)" + QByteArray("\xc3\x28") + R"(":1})",
        R"({"ts":1,"kind":"inserted","clientKey":"k",)" + counts + R"(,"x)" + QByteArray("\xed\xa0\x80") + R"(":1})",
        R"({"ts":1,"kind":"inserted","clientKey":"k",)" + counts + R"(,"app":true})",
        R"({"ts":1,"kind":"inserted","clientKey":"k",)" + counts + R"(,"extra":{"a":[1,2]},"more":false})",
        R"({"ts":1,"kind":"inserted","kind":"draft","clientKey":"k",)" + counts + "}",
        R"({"ts":1,"kind":"inserted","clientKey":"k",)" + counts + "} x",
        R"({"ts":1,"kind":"inserted","clientKey":"k",)" + counts + ",}",
        R"({"ts":1,"kind":"in)" + QByteArray("\xff\xfe") + R"(","clientKey":"k",)" + counts + "}",
        R"({"ts":1,"kind":"café","clientKey":"k",)" + counts + "}",
        R"({"ts":-5,"kind":"inserted","clientKey":"k",)" + counts + "}",
        "{}",
        "[]",
        "not json",
        R"({"ts":1,"kind":"inserted","clientKey":"k",)" + counts};
    for (const QByteArray &l : lines)
        EXPECT_EQ(DictationHistory::decode(l), general(l)) << l.toStdString();
}

TEST(DictationHistory, ClientKeysAreTimeAndSixHexDigits)
{
    const QString key = DictationHistory::newClientKey();
    const QStringList parts = key.split(u'-');
    ASSERT_EQ(parts.size(), 2);
    EXPECT_NEAR(parts[0].toLongLong(), QDateTime::currentMSecsSinceEpoch(), 5000);
    EXPECT_EQ(parts[1].size(), 6);
    EXPECT_EQ(parts[1], parts[1].toLower());
}

class DictationHistoryFile : public ::testing::Test {
protected:
    RecordsFolder folder;
    std::shared_ptr<Platform::Sim::FaultyFileIo> io = std::make_shared<Platform::Sim::FaultyFileIo>();
    DictationHistory history{folder.files, io, &folder.log};
};

TEST_F(DictationHistoryFile, AppendsInOrderAndReadsTheNewestInsertedLines)
{
    // Not awaited in between: the lines land in the order they were asked for.
    auto draft = history.append(line(QStringLiteral("k1"), QStringLiteral("draft")));
    auto inserted = history.append(line(QStringLiteral("k1")));
    runTask(history.markEdited(QStringLiteral("k1")));
    runTask(history.append(line(QStringLiteral("k2"), QStringLiteral("failed"))));
    runTask(history.append(line(QStringLiteral("k3"))));
    const QList<QByteArray> lines = folder.read(history.path()).split('\n');
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(DictationHistory::decode(lines[0])->kind, QStringLiteral("draft"));
    EXPECT_EQ(DictationHistory::decode(lines[1])->kind, QStringLiteral("inserted"));
    const HistoryLine edited = *DictationHistory::decode(lines[2]);
    EXPECT_EQ(edited.kind, QStringLiteral("edited"));
    EXPECT_EQ(edited.chars + edited.words, 0);
    EXPECT_FALSE(edited.text);
    EXPECT_EQ(RecordsFolder::mode(history.path()), 0600);

    const QList<HistoryLine> recent = runTask(history.recent(200));
    ASSERT_EQ(recent.size(), 2);
    EXPECT_EQ(recent[0].clientKey, QStringLiteral("k3"));
    EXPECT_EQ(recent[1].clientKey, QStringLiteral("k1"));
    EXPECT_EQ(runTask(history.recent(1)).size(), 1);
    EXPECT_TRUE(runTask(history.recent(0)).isEmpty());
}

TEST_F(DictationHistoryFile, ReadsOnlyTheLastQuarterMebibyte)
{
    const QByteArray first = bytesOf(line(QStringLiteral("first")));
    const QByteArray filler = bytesOf(line(QStringLiteral("filler"), QStringLiteral("draft")));
    QByteArray body;
    while (body.size() + first.size() + filler.size() <= DictationHistory::tailBytes)
        body += filler;
    // Pad the first line with spaces so the file is exactly 262,144 bytes.
    QByteArray padded =
        first.chopped(1) + QByteArray(DictationHistory::tailBytes - body.size() - first.size(), ' ') + '\n';
    folder.write(history.path(), padded + body);
    ASSERT_EQ(folder.read(history.path()).size(), DictationHistory::tailBytes);
    EXPECT_EQ(runTask(history.recent(5)).size(), 1) << "the whole file is read";
    folder.write(history.path(), ' ' + padded + body);
    EXPECT_TRUE(runTask(history.recent(5)).isEmpty()) << "the cut first line is dropped";
}

TEST_F(DictationHistoryFile, RewriteReplacesOnlyWhenSomethingChanged)
{
    EXPECT_EQ(runTask(history.rewrite(40, acting({}))), 0) << "missing file";
    for (const char *k : {"A", "B", "C"})
        runTask(history.append(line(QString::fromLatin1(k))));
    ::chmod(QFile::encodeName(history.path()).constData(), 0640);
    const QByteArray before = folder.read(history.path());
    EXPECT_EQ(runTask(history.rewrite(7, acting({}))), 7);
    EXPECT_EQ(folder.read(history.path()), before);
    EXPECT_EQ(RecordsFolder::mode(history.path()), 0640) << "untouched";

    const qint64 a = bytesOf(line(QStringLiteral("A"))).size();
    EXPECT_EQ(runTask(history.rewrite(before.size(), acting({{QStringLiteral("A"), Act::Drop}}))), before.size() - a);
    EXPECT_EQ(RecordsFolder::mode(history.path()), 0600);
    EXPECT_EQ(folder.read(history.path()), before.mid(a));

    runTask(history.erase());
    EXPECT_FALSE(QFile::exists(history.path()));
    runTask(history.erase());
}

TEST_F(DictationHistoryFile, AFolderInTheFilesPlaceLogsTheRealErrno)
{
    QDir().mkpath(history.path());
    runTask(history.append(line(QStringLiteral("k"))));
    EXPECT_TRUE(folder.logLines().contains(QStringLiteral("history open failed errno=%1").arg(EISDIR)));
    EXPECT_EQ(runTask(history.rewrite(10, acting({{QStringLiteral("k"), Act::Drop}}))), 0);
}

TEST_F(DictationHistoryFile, AShortWriteIsLoggedAndDoesNotSwallowTheNextLine)
{
    runTask(history.append(line(QStringLiteral("A"))));
    const QByteArray whole = bytesOf(line(QStringLiteral("B")));
    io->shortWriteNext(10);
    runTask(history.append(line(QStringLiteral("B"))));
    EXPECT_TRUE(folder.logLines().contains(QStringLiteral("history short write 10/%1").arg(whole.size())));
    io->failNextOpen(EACCES);
    runTask(history.append(line(QStringLiteral("lost"))));
    EXPECT_TRUE(folder.logLines().contains(QStringLiteral("history open failed errno=%1").arg(EACCES)));
    runTask(history.append(line(QStringLiteral("C"))));
    const QList<HistoryLine> recent = runTask(history.recent(10));
    ASSERT_EQ(recent.size(), 2);
    EXPECT_EQ(recent[0].clientKey, QStringLiteral("C"));
    EXPECT_EQ(recent[1].clientKey, QStringLiteral("A"));
}

// A real short write: a child process whose file-size limit stops the line
// part-way (SIGXFSZ ignored, so write(2) returns what it wrote, then EFBIG).
TEST(PosixFileIo, ARealShortWriteIsCutBack)
{
    RecordsFolder folder;
    const QString path = folder.files.root() + QStringLiteral("/history.jsonl");
    const QByteArray first = bytesOf(line(QStringLiteral("A")));
    folder.write(path, first);
    const QByteArray second = bytesOf(line(QStringLiteral("B")));
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {
            rlim_t(first.size() + 10), rlim_t(first.size() + 10)
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        Platform::PosixFileIo io;
        const Platform::AppendResult r = io.append(path, second);
        ::write(pipeFds[1], &r, sizeof r);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    Platform::AppendResult result;
    ASSERT_EQ(::read(pipeFds[0], &result, sizeof result), ssize_t(sizeof result));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(result.written, 10);
    EXPECT_EQ(result.total, second.size());
    EXPECT_EQ(folder.read(path), first) << "the partial line is taken back out";

    EXPECT_FALSE(logAppend(QStringLiteral("history"), result, &folder.log));
    EXPECT_TRUE(folder.logLines().contains(QStringLiteral("history short write 10/%1").arg(second.size())));

    DictationHistory history(folder.files, {}, &folder.log);
    runTask(history.append(line(QStringLiteral("C"))));
    EXPECT_EQ(runTask(history.recent(5)).size(), 2);
}
