// The dictation script on a scripted host and a fake clock: each road
// through it with its verdict lines and result, the forms of texts and
// values in details, and what a run leaves behind.

#include "Features/Dictation/SelfTest/SelfTestScript.h"
#include "SimSelfTestHost.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

using namespace Velto;
using Platform::Sim::FakeClock;
using Testing::SimSelfTestHost;

namespace {

// Matched as a whole line by timesOf(), so a change of wording in the script has to be made here
// too, or the waits would seem not to have happened.
const QString waitingLine =
    QStringLiteral("WAITING for accessibility: start the accessibility bus (at-spi-bus-launcher) or turn on a screen "
                   "reader in the desktop's Settings");

// The result line counts as a verdict as well, which is why the last entry of a finished run's
// verdicts is its RESULT line. Start and waiting lines are left out.
bool isVerdict(const QString &text)
{
    return text.startsWith(QLatin1String("PASS ")) || text.startsWith(QLatin1String("FAIL "))
           || text.startsWith(QLatin1String("SKIP ")) || text.startsWith(QLatin1String("RESULT "));
}

class SelfTestScriptTest : public ::testing::Test {
protected:
    // One whole run; the log's lines are then in `texts`, each line's clock
    // time in `times`.
    void run()
    {
        // A failed ASSERT here leaves this helper and not the test that called it, so the tests
        // check sizes themselves before they index into what it filled.
        ASSERT_TRUE(Testing::runOnClock(clock, [&] { return script.run(); }));
        QFile file(log.file());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The log's clock function always returns the same time of day, so one stamp fits all
        // lines and can be cut off by its length.
        const QString stamp = SelfTestLog::timeOfDay(at);
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
            ASSERT_TRUE(line.startsWith(stamp + u' ')) << line.toStdString();
            texts << line.mid(stamp.size() + 1);
        }
        // Keeps texts[i] and times[i] about the same line. A message that broke over two lines, or
        // a line left from an earlier log, would shift the pairs and make timesOf() wrong.
        ASSERT_EQ(texts.size(), times.size());
    }

    QStringList verdicts() const
    {
        QStringList out;
        for (const QString &text : texts)
            if (isVerdict(text))
                out << text;
        return out;
    }

    // Gives the fake clock's milliseconds for lines equal to `text`, details included, in log
    // order; the list is empty when the line was never written.
    QList<qint64> timesOf(const QString &text) const
    {
        QList<qint64> out;
        for (qsizetype i = 0; i < texts.size(); ++i)
            if (texts[i] == text)
                out << times[i];
        return out;
    }

    // The order of these members matters: the log's callback uses the clock and `times`, the
    // harness points to the log and the clock, and the script points to the host and the harness.
    // What is used is declared before its user and so outlives it.
    FakeClock clock;
    SimSelfTestHost host{clock};
    QTemporaryDir dir;
    const QTime at{9, 30, 0};
    QList<qint64> times;
    SelfTestLog log{dir.filePath("dictation-selftest.log"), nullptr, QStringLiteral("selftest: "), [this] {
                        // The log asks for the time once per line, which makes this the place to
                        // note when a line was written on the fake clock. The printed time stays
                        // fixed, so the lines remain easy to compare.
                        times << clock.uptimeMs();
                        return at;
                    }};
    DictationSelfTest harness{{&log, &clock}};
    // The fixed id makes the clipboard marker predictable: it ends in 0123ABCD in the expected
    // details below.
    SelfTestScript script{{&host, &harness, &clock, [] { return QStringLiteral("0123ABCD"); }}};
    QStringList texts;
};

const QString modelReady = QStringLiteral("PASS on-device model ready");
// The detail belongs to the line, so timesOf() and contains() find this failure just with the same
// language in it.
const QString modelMissing = QStringLiteral("FAIL on-device model ready  [no model for en_US]");
const QString granted = QStringLiteral("PASS accessibility granted");
const QString postEvents = QStringLiteral("PASS post events allowed");
const QString holdMode = QStringLiteral("PASS sensor in hold mode (tap created)");
const QString microphone = QStringLiteral("PASS microphone allowed");
const QString editorTarget = QStringLiteral(
    "PASS the test editor is the target  [front=com.apple.TextEdit class=native field=true readable=true "
    "settable=true]");
