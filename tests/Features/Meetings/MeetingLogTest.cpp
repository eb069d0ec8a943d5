/*
 * Covers the meeting log from the file down to the text of its lines. The first half writes
 * through MeetingLog and reads the file back, checking stamps, folder creation, rotation by size
 * and the order of lines from several threads. write() hands a line over and flush() has to come
 * before the file is read, or lines may still be on their way. The second half compares what
 * describe() prints for candidates and snapshots, the text that makes up the detector's log lines.
 */
#include "Features/Meetings/MeetingCandidate.h"
#include "Features/Capture/MeetingLog.h"
#include "Features/Meetings/MeetingSnapshot.h"

#include "MeetingSnapshotBuilder.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using namespace Velto;
using namespace Velto::Testing;
using E = MeetingEvidence;

namespace {

// A file that cannot be opened gives the same empty result as an empty one, so tests that care
// about the difference check for existence separately.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets the size without writing text, so a file of several megabytes costs little and contains no
// line feed. The function returns void because the ASSERT macros need that.
void fill(const QString &path, qint64 size)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_TRUE(file.resize(size));
}

// Group 1 is the 23-character stamp and group 2 the text after one space. Without a match
// captured() is empty, so comparing group 2 with the expected text also checks the stamp's shape.
const QRegularExpression lineShape(QStringLiteral(R"(^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}) (.*)$)"));

} // namespace

TEST(MeetingLog, StampsInUtcWithMillisecondsAndNoZone)
{
    // 10:05:06.007 in UTC+2 is 08:05:06.007 in UTC, whatever zone the caller is in.
    const QDateTime moment(QDate(2026, 3, 4), QTime(10, 5, 6, 7), QTimeZone(2 * 3600));
    EXPECT_EQ(MeetingLog::stamp(moment), QStringLiteral("2026-03-04 08:05:06.007"));
    // Ten characters of date, a space and twelve of time make 23. The rotation test relies on this
    // width to cut a line from the end of a file.
    EXPECT_EQ(MeetingLog::stamp(moment).size(), 23);
}

TEST(MeetingLog, WritesStampedLinesIntoMeetingsLogUnderTheLogsFolder)
{
    // The folder is deleted when root is destroyed. It is declared before the log and so outlives
    // it.
    QTemporaryDir root;
    const auto paths = Platform::Paths::under(root.path());
    MeetingLog log(paths);
    EXPECT_EQ(log.file(), paths.logsDir + QStringLiteral("/meetings.log"));

    log.write(QStringLiteral("watch: started"));
    log.write(QStringLiteral("recording: stopped"));
    log.flush();

    QFile file(log.file());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    ASSERT_EQ(lines.size(), 3); // two lines and the empty rest after the last feed
    EXPECT_EQ(lineShape.match(lines[0]).captured(2), QStringLiteral("watch: started"));
    EXPECT_EQ(lineShape.match(lines[1]).captured(2), QStringLiteral("recording: stopped"));
    EXPECT_TRUE(lines[2].isEmpty());
}

TEST(MeetingLog, TheFirstLineMakesTheFolderAndTheFileStampedWhenWriteWasCalled)
{
    QTemporaryDir root;
    const QString path = root.path() + QStringLiteral("/state/Velto/logs/meetings.log");
    MeetingLog log(path);
    // Creating the log must leave the disk alone; the folders appear with the first line.
    ASSERT_FALSE(QFileInfo::exists(QFileInfo(path).path()));

    // The stamp has millisecond precision, so the interval around the call is widened by a
    // millisecond on each side. The second time is taken before flush(), so a stamp made at
    // writing time instead of at the call could fall outside.
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
    log.write(QStringLiteral("call: none \u2192 none (noCandidate)"));
    const QDateTime after = QDateTime::currentDateTimeUtc().addMSecs(1);
    log.flush();

    const QString text = QString::fromUtf8(contents(path));
    ASSERT_TRUE(text.endsWith(u'\n'));
    EXPECT_EQ(text.count(u'\n'), 1) << "the file holds the line alone";
    const auto match = lineShape.match(text.chopped(1));
    ASSERT_TRUE(match.hasMatch()) << text.toStdString();
    EXPECT_EQ(match.captured(2), QStringLiteral("call: none \u2192 none (noCandidate)"));
    QDateTime stamped = QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // fromString() reads the text as local time. setTimeZone() keeps the clock reading and just
    // relabels it as UTC; converting instead would shift it by the local offset.
    stamped.setTimeZone(QTimeZone::utc());
    EXPECT_LE(before, stamped);
    EXPECT_GE(after, stamped) << "the stamp is UTC and taken at the call";
    EXPECT_FALSE(QFileInfo::exists(root.path() + QStringLiteral("/state/Velto/logs/meetings.1.log")));
}

// The size of the log before the next line is written, and whether that size makes the log move
// aside.
struct RotationCase {
    qint64 size;
    bool rotates;
};

class MeetingLogRotation : public ::testing::TestWithParam<RotationCase> {};

