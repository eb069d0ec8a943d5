// The picture, plain-text and no-field phases of the dictation script and
// its end, on a scripted host and a fake clock: each road through them, and
// each picture verdict against the fault it is there to catch.

#include "Features/Dictation/SelfTest/SelfTestPictures.h"
#include "SelfTestPhaseRun.h"
#include "Support/CaseName.h"

#include <gtest/gtest.h>

namespace PicturesTest {

using namespace Velto;
using Testing::PhaseHost;
using Outcome = DictationSelfTest::Outcome;

// The lower-case sentence is the key that dictation() compares with to tell the picture dictation
// from the others, so it has to match the script's sentence exactly; with any difference the call
// would take the typing branch and no pictures would land.
const QString pictures = QStringLiteral("move this button up here and put the panel over there");
const QString words = QStringLiteral("Move this button up here and put the panel over there.");
// The suffix is the value that the fixture's script gets from its id function, so the two have to
// change together.
const QString marker = QStringLiteral("velto-selftest-clipboard-0123ABCD");
// U+FFFC is Unicode's object replacement character, which holds the place of an embedded object in
// plain text. Here one of them in the field's text counts as one picture.
const QChar picture(0xFFFC);

// The last phases over a desktop that behaves: the picture dictation types
// its words, pastes one picture per circle after them and leaves a capture
// folder with the pictures; a case changes what lands where.
class PicturesRun : public Testing::SelfTestPhaseRun {
public:
    // The handler reads the members below when a dictation runs, not now, so a case can still
    // change them after the fixture is built and before runPictures().
    PicturesRun()
    {
        host.onDictate = [this](PhaseHost::Dictation d) { return dictation(std::move(d)); };
    }

    // Goes through runPhases(), which opens the rich document first. That writes one more passing
    // verdict, which verdicts() leaves out but the result line counts.
    void runPictures()
    {
        runPhases([](SelfTestScript &s) -> QCoro::Task<> { co_await picturePhases(s); });
    }

