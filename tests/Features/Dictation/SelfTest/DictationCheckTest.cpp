// "Check dictation here" against the fake desktop: the real focus probe and
// inserter type the sentence into scripted fields and take it out again;
// single seams are swapped where the desktop can't produce the case.

#include "../Insert/InsertRig.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/SelfTest/DictationCheck.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace Velto;
using Platform::Accessibility::Attribute;
using Write = Platform::Sim::FakeDesktop::Write;

namespace {

// Runs the check on the rig's fake clock with seams bound to the real inserter and probe, then
// compares the answer, the log and the field. C++ lets a test body reach protected members only
// through its own generated class, and the table's lambdas get a DictationCheckTest &, so the
// names they use have to be public here.
class DictationCheckTest : public Testing::InsertRig {
public:
    // What each case of the table arranges.
    using InsertRig::addApp;
    using InsertRig::desktop;
    using InsertRig::field;
    using InsertRig::inserter;
    using InsertRig::keys;
    using InsertRig::makePassword;

protected:
    // Applications are named as users know them; the answers never show an id.
    DictationCheckTest() { desktop.app(appPid).info.name = QStringLiteral("Notes"); }

    DictationCheck::Answer check(DictationCheck::Seams seams)
    {
        // Drives the coroutine to its end, so its log lines and its changes to the field are
        // complete when the answer is returned.
        return run(DictationCheck::run(std::move(seams), clock, checkLog));
    }
    // Built anew for each check, because check() takes the seams over and a row may have wrapped
    // some of them.
    DictationCheck::Seams real() { return DictationCheck::seams(inserter, probe); }

    // The log's lines without their stamps.
    QStringList written()
    {
        // Lines not yet written out would otherwise be missing from the file read below.
        checkLog.flush();
        QFile file(checkLog.file());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList out;
        // A fresh stamp is made only for its width; its time is not compared. One separator goes
        // with it.
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
            out << line.mid(DictationLog::stamp().size() + 1);
        return out;
    }