TEST_P(MeetingLogRotation, MovesAFileLargerThanTheLimitAsideBeforeTheNextLine)
{
    QTemporaryDir root;
    const QString path = root.path() + QStringLiteral("/meetings.log");
    const QString older = root.path() + QStringLiteral("/meetings.1.log");
    fill(path, GetParam().size);
    {
        // The inner scope closes this file, and so writes out its text, before the log might
        // replace it. Its text later tells whether the older file was left alone.
        QFile old(older);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older file\n");
    }

    MeetingLog log(path);
    log.write(QStringLiteral("watch: watching"));
    log.flush();

    // The filler has no line feed, so the new line cannot be found by splitting. It is cut from
    // the end by length instead: 23 characters of stamp and 17 for the text with its space and
    // line feed, 40 bytes in all.
    const QByteArray line = contents(path).right(QByteArrayLiteral(" watch: watching\n").size() + 23);
    EXPECT_TRUE(lineShape.match(QString::fromUtf8(line).chopped(1)).hasMatch()) << line.toStdString();
    if (GetParam().rotates) {
        // The older file is overwritten and not appended to, so its size must equal that of the
        // full log exactly.
        EXPECT_EQ(QFileInfo(older).size(), GetParam().size) << "the full file replaced the older one";
        EXPECT_EQ(contents(path), line) << "the new file starts with the line";
    } else {
        EXPECT_EQ(contents(older), QByteArrayLiteral("an older file\n"));
        EXPECT_EQ(QFileInfo(path).size(), GetParam().size + line.size());
    }
}

// The limit itself still fits: 2,000,000 bytes stay and 2,000,001 move. The size is judged before
// the new line is added, so a file of 1,999,999 bytes grows to 2,000,039 and is not rotated by
// that line.
INSTANTIATE_TEST_SUITE_P(AtTheLimit, MeetingLogRotation,
                         ::testing::Values(RotationCase{0, false}, RotationCase{1'999'999, false},
                                           RotationCase{2'000'000, false}, RotationCase{2'000'001, true},
                                           RotationCase{3'000'000, true}));

TEST(MeetingLog, LinesFromManyThreadsArriveInTheOrderTheyWereHandedOver)
{
    QTemporaryDir root;
    MeetingLog log(root.path() + QStringLiteral("/meetings.log"));
    constexpr int threads = 8;
    constexpr int perThread = 200;
    std::mutex order;
    int next = 0;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([&] {
            for (int i = 0; i < perThread; ++i) {
                // The lock fixes the order of the calls, and nothing else.
                std::lock_guard lock(order);
                // The number is taken and the line handed over under the same lock, so numbers
                // follow the order of the write() calls. Outside the lock two threads could swap
                // places between the two steps.
                log.write(QStringLiteral("recording: line ") + QString::number(next++));
            }
        });
    }
    // Joining first means that the 1,600 lines have been handed over before flush() waits for
    // them.
    for (auto &w : writers)
        w.join();
    log.flush();

    const QStringList lines = QString::fromUtf8(contents(log.file())).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), threads * perThread);
    for (int i = 0; i < lines.size(); ++i) {
        // Line i must carry number i, so a lost, doubled or swapped line stops the test at the
        // first wrong place.
        ASSERT_EQ(lineShape.match(lines[i]).captured(2), QStringLiteral("recording: line ") + QString::number(i))
            << "line " << i;
    }
}

namespace {

// url tells two cases apart: nullopt is a candidate without an address, while an empty QString is
// an address that is present but blank.
MeetingCandidate described(MeetingPlatform platform, QString app, QString id, std::optional<QString> url,
                           MeetingEvidenceSet evidence)
{
    MeetingCandidate c;
    c.platform = platform;
    c.appName = std::move(app);
    c.id = std::move(id);
    c.url = std::move(url);
    c.evidence = std::move(evidence);
    return c;
}

} // namespace

struct CandidateText {
    std::optional<MeetingCandidate> candidate;
    const char *text;
};

class MeetingCandidateDescription : public ::testing::TestWithParam<CandidateText> {};

TEST_P(MeetingCandidateDescription, PrintsAsTheLogWantsIt)
{
    EXPECT_EQ(describe(GetParam().candidate), QString::fromUtf8(GetParam().text));
}