// Written by phase 2, which runs when accessibility is missing at the start. The first line passes
// although nothing landed: the words count as back when they are in the result.
const QStringList fallback{
    QStringLiteral("PASS words come back without Accessibility (onboarding fallback)  [result=The onboarding words "
                   "show up in this box. landed=false outcome=phase=done widget=notTyped(needsPermission) "
                   "captures=0]"),
    QStringLiteral("PASS and they are on the clipboard  [pasteboard=The onboarding words show up in this box.]"),
    QStringLiteral("PASS a short last word is kept  [result=Move it to thursday and call me when you land here.]"),
};

// `opening` is compared in order from the first verdict on, while `later` and `never` are looked
// up anywhere in the run, so a road can name just the lines that set it apart.
struct Road {
    const char *name;
    std::function<void(SimSelfTestHost &)> setUp;
    /// The verdicts of phases 1 to 5, in order.
    QStringList opening;
    /// Every verdict line of the run ends with this one.
    QString result;
    /// Later verdicts the road must write (whole lines, details included)
    /// and ones (by name) it must not.
    QStringList later = {};
    QStringList never = {};
};

// A whole line with its detail, for `later`; the two names below carry neither word nor detail,
// because `never` has to rule them out under any word.
const QString picturesDenied =
    QStringLiteral("FAIL could not test pictures because Velto can't capture this screen  [pictures are taken on an "
                   "X11 session only; run the self-test there]");
const QString plainTarget = QStringLiteral("a plain text document is the target");
const QString noField = QStringLiteral("no field: typed, not copied");