    QTemporaryDir dir;
    // Declared after `dir`, whose path it needs while it is being constructed.
    DictationLog checkLog{DictationCheck::logFile(dir.filePath(QStringLiteral("dictation.log")))};
};

// The report without its elapsed time, and that time.
std::pair<QString, qint64> splitReport(const QString &report)
{
    // The time is the last field, so cutting at the last ", " is enough: "Code, jetbrains, editor,
    // keys, false, false, 150" gives the first six fields and 150.
    const qsizetype cut = report.lastIndexOf(QStringLiteral(", "));
    return {report.left(cut), report.mid(cut + 2).toLongLong()};
}

TEST_F(DictationCheckTest, AnswersEachOutcomeInASentenceAndLogsWhatItSaw)
{
    const QString sentence = DictationCheck::sentence();
    // The table spells the sentence out in full or in part, and this catches a change of its
    // length first. "Velto check: the quick brown fox." has 33 characters.
    ASSERT_EQ(sentence.size(), 33);
    using Seams = DictationCheck::Seams;
    struct Case {
        const char *name;
        std::function<void(DictationCheckTest &, Seams &)> arrange;
        const char *report; // the first six fields
        const char *answer; // what users read
        const char *after;  // the field's text afterwards
    };
    const Case cases[] = {
        {"landed and taken back", [](DictationCheckTest &, Seams &) {}, "Notes, native, unknown, ax, true, true",
         "Words are written straight into the field of Notes; Velto read its test sentence back, so "
         "corrections are on. The test sentence is out again.",
         "Dear Ana, "},
        {"landed by a paste when the field refuses accessibility writes",
         [](DictationCheckTest &t, Seams &) {
             // Key posting still works here, so the paste is the way that remains.
             t.desktop.element(QStringLiteral("field")).accessibleWrite = Write::refuse;
         },
         "Notes, native, unknown, pasteHID, true, true",
         "Words are pasted into Notes with Ctrl+V; Velto read its test sentence back, so corrections are "
         "on. The test sentence is out again.",
         "Dear Ana, "},
        {"landed but the focus moved away before the take-back",
         [](DictationCheckTest &t, Seams &s) {
             // The capture copies the real undo before the seam is overwritten; otherwise the
             // wrapper would call itself. The undo seam runs only at the take-back, so the focus
             // moves after the sentence has landed and been read back, and the real undo then
             // finds another field in front.
             s.undo = [&t, undo = s.undo](QString text, FocusTarget target, InsertMethod by) {
                 t.addApp(otherPid, "org.example.Other");
                 t.field(otherPid, QString(), QStringLiteral("other"));
                 return undo(std::move(text), std::move(target), by);
             };
         },
         "Notes, native, unknown, ax, true, skipped:moved",
         "Words are written straight into the field of Notes; Velto read its test sentence back, so "
         "corrections are on. The test sentence may still be there: remove it by hand.",
         "Dear Ana, Velto check: the quick brown fox."},
        {"not typed: nothing can be posted and accessibility writes are refused",
         [](DictationCheckTest &t, Seams &) {
             // Both ways have to be closed for this result. With only the accessibility writes
             // refused the sentence would be pasted, as in the row further up.
             t.keys.refuse = true;
             t.desktop.element(QStringLiteral("field")).accessibleWrite = Write::refuse;
         },
         "Notes, native, unknown, not-typed:needsPermission, false, none",
         "Velto couldn't type into Notes: this session doesn't let Velto press keys or write into "
         "fields. Dictated words would be kept in History.",
         "Dear Ana, "},
        {"typed only in part",
         [](DictationCheckTest &, Seams &s) {
             s.insert = [](QString, FocusTarget target) -> QCoro::Task<InsertResult> {
                 co_return InsertResult{InsertOutcome::NotTyped{NotTypedReason::partly, QStringLiteral("fox.")}, target,
                                        QStringLiteral("Velto check: the quick brown ")};
             };
         },
         "Notes, native, unknown, not-typed:partly, false, none",
         "Velto couldn't type into Notes: the desktop stopped taking its keys half-way, so part of the test "
         "sentence may be there: remove it by hand. Dictated words would be kept in History.",
         "Dear Ana, "},
        {"failed",
         [](DictationCheckTest &, Seams &s) {
             s.insert = [](QString, FocusTarget target) -> QCoro::Task<InsertResult> {
                 // The inner reason goes into the report as "failed:stuck"; the sentence for users
                 // leaves it out.
                 co_return InsertResult{InsertOutcome::Failed{QStringLiteral("stuck")}, target, std::nullopt};
             };
         },
         "Notes, native, unknown, failed:stuck, false, none",
         "Velto couldn't type into Notes: none of its ways took the words. Dictated words would be kept "
         "in History.",
         "Dear Ana, "},
        {"a password field",
         [](DictationCheckTest &t, Seams &s) {
             // A password prompt takes the focus once the check has read the field.
             s.insert = [&t](QString text, FocusTarget target) {
                 // The switch happens inside the insert seam, so the signals line still shows the
                 // text area that was read before, while the report follows the field as the
                 // insertion found it.
                 t.makePassword();
                 return t.inserter.insert(std::move(text), std::move(target));
             };
         },
         "Notes, unknown, unknown, refused, false, none", // a password field has no text class
         "That's a password field: Velto never types into one.", "Dear Ana, "},
        {"a sent text that differs is the one taken back",
         [](DictationCheckTest &t, Seams &s) {
             s.insert = [&t](QString text, FocusTarget target) {
                 // Sent without its full stop.
                 return t.inserter.insert(text.chopped(1), std::move(target));
             };
         },
         "Notes, native, unknown, ax, true, true",
         "Words are written straight into the field of Notes; Velto read its test sentence back, so "
         "corrections are on. The test sentence is out again.",
         "Dear Ana, "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DictationCheckTest &t = *this;
        // Each row starts from the plain field in Notes again, since earlier rows refuse writes,
        // move the focus to another application or turn the field into a password field.
        field(appPid, QStringLiteral("Dear Ana, "));
        keys.refuse = false;
        // The real seams come first because arrange() may wrap or replace single ones.
        Seams seams = real();
        c.arrange(t, seams);
        // Without this the lines of earlier rows would pile up and the count of two below would
        // hold only for the first row.
        QFile::remove(checkLog.file());

        const DictationCheck::Answer answer = check(std::move(seams));
        const auto [fields, ms] = splitReport(answer.line);
        EXPECT_EQ(fields.toStdString(), c.report);
        EXPECT_EQ(answer.sentence.toStdString(), c.answer);
        EXPECT_FALSE(answer.sentence.contains(QLatin1String("com."))) << "no application ids";
        EXPECT_EQ(fieldText().toStdString(), c.after);
        // The pause before the take-back counts.
        if (fields.contains(QStringLiteral(", true, "))) {
            // Only rows whose sentence was read back are held to this; the rows that were refused
            // or not typed report "false, none" and have no take-back to wait for.
            EXPECT_GE(ms, DictationCheck::settleMs);
        }
        const QStringList lines = written();
        // First what was read of the focus, then the report, word for word the same as the
        // answer's line.
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("signals Notes, pane=unknown, no signal fired, read: "
                                                       "[focused role=AXTextArea]")))
            << lines[0].toStdString();
        EXPECT_EQ(lines[1].toStdString(), answer.line.toStdString());
    }
}

