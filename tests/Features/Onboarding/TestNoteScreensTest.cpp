// What the test recording's screens show for each phase: the view, its
// titles, the clock, the words kept in view, the ladder, the ready card and
// the buttons.

#include "Features/Onboarding/TestNoteScreens.h"

#include <gtest/gtest.h>

using namespace Velto;
using Phase = TestNotePhase;

namespace {

const QString kPrompt = QStringLiteral("Say what you are working on.");
const QString kTestNoteHost = QStringLiteral("app.velto.test");

// Each test names only the inputs it cares about; the prompt and the host are fixed. Without a
// note the screen is built as if the notes list had not delivered one.
TestNoteScreen show(const Phase &phase, int elapsed = 0, const QString &words = {},
                    const std::optional<NoteSummary> &note = std::nullopt)
{
    return TestNoteScreen::of(phase, kPrompt, elapsed, words, note, kTestNoteHost);
}

} // namespace

// One row for each kind of phase, with further rows for writing because its subtitle depends on
// the note's status. An unknown status reads the same as extracting, so a status the app does not
// know still gets a sensible line. An empty returnAction means the screen has no default button.
TEST(TestNoteScreens, EachPhaseHasItsViewTitlesAndDefaultButton)
{
    struct Row {
        Phase phase;
        QString view, title, subtitle, returnAction;
        bool stopEnabled;
    };
    const QString writing = QStringLiteral("Writing your first note");
    const QString problem = QStringLiteral("That test didn't come through");
    const Row rows[] = {
        {Phase::starting(), "recording", "Talk for a minute", kPrompt, "", false},
        {Phase::recording(), "recording", "Talk for a minute", kPrompt, "stop", true},
        {Phase::saving(), "writing", writing, "Saving the recording.", "", false},
        {Phase::uploading(QStringLiteral("Uploading your recording, 40%")), "writing", writing,
         "Uploading your recording, 40%", "", false},
        {Phase::writing(NoteStatus::uploaded), "writing", writing, "Turning what you said into words.", "", false},
        {Phase::writing(NoteStatus::transcribing), "writing", writing, "Turning what you said into words.", "", false},
        {Phase::writing(NoteStatus::uploading), "writing", writing, "Uploading the recording.", "", false},
        {Phase::writing(NoteStatus::extracting), "writing", writing, "Writing the summary, and who owes what.", "",
         false},
        {Phase::writing(NoteStatus::unknown), "writing", writing, "Writing the summary, and who owes what.", "", false},
        {Phase::ready(QStringLiteral("n1")), "ready", "Your first note is ready",
         "Every call becomes one of these, on its own.", "done", false},
        {Phase::failed(QStringLiteral("Velto needs the microphone.")), "problem", problem,
         "Velto needs the microphone.", "again", false},
        {Phase::heardNothing(), "problem", "Velto didn't hear any words",
         "Check the microphone you are using, then try again.", "again", false},
    };
    for (const Row &row : rows) {
        const TestNoteScreen s = show(row.phase);
        // Several rows share the kind writing, so the subtitle is added to tell them apart in a
        // failure.
        const std::string name = rawValue(row.phase.kind).toStdString() + " " + row.subtitle.toStdString();
        EXPECT_EQ(s.view, row.view) << name;
        EXPECT_EQ(s.title, row.title) << name;
        EXPECT_EQ(s.subtitle, row.subtitle) << name;
        EXPECT_EQ(s.returnAction, row.returnAction) << name;
        EXPECT_EQ(s.stopEnabled, row.stopEnabled) << name;
        // The expected value is worked out from the phase: recording alone is live, not even
        // starting, which shares its view and title.
        EXPECT_EQ(s.live, row.phase == Phase::recording()) << name;
    }
    // The host in the last sentence is the one passed in through show().
    EXPECT_EQ(show(Phase::saving()).footNote,
              QStringLiteral("Usually a minute or two. It lands in your notes on this computer, your phone and "
                             "app.velto.test."));
}

TEST(TestNoteScreens, TheLadderHasThreeStepsReachedByStatus)
{
    struct Row {
        Phase phase;
        QStringList labels;
        int step;
    };
    // Only the first label changes with progress, from Uploading to Uploaded; the other two read
    // the same throughout.
    const QStringList uploading{"Uploading", "Transcribed", "Writing notes"};
    const QStringList uploaded{"Uploaded", "Transcribed", "Writing notes"};
    // The step counts what is finished: 0 while the recording is being saved or sent, 1 once it is
    // uploaded and being transcribed, 2 when the notes are being written.
    const Row rows[] = {
        {Phase::saving(), uploading, 0},
        {Phase::uploading(QStringLiteral("x")), uploading, 0},
        {Phase::writing(NoteStatus::uploaded), uploaded, 1},
        {Phase::writing(NoteStatus::transcribing), uploaded, 1},
        {Phase::writing(NoteStatus::relating), uploaded, 2},
    };
    for (const Row &row : rows) {
        const TestNoteScreen s = show(row.phase);
        EXPECT_TRUE(s.showsLadder);
        EXPECT_EQ(s.ladderLabels, row.labels) << s.subtitle.toStdString();
        EXPECT_EQ(s.ladderStep, row.step) << s.subtitle.toStdString();
    }
    EXPECT_FALSE(show(Phase::recording()).showsLadder);
}