    /// What the picture dictation leaves in the document, after a blank;
    /// none: its words, then a picture per circle.
    std::optional<QString> pictureText;
    /// The pictures the HUD counted; none: one per circle.
    std::optional<qint64> seen;
    /// Pictures in the new capture folder; none: one per circle.
    std::optional<int> saved;
    /// The dictation leaves a capture folder.
    bool leavesFolder = true;
    /// The picture dictation leaves its words on the clipboard this long
    /// after it ended, then gives the clipboard back (none: never).
    std::optional<qint64> givesBackAfterMs = 0;
    /// The no-field dictation copies its words.
    bool noFieldCopies = false;

private:
    // Plays the desktop's part in a dictation. The picture sentence goes through clipboard, field,
    // capture folder and give-back in that order; any other sentence is typed by the host as
    // usual.
    QCoro::Task<Outcome> dictation(PhaseHost::Dictation d)
    {
        if (d.sentence != pictures) {
            auto typing = host.typeSentence(d);
            Outcome outcome = co_await std::move(typing);
            // Copied after the typing has ended, so the words are what the no-field step finds on
            // the clipboard. The label keeps the plain-field dictation out of it.
            if (noFieldCopies && d.label == QString::fromUtf8("no field"))
                host.clip.setPlainText(host.formatted(d.sentence));
            co_return outcome;
        }
        // Has to be read before the next line overwrites the clipboard; taken later, it would hold
        // the dictated words and giveBack() would restore those.
        const std::optional<QString> before = host.clip.text;
        host.clip.setPlainText(words);
        co_await clock.sleep(std::chrono::milliseconds(PhaseHost::dictationMs));
        // With two circles and no override this delivers a blank, the words and two U+FFFC
        // characters. An override replaces both words and pictures, but the blank is still put in
        // front.
        host.desktop.deliver(u' ' + pictureText.value_or(words + QString(d.circles, picture)));
        // A saved count of 0 still makes the folder, just an empty one, which is a different fault
        // from leaving no folder.
        if (leavesFolder)
            writeCaptures(QString::fromUtf8("dictation-2"), saved.value_or(d.circles));
        // Spawned rather than awaited, so the dictation reports its outcome while the words may
        // still be on the clipboard. That lets the script's own wait for the clipboard be tested.
        if (givesBackAfterMs)
            spawn(giveBack(*givesBackAfterMs, before.value_or(QString())));
        // Changes the reported count alone; what was delivered and saved above stays as it was, so
        // the count and the document can be made to disagree.
        co_return pictureOutcome(seen.value_or(d.circles));
    }
    // Takes the text by value because the dictation that spawned it may have finished, and its
    // locals gone, before the sleep ends.
    QCoro::Task<> giveBack(qint64 afterMs, QString text)
    {
        co_await clock.sleep(std::chrono::milliseconds(afterMs));
        host.clip.setPlainText(text);
    }
    // The widget text is fixed and turns up word for word in the expected failure details, so a
    // change here has to be made there as well.
    static Outcome pictureOutcome(qint64 captures)
    {
        return Outcome{QStringLiteral("k-pictures"), QStringLiteral("done"),
                       QStringLiteral("done(11 words, onDevice false, corrected false)"), captures};
    }
};

// The order matters: the roads compare it with the log line by line. These ten, the three plain
// ones, the no-field one and the editor's make the 15 passes of the full road.
const QStringList pictureVerdicts{
    QStringLiteral("screen captures are on"),
    QStringLiteral("two circles were seen while listening"),
    QStringLiteral("the sentence landed with the pictures"),
    QStringLiteral("a picture arrived in the document"),
    QStringLiteral("one picture per circle"),
    QStringLiteral("the words came first, the pictures after"),
    QStringLiteral("no file path in the field"),
    QStringLiteral("nothing was lost from the document"),
    QStringLiteral("the captures are on disk"),
    QStringLiteral("the clipboard is what it was before"),
};
const QStringList plainVerdicts{
    QStringLiteral("a plain text document is the target"),
    QStringLiteral("the sentence landed in the plain field"),
    QStringLiteral("no file path and no junk where a picture cannot go"),
};
// The name stays the same whether the step passes, fails or is skipped; the roads put the word in
// front.
const QString noFieldVerdict = QStringLiteral("no field: typed, not copied");

struct Road {
    const char *name;
    std::function<void(PicturesRun &)> setUp;
    /// Every verdict line of the phases, in order.
    QStringList verdicts;
    // What the host noted as opened, in order. A plain document that fails to open does not
    // appear, and neither does the file manager then, as the run stops there.
    QStringList opened;
    QString result;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Road;
// a failing case then prints its name instead of raw bytes.
void PrintTo(const Road &road, std::ostream *os)
{
    *os << road.name;
}

// GoogleTest builds a new fixture for each parameter, so what one road changes on the host never
// reaches the next.
class PictureRoads : public PicturesRun, public ::testing::WithParamInterface<Road> {};

QStringList passes(const QStringList &names)
{
    QStringList out;
    for (const QString &name : names)
        out << QStringLiteral("PASS ") + name;
    return out;
}

// The verdict lists used here must stay above, since globals in one source file are initialised in
// order of definition. Skipped verdicts count on neither side of the result: with the no-field
// step skipped, 10 picture, 3 plain and 1 editor verdict give 14 passed, 0 failed.
const QList<Road> roads{
    {"everything works",
     [](PicturesRun &) {},
     passes(pictureVerdicts + plainVerdicts + QStringList{noFieldVerdict}),
     {QStringLiteral("rich"), QStringLiteral("plain"), QStringLiteral("files")},
     QStringLiteral("RESULT PASS: 15 passed, 0 failed")},
    {"Screen Recording not granted",
     [](PicturesRun &r) { r.host.screenRecording = false; },
     {QStringLiteral("PASS screen captures are on"),
      QStringLiteral("FAIL could not test pictures because Velto can't capture this screen"),
      QStringLiteral("PASS no field: typed, not copied")},
     {QStringLiteral("rich"), QStringLiteral("files")},
     QStringLiteral("RESULT FAIL: 3 passed, 1 failed")},
    {"screen captures switched off",
     [](PicturesRun &r) { r.host.captures = false; },
     {QStringLiteral("FAIL screen captures are on"), QStringLiteral("PASS no field: typed, not copied")},
     {QStringLiteral("rich"), QStringLiteral("files")},
     QStringLiteral("RESULT FAIL: 2 passed, 1 failed")},
    {"the plain document cannot be opened",
     [](PicturesRun &r) { r.host.plainOpens = false; },
     passes(pictureVerdicts),
     {QStringLiteral("rich")},
     QStringLiteral("RESULT PASS: 11 passed, 0 failed")},
    {"a field where the file manager should have none, and the words copied",
     [](PicturesRun &r) {
         // The words are copied here as well, yet the verdict is SKIP; the next road copies them
         // without a field and gets FAIL. Together they show that the field is what decides
         // whether the step can be judged.
         r.host.filesHasField = true;
         r.noFieldCopies = true;
     },
     passes(pictureVerdicts + plainVerdicts) + QStringList{QStringLiteral("SKIP no field: typed, not copied")},
     {QStringLiteral("rich"), QStringLiteral("plain"), QStringLiteral("files")},
     QStringLiteral("RESULT PASS: 14 passed, 0 failed")},
    {"no field and the words copied",
     [](PicturesRun &r) { r.noFieldCopies = true; },
     passes(pictureVerdicts + plainVerdicts) + QStringList{QStringLiteral("FAIL no field: typed, not copied")},
     {QStringLiteral("rich"), QStringLiteral("plain"), QStringLiteral("files")},
     QStringLiteral("RESULT FAIL: 14 passed, 1 failed")},
};

TEST_P(PictureRoads, WriteTheirVerdictsAndEndWithTheResultLine)
{
    // Must come before the run, because the host and the dictation handler read these settings
    // while the phases are under way.
    GetParam().setUp(*this);
    runPictures();
    QStringList got;
    for (const Testing::Verdict &v : verdicts())
        got << v.word + u' ' + v.name;
    EXPECT_EQ(got, GetParam().verdicts);
    EXPECT_EQ(host.opened, GetParam().opened);
    ASSERT_FALSE(texts.isEmpty());
    // The test's own editor check passed; it is counted in the result.
    EXPECT_EQ(texts.last(), GetParam().result);
    // A missing screen permission is asked for once and a granted one not at all, which also holds
    // on the road where captures are switched off.
    EXPECT_EQ(host.screenRequests, host.screenRecording ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Roads, PictureRoads, ::testing::ValuesIn(roads),
                         [](const ::testing::TestParamInfo<Road> &info) {
                             // Test names may not hold blanks or punctuation, so "everything
                             // works" becomes "everythingworks". Two roads must still differ once
                             // these are dropped, or GoogleTest rejects the duplicate.
                             std::string name;
                             for (const char c : std::string(info.param.name))
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     name += c;
                             return name;
                         });

struct PictureFault {
    const char *name;
    std::function<void(PicturesRun &)> setUp;
    /// Every picture verdict that does not pass, "<word> <name>  [<detail>]".
    QStringList failing;
};
void PrintTo(const PictureFault &fault, std::ostream *os)
{
    *os << fault.name;
}

class PictureFaults : public PicturesRun, public ::testing::WithParamInterface<PictureFault> {};

const QList<PictureFault> faults{
    {"no circle was seen",
     [](PicturesRun &r) {
         // With neither a circle nor a picture, "one picture per circle" still passes, so it is
         // not in the list below; the four that fail are those that need at least one.
         r.seen = 0;
         r.leavesFolder = false;
         r.pictureText = words;
     },
     {QStringLiteral("FAIL two circles were seen while listening  [captures=0 widget=done(11 words, onDevice false, "
                     "corrected false)]"),
      QStringLiteral("FAIL a picture arrived in the document  [attachments=0 after=6000+ ms field= ") + words + u']',
      QStringLiteral("FAIL the words came first, the pictures after  [tail=he panel over there.]"),
      QStringLiteral("FAIL the captures are on disk  [folders=0 was=0 pngs=[]]")}},
    {"three pictures for two circles",
     [](PicturesRun &r) {
         // The count of circles stays 2 while the document and the folder both get 3, so the two
         // counting verdicts fail and the arrival and order verdicts pass.
         r.pictureText = words + QString(3, picture);
         r.saved = 3;
     },
     {QStringLiteral("FAIL one picture per circle  [attachments=3 circles=2]"),
      QStringLiteral("FAIL the captures are on disk  [folders=1 was=0 pngs=[\"capture-1.png\", \"capture-2.png\", "
                     "\"capture-3.png\"]]")}},
    {"the pictures before the words",
     [](PicturesRun &r) { r.pictureText = QString(2, picture) + words; },
     {QStringLiteral("FAIL the words came first, the pictures after  [tail=he panel over there.]")}},
    {"a capture's path typed in place of a picture",
     [](PicturesRun &r) {
         // The field holds 96 characters: the blank, 54 of words, 40 of blank and path, and the
         // picture. The detail keeps the last 90, so the first six, " Move ", give way to the
         // ellipsis.
         r.pictureText = words + QStringLiteral(" /tmp/Captures/dictation-2/capture-1.png") + picture;
     },
     {QStringLiteral("FAIL one picture per circle  [attachments=1 circles=2]"),
      QStringLiteral("FAIL no file path in the field  [field=\u2026this button up here and put the panel over there. "
                     "/tmp/Captures/dictation-2/capture-1.png")
          + picture + u']'}},
    {"a capture folder without its pictures",
     [](PicturesRun &r) { r.saved = 0; },
     {QStringLiteral("FAIL the captures are on disk  [folders=1 was=0 pngs=[]]")}},
    {"the clipboard is never given back",
     [](PicturesRun &r) { r.givesBackAfterMs.reset(); },
     {QStringLiteral("FAIL the clipboard is what it was before  [after=4000+ ms clipboard=") + words + u']'}},
    {"the clipboard comes back late but in time", [](PicturesRun &r) { r.givesBackAfterMs = 3000; }, {}},
};

TEST_P(PictureFaults, EachVerdictCatchesItsFaultAndNothingElseFails)
{
    GetParam().setUp(*this);
    runPictures();
    // Compares the whole list, so an extra failure or a skipped verdict breaks the case as much as
    // a missing one. Joined to plain strings, a mismatch prints as readable lines.
    EXPECT_EQ(failures().join(u'\n').toStdString(), GetParam().failing.join(u'\n').toStdString());
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureFaults, ::testing::ValuesIn(faults), Testing::spelledCaseName<PictureFault>);

class PicturePhases : public PicturesRun {};

TEST_F(PicturePhases, ShowTheMarkerNeverTheUsersClipboard)
{
    // Stands for something the user copied before the run; it has to be there first for the checks
    // below to mean anything.
    host.clip.foreignCopy(QStringLiteral("my bank password"));
    host.captures = false; // the no-field step alone writes a clipboard detail
    runPictures();
    EXPECT_EQ(detail(noFieldVerdict), QStringLiteral("front=com.apple.finder field=false pasteboard=") + marker
                                          + QStringLiteral(" widget=notTyped(refused)"));
    // Looks through the log's other lines too, not just the verdicts, since a leak could sit in
    // any of them.
    for (const QString &text : texts)
        EXPECT_FALSE(text.contains(QStringLiteral("bank password"))) << text.toStdString();
}

TEST_F(PicturePhases, WaitForThePicturesAndTellHowLong)
{
    runPictures();
    // The pictures are delivered before the dictation ends and the clipboard returns after a sleep
    // of 0 ms, so both waits succeed at their first look and report 0 ms.
    EXPECT_EQ(detail(QStringLiteral("a picture arrived in the document")),
              QStringLiteral("attachments=2 after=0 ms field= ") + words + QString(2, picture));
    EXPECT_EQ(detail(QStringLiteral("the clipboard is what it was before")),
              QStringLiteral("after=0 ms clipboard=") + marker);
    EXPECT_EQ(detail(QStringLiteral("a plain text document is the target")),
              QStringLiteral("front=com.apple.TextEdit role=AXTextArea"));
}

} // namespace PicturesTest