TEST_F(DictationCheckTest, TypesNothingWhereItCantReadTheFieldOrIntoATerminal)
{
    // A terminal's prompt runs what lands there, and a field that can't be
    // read can't be cleaned up: the check says which way words would take.
    struct Case {
        const char *name;
        std::function<void(DictationCheckTest &)> arrange;
        const char *report;
        const char *answer;
        QString fieldId;
    };
    const Case cases[] = {
        {"a field that can't be read",
         [](DictationCheckTest &t) {
             t.field(appPid, QStringLiteral("Dear Ana, "));
             // Silenced only after the field exists, so there is a focused field that simply can't
             // be read. The report then says "would:" and the way, instead of a way that was used.
             t.desktop.setBusAnswers(false);
         },
         "Notes, unknown, unknown, would:keys, false, none",
         "Words would be typed into Notes by simulated keys; Velto can't read this field, so corrections "
         "are off. Nothing was typed to check it.",
         QStringLiteral("field")},
        {"a terminal",
         [](DictationCheckTest &t) {
             // The id is what marks it as a terminal; the name set next is only what the answer
             // shows. This field can be read, so it is the kind of application alone that holds
             // the typing back.
             t.addApp(otherPid, "com.apple.Terminal");
             t.desktop.app(otherPid).info.name = QStringLiteral("Terminal");
             t.field(otherPid, QStringLiteral("$ "), QStringLiteral("term"));
         },
         "Terminal, terminal, unknown, would:pasteHID, false, none",
         "Words would be pasted into Terminal with Ctrl+Shift+V. This is a terminal, so Velto typed nothing "
         "to check it: words go in at its prompt, never with Return.",
         QStringLiteral("term")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The first row leaves the bus silent, and the terminal of the second has to be readable.
        desktop.setBusAnswers(true);
        c.arrange(*this);
        const QString before = fieldText(c.fieldId);
        // Cleared after arrange(), so whatever is found afterwards comes from the check itself.
        keys.presses.clear();
        keys.typed.clear();
        const DictationCheck::Answer answer = check(real());
        EXPECT_EQ(splitReport(answer.line).first.toStdString(), c.report);
        EXPECT_EQ(answer.sentence.toStdString(), c.answer);
        EXPECT_TRUE(keys.presses.isEmpty() && keys.typed.isEmpty()) << "no key went out";
        EXPECT_EQ(fieldText(c.fieldId), before);
    }
}

TEST_F(DictationCheckTest, SaysWhatItWillTypeAndWaitsAMomentBeforeTypingIt)
{
    field(appPid, QStringLiteral("Dear Ana, "));
    QStringList told;
    QString fieldWhenTold;
    qint64 toldAt = -1, typedAt = -1;
    DictationCheck::Seams seams = real();
    // Notes the field's text and the time at the moment of the announcement, to be compared with
    // the start of the insertion below.
    seams.tell = [&](const QString &text) {
        told << text;
        fieldWhenTold = fieldText();
        toldAt = clock.uptimeMs();
    };
    // Takes the time and then passes on to the real insertion, copied into the capture before the
    // seam is replaced, so the sentence does land and come out again.
    seams.insert = [&, insert = seams.insert](QString text, FocusTarget target) {
        typedAt = clock.uptimeMs();
        return insert(std::move(text), std::move(target));
    };
    const DictationCheck::Answer answer = check(std::move(seams));
    EXPECT_EQ(told, QStringList{QStringLiteral("Checking Notes: Velto types a test sentence into this field and takes "
                                               "it out again.")});
    EXPECT_EQ(fieldWhenTold, QStringLiteral("Dear Ana, ")) << "told before anything was typed";
    // Users get at least this long to read the notice before the field changes.
    EXPECT_GE(typedAt - toldAt, DictationCheck::noticeMs);
    EXPECT_TRUE(answer.sentence.startsWith(QStringLiteral("Words are "))) << answer.sentence.toStdString();

    // Where it types nothing it has nothing to announce.
    told.clear();
    // With the field unreadable the check only names the way words would take, so `tell` must not
    // be called. The seams were moved away above and are built again first.
    desktop.setBusAnswers(false);
    seams = real();
    seams.tell = [&](const QString &text) { told << text; };
    check(std::move(seams));
    EXPECT_TRUE(told.isEmpty());
}

// An application's name and its window's title are the application's to
// choose: a direction override must not turn the rest of the sentence
// around, nor a line break start a line of the log.
TEST_F(DictationCheckTest, OutsideNamesNeitherTurnItsSentencesAroundNorForgeLogLines)
{
    // U+202E would show all text after it from right to left.
    desktop.app(appPid).info.name = QStringLiteral("\u202Eevil");
    // The title goes into the signals line. Written as it is, its line break would leave a second
    // line that looks like an entry with a time of its own.
    desktop.element(QStringLiteral("window-100")).attributes[Attribute::title] =
        QStringLiteral("Draft\n2026-01-15 09:00:00.000 forged");
    field(appPid, QStringLiteral("Dear Ana, "));
    QStringList told;
    DictationCheck::Seams seams = real();
    seams.tell = [&](const QString &text) { told << text; };
    const DictationCheck::Answer answer = check(std::move(seams));
    // U+2068 and U+2069 isolate the name: the override is kept, but its effect ends at the closing
    // mark, so the words after it keep their direction.
    EXPECT_EQ(told.value(0), QStringLiteral("Checking \u2068\u202Eevil\u2069: Velto types a test sentence into this "
                                            "field and takes it out again."));
    EXPECT_TRUE(answer.sentence.contains(QStringLiteral("\u2068\u202Eevil\u2069"))) << answer.sentence.toStdString();
    const QStringList lines = written();
    ASSERT_FALSE(lines.isEmpty());
    // "forged" may appear only on a line that also has the title's start, with the line break
    // written as a backslash and an n.
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains(QStringLiteral("forged")) && !line.contains(QStringLiteral("Draft\\n2026")))
            << line.toStdString();
    // The title must really be in the log; if it were left out, the loop above would pass without
    // having tested anything.
    EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(), [](const QString &l) {
        return l.contains(QStringLiteral("Draft\\n2026-01-15"));
    })) << lines.join(u'|').toStdString();
}