TEST(TestNoteScreens, TheClockStopsAtOneMinute)
{
    // Progress is elapsed / 60 held between 0 and 1: 9 seconds give 0.15, 75 give 1.0 and -3 gives
    // 0.0. The clock text is held to the same range, so 75 seconds still read 01:00.
    const std::tuple<int, QString, double> rows[] = {{0, "00:00", 0.0},  {9, "00:09", 0.15}, {59, "00:59", 59.0 / 60},
                                                     {60, "01:00", 1.0}, {75, "01:00", 1.0}, {-3, "00:00", 0.0}};
    for (const auto &[elapsed, clock, progress] : rows) {
        const TestNoteScreen s = show(Phase::recording(), elapsed);
        EXPECT_EQ(s.clock, clock) << elapsed;
        EXPECT_DOUBLE_EQ(s.progress, progress) << elapsed;
    }
}

TEST(TestNoteScreens, TheWordsKeepTheirLast220CharactersOrAPlaceholder)
{
    // The placeholder differs between starting and recording, and goes away as soon as there are
    // words.
    EXPECT_EQ(show(Phase::starting()).placeholder, QStringLiteral("The microphone is coming on."));
    EXPECT_EQ(show(Phase::recording()).placeholder, QStringLiteral("Listening for your words."));
    EXPECT_EQ(show(Phase::recording()).words, QString());
    EXPECT_EQ(show(Phase::recording(), 3, QStringLiteral("hello")).placeholder, QString());

    // With 219 letters here, the limit of 220 leaves room for exactly one more character in front.
    // Counted in UTF-16 units, the emoji case would keep just half of the last surrogate pair, and
    // the accent case a mark without its letter.
    const QString tail = QString(219, u'b');
    const QString family = QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467"); // one character, 8 units
    const QString accented = QStringLiteral("e\u0301");                                  // one character, 2 units
    // The cut falls on a whole emoji and on a whole letter with its mark.
    EXPECT_EQ(show(Phase::recording(), 3, QStringLiteral("aaa") + family + tail).words, family + tail);
    EXPECT_EQ(show(Phase::recording(), 3, QStringLiteral("a") + accented + tail).words, accented + tail);
    // With a limit of 2 the emoji does not fit and is dropped whole, not in part.
    EXPECT_EQ(TestNoteScreen::lastCharacters(family + QStringLiteral("ab"), 2), QStringLiteral("ab"));
    // Text of exactly the limit is returned uncut.
    const QString exactly = QString(220, u'c');
    EXPECT_EQ(show(Phase::recording(), 3, exactly).words, exactly);
}

TEST(TestNoteScreens, TheReadyCardShowsTheNoteTitleAndOneLine)
{
    NoteSummary n;
    n.id = QStringLiteral("n1");
    n.status = QStringLiteral("ready");
    // The spaces and the tab around the title are trimmed for the card.
    n.title = QStringLiteral("  Planning the launch\t");
    n.abstract = QStringLiteral("We agreed on dates.");
    n.summaryBullets = QStringList{QStringLiteral("First bullet")};
    const Phase ready = Phase::ready(QStringLiteral("n1"));

    auto s = show(ready, 0, {}, n);
    EXPECT_EQ(s.cardTitle, QStringLiteral("Planning the launch"));
    EXPECT_EQ(s.cardLine, QStringLiteral("We agreed on dates."));
    EXPECT_EQ(s.noteId, QStringLiteral("n1"));
    // An empty abstract gives way to the first bullet.
    n.abstract = QString();
    EXPECT_EQ(show(ready, 0, {}, n).cardLine, QStringLiteral("First bullet"));
    n.summaryBullets = QStringList{};
    n.title.reset();
    s = show(ready, 0, {}, n);
    EXPECT_EQ(s.cardTitle, QStringLiteral("Untitled recording"));
    EXPECT_EQ(s.cardLine, QString());
    // No note at all is a different case from a note without a title: the phase can be ready while
    // the screen has no summary, and the card then says "Your note".
    s = show(ready);
    EXPECT_EQ(s.cardTitle, QStringLiteral("Your note"));
    EXPECT_EQ(s.cardLine, QString());
}