// The clock, host, log and script inside the loop hide the fixture's members of the same names, so
// each road starts from a fresh state; from the fixture just the time of day is used.
TEST_F(SelfTestScriptTest, EachRoadWritesItsVerdictsAndEndsWithItsResultLine)
{
    // The totals follow from the first road's 34. Without accessibility at the start, phase 2 adds
    // its three verdicts and a first model check: 38. Without Screen Recording, nine picture
    // verdicts and three plain ones are not reached: 22. With captures off, the tenth picture
    // verdict fails too: 21.
    const QList<Road> roads{
        {"accessibility on at start",
         [](SimSelfTestHost &) {},
         {granted, postEvents, holdMode, microphone, modelReady, editorTarget},
         "RESULT PASS: 34 passed, 0 failed"},
        {"accessibility missing, then granted at the prompt", [](SimSelfTestHost &h) { h.trusted = false; },
         QStringList{modelReady} + fallback
             + QStringList{granted, postEvents, holdMode, microphone, modelReady, editorTarget},
         "RESULT PASS: 38 passed, 0 failed"},
        {"the model never ready, the microphone refused, no key tap, no posting",
         [](SimSelfTestHost &h) {
             // An empty value means the model is never ready. Of the 34 usual passes this road
             // turns three into failures and one into a skip, which counts for neither: 30 passed,
             // 3 failed.
             h.modelReadyAfterMs.reset();
             h.micError = QStringLiteral("Velto can't use the microphone.");
             h.hold = false;
             h.postEvents = false;
         },
         {granted, "SKIP post events allowed", "FAIL sensor in hold mode (tap created)",
          "FAIL microphone allowed  [Velto can't use the microphone.]", modelMissing, editorTarget},
         "RESULT FAIL: 30 passed, 3 failed"},
        {"a rich document that can't open",
         [](SimSelfTestHost &h) { h.richOpens = false; },
         {granted, postEvents, holdMode, microphone, modelReady, "FAIL the test editor opened"},
         "RESULT FAIL: 5 passed, 1 failed",
         {},
         {"first sentence landed", noField}},
        {"Screen Recording off",
         [](SimSelfTestHost &h) { h.screenRecording = false; },
         {granted, postEvents, holdMode, microphone, modelReady, editorTarget},
         "RESULT FAIL: 22 passed, 1 failed",
         {"PASS screen captures are on", picturesDenied},
         {"two circles were seen while listening", plainTarget}},
        {"screen captures off",
         [](SimSelfTestHost &h) { h.captures = false; },
         {granted, postEvents, holdMode, microphone, modelReady, editorTarget},
         "RESULT FAIL: 21 passed, 1 failed",
         {"FAIL screen captures are on"},
         {"two circles were seen while listening", plainTarget}},
        {"a plain document that can't open",
         [](SimSelfTestHost &h) { h.plainOpens = false; },
         {granted, postEvents, holdMode, microphone, modelReady, editorTarget},
         "RESULT PASS: 30 passed, 0 failed",
         {},
         {plainTarget, noField}},
        {"a field where the file manager should have none",
         [](SimSelfTestHost &h) {
             // The field in the file manager makes the last step a skip, so the total is 33 and
             // the run still passes.
             h.filesHasField = true;
             // The words typed there are left on the clipboard too.
             h.onDictate = [&h](SimSelfTestHost::Dictation d) -> QCoro::Task<DictationSelfTest::Outcome> {
                 // Lets the normal dictation type first and copies afterwards, so the copy is what
                 // the script reads. The "Never on the clipboard." in the expected detail is the
                 // dictated sentence itself, not a remark about the clipboard.
                 const DictationSelfTest::Outcome outcome = co_await h.rightDictation(d);
                 if (d.label == QStringLiteral("no field"))
                     h.clip.setPlainText(SimSelfTestHost::formatted(d.sentence));
                 co_return outcome;
             };
         },
         {granted, postEvents, holdMode, microphone, modelReady, editorTarget},
         "RESULT PASS: 33 passed, 0 failed",
         {"SKIP no field: typed, not copied  [front=com.apple.finder field=true pasteboard=Never on the clipboard. "
          "widget=done(typed)]"}},
    };
    for (const Road &road : roads) {
        // Adds the road's name to the failures below, as the roads share one test and the lines
        // alone would not tell them apart.
        SCOPED_TRACE(road.name);
        FakeClock clock;
        SimSelfTestHost host{clock};
        road.setUp(host);
        QTemporaryDir dir;
        // No times are collected here, unlike in the fixture's log, because the roads compare what
        // was written and not when.
        SelfTestLog log{dir.filePath("t.log"), nullptr, QStringLiteral("selftest: "), [this] { return at; }};
        DictationSelfTest harness{{&log, &clock}};
        SelfTestScript script{{&host, &harness, &clock, [] { return QStringLiteral("0123ABCD"); }}};
        // A run that does not finish ends the whole test at this point, and the roads after it are
        // not tried.
        ASSERT_TRUE(Testing::runOnClock(clock, [&] { return script.run(); }));

        QFile file(log.file());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString stamp = SelfTestLog::timeOfDay(at);
        QStringList verdicts;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
            const QString text = line.mid(stamp.size() + 1);
            if (isVerdict(text))
                verdicts << text;
        }
        // Asking an empty list for its last entry is not allowed, so the test stops here when
        // nothing was written.
        ASSERT_FALSE(verdicts.isEmpty());
        // Cuts the run to the length of `opening`, so the verdicts that follow need not be listed.
        EXPECT_EQ(verdicts.mid(0, road.opening.size()).join(u'\n').toStdString(),
                  road.opening.join(u'\n').toStdString());
        EXPECT_EQ(verdicts.last().toStdString(), road.result.toStdString());
        for (const QString &line : road.later)
            EXPECT_TRUE(verdicts.contains(line)) << line.toStdString() << "\n" << verdicts.join(u'\n').toStdString();
        // The blank in front of the name follows PASS, FAIL or SKIP, so the name is ruled out
        // whatever its word. filter() looks for a substring, which lets a detail follow the name.
        for (const QString &name : road.never)
            EXPECT_TRUE(verdicts.filter(u' ' + name).isEmpty()) << name.toStdString();
        // The run ends on its result line, and the words of later
        // dictations stay out of the dictation log.
        EXPECT_EQ(host.verbose, false);
    }
}