TEST_F(DictationCheckTest, WithNothingFocusedNothingIsCheckedAndItSaysWhatToDo)
{
    // Both are cleared: with no application in front there is no name for the report either, and
    // "?" takes its place.
    desktop.setFrontmost(std::nullopt);
    desktop.setFocus(QString());
    const DictationCheck::Answer answer = check(real());
    EXPECT_EQ(written().value(0), QStringLiteral("signals ?, pane=unknown, nothing readable"));
    EXPECT_EQ(splitReport(answer.line).first.toStdString(), "?, unknown, unknown, none, false, none");
    EXPECT_EQ(answer.sentence.toStdString(), "Velto can't tell which app is in front, so there is nothing to check. "
                                             "Click into a field, then choose Check dictation here again.");
    EXPECT_TRUE(keys.typed.isEmpty());
}

TEST_F(DictationCheckTest, ElapsedTimeRunsFromTheStartToTheLineAndCountsThePause)
{
    // Seams that answer at once: only the pause moves the clock.
    FocusTarget target;
    // A target made by hand, so no desktop and no probe take part, and the fields of the report
    // can be traced to the values set here.
    target.app = AppInfo{QStringLiteral("Code"), QStringLiteral("org.example.Code"), 7};
    target.appClass = AppClass::jetbrains;
    target.pane = EditorPane::editor;
    target.hasField = true;
    target.readable = true;
    QString undone;
    DictationCheck::Seams seams;
    // Returns a copy, because the same seams answer three checks in this test.
    seams.read = [&]() -> QCoro::Task<FocusTarget> { co_return FocusTarget(target); };
    seams.paneSignals = [](FocusTarget) -> QCoro::Task<std::optional<PaneSignals>> { co_return std::nullopt; };
    seams.insert = [&](QString, FocusTarget t) -> QCoro::Task<InsertResult> {
        // The flag false says the text was not read back; it becomes the fifth field and turns
        // corrections off in the answer. No sent text is given either.
        co_return InsertResult{InsertOutcome::Landed{InsertMethod::keys, false}, t, std::nullopt};
    };
    seams.lastStrategy = [] { return std::optional<InsertStrategy>(); };
    seams.plannedWay = [](const FocusTarget &) { return std::optional<InsertStrategy>(InsertStrategy::keys); };
    seams.undo = [&](QString text, FocusTarget, InsertMethod) -> QCoro::Task<ReplaceOutcome> {
        undone = text;
        co_return ReplaceOutcome::Replaced{InsertMethod::keys, false};
    };
    // No strategy recorded: the landing method names the way; no sent text
    // reported: the sentence is what is taken out.
    DictationCheck::Answer answer = check(seams);
    // The 150 ms are the pause before the take-back, as nothing else moves the clock. The last
    // "false" doesn't mean that the text stayed: the answer says it is out again.
    EXPECT_EQ(answer.line.toStdString(), "Code, jetbrains, editor, keys, false, false, 150");
    EXPECT_EQ(answer.sentence.toStdString(),
              "Words are typed into Code by simulated keys, but Velto couldn't read its test sentence back, so "
              "corrections are off. The test sentence is out again.");
    // The whole sentence, although the insertion reported no text of its own.
    EXPECT_EQ(undone.toStdString(), DictationCheck::sentence().toStdString());

    seams.insert = [&](QString, FocusTarget t) -> QCoro::Task<InsertResult> {
        co_return InsertResult{InsertOutcome::NotTyped{NotTypedReason::refused}, t, std::nullopt};
    };
    // A refused insertion has no take-back, so there is no pause and the time is 0.
    EXPECT_EQ(check(seams).line.toStdString(), "Code, jetbrains, editor, not-typed:refused, false, none, 0");

    // No way to type at all: nothing is tried.
    seams.plannedWay = [](const FocusTarget &) { return std::optional<InsertStrategy>(); };
    answer = check(seams);
    EXPECT_EQ(answer.line.toStdString(), "Code, jetbrains, editor, not-typed:needsPermission, false, none, 0");
    EXPECT_EQ(answer.sentence.toStdString(),
              "Velto can't type into Code: this session doesn't let it press keys or write into fields.");
}

