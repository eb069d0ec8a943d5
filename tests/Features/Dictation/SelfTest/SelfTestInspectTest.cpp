/*
 * Checks how the self-test reads back what a dictation left behind: the lines of its history, its
 * capture folders and the state of its widget. The history and capture tests fill a temporary
 * folder and pass its path to SelfTestInspect, while the widget test needs no folder and hands
 * over states directly. Both folder tests ask once before they write, so a missing file or folder
 * must give an empty answer. What they write then includes damaged lines, a hidden folder and a
 * file that is no picture, which the answers have to leave out.
 */
#include "Features/Dictation/SelfTest/SelfTestInspect.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

using namespace Velto;

namespace {

// Gives one complete record with its newline. Kind and key are put in without JSON escaping, so
// they must not hold quotes or backslashes.
QByteArray historyLine(const char *kind, const char *key)
{
    return QStringLiteral(
               R"({"ts":1,"kind":"%1","clientKey":"%2","chars":5,"words":1,"durationMs":900,"captures":0,"correctedChars":0})")
               .arg(kind, key)
               .toUtf8()
           + '\n';
}

class SelfTestInspectTest : public ::testing::Test {
protected:
    void writeHistory(const QByteArray &bytes)
    {
        // WriteOnly empties the file first, so a second call replaces the history. The file is
        // closed, and its data written out, when this method returns.
        QFile file(dir.filePath("history.jsonl"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QTemporaryDir dir;
};

TEST_F(SelfTestInspectTest, ReadsTheHistoryPastDamagedLines)
{
    EXPECT_TRUE(SelfTestInspect::historyLines(dir.path()).isEmpty());
    EXPECT_EQ(SelfTestInspect::lastClientKey(dir.path()), "");
    EXPECT_TRUE(SelfTestInspect::historyKinds(dir.path(), "k1").isEmpty());

    writeHistory(historyLine("draft", "k1") + "\n" + historyLine("inserted", "k1") + "{\"kind\":\"inserted\"}\n"
                 + historyLine("inserted", "k2") + "\xff\xfe not json\n" + historyLine("edited", "k1")
                 + "{\"ts\":1,\"kind\":\"inserted\",\"clientKey\":\"k3\"");
    // The four are draft k1, inserted k1, inserted k2 and edited k1. The empty line, the record
    // with only a kind, the bytes that are not JSON and the k3 record cut off at the end are
    // passed over.
    EXPECT_EQ(SelfTestInspect::historyLines(dir.path()).size(), 4);
    // The damaged last line gives way to the last one that decodes.
    EXPECT_EQ(SelfTestInspect::lastClientKey(dir.path()), "k1");
    // The kinds come in file order, with the k2 record between them left out.
    EXPECT_EQ(SelfTestInspect::historyKinds(dir.path(), "k1"), (QStringList{"draft", "inserted", "edited"}));
    EXPECT_EQ(SelfTestInspect::historyKinds(dir.path(), "k2"), QStringList{"inserted"});
    // An empty key finds nothing, even though the file has a record without a clientKey.
    EXPECT_TRUE(SelfTestInspect::historyKinds(dir.path(), "").isEmpty());
}

TEST(SelfTestWidget, NamesEveryStateAndItsPictures)
{
    ListeningInfo listening;
    listening.captures = 2;
    DoneInfo done;
    done.words = 7;
    done.onDevice = true;
    done.captures = 3;
    struct Case {
        WidgetState state;
        QString name;
        qint64 captures;
    };
    // The last column is the number of captures, 0 for states that carry none: the 3 in Drafted is
    // its words and must not be taken for captures. For Error only the message enters the name,
    // not the button's text.
    const Case cases[] = {
        {WidgetState::Idle{"Hold right option to dictate"}, "idle", 0},
        {WidgetState::Armed{}, "armed", 0},
        {WidgetState::Listening{listening}, "listening", 2},
        {WidgetState::Finishing{{}, 4}, "finishing", 4},
        {WidgetState::Drafted{{}, 3, "three words here"}, "drafted", 0},
        {WidgetState::Correcting{{}, "text"}, "correcting", 0},
        {WidgetState::Done{done}, "done(7 words, onDevice true, corrected false)", 3},
        {WidgetState::NotTyped{NotTypedReason::needsPermission, 1}, "notTyped(needsPermission)", 1},
        {WidgetState::NotTyped{NotTypedReason::refused, 0}, "notTyped(refused)", 0},
        {WidgetState::Error{"No microphone", QString("Retry")}, "error(No microphone)", 0},
        {WidgetState::Empty{}, "empty", 0},
        {WidgetState::Secure{}, "secure", 0},
        {WidgetState::CapturePermission{}, "capturePermission", 0},
        {WidgetState::Cancelled{}, "cancelled", 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SelfTestInspect::widgetName(c.state), c.name);
        EXPECT_EQ(SelfTestInspect::captureCount(c.state), c.captures) << c.name.toStdString();
    }
}

TEST_F(SelfTestInspectTest, ListsCaptureFoldersNewestFirstAndTheirPicturesByName)
{
    EXPECT_TRUE(SelfTestInspect::captureFolders(dir.path()).isEmpty());
    QDir captures(dir.filePath("Captures"));
    // A day back, so that even the latest time, 30 minutes on, lies in the past.
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
    const struct {
        const char *name;
        int minutes;
    } folders[] = {{"older", 0}, {"newest", 20}, {"middle", 10}, {".hidden", 30}};
    for (const auto &f : folders) {
        ASSERT_TRUE(captures.mkpath(f.name));
        // The folders are made within moments of each other and not in order of age, so their
        // times are set by hand to make the sorting certain.
        const timespec when{base.addSecs(60 * f.minutes).toSecsSinceEpoch(), 0};
        const timespec times[2] = {when, when};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(captures.filePath(f.name)).constData(), times, 0), 0);
    }
    const QStringList listed = SelfTestInspect::captureFolders(dir.path());
    // The hidden folder has the latest time of all and still must not be listed.
    EXPECT_EQ(listed,
              (QStringList{captures.filePath("newest"), captures.filePath("middle"), captures.filePath("older")}));

    // New files change the folder's own modification time, so they are added only after the order
    // was checked.
    for (const char *name : {"capture-2.png", "capture-1.png", "notes.txt", "capture-10.png"})
        QFile(captures.filePath(QString("newest/") + name)).open(QIODevice::WriteOnly);
    // The names sort as text, so capture-10 comes before capture-2, and notes.txt is left out.
    EXPECT_EQ(SelfTestInspect::pictures(captures.filePath("newest")),
              (QStringList{"capture-1.png", "capture-10.png", "capture-2.png"}));
    EXPECT_TRUE(SelfTestInspect::pictures(captures.filePath("missing")).isEmpty());
}

} // namespace