// Evidence is printed in alphabetical order, however the set was filled. Where the id contains the
// candidate's address, each occurrence is shortened: the Meet link to its host, /x/y to x, so
// teams:/x/y|/x/y prints as teams:x|x, and an address of slashes alone to a dash. An id without an
// address stays as it is, even with slashes in it, and an empty address leaves the id untouched.
INSTANTIATE_TEST_SUITE_P(
    Table, MeetingCandidateDescription,
    ::testing::Values(
        CandidateText{std::nullopt, "none"},
        CandidateText{described(MeetingPlatform::whatsApp, QStringLiteral("WhatsApp"),
                                QStringLiteral("test:prompt:812"), std::nullopt, {E::twoWayAudio}),
                      "whatsApp in WhatsApp id=test:prompt:812 evidence=twoWayAudio"},
        CandidateText{described(MeetingPlatform::zoom, QStringLiteral("Zoom"), QStringLiteral("app:us.zoom.xos"),
                                std::nullopt, {E::twoWayAudio, E::audioProcess}),
                      "zoom in Zoom id=app:us.zoom.xos evidence=audioProcess,twoWayAudio"},
        CandidateText{described(MeetingPlatform::unknown, QStringLiteral("Chrome"), QStringLiteral("a/b:c"),
                                std::nullopt, {}),
                      "unknown in Chrome id=a/b:c evidence="},
        CandidateText{described(MeetingPlatform::googleMeet, QStringLiteral("Chrome"),
                                QStringLiteral("meeting-session:browser:com.google.Chrome:room:") + meetRoom
                                    + QStringLiteral(":10"),
                                meetRoom,
                                {E::twoWayAudio, E::stillPlaying, E::micDwell, E::micActive, E::foregroundApp,
                                 E::dedicatedApp, E::cameraActive, E::browserURL, E::audioProcess}),
                      "googleMeet in Chrome id=meeting-session:browser:com.google.Chrome:room:meet.google.com:10 "
                      "evidence=audioProcess,browserURL,cameraActive,dedicatedApp,foregroundApp,micActive,micDwell,"
                      "stillPlaying,twoWayAudio"},
        CandidateText{described(MeetingPlatform::teams, QStringLiteral("Arc"), QStringLiteral("teams:/x/y|/x/y"),
                                QStringLiteral("/x/y"), {E::browserURL}),
                      "teams in Arc id=teams:x|x evidence=browserURL"},
        CandidateText{described(MeetingPlatform::teams, QStringLiteral("Arc"), QStringLiteral("teams:///"),
                                QStringLiteral("///"), {}),
                      "teams in Arc id=teams:- evidence="},
        CandidateText{described(MeetingPlatform::teams, QStringLiteral("Arc"), QStringLiteral("teams:x"), QString(),
                                {}),
                      "teams in Arc id=teams:x evidence="}));

// A missing front application prints as a dash, and empty lists keep their brackets, so the line
// has the same fields whatever was sensed.
TEST(MeetingSnapshotDescription, PrintsAnEmptyReading)
{
    EXPECT_EQ(describe(MeetingSnapshot{}), QStringLiteral("mic=off cam=off front=- audio=[] rooms=[]"));
}

TEST(MeetingSnapshotDescription, PrintsOwnersProcessesAndRooms)
{
    const MeetingSnapshot s = Snap(0)
                                  .mic()
                                  .cam()
                                  .front(zoom)
                                  .app(zoom, true)
                                  .app(safari)
                                  .app(chrome)
                                  .inOut(zoom)
                                  .out(QStringLiteral("com.apple.WebKit.GPU"))
                                  .process(QStringLiteral("us.zoom.xos.helper"), false, false)
                                  .in(QStringLiteral("pid:42"))
                                  .room(chrome, meetRoom, true)
                                  .room(safari, QStringLiteral("https://US02WEB.zoom.us/j/1"));
    // A process under its application's own identifier prints the name alone; another one adds its
    // identifier in brackets, as the WebKit helper does under the running Safari. The helper with
    // neither direction gets no +in or +out but is still listed, and pid:42 has no known owner and
    // prints as it is. Rooms show just the lowercase host, so the path of the meeting stays out of
    // the line.
    EXPECT_EQ(describe(s),
              QStringLiteral("mic=on cam=on front=Zoom audio=[Zoom+in+out "
                             "Safari(com.apple.WebKit.GPU)+out Zoom(us.zoom.xos.helper) "
                             "pid:42+in] rooms=[meet.google.com(Chrome,focused) us02web.zoom.us(Safari)]"));
}

TEST(MeetingSnapshotDescription, NamesApplicationsAsThisDesktopDoes)
{
    // The front application by the name its window gave, a known one by its
    // Linux identity: never the keys the tables use across systems.
    const QString terminal = QStringLiteral("com.apple.Terminal");
    const MeetingSnapshot s = Snap(0)
                                  .front(terminal)
                                  .app(terminal, true, QStringLiteral("XTerm"))
                                  .in(zoom)
                                  .in(QStringLiteral("proc:parecord"));
    EXPECT_EQ(describe(s), QStringLiteral("mic=off cam=off front=XTerm audio=[Zoom+in proc:parecord+in] rooms=[]"));
    // Without an application entry there is no window name to use, so the front application falls
    // back to its Linux identifier.
    EXPECT_EQ(describe(Snap(0).front(terminal)),
              QStringLiteral("mic=off cam=off front=org.gnome.terminal audio=[] rooms=[]"));

    MeetingCandidate call;
    call.platform = MeetingPlatform::zoom;
    call.appName = QStringLiteral("Zoom");
    call.id = QStringLiteral("app:us.zoom.xos:session:12");
    call.sourceAppId = QStringLiteral("us.zoom.xos");
    // With sourceAppId set, that key inside the id is replaced by the application's name, so
    // app:us.zoom.xos:session:12 prints as app:Zoom:session:12. The Zoom row in the table above
    // sets no sourceAppId and keeps the key.
    EXPECT_EQ(describe(std::optional(call)), QStringLiteral("zoom in Zoom id=app:Zoom:session:12 evidence="));
}