TEST_F(SelfTestScriptTest, WhereKeysNeedAGrantAMissingOneIsWaitedForEveryFifteenSecondsForTenMinutesThenFails)
{
    host.trusted = false;
    // This is what makes the script wait: with the key watched already, the same missing grant is
    // reported as skipped and nothing waits, as a later test shows.
    host.hold = false; // the key is not watched without the grant
    // An empty value means the grant never comes, so the wait runs to its full ten minutes, at no
    // real cost on the fake clock.
    host.grantAfterPromptMs.reset();
    run();
    const QList<qint64> waiting = timesOf(waitingLine);
    ASSERT_EQ(waiting.size(), 40); // at the start, then after the 15th, 30th, ..., 585th sleep
    // The gaps can be checked to the millisecond because time moves on the fake clock alone; a
    // poll that took time of its own would show up here.
    for (qsizetype i = 1; i < waiting.size(); ++i)
        EXPECT_EQ(waiting[i] - waiting[i - 1], 15000) << i;
    const QList<qint64> failed = timesOf(QStringLiteral("FAIL accessibility granted"));
    ASSERT_EQ(failed.size(), 1);
    // 600 sleeps of a second, then the post-events request's 0.3 s.
    EXPECT_EQ(failed[0] - waiting[0], 600'000 + 300);
    // The prompt is shown once, however many times the wait polls or logs.
    EXPECT_EQ(host.prompts, 1);
    // Phase 2 ran without it; every later verdict still came.
    EXPECT_TRUE(verdicts().contains(fallback[0]));
    EXPECT_TRUE(verdicts().contains(editorTarget));
}

TEST_F(SelfTestScriptTest, AGrantThatComesAfterThePromptEndsTheWaitAtTheNextPoll)
{
    host.trusted = false;
    host.hold = false;
    // Falls between two polls on purpose: those at 1000 and 2000 ms still find no grant, and the
    // one at 3000 ms does.
    host.grantAfterPromptMs = 2500;
    run();
    // The second waiting line would come after 15 seconds, so a grant within three leaves a single
    // one.
    ASSERT_EQ(timesOf(waitingLine).size(), 1);
    // The granted line comes after the post-events request, which adds its 300 ms to the three
    // seconds of polling.
    const qint64 waited = timesOf(granted).value(0) - timesOf(waitingLine).value(0);
    EXPECT_EQ(waited, 3000 + 300); // the third poll sees it
}

TEST_F(SelfTestScriptTest, WhereKeysNeedNoGrantNothingWaitsAndWhatNeedsTheBusIsReportedAsNotChecked)
{
    // The key is watched without the accessibility bus (hold mode), and the
    // switch never comes on.
    host.trusted = false;
    // The host keeps its default hold mode here, which is the difference from the two tests above;
    // the grant is missing for good in this one as well.
    host.grantAfterPromptMs.reset();
    run();
    EXPECT_TRUE(timesOf(waitingLine).isEmpty());
    EXPECT_EQ(host.prompts, 1) << "the switch is still asked for once";
    // A skip keeps the missing bus out of the failure count, and its detail tells the reader what
    // could not be checked.
    const QString skipped = QStringLiteral("SKIP accessibility granted  [not checked: the accessibility bus is off, so "
                                           "fields can't be read; words are typed without it]");
    ASSERT_EQ(timesOf(skipped).size(), 1) << verdicts().join(u'\n').toStdString();
    EXPECT_TRUE(timesOf(QStringLiteral("FAIL accessibility granted")).isEmpty());
    EXPECT_TRUE(verdicts().contains(holdMode));
    EXPECT_TRUE(verdicts().contains(editorTarget)) << "the run goes on";
}

TEST_F(SelfTestScriptTest, ModelWaitsLogAtTheirRhythmAndGiveUpAfterTheirLastPoll)
{
    // Missing accessibility brings phase 2 into the run, so the model is waited for twice, and
    // both rhythms can be seen in one log.
    host.trusted = false;
    host.modelReadyAfterMs.reset();
    run();
    const QString line = QStringLiteral("waiting for the on-device model (downloading false)");
    const QList<qint64> waits = timesOf(line);
    // Phase 2: polls 0, 15, ..., 285 (20 lines); phase 4: 0, 10, ..., 170 (18 lines).
    ASSERT_EQ(waits.size(), 38);
    // waits[0] to waits[19] belong to phase 2 and waits[20] onwards to phase 4, so each gap here
    // is taken inside one phase.
    EXPECT_EQ(waits[1] - waits[0], 15000);
    EXPECT_EQ(waits[21] - waits[20], 10000);
    const QList<qint64> verdictTimes = timesOf(modelMissing);
    ASSERT_EQ(verdictTimes.size(), 2);
    // The last line of the first wait comes at 285 s and the failure 15 s later, at 300 s. In the
    // second wait they come at 170 s and 180 s.
    EXPECT_EQ(verdictTimes[0] - waits[0], 300'000);
    EXPECT_EQ(verdictTimes[1] - waits[20], 180'000);
}

TEST_F(SelfTestScriptTest, TheStartLineAndThePhaseTwoDetailsNeverShowTheUsersClipboard)
{
    // Without the grant the script runs phase 2, whose details show the result and the clipboard.
    host.trusted = false;
    host.key = QStringLiteral("leftCommand");
    host.lang = QStringLiteral("hi");
    host.clip.foreignCopy(QStringLiteral("my bank password"));
    // Dictations that bring nothing back.
    host.onDictate = [this](SimSelfTestHost::Dictation) -> QCoro::Task<DictationSelfTest::Outcome> {
        // Ends idle without typing or copying anything, so whatever the details show of the
        // clipboard was there before the dictation.
        co_await clock.sleep(std::chrono::milliseconds(100));
        co_return DictationSelfTest::Outcome{{}, QStringLiteral("idle"), QStringLiteral("idle"), 0};
    };
    run();
    EXPECT_EQ(texts.value(0), "start: key=leftCommand language=hi");
    // The first verdict is the model's, so the three of phase 2 start at index 1. A missing result
    // is written as nil, and the clipboard shows the script's marker in place of the user's text.
    EXPECT_EQ(verdicts().mid(1, 3),
              (QStringList{"FAIL words come back without Accessibility (onboarding fallback)  [result=nil landed=false "
                           "outcome=phase=idle widget=idle captures=0]",
                           "FAIL and they are on the clipboard  [pasteboard=velto-selftest-clipboard-0123ABCD]",
                           "FAIL a short last word is kept  [result=nil]"}));
    EXPECT_FALSE(texts.join(u'\n').contains(QLatin1String("bank password")));
    EXPECT_EQ(host.starts, 1);
    // Warming and cooling come in equal numbers, so no warm-up is left open when the run ends.
    EXPECT_EQ(host.warms, 2);
    EXPECT_EQ(host.cools, 2);
}

TEST_F(SelfTestScriptTest, ARunStartsOnAnEmptyLogAndEndsOnItsResultLine)
{
    {
        // Leaves a result from an earlier run in the log. The block closes the file before the
        // script opens it, so the old text is really on disk by then.
        QFile old(log.file());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("09:00:00 RESULT FAIL: 1 passed, 9 failed\n");
    }
    run();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.first().startsWith(QLatin1String("start: ")));
    EXPECT_TRUE(texts.last().startsWith(QLatin1String("RESULT ")));
    // Had the old text been kept, there would be two result lines, and a reader looking for the
    // outcome could take the wrong one.
    EXPECT_EQ(texts.filter(QStringLiteral("RESULT ")).size(), 1);
}

struct ShownCase {
    QString text;
    QString shown;
};

TEST(SelfTestScriptForms, ShownTurnsLineFeedsAndKeepsTheLastNinetyCharacters)
{
    const QString ninety(90, u'a');
    // Four emoji held together by zero-width joiners: 11 UTF-16 units that a reader sees as one
    // character.
    const QString family = QStringLiteral("👨‍👩‍👧‍👦");
    // The limit is tested from both sides: 90 characters stay as they are, while 91 lose the first
    // and get an ellipsis in front, which is not counted in the 90.
    const QList<ShownCase> cases{
        {QString(), QString()},
        {QStringLiteral("one\ntwo\n"), QStringLiteral("one⏎two⏎")},
        {ninety, ninety},
        {u'b' + ninety, QStringLiteral("…") + ninety},
        // A line feed counts as one character once it is the return symbol.
        {u'\n' + QString(89, u'a'), QStringLiteral("⏎") + QString(89, u'a')},
        {QStringLiteral("\n\n") + QString(89, u'a'), QStringLiteral("…⏎") + QString(89, u'a')},
        // A cluster is one character, kept whole.
        {QString(90, u'c') + family, QStringLiteral("…") + QString(89, u'c') + family},
    };
    for (const ShownCase &c : cases)
        EXPECT_EQ(SelfTestScript::shown(c.text), c.shown) << c.text.toStdString();
}

// These forms end up inside verdict details, which other tests compare word for word, so a change
// to one of them changes many expected lines.
TEST(SelfTestScriptForms, ValuesInDetailsTakeTheirTextForms)
{
    EXPECT_EQ(SelfTestScript::flag(true), "true");
    EXPECT_EQ(SelfTestScript::flag(false), "false");
    EXPECT_EQ(SelfTestScript::list({}), "[]");
    EXPECT_EQ(SelfTestScript::list({"draft", "inserted"}), "[\"draft\", \"inserted\"]");
    // The outcome's first field, "k", does not appear in the text; phase, widget and captures do.
    EXPECT_EQ(SelfTestScript::describe(DictationSelfTest::Outcome{"k", "done", "done(typed)", 2}),
              "phase=done widget=done(typed) captures=2");
    EXPECT_EQ(SelfTestScript::describe(AppClass(AppClass::terminal)), "terminal");
    // One entry per kind of insert outcome, since each has a form of its own: some carry values in
    // brackets and the refusal is a bare word.
    const QList<std::pair<InsertOutcome, QString>> inserts{
        {InsertOutcome::Landed{InsertMethod::paste, true}, "landed(paste, true)"},
        {InsertOutcome::NotTyped{NotTypedReason::needsPermission}, "notTyped(needsPermission)"},
        {InsertOutcome::Failed{"empty"}, "failed(empty)"},
        {InsertOutcome::RefusedSecure{}, "refusedSecure"},
    };
    for (const auto &[outcome, text] : inserts)
        EXPECT_EQ(SelfTestScript::describe(outcome), text);
    // Wrapped in ReplaceOutcome by name, so that the overload for replacements is the one called.
    EXPECT_EQ(SelfTestScript::describe(ReplaceOutcome(ReplaceOutcome::Replaced{InsertMethod::keys, false})),
              "replaced(keys, false)");
    EXPECT_EQ(SelfTestScript::describe(ReplaceOutcome(ReplaceOutcome::Skipped{"moved"})), "skipped(moved)");
}

TEST(SelfTestScriptForms, LengthsAndTailsCountUserPerceivedCharacters)
{
    const QString family = QStringLiteral("👨‍👩‍👧‍👦");
    const QString text = QStringLiteral("flag 🇮🇳 family ") + family;
    // "flag " is 5, the flag 1, " family " 8 and the family 1, together 15, although the flag
    // alone takes four UTF-16 units.
    EXPECT_EQ(SelfTestScript::characters(text), 15);
    EXPECT_EQ(SelfTestScript::lastCharacters(text, 2), u' ' + family);
    // Asking for more characters than there are gives the whole text back.
    EXPECT_EQ(SelfTestScript::lastCharacters(text, 99), text);
    EXPECT_TRUE(SelfTestScript::endsWithCharacters(text, family));
    // A tail that starts inside a character is not what the text ends with.
    EXPECT_FALSE(SelfTestScript::endsWithCharacters(text, family.mid(2)));
}

} // namespace
