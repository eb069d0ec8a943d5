/*
 * Drives deliverPictures(), and with it copyOnly() and pressReturn(), against the rig's fake
 * desktop, clipboard, keys and clock. The fixture writes three PNG files, and deliver() hands them
 * to the inserter, which for each one writes the clipboard and then presses the paste chord. When
 * a batch stops early, the pictures not pasted are left on the clipboard with the text. Tests
 * change the surroundings in the middle of a batch through onPicture, which runs during a
 * clipboard write and so before that picture's chord.
 */
#include "InsertRig.h"
#include "Support/Utf8.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QImage>

using namespace Velto;
using namespace std::chrono_literals;

namespace {

using Velto::Testing::u8;

// Tests identify a picture by comparing its bytes, so the same colour has to encode to the same
// bytes each time and different colours to different ones.
QByteArray png(QColor color)
{
    QImage image(3, 3, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Gives an empty array when the type is not offered, so a missing flavor and an empty one look the
// same to the caller.
QByteArray flavor(const QList<Platform::ClipboardFlavor> &item, const char *type)
{
    for (const auto &f : item)
        if (f.type == QLatin1String(type))
            return f.data;
    return {};
}

class PicturesTest : public Testing::InsertRig {
protected:
    PicturesTest()
    {
        // The order matters to the tests: after one successful paste, green is the first picture
        // left over, and blue is the last one of a full batch.
        const QColor colors[] = {Qt::red, Qt::green, Qt::blue};
        for (int i = 0; i < 3; ++i) {
            const QString path = dir.filePath(QStringLiteral("capture-%1.png").arg(i + 1));
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(png(colors[i]));
            files << path;
        }
        // The time is stored before the hook runs, so writes.size() is already the number of the
        // current write, counted from 1.
        clipboard.onWrite = [this] {
            writes << clock.continuousMs();
            if (onPicture)
                onPicture(int(writes.size()));
        };
    }

    // A field that takes pictures, with the words already in it.
    FakeDesktop::Element &pictureField(qint32 pid = appPid, const QString &id = QStringLiteral("field"))
    {
        FakeDesktop::Element &e = field(pid, u8("the words"), id);
        e.takesPictures = true;
        return e;
    }

    int deliver(const FocusTarget &target, const QString &text = u8("the words"))
    {
        // Taken just before the delivery, so that expected times can be given as offsets from it.
        start = clock.continuousMs();
        return run(inserter.deliverPictures(files, target, text));
    }

    QTemporaryDir dir;
    QStringList files;
    // Clock readings in milliseconds, one for each clipboard write.
    QList<qint64> writes;
    // Empty unless a test sets it; it gets the number of the write in progress.
    std::function<void(int)> onPicture;
    qint64 start = 0;
};

} // namespace

// With no readable file the call returns before it waits, logs or touches the clipboard. That
// differs from readable files that cannot be pasted, which still cost the first wait and a log
// line.
TEST_F(PicturesTest, NoReadableFileDoesNothing)
{
    pictureField();
    const FocusTarget target = read();
    const int before = clipboard.writes;
    const qint64 t0 = clock.continuousMs();
    EXPECT_EQ(run(inserter.deliverPictures({dir.filePath(QStringLiteral("none.png"))}, target, u8("x"))), 0);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(clipboard.writes, before);
    EXPECT_EQ(clock.continuousMs(), t0);
}

TEST_F(PicturesTest, ThreePicturesAfterWordsThatLandedByAccessibility)
{
    FakeDesktop::Element &e = field(appPid, u8("Hi "));
    e.takesPictures = true;
    const FocusTarget target = read();
    // The words must land by accessibility here, because that is what selects the shorter first
    // wait.
    ASSERT_TRUE(run(inserter.insert(u8("the words"), target)).outcome.is<InsertOutcome::Landed>());
    lines.clear();
    // Each further write comes 8 + 320 ms after the one before: 120 + 328 = 448, and 448 + 328 =
    // 776.
    EXPECT_EQ(deliver(target), 3);
    // The first right away after the accessibility write's 120 ms; then the
    // 8 ms paste chord and the 320 ms pause between pictures.
    EXPECT_EQ(writes, (QList<qint64>{start + 120, start + 448, start + 776}));
    EXPECT_EQ(desktop.element(QStringLiteral("field")).pictures,
              (QList<QByteArray>{png(Qt::red), png(Qt::green), png(Qt::blue)}));
    // The fake field shows each pasted picture as one U+FFFC after the words.
    EXPECT_EQ(fieldText(), u8("Hi the words\uFFFC\uFFFC\uFFFC"));
    EXPECT_EQ(lines, QStringList{u8("pictures bundle=org.example.Notes class=native pasted=3 left=0")});
    // Three seconds after the last paste the user's clipboard is back.
    const qint64 lastPasteEnd = writes.last() + 8;
    // Stops 1 ms short of the three seconds, where the last picture must still be on the
    // clipboard; the 2 ms below then cross the limit.
    settle(std::chrono::milliseconds(lastPasteEnd + 2999 - clock.continuousMs()));
    EXPECT_EQ(flavor(clipboard.item, "image/png"), png(Qt::blue));
    settle(2ms);
    EXPECT_EQ(clipboard.text, u8("the user's own"));
    EXPECT_FALSE(inserter.restorePending());
}

// The words are in the field from the start and nothing was inserted through the inserter, so the
// wait is 250 ms instead of 120.
TEST_F(PicturesTest, FirstWaitIsLongerWhenNothingLandedByAccessibility)
{
    pictureField();
    EXPECT_EQ(deliver(read()), 3);
    EXPECT_EQ(writes.first(), start + 250);
}

TEST_F(PicturesTest, TheRestStayOnTheClipboardWhenAnotherApplicationComesInFront)
{
    pictureField();
    addApp(otherPid, "org.example.Chat");
    FakeDesktop::Element &chat = field(otherPid, QString(), u8("chat"));
    chat.takesPictures = true;
    // Focus goes back to the first application, so that read() takes its field as the target and
    // not the chat.
    focus(appPid, u8("field"));
    // The user switches while the first picture is being pasted.
    onPicture = [this](int n) {
        if (n == 1)
            QTimer::singleShot(0, [this] { focus(otherPid, u8("chat")); });
    };
    EXPECT_EQ(deliver(read()), 1);
    EXPECT_EQ(desktop.element(u8("field")).pictures.size(), 1);
    EXPECT_TRUE(desktop.element(u8("chat")).pictures.isEmpty()) << "nothing goes to the other application";
    EXPECT_EQ(lines, (QStringList{u8("pictures kept: org.example.Notes is no longer in front"),
                                  u8("pictures bundle=org.example.Notes class=native pasted=1 left=2")}));
    EXPECT_EQ(clipboard.text, u8("the words"));
    // The URI list ends each entry with CR LF, so the count is the number of files left.
    EXPECT_EQ(flavor(clipboard.item, "text/uri-list").count("\r\n"), 2);
}

// Unlike a change of application, this stop logs no "pictures kept" line, only the summary.
TEST_F(PicturesTest, APasswordFieldMidBatchLeavesTheRestWithTheText)
{
    pictureField();
    onPicture = [this](int n) {
        if (n == 1)
            makePassword();
    };
    EXPECT_EQ(deliver(read()), 1);
    EXPECT_EQ(lines, QStringList{u8("pictures bundle=org.example.Notes class=native pasted=1 left=2")});
    EXPECT_EQ(clipboard.text, u8("the words"));
    EXPECT_EQ(flavor(clipboard.item, "image/png"), png(Qt::green)) << "the first left-over picture";
    EXPECT_EQ(flavor(clipboard.item, "text/uri-list").count("\r\n"), 2);
    // Longer than the three seconds after which the user's clipboard would come back, so this
    // shows that no restore is waiting.
    settle(5000ms);
    EXPECT_EQ(clipboard.text, u8("the words")) << "the artifact stays for the user";
}

// Without the v key the second paste chord fails after its picture was written. That picture
// counts as left, which makes two with the third, and green heads the clipboard again.
TEST_F(PicturesTest, AFailedPasteLeavesThatPictureAndTheRest)
{
    pictureField();
    onPicture = [this](int n) {
        if (n == 2)
            keys.missing = {Platform::Keys::Keysym::v};
    };
    EXPECT_EQ(deliver(read()), 1);
    EXPECT_EQ(desktop.element(u8("field")).pictures.size(), 1);
    EXPECT_EQ(lines, QStringList{u8("pictures bundle=org.example.Notes class=native pasted=1 left=2")});
    EXPECT_EQ(flavor(clipboard.item, "image/png"), png(Qt::green));
}

// Nothing is pasted in either case, yet the first wait of 250 ms is still spent and the log line
// carries a reason.
TEST_F(PicturesTest, EverythingIsLeftWhenPicturesCannotBePasted)
{
    struct Case {
        const char *reason;
        std::function<void(FocusTarget &)> setUp;
    };
    const QList<Case> cases = {
        {"no_post_events", [this](FocusTarget &) { keys.refuse = true; }},
        {"no_picture_field", [](FocusTarget &t) { t.secure = true; }},
    };
    for (const Case &c : cases) {
        // Undoes the first case's setup, otherwise the second would fail for the same reason as
        // the first.
        keys.refuse = false;
        lines.clear();
        pictureField();
        FocusTarget target = read();
        c.setUp(target);
        EXPECT_EQ(deliver(target, QString()), 0);
        EXPECT_EQ(clock.continuousMs() - start, 250);
        EXPECT_EQ(lines, QStringList{u8("pictures bundle=org.example.Notes class=native pasted=0 left=3 reason=")
                                     + u8(c.reason)});
        EXPECT_EQ(flavor(clipboard.item, "text/uri-list").count("\r\n"), 3);
        EXPECT_FALSE(clipboard.text) << "no text was given";
        EXPECT_TRUE(desktop.element(u8("field")).pictures.isEmpty());
    }
}

TEST_F(PicturesTest, CopyOnlySurvivesAScheduledRestore)
{
    FakeDesktop::Element &e = field(appPid, u8("x"));
    e.rangeSettable = false;
    e.selectedTextSettable = false;
    // Together with the two settable flags above, this leaves the paste chord as the only way in,
    // and a paste is what schedules a clipboard restore.
    inserter.onlyTry(QList<InsertStrategy>{InsertStrategy::pasteKeys});
    const FocusTarget target = read();
    // Reads start failing only after read() has taken the target, so the paste lands without the
    // field being readable afterwards.
    e.stringForRangeFails = e.valueFails = true;
    ASSERT_EQ(run(inserter.insert(u8("pasted"), target)).outcome,
              InsertOutcome(InsertOutcome::Landed{InsertMethod::paste, false}));
    ASSERT_TRUE(inserter.restorePending());
    // copyOnly() has to cancel the pending restore, or the old clipboard would replace this text
    // three seconds later.
    inserter.copyOnly(u8("for the user"));
    EXPECT_FALSE(inserter.restorePending());
    settle(3000ms);
    EXPECT_EQ(clipboard.text, u8("for the user"));
    EXPECT_EQ(flavor(clipboard.item, "org.nspasteboard.source"), QByteArray("org.velto.Velto"));
    EXPECT_TRUE(flavor(clipboard.item, "x-kde-passwordManagerHint").isEmpty()) << "clipboard managers keep it";
}

TEST_F(PicturesTest, ReturnIsPressedOnlyWhereActionsAreTakenAndInFront)
{
    pictureField();
    const FocusTarget target = read();
    const qint64 before = clock.continuousMs();
    EXPECT_TRUE(run(inserter.pressReturn(target)));
    EXPECT_EQ(keys.presses, QStringList{u8("Return")});
    EXPECT_EQ(clock.continuousMs() - before, 8);
    EXPECT_EQ(desktop.element(u8("field")).returns, 1);

    // Cleared once, so the last check proves that none of the refused calls below pressed a key.
    keys.presses.clear();
    for (AppClass blocked : {AppClass::terminal, AppClass::xcode, AppClass::jetbrains}) {
        FocusTarget t = target;
        t.appClass = blocked;
        EXPECT_FALSE(run(inserter.pressReturn(t))) << blocked.rawValue().toStdString();
    }
    // Only the application id changes here; the class stays that of the target, so this refusal
    // comes from the list of code editors.
    FocusTarget editor = target;
    editor.app.appId = *AppClass::codeEditors().cbegin();
    EXPECT_FALSE(run(inserter.pressReturn(editor)));
    addApp(otherPid, "org.example.Chat");
    desktop.setFrontmost(otherPid);
    EXPECT_FALSE(run(inserter.pressReturn(target))) << "another application came to the front";
    desktop.setFrontmost(appPid);
    // Set last because it blocks every later press and would hide the other reasons for refusing.
    keys.refuse = true;
    EXPECT_FALSE(run(inserter.pressReturn(target)));
    EXPECT_TRUE(keys.presses.isEmpty());
}