// What the check says while it waits for a click promises no more than it
// will do: without accessibility no field is read, so nothing is typed.
TEST(DictationCheckPrompt, WithoutAccessibilityItPromisesNoTestSentence)
{
    // The flag says whether accessibility is there. Without it the prompt may not speak of a test
    // sentence; with it the promise still depends on the field being readable.
    const QString unread = DictationCheck::clickPrompt(false);
    EXPECT_FALSE(unread.contains(QStringLiteral("types a test sentence"))) << unread.toStdString();
    EXPECT_TRUE(unread.contains(QStringLiteral("types nothing"))) << unread.toStdString();
    const QString readable = DictationCheck::clickPrompt(true);
    EXPECT_TRUE(readable.contains(QStringLiteral("Where Velto can read the field, it types a test sentence")))
        << readable.toStdString();
}

TEST_F(DictationCheckTest, FromVeltosOwnWindowItWaitsForTheUserToClickIntoAnotherApp)
{
    std::optional<qint64> front = 42;
    qint64 switchAt = -1;
    DictationCheck::Seams seams;
    seams.ownPid = 42;
    // Reads `front` and `switchAt` by reference, so the later steps change what is in front
    // without building new seams. From `switchAt` on it answers 100 whatever `front` says; a
    // negative value turns the switch off.
    seams.frontPid = [&]() -> std::optional<qint64> {
        if (switchAt >= 0 && clock.uptimeMs() >= switchAt)
            return 100;
        return front;
    };
    // Another app in front already: no wait.
    front = 100;
    qint64 start = clock.uptimeMs();
    EXPECT_TRUE(run(DictationCheck::awaitAnotherApp(seams, clock)));
    // Not even one polling interval may pass when the front application is already a different
    // one.
    EXPECT_EQ(clock.uptimeMs(), start);

    // Velto in front, the user clicks into another app after 2 s: the check
    // follows a moment later.
    front = 42;
    start = clock.uptimeMs();
    switchAt = start + 2000;
    EXPECT_TRUE(run(DictationCheck::awaitAnotherApp(seams, clock)));
    // The click itself is at 2000 ms, and the settling time after it has to be kept in full.
    EXPECT_GE(clock.uptimeMs() - start, 2000 + DictationCheck::afterClickMs);
    // The click is noticed at the next poll, so at most one interval is added; the 50 ms are slack
    // for the steps of the clock.
    EXPECT_LT(clock.uptimeMs() - start, 2000 + DictationCheck::clickPollMs + DictationCheck::afterClickMs + 50);

    // Nobody clicks (nothing in front counts as nobody): it gives up.
    for (const std::optional<qint64> still : {std::optional<qint64>(42), std::optional<qint64>()}) {
        front = still;
        // The switch time of the step before has passed by now, so leaving it set would keep
        // answering 100 and the wait would end at once.
        switchAt = -1;
        start = clock.uptimeMs();
        EXPECT_FALSE(run(DictationCheck::awaitAnotherApp(seams, clock)));
        // Only the lower limit is checked: the wait must not give up before its full time is over.
        EXPECT_GE(clock.uptimeMs() - start, DictationCheck::clickWaitMs);
    }
}

TEST(DictationCheckLines, SignalsLineNamesTheVerdictItsEvidenceAndWhatWasRead)
{
    PaneNode terminal;
    terminal.role = QStringLiteral("AXTextArea");
    // This description is what makes the verdict "terminal"; `plain` has the same role without
    // one, and no signal fires for it.
    terminal.describedAs = QStringLiteral("Terminal 1");
    PaneNode plain;
    plain.role = QStringLiteral("AXTextArea");
    const struct {
        QString bundle;
        // The underscore is needed because Qt defines `signals` as a macro unless QT_NO_KEYWORDS
        // is set. No value gives "nothing readable", which differs from nodes that were read but
        // decided nothing: those give "no signal fired" and are listed.
        std::optional<PaneSignals> signals_;
        const char *line;
    } rows[] = {
        {QStringLiteral("org.example.Code"), PaneSignals{{terminal}, QStringLiteral("main.cpp")},
         "signals org.example.Code, pane=terminal, terminal description=Terminal 1 (focused), read: "
         "[focused role=AXTextArea description=Terminal 1] [window title=main.cpp]"},
        {QStringLiteral("org.example.Notes"), PaneSignals{{plain}, std::nullopt},
         "signals org.example.Notes, pane=unknown, no signal fired, read: [focused role=AXTextArea]"},
        {QString(), PaneSignals{{plain}, std::nullopt},
         "signals ?, pane=unknown, no signal fired, read: [focused role=AXTextArea]"},
        {QString(), std::nullopt, "signals ?, pane=unknown, nothing readable"},
        {QStringLiteral("org.example.Notes"), std::nullopt,
         "signals org.example.Notes, pane=unknown, nothing readable"},
    };
    // An empty id shows as "?" whether or not anything was read, so the line keeps its form in
    // each row.
    for (const auto &r : rows)
        EXPECT_EQ(DictationCheck::signalsLine(r.bundle, r.signals_).toStdString(), r.line);
}

} // namespace
