// The note page's rules (tables) and its state over a real notes store
// talking to the stand-in.

#include "Features/Notes/NoteDetailPage.h"
#include "Features/Notes/NotePageRules.h"
#include "Features/Notes/NotePlayerBar.h"
#include "Features/Notes/TranscriptModel.h"
#include "NotesPageFixture.h"

#include <QtTest/QSignalSpy>

using namespace Velto;
using namespace Velto::NotePage;
using namespace Velto::Testing;

namespace {

const QList<NoteStatus> kAll{NoteStatus::uploading,  NoteStatus::uploaded,  NoteStatus::transcribing,
                             NoteStatus::extracting, NoteStatus::embedding, NoteStatus::relating,
                             NoteStatus::ready,      NoteStatus::failed,    NoteStatus::unknown};

// contentFor takes whether the detail is here, the status and whether the load failed. Without a
// detail the status is passed over: "ready" still gives fetching or loadError. With a detail the
// order turns round and a failed load is ignored, so a failed refresh does not take away a note
// that can be shown.
TEST(NotePageRules, ContentUnderTheHeader)
{
    EXPECT_EQ(contentFor(false, NoteStatus::ready, false), Content::fetching);
    EXPECT_EQ(contentFor(false, NoteStatus::ready, true), Content::loadError);
    EXPECT_EQ(contentFor(true, NoteStatus::ready, true), Content::ready);
    EXPECT_EQ(contentFor(true, NoteStatus::failed, false), Content::failed);
    // These seven are the statuses besides ready and failed. Unknown is among them, so a status
    // string this program does not recognise shows as still processing, not as an error.
    for (NoteStatus s : {NoteStatus::uploading, NoteStatus::uploaded, NoteStatus::transcribing, NoteStatus::extracting,
                         NoteStatus::embedding, NoteStatus::relating, NoteStatus::unknown})
        EXPECT_EQ(contentFor(true, s, false), Content::processing) << rawValue(s).toStdString();
}

// The first argument is the detail's status, the second the list record's. A detail status wins
// even when it is not recognised: "archived" over "ready" gives unknown and does not fall back to
// the list's value.
TEST(NotePageRules, StatusSource)
{
    EXPECT_EQ(statusFrom(std::nullopt, "uploading"), NoteStatus::uploading);
    EXPECT_EQ(statusFrom(QString("ready"), "uploading"), NoteStatus::ready);
    EXPECT_EQ(statusFrom(QString("archived"), "ready"), NoteStatus::unknown);
    EXPECT_EQ(statusFrom(std::nullopt, "queued"), NoteStatus::unknown);
}

// Tools get their names when at least 700 is left after the docked panel. A ready note docks 380
// from 920 on, so 1079 leaves 699 (no names) and 1080 leaves 700 (names). At 919 nothing is docked
// and the full width counts, which is why 919 is named and 920, with 540 left, is not. Extracting
// and read-only notes give up no width to the panel, so they are named at 1000.
TEST(NotePageRules, ToolNamesAtTheThresholds)
{
    struct Case {
        qreal width;
        NoteStatus status;
        bool readOnly;
        bool named;
    } cases[] = {
        {699, NoteStatus::extracting, false, false}, {700, NoteStatus::extracting, false, true},
        {1000, NoteStatus::extracting, false, true}, {1000, NoteStatus::ready, false, false},
        {919, NoteStatus::ready, false, true},       {1079, NoteStatus::ready, false, false},
        {1080, NoteStatus::ready, false, true},      {1319, NoteStatus::ready, false, true},
        {1320, NoteStatus::ready, false, true},      {1119, NoteStatus::ready, false, true},
        {1000, NoteStatus::ready, true, true},       {920, NoteStatus::ready, false, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(namedActions(c.width, c.status, c.readOnly), c.named)
            << c.width << " " << rawValue(c.status).toStdString() << " " << c.readOnly;
    // 1320 reserves 420: 900 left.
}

TEST(NotePageRules, DockingAndFloating)
{
    // The panel docks from 920 and grows from 380 to 420 at 1320. Read-only wins over width: even
    // 1400 docks nothing.
    EXPECT_EQ(dockedWidth(919, false), std::nullopt);
    EXPECT_EQ(dockedWidth(920, false), 380);
    EXPECT_EQ(dockedWidth(1319, false), 380);
    EXPECT_EQ(dockedWidth(1320, false), 420);
    EXPECT_EQ(dockedWidth(1400, true), std::nullopt);
    // At 400 the floating panel takes 340 and leaves 60 of the page; at 900 it stops at 380, the
    // same as the narrower docked width.
    EXPECT_EQ(floatingWidth(400), 340);
    EXPECT_EQ(floatingWidth(900), 380);
    // The ask bar needs all of it at once: a page too narrow to dock (919, not 920), a ready note
    // and both flags false. Each line below changes one of these and the bar goes.
    EXPECT_TRUE(askBarShown(919, NoteStatus::ready, false, false));
    EXPECT_FALSE(askBarShown(919, NoteStatus::ready, false, true));
    EXPECT_FALSE(askBarShown(919, NoteStatus::ready, true, false));
    EXPECT_FALSE(askBarShown(919, NoteStatus::extracting, false, false));
    EXPECT_FALSE(askBarShown(920, NoteStatus::ready, false, false));
    // The inset is 96 where the ask bar can appear over the content and 48 otherwise. The
    // conditions must stay in step with askBarShown, or the bar would cover the last rows or leave
    // an empty gap.
    EXPECT_EQ(bottomInset(919, NoteStatus::ready, false), 96);
    EXPECT_EQ(bottomInset(919, NoteStatus::ready, true), 48);
    EXPECT_EQ(bottomInset(919, NoteStatus::failed, false), 48);
    EXPECT_EQ(bottomInset(920, NoteStatus::ready, false), 48);
    // A focus request opens the floating panel only where one can exist. At 920 the docked panel
    // takes the focus, so there is nothing to open.
    EXPECT_TRUE(focusOpensFloating(700, NoteStatus::ready, false));
    EXPECT_FALSE(focusOpensFloating(700, NoteStatus::ready, true));
    EXPECT_FALSE(focusOpensFloating(700, NoteStatus::transcribing, false));
    EXPECT_FALSE(focusOpensFloating(920, NoteStatus::ready, false));
}

// Several statuses share a step: uploaded and transcribing are both 1, and extracting, embedding,
// relating and unknown are all 2. The step counts from 0 along the four ladder labels, so 2 is
// "Writing notes" and 3 is "Ready". Failed gets -1, no place on the ladder, while its title falls
// to the general one.
TEST(NotePageRules, ProcessingTitlesAndLadder)
{
    struct Case {
        NoteStatus status;
        const char *title;
        int step;
    } cases[] = {
        {NoteStatus::uploading, "Still uploading", 0},    {NoteStatus::uploaded, "Transcribing", 1},
        {NoteStatus::transcribing, "Transcribing", 1},    {NoteStatus::extracting, "Writing your notes", 2},
        {NoteStatus::embedding, "Writing your notes", 2}, {NoteStatus::relating, "Writing your notes", 2},
        {NoteStatus::unknown, "Writing your notes", 2},   {NoteStatus::ready, "Writing your notes", 3},
        {NoteStatus::failed, "Writing your notes", -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(processingTitle(c.status), QString(c.title)) << rawValue(c.status).toStdString();
        EXPECT_EQ(ladderStep(c.status), c.step) << rawValue(c.status).toStdString();
    }
    // Only the start of each line is compared, so the rest of the wording can change without
    // touching this test.
    EXPECT_TRUE(processingLine(NoteStatus::uploading).startsWith("The audio is on its way"));
    EXPECT_TRUE(processingLine(NoteStatus::relating).startsWith("Usually a few minutes"));
    // The labels depend on the status: the first reads "Uploading" while that step is running and
    // "Uploaded" in the failed list below.
    EXPECT_EQ(ladderLabels(NoteStatus::uploading).first(), "Uploading");
    EXPECT_EQ(ladderLabels(NoteStatus::failed), QStringList({"Uploaded", "Transcribed", "Writing notes", "Ready"}));
}

// Folds each button into "key:style", so that one list comparison covers which buttons there are,
// their order and which of them are ghost buttons.
QStringList keys(const QList<FailedButton> &buttons)
{
    QStringList out;
    for (const FailedButton &b : buttons)
        out << b.key + (b.ghost ? ":ghost" : ":secondary");
    return out;
}

// The recording flag matters for no_speech and transcript_empty: with a recording they offer play
// first, without one only delete is left. A reason outside the known ones, such as gpu_melted, is
// put in brackets after the general title and otherwise gets the same line and buttons as no
// reason at all.
TEST(NotePageRules, FailedTablePerReason)
{
    struct Case {
        std::optional<QString> reason;
        bool recording;
        const char *title;
        const char *lineStart;
        QStringList buttons;
    } cases[] = {
        {std::nullopt, true, "Processing failed", "Open the note on web.test", {"web:secondary", "delete:ghost"}},
        {QString("upload_incomplete"),
         true,
         "The upload did not finish",
         "The audio never fully arrived",
         {"web:secondary", "delete:ghost"}},
        {QString("no_speech"), true, "No speech was heard", "Velto couldn't hear", {"play:secondary", "delete:ghost"}},
        {QString("no_speech"), false, "No speech was heard", "Velto couldn't hear", {"delete:ghost"}},
        {QString("transcript_empty"),
         true,
         "No speech was heard",
         "Velto couldn't hear",
         {"play:secondary", "delete:ghost"}},
        {QString("transcript_empty"), false, "No speech was heard", "Velto couldn't hear", {"delete:ghost"}},
        {QString("extraction_degraded"),
         false,
         "The notes could not be written",
         "The transcript is here",
         {"retry:secondary", "web:ghost"}},
        {QString("gpu_melted"),
         true,
         "Processing failed (gpu_melted)",
         "Open the note on web.test",
         {"web:secondary", "delete:ghost"}},
    };
    for (const Case &c : cases) {
        const FailedState s = failedState(c.reason, c.recording, "web.test");
        // The same reason appears both with and without a recording, so the tag carries both to
        // tell which row of the table failed.
        const std::string tag = c.reason.value_or("(none)").toStdString() + (c.recording ? " +rec" : " -rec");
        EXPECT_EQ(s.title, QString(c.title)) << tag;
        EXPECT_TRUE(s.line.startsWith(QString(c.lineStart))) << tag << " " << s.line.toStdString();
        // The page's texts must suit this desktop, so no failure line may speak of a Mac.
        EXPECT_FALSE(s.line.contains("Mac")) << tag;
        EXPECT_EQ(keys(s.buttons), c.buttons) << tag;
    }
    // The host name passed in ends up in the button's title as well as in the line, so neither may
    // hold a fixed address.
    EXPECT_EQ(failedState(std::nullopt, false, "web.test").buttons.first().title, "Open on web.test");
}

// Only exactly 1 takes the singular; 0 goes with the plural, "0 people" and not "0 person".
TEST(NotePageRules, NoticesSingularAndPlural)
{
    EXPECT_EQ(jiraNotice(1), "Sending 1 action item to Jira");
    EXPECT_EQ(jiraNotice(0), "Sending 0 action items to Jira");
    EXPECT_EQ(jiraNotice(3), "Sending 3 action items to Jira");
    EXPECT_EQ(emailNotice(1), "Summary sent to 1 person");
    EXPECT_EQ(emailNotice(0), "Summary sent to 0 people");
    EXPECT_EQ(emailNotice(12), "Summary sent to 12 people");
}

TEST(NotePageRules, RenameCommitAndMeta)
{
    // renameTarget trims the draft before comparing it with the current title. A blank draft and
    // one that differs only in surrounding whitespace both give nullopt, meaning there is nothing
    // to send; otherwise the trimmed text is the result.
    EXPECT_EQ(renameTarget(" \n\t ", "Sync"), std::nullopt);
    EXPECT_EQ(renameTarget("Sync", "Sync"), std::nullopt);
    EXPECT_EQ(renameTarget("  Sync \n", "Sync"), std::nullopt);
    EXPECT_EQ(renameTarget("  Weekly\n", "Sync"), QString("Weekly"));
    // Whole minutes are rounded down: 119'999 ms is still "1 min". Anything under 60'000 is put in
    // words so that "0 min" does not appear, and hours are not split off, so 3'600'000 reads "60
    // min".
    EXPECT_EQ(durationItem(59'999), QString("under a minute"));
    EXPECT_EQ(durationItem(60'000), QString("1 min"));
    EXPECT_EQ(durationItem(119'999), QString("1 min"));
    EXPECT_EQ(durationItem(3'600'000), QString("60 min"));
    EXPECT_EQ(durationItem(std::nullopt), std::nullopt);
    // A count of zero gives no item at all, where jiraNotice and emailNotice do write out their 0.
    EXPECT_EQ(speakerItem(0), std::nullopt);
    EXPECT_EQ(speakerItem(1), QString("1 speaker"));
    EXPECT_EQ(speakerItem(2), QString("2 speakers"));
}

// Despite the name this returns the items' keys, in order. With enabledOnly the greyed-out items
// are left out, so comparing both forms shows which items are present but disabled.
QStringList titles(const QList<Item> &items, bool enabledOnly = false)
{
    QStringList out;
    for (const Item &i : items)
        if (!enabledOnly || i.enabled)
            out << i.key;
    return out;
}

// A shape name puts the "shapes" tool first and becomes its title; the second argument adds
// "send"; "share" is there in every case here. With the last argument false the help text carries
// the tool's name too, "Share note: Share", and with true it is just "Share note".
TEST(NotePageRules, ToolbarByStatusAndWidth)
{
    EXPECT_EQ(titles(toolbarTools(std::nullopt, false, true)), QStringList({"share"}));
    EXPECT_EQ(titles(toolbarTools(QString("Brief"), true, true)), QStringList({"shapes", "send", "share"}));
    EXPECT_EQ(titles(toolbarTools(std::nullopt, true, true)), QStringList({"send", "share"}));
    EXPECT_EQ(toolbarTools(std::nullopt, false, false).first().help, "Share note: Share");
    EXPECT_EQ(toolbarTools(std::nullopt, false, true).first().help, "Share note");
    EXPECT_EQ(toolbarTools(QString("Brief"), false, true).first().title, "Brief");
}

TEST(NotePageRules, MoreMenuByStatusDetailAndReadOnly)
{
    // MenuInput is filled by position. Its flags are all bool, so reordering them in the struct
    // would still compile and quietly change what these cases test.
    MenuInput processing{NoteStatus::extracting, false, false, false, false, false, "web.test", "Ctrl+J"};
    EXPECT_EQ(titles(moreMenu(processing)),
              QStringList({"rename", "export", "copyNotes", "copyTranscript", "web", "delete"}));
    // While the note is being processed, export and the two copy items stay in the menu but are
    // disabled, so only rename, web and delete can be chosen.
    EXPECT_EQ(titles(moreMenu(processing), true), QStringList({"rename", "web", "delete"}));

    MenuInput ready{NoteStatus::ready, false, true, true, true, true, "web.test", "Ctrl+J"};
    const QList<Item> full = moreMenu(ready);
    EXPECT_EQ(titles(full), QStringList({"ask", "rename", "email", "versions", "export", "copyNotes", "copyTranscript",
                                         "reveal", "web", "delete"}));
    // The shortcut is part of the title, set off by two spaces, and comes from the MenuInput
    // rather than being fixed in the menu.
    EXPECT_EQ(full.first().title, "Ask about this note  Ctrl+J");
    EXPECT_TRUE(full.first().dividerAfter);
    EXPECT_EQ(full.at(8).title, "Open on web.test");
    // Finder and U+2318, the Command key sign, belong to macOS and must not show up in any title.
    for (const Item &i : full)
        EXPECT_FALSE(i.title.contains("Finder") || i.title.contains("\u2318")) << i.title.toStdString();

    // Two ways of missing something: without canReshape and hasFolder, "versions" and "reveal"
    // disappear, while without turns "copyTranscript" stays in its place and is only disabled.
    MenuInput skipped = ready;
    skipped.canReshape = false;
    skipped.hasTurns = false;
    skipped.hasFolder = false;
    const QList<Item> m = moreMenu(skipped);
    EXPECT_EQ(titles(m),
              QStringList({"ask", "rename", "email", "export", "copyNotes", "copyTranscript", "web", "delete"}));
    EXPECT_FALSE(m.at(5).enabled); // copy transcript without turns
    // Index 4 is copyNotes, which does not depend on the turns.
    EXPECT_TRUE(m.at(4).enabled);

    MenuInput readOnly = ready;
    readOnly.readOnly = true;
    EXPECT_FALSE(titles(moreMenu(readOnly)).contains("ask"));
}

// ---- the page over a real store ----

class NoteDetailPageTest : public NotesPageTest {
protected:
    // The base SetUp has to run first, since it provides the host handed to the page. The width of
    // 1000 is past the docking threshold of 920, so tests about the floating panel or the ask bar
    // must set a narrower one themselves.
    void SetUp() override
    {
        NotesPageTest::SetUp();
        view = std::make_unique<NoteDetailPage>();
        view->setHost(host.get());
        view->setWidth(1000);
    }
    // Puts the note's answer in place, selects the note, then runs the detail load to its end.
    // When this returns the detail is already applied, so tests can check the page straight away
    // without waitUntil.
    void open(const QString &id, const QJsonObject &note)
    {
        detail(id, note);
        view->setNoteId(id);
        runTask(store->loadDetail(id, true));
    }
    // A member of the derived fixture is destroyed before the members of its base, so the page
    // goes before the host it holds a plain pointer to.
    std::unique_ptr<NoteDetailPage> view;
};

// Before the detail arrives the status already comes from the list record, but the content stays
// fetching and the rows are just header and state. Once the detail says "shared" the page turns
// read-only, which hides the toolbar and keeps the panel undocked even at width 1000.
TEST_F(NoteDetailPageTest, StatusAndReadOnlyBeforeAndAfterTheDetail)
{
    load({noteJson("n1", "transcribing")});
    view->setNoteId("n1");
    EXPECT_EQ(view->content(), Content::fetching);
    EXPECT_EQ(view->status(), NoteStatus::transcribing);
    EXPECT_FALSE(view->readOnly());
    EXPECT_EQ(view->rows()->kinds(), QStringList({"header", "state"}));

    open("n1", noteJson("n1", "ready", 1700000000000, {{"access", "shared"}, {"ownerName", "Ada"}}));
    EXPECT_EQ(view->status(), NoteStatus::ready);
    EXPECT_TRUE(view->readOnly());
    EXPECT_EQ(view->header()->readOnlyLabel(), "Shared by Ada");
    EXPECT_FALSE(view->header()->toolbarShown());
    EXPECT_EQ(view->dockedWidth(), std::nullopt);
}

// The list record says "ready", yet without a detail the failed load decides what is shown.
TEST_F(NoteDetailPageTest, LoadErrorThenTryAgain)
{
    load({noteJson("n1", "ready")});
    server.on("GET", "/v1/notes/n1", Reply::json(QJsonObject{{"detail", "boom"}}, 500));
    view->setNoteId("n1");
    runTask(store->loadDetail("n1", true));
    EXPECT_EQ(view->content(), Content::loadError);
    EXPECT_FALSE(view->loadError().isEmpty());
    // The good answer must be in place before retryLoad, which asks the service again. The retry
    // finishes later, hence the wait; a success also has to clear the old error text.
    detail("n1", noteJson("n1", "ready"));
    view->progress()->retryLoad();
    ASSERT_TRUE(waitUntil([&] { return view->content() == Content::ready; }));
    EXPECT_TRUE(view->loadError().isEmpty());
}

TEST_F(NoteDetailPageTest, ANoteThatCantLoadStillPlaysTheRecordingKeptHere)
{
    load({noteJson("n1", "ready", 1700000000000, {{"durationMs", 60000}}), noteJson("n2", "ready")});
    // The service is away: no note, no address.
    for (const char *path : {"/v1/notes/n1", "/v1/notes/n2", "/v1/notes/n1/audio"})
        server.on("GET", path, Reply::json(QJsonObject{{"detail", "down"}}, 503));
    QDir().mkpath(root() + "/r1");
    const QString kept = root() + "/r1/recording.m4a";
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("m4a");
    file.close();
    // Only n1 has a file kept here; n2 gets nullopt and serves as the counter-case below.
    store->setLocalAudio(
        [&](const QString &id) -> std::optional<QString> { return id == "n1" ? std::optional(kept) : std::nullopt; });
    player->setLocalFolder(root());

    // n2 fails to load in the same way but has no file, so it shows that the player row comes from
    // the kept recording and not from the failed load.
    view->setNoteId("n2");
    runTask(store->loadDetail("n2", true));
    EXPECT_EQ(view->rows()->kinds(), QStringList({"header", "state"})) << "nothing kept here, nothing to play";

    view->setNoteId("n1");
    runTask(store->loadDetail("n1", true));
    ASSERT_EQ(view->content(), Content::loadError);
    EXPECT_EQ(view->rows()->kinds(), QStringList({"header", "player", "state"}));
    view->playerBar()->playClicked();
    // One load of the file's own URL proves that playing did not depend on the audio address,
    // which answers 503 here.
    ASSERT_TRUE(waitUntil([&] { return mediaLog->loads.size() == 1; }));
    EXPECT_EQ(mediaLog->loads.last(), QUrl::fromLocalFile(kept));
    EXPECT_TRUE(player->playing());
    EXPECT_FALSE(store->lastError()) << "nothing failed";
}

// The transcript tab keeps the header, player and tabs rows and swaps what follows for one row per
// utterance, so a long transcript is many small rows instead of one large one.
TEST_F(NoteDetailPageTest, TranscriptTabIsOneRowPerTurn)
{
    load({noteJson("n1", "ready")});
    const QJsonArray turns{QJsonObject{{"speaker", "A"}, {"text", "Hello"}, {"start", 0}},
                           QJsonObject{{"speaker", "B"}, {"text", "Hi"}, {"start", 1500}},
                           QJsonObject{{"speaker", "A"}, {"text", "Bye"}, {"start", 3000}}};
    open("n1", noteJson("n1", "ready", 1700000000000,
                        {{"audioKey", "a.m4a"}, {"transcriptJson", QJsonObject{{"utterances", turns}}}}));
    EXPECT_EQ(view->rows()->kinds(), QStringList({"header", "player", "tabs", "emptyNote", "people", "foot"}));
    view->setTab("Transcript");
    EXPECT_EQ(view->rows()->kinds(),
              QStringList({"header", "player", "tabs", "turn", "turn", "turn", "transcriptFoot"}));
    // Three rows come before the turns, so turn 2 is row 3 + 2 = 5, and row 4 below is turn 1. Its
    // start of 1500 ms is rounded down to "0:01".
    EXPECT_EQ(view->rowOfTurn(2), 5);
    const QModelIndex row = view->rows()->index(4);
    EXPECT_EQ(row.data(NotePageRows::WordsRole).toString(), "Hi");
    EXPECT_EQ(row.data(NotePageRows::StartTextRole).toString(), "0:01");
}

// The tab is chosen before the note is open and stays chosen. Without turns it has to be ignored,
// or the page would show an empty transcript with no tabs to leave it by.
TEST_F(NoteDetailPageTest, NoTurnsMeansNoTabsWhateverTheTab)
{
    load({noteJson("n1", "ready")});
    view->setTab("Transcript");
    open("n1", noteJson("n1", "ready"));
    EXPECT_FALSE(view->tabsShown());
    EXPECT_EQ(view->rows()->kinds(), QStringList({"header", "emptyNote", "foot"}));
}

TEST_F(NoteDetailPageTest, DialogsAndDialogOpen)
{
    load({noteJson("n1", "ready")});
    open("n1", noteJson("n1", "ready", 1700000000000, {{"workspaceVisible", false}}));
    QSignalSpy spy(view->sheets(), &NotePageSheets::dialogOpenChanged);
    // At 700 the ask panel floats and can be open; opening a sheet must close it so the two do not
    // lie on top of each other.
    view->setWidth(700);
    view->setAskOpen(true);
    view->sheets()->open("send");
    EXPECT_FALSE(view->askOpen());
    EXPECT_TRUE(view->sheets()->dialogOpen());
    view->sheets()->sendChoseJira();
    EXPECT_EQ(view->sheets()->sheet(), "jira");
    // Going to the integrations page leaves the Jira sheet open, so it is still there on the way
    // back.
    view->sheets()->openIntegrations();
    EXPECT_EQ(navigation.page(), Page::integrations);
    EXPECT_EQ(view->sheets()->sheet(), "jira");
    view->sheets()->jiraSent(1);
    EXPECT_EQ(store->noticeText(), "Sending 1 action item to Jira");
    view->sheets()->closeSheet();
    EXPECT_FALSE(view->sheets()->dialogOpen());

    view->sheets()->open("shapes");
    view->sheets()->shapesChoseVersions();
    EXPECT_EQ(view->sheets()->sheet(), "versions");
    // A confirmation over the dialog keeps dialogOpen until both are gone.
    view->setInWorkspace(true);
    // The note was loaded with workspaceVisible false, so this is a real change and asks for
    // confirmation while the versions sheet is still open.
    view->header()->changeVisibility(true);
    EXPECT_TRUE(view->sheets()->confirmPending());
    view->sheets()->closeSheet();
    EXPECT_TRUE(view->sheets()->dialogOpen());
    view->sheets()->cancelConfirm();
    EXPECT_FALSE(view->sheets()->dialogOpen());
    // The four changes are: "send" opens, the Jira sheet closes, "shapes" opens, the confirmation
    // is cancelled. Moving from send to jira or from shapes to versions gives no signal, nor does
    // closing the sheet under the confirmation, because dialogOpen stays true throughout.
    EXPECT_EQ(spy.count(), 4);
    view->sheets()->emailSent(2);
    EXPECT_EQ(store->noticeText(), "Summary sent to 2 people");
}

TEST_F(NoteDetailPageTest, ASendingSheetsCloseClosesOnlyItsOwnOpening)
{
    load({noteJson("n1", "ready")});
    open("n1", noteJson("n1", "ready"));
    // Gives the object behind the current opening of a sheet. The three have different types, so
    // they are handled as QObject and closed by method name through the meta-object.
    const auto shown = [&](const QString &sheet) -> QObject * {
        return sheet == u"email"  ? static_cast<QObject *>(view->sheets()->emailDialog())
               : sheet == u"send" ? static_cast<QObject *>(view->sheets()->sendPanel())
                                  : static_cast<QObject *>(view->sheets()->jiraDialog());
    };
    const auto close = [](QObject *dialog) { QMetaObject::invokeMethod(dialog, "close"); };
    for (const QString sheet : {"email", "send", "jira"}) {
        view->sheets()->open(sheet);
        // QPointer turns null if the object is deleted, so holding on to the first opening after
        // its sheet has closed leaves no dangling pointer.
        const QPointer<QObject> first = shown(sheet);
        ASSERT_NE(first, nullptr) << sheet.toStdString();
        // Closed (Escape), then another sheet: a late close from the first
        // opening (a send that ended) leaves the new sheet alone.
        view->sheets()->closeSheet();
        view->sheets()->open("share");
        close(first);
        EXPECT_EQ(view->sheets()->sheet(), "share") << sheet.toStdString();
        view->sheets()->closeSheet();
        // Opened again: a new state; only its own close closes it.
        view->sheets()->open(sheet);
        // The second opening must have an object of its own. If the first were reused, a late
        // close meant for the earlier opening could not be told from a close of this one.
        ASSERT_NE(shown(sheet), first.data()) << sheet.toStdString();
        if (first)
            close(first);
        EXPECT_EQ(view->sheets()->sheet(), sheet);
        close(shown(sheet));
        EXPECT_EQ(view->sheets()->sheet(), "") << sheet.toStdString();
    }
}

TEST_F(NoteDetailPageTest, HeaderRenameAndBadge)
{
    load({noteJson("n1", "ready")});
    open("n1", noteJson("n1", "ready", 1700000000000, {{"workspaceVisible", false}, {"access", "owner"}}));
    QJsonArray renames;
    server.on("PATCH", "/v1/notes/n1", [&](const Standin::RecordedRequest &r) {
        renames.append(QString::fromUtf8(r.body));
        return Reply::json(QJsonObject{{"ok", true}});
    });
    view->header()->titleClicked();
    EXPECT_TRUE(view->header()->renaming());
    EXPECT_EQ(view->header()->draftTitle(), "Note n1");
    // Trimmed, this equals the current title, so committing only leaves the renaming state and
    // sends no PATCH.
    view->header()->setDraftTitle("  Note n1 \n");
    view->header()->commitRename();
    EXPECT_FALSE(view->header()->renaming());
    view->header()->titleClicked();
    EXPECT_EQ(view->header()->draftTitle(), "Note n1");
    view->header()->setDraftTitle("Abandoned");
    view->header()->cancelRename();
    EXPECT_EQ(view->header()->title(), "Note n1");
    view->header()->titleClicked();
    EXPECT_EQ(view->header()->draftTitle(), "Note n1"); // starts from the title, not the abandoned text
    view->header()->setDraftTitle("Weekly sync");
    view->header()->commitRename();
    ASSERT_TRUE(waitUntil([&] { return renames.size() == 1; }));
    EXPECT_EQ(view->header()->title(), "Weekly sync");

    // Badge: only in a workspace.
    EXPECT_FALSE(view->header()->badgeShown());
    view->setInWorkspace(true);
    view->setWorkspaceName("Engines");
    EXPECT_TRUE(view->header()->badgeShown());
    const QVariantList rows = view->header()->badgeMenu();
    // Row 0 is the private choice, ticked because the note has workspaceVisible false; row 1 names
    // the workspace that would be able to open it.
    EXPECT_TRUE(rows.at(0).toMap().value("checked").toBool());
    EXPECT_EQ(rows.at(1).toMap().value("title").toString(), "Engines: admins can open this note, transcript included.");
    view->header()->changeVisibility(false); // already private: nothing
    EXPECT_FALSE(view->sheets()->confirmPending());
    view->header()->changeVisibility(true);
    EXPECT_EQ(view->sheets()->confirmation().value("confirm").toString(), "Make visible");
    EXPECT_FALSE(view->header()->badgeVisible()); // nothing changes until confirmed
}

// Access "workspace" makes the note read-only just as "shared" does. The rename tip goes too, so
// the title does not promise something a click will not do.
TEST_F(NoteDetailPageTest, ReadOnlyTitleClickDoesNothing)
{
    load({noteJson("n1", "ready")});
    open("n1", noteJson("n1", "ready", 1700000000000, {{"access", "workspace"}, {"ownerName", "Grace"}}));
    view->header()->titleClicked();
    EXPECT_FALSE(view->header()->renaming());
    EXPECT_TRUE(view->header()->renameTip().isEmpty());
}

// The detail is not loaded here: the meta line is filled from the list record alone. The fourth
// item is counted but its text is not compared.
TEST_F(NoteDetailPageTest, MetaItemsAndCurrentTime)
{
    load({noteJson("n1", "ready", 1700000000000,
                   {{"durationMs", 59'999}, {"speakerCount", 2}, {"meetingPlatform", "zoom"}})});
    view->setNoteId("n1");
    QStringList items = view->header()->metaItems();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items.mid(0, 3), QStringList({"Zoom", "under a minute", "2 speakers"}));
    EXPECT_EQ(view->currentMs(), std::nullopt);
}

TEST_F(NoteDetailPageTest, ActiveShapeFallsBackToBrief)
{
    load({noteJson("n1", "ready")});
    open("n1", noteJson("n1", "ready"));
    EXPECT_EQ(view->header()->activeShapeRef(), "brief");
    EXPECT_EQ(view->header()->activeShapeName(), "Brief");
    // The shape being written wins: NotesTabTest's ActiveShapeFollowsTheShapesStore.
}

TEST_F(NoteDetailPageTest, LayoutFocusRequestsWideningAndEscape)
{
    load({noteJson("n1", "ready")});
    open("n1", noteJson("n1", "ready"));
    view->setWidth(800);
    EXPECT_TRUE(view->askBarShown());
    EXPECT_EQ(view->bottomInset(), 96);
    // The request is a new id each time, so asking twice in a row still counts as a change and is
    // noticed.
    ask->setFocusRequest(QUuid::createUuid());
    EXPECT_TRUE(view->askOpen());
    EXPECT_TRUE(view->floatingShown());
    EXPECT_EQ(view->floatingWidth(), 380);
    view->escape();
    EXPECT_FALSE(view->askOpen());
    view->setAskOpen(true);
    // Passing 920 while the floating panel is open hands over to the docked one, so askOpen has to
    // drop; otherwise the floating panel would spring back when the page narrows.
    view->setWidth(1000);
    EXPECT_FALSE(view->askOpen());
    EXPECT_EQ(view->dockedWidth(), 380);
    view->setWidth(800);
    EXPECT_FALSE(view->askOpen()); // narrowing again leaves it closed
    // Menu's Ask: opens on narrow pages, only focuses on wide ones.
    view->setWidth(919);
    view->header()->menuAction("ask");
    EXPECT_TRUE(view->askOpen());
    view->setAskOpen(false);
    view->setWidth(920);
    // With the panel docked nothing opens, so the only trace of the menu action is a changed focus
    // request, compared with this earlier one.
    const QUuid before = ask->focusRequest();
    view->header()->menuAction("ask");
    EXPECT_FALSE(view->askOpen());
    EXPECT_NE(ask->focusRequest(), before);
}

// There is nothing to ask about until the note is ready: the request is ignored, and with no ask
// bar the inset stays 48.
TEST_F(NoteDetailPageTest, FocusRequestOnProcessingNoteDoesNotOpen)
{
    load({noteJson("n1", "extracting")});
    open("n1", noteJson("n1", "extracting"));
    view->setWidth(800);
    ask->setFocusRequest(QUuid::createUuid());
    EXPECT_FALSE(view->askOpen());
    EXPECT_EQ(view->bottomInset(), 48);
}

// A 409 to the retry is taken as "already being written", not as an error. The detail moves to
// extracting and, since its status wins over the list's, the page shows processing while the list
// record keeps "failed".
TEST_F(NoteDetailPageTest, TryAgainAnswered409TurnsOnlyTheDetailExtracting)
{
    load({noteJson("n1", "failed", 1700000000000, {{"failureReason", "extraction_degraded"}})});
    open("n1", noteJson("n1", "failed", 1700000000000, {{"failureReason", "extraction_degraded"}}));
    EXPECT_EQ(view->content(), Content::failed);
    server.on("POST", "/v1/notes/n1/resummarize", Reply::json(QJsonObject{{"detail", "busy"}}, 409));
    view->progress()->failedAction("retry");
    ASSERT_TRUE(waitUntil([&] { return view->content() == Content::processing; }));
    EXPECT_EQ(view->progress()->processingTitle(), "Writing your notes");
    EXPECT_EQ(store->summary("n1")->status, "failed");
}

// ---- the transcript tab, the player bar and the export ----

QJsonObject spokenNote(const QString &id, QJsonObject extra = {})
{
    // Starts at 0, 10'000 and 20'000 ms with a turn lacking a start in between, so tests can check
    // both the jump from turn to turn and what happens to an untimed one.
    const QJsonArray turns{QJsonObject{{"speaker", "A"}, {"text", "Banana split"}, {"start", 0}},
                           QJsonObject{{"speaker", "B"}, {"text", "an apple"}, {"start", 10'000}},
                           QJsonObject{{"speaker", "You"}, {"text", "no time here"}},
                           QJsonObject{{"speaker", "A"}, {"text", "and another"}, {"start", 20'000}}};
    // insert replaces a key that is already there, so callers can add fields through extra but
    // cannot override the audio key or the turns.
    extra.insert("audioKey", "a.m4a");
    extra.insert("transcriptJson", QJsonObject{{"utterances", turns}});
    return noteJson(id, "ready", 1700000000000, extra);
}

// The list record says 90'000 ms and the detail 30'000, different on purpose so that a test can
// tell which of the two a length was taken from.
class NoteTranscriptTabTest : public NoteDetailPageTest {
protected:
    void SetUp() override
    {
        NoteDetailPageTest::SetUp();
        load({noteJson("n1", "ready", 1700000000000, {{"durationMs", 90'000}})});
        open("n1", spokenNote("n1", {{"durationMs", 30'000}}));
        view->setTab("Transcript");
        // The audio address has to be in place before a test plays anything. It expires an hour
        // from now, so it stays valid for the whole test.
        server.on("GET", "/v1/notes/n1/audio",
                  Reply::json(QJsonObject{{"url", server.baseUrl().toString() + "/a.m4a"},
                                          {"expiresAt", QDateTime::currentMSecsSinceEpoch() + 3'600'000}}));
    }
    // Looks the row up afresh on each call, because the turn rows move down by one when the find
    // bar's row is inserted.
    QModelIndex turnRow(int turn) const { return view->rows()->index(view->rowOfTurn(turn)); }
    /// The turns marked as being heard.
    QList<int> heard() const
    {
        // Collects every marked turn instead of stopping at the first, so two turns marked at once
        // would make the comparison fail.
        QList<int> out;
        for (int turn = 0; turn < view->turnCount(); ++turn)
            if (turnRow(turn).data(NoteDetailPage::NowRole).toBool())
                out << turn;
        return out;
    }
    FakeMediaBackend *backend() const
    {
        // Goes from the newest backend to the oldest and skips entries that have become null, so
        // tests drive the one in use now even if the player has made several.
        for (auto it = mediaLog->made.rbegin(); it != mediaLog->made.rend(); ++it)
            if (*it)
                return *it;
        return nullptr;
    }
};

TEST_F(NoteTranscriptTabTest, TurnRowsFollowTheTurnBeingHeardWhilePlaying)
{
    ASSERT_TRUE(view->playerBar());
    EXPECT_EQ(view->playerBar()->totalMs(), 90'000); // the list record's length first
    EXPECT_EQ(turnRow(1).data(NotePageRows::NameRole).toString(), "Speaker B");
    EXPECT_TRUE(turnRow(2).data(NoteDetailPage::IsYouRole).toBool());
    EXPECT_EQ(turnRow(1).data(NoteDetailPage::TipRole).toString(), "Play from 0:10");
    EXPECT_EQ(heard(), QList<int>());

    QSignalSpy scrolls(view->transcript(), &TranscriptModel::scrollRequested);
    // A play 150 ms before a turn lands on it and brings it to the middle.
    view->play(9'850);
    // 9'850 is still inside turn 0 by the clock, but the start at 10'000 is close enough to count
    // as turn 1. Without this leeway a play aimed at a turn could mark the one before it.
    ASSERT_TRUE(waitUntil([&] { return heard() == QList<int>{1}; }));
    EXPECT_TRUE(view->playerBar()->holds());
    ASSERT_FALSE(scrolls.isEmpty());
    EXPECT_EQ(scrolls.last().at(0).toInt(), 1);

    // The player moves on: the turn without a start is passed over.
    backend()->moveTo(19'800);
    // Turn 3 starts at 20'000, so 19'800 already counts although it is 200 ms early. Turn 2 has no
    // start and can therefore not be the one being heard.
    ASSERT_TRUE(waitUntil([&] { return heard() == QList<int>{3}; }));
    EXPECT_EQ(scrolls.last().at(0).toInt(), 3);

    // Paused, the turn is marked but not followed.
    player->togglePlay();
    const auto followed = scrolls.size();
    // 500 ms falls in turn 0, so the mark moves back while the scroll count stays the same:
    // someone reading with the player paused is not pulled away.
    player->seek(500);
    ASSERT_TRUE(waitUntil([&] { return heard() == QList<int>{0}; }));
    EXPECT_EQ(scrolls.size(), followed);

    // Another recording in the player: no turn is being heard here.
    player->close();
    // The player has been closed, so no turn may stay marked and the bar no longer holds this
    // note's recording.
    ASSERT_TRUE(waitUntil([&] { return heard().isEmpty(); }));
    EXPECT_FALSE(view->playerBar()->holds());
}

TEST_F(NoteTranscriptTabTest, FindMarksTheTurnRowsAndStepsThroughThem)
{
    QSignalSpy resets(view->rows(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(view->rows(), &QAbstractItemModel::rowsInserted);
    QSignalSpy hostValues(view.get(), &NoteDetailPage::findStateChanged);
    view->setFindOpen(true);
    EXPECT_EQ(view->rows()->kinds(),
              QStringList({"header", "player", "tabs", "find", "turn", "turn", "turn", "turn", "transcriptFoot"}));
    // The bar's row comes in between: the rows around it stay put.
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(inserted.size(), 1);

    const auto marked = [&](int turn) { return turnRow(turn).data(NoteDetailPage::MarkedRole).toString(); };
    // The current match has its own background colour. Looking for that colour in a row's marked
    // text tells the current match from the other matches.
    const QString current = view->transcript()->currentMarkBackground();
    view->editFind("an");
    EXPECT_EQ(view->find(), "an");
    EXPECT_EQ(view->transcript()->counter(), "1 of 5"); // bAnAna, an apple, AN another
    EXPECT_TRUE(marked(0).contains(current));
    // "no time here" does not contain "an". A row without a match gives empty marked text, which
    // is also what closing the find bar brings back.
    EXPECT_TRUE(marked(2).isEmpty());
    // Stepping back from the first match wraps round to the last. The matches are 2 in turn 0, 1
    // in turn 1 and 2 in turn 3, so number 5 lies in turn 3.
    view->transcript()->step(-1);
    EXPECT_EQ(view->transcript()->counter(), "5 of 5");
    EXPECT_TRUE(marked(3).contains(current));
    EXPECT_FALSE(marked(0).contains(current));

    // The store reloading the same note keeps the place in the matches.
    runTask(store->loadDetail("n1", true));
    EXPECT_EQ(view->transcript()->counter(), "5 of 5");

    // Closing clears the search text as well as the row, so the marks go and the next opening
    // starts empty.
    view->closeFind();
    EXPECT_FALSE(view->findOpen());
    EXPECT_TRUE(view->find().isEmpty());
    EXPECT_TRUE(marked(0).isEmpty());
    EXPECT_FALSE(view->rows()->kinds().contains("find"));
    EXPECT_GE(hostValues.size(), 3); // opened, typed, closed
}

TEST_F(NoteDetailPageTest, ExportMarkdownThroughTheSaveDialog)
{
    load({noteJson("n1", "ready"), noteJson("n2", "ready")});
    open("n1", noteJson("n1", "ready", 1700000000000, {{"abstract", "Ship it."}}));
    struct Case {
        const char *name;
        std::optional<QString> answer;
        bool written;
    } cases[] = {
        {"cancelled", std::nullopt, false},
        {"unwritable", dir.path() + "/no/such/folder/out.md", false},
        {"written", dir.path() + "/out.md", true},
    };
    for (const Case &c : cases) {
        // The notice is cleared before each case, so that an empty text means this export said
        // nothing and not that an old notice was left over.
        store->setNotice(std::nullopt);
        saveDialog.answer = c.answer;
        view->header()->menuAction("export");
        EXPECT_EQ(saveDialog.suggestedNames.last(), "Note n1.md") << c.name;
        EXPECT_EQ(saveDialog.extensions.last(), "md") << c.name;
        // A cancelled dialog and a path whose folder does not exist both end without the saved
        // notice; it may only appear once the file has been written.
        EXPECT_EQ(store->noticeText(), c.written ? "Saved the note as Markdown" : "") << c.name;
    }
    QFile file(dir.path() + "/out.md");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("# Note n1\n\nShip it.\n"));

    // Nothing to export before the detail: nothing is asked.
    const auto asked = saveDialog.suggestedNames.size();
    // n2 is known from the list only. Selecting it loads no detail here, so the export has no text
    // to write and must stop before opening the dialog.
    view->setNoteId("n2");
    view->header()->menuAction("export");
    EXPECT_EQ(saveDialog.suggestedNames.size(), asked);
}

// The shortcuts are spelled with Ctrl and Alt. The rename tip is there because this note can be
// edited; on a read-only note it is empty.
TEST_F(NoteDetailPageTest, KeyHintsInThisDesktopsForm)
{
    load({noteJson("n1", "ready")});
    open("n1", noteJson("n1", "ready"));
    EXPECT_EQ(view->header()->backTip(), "Back (Alt+Left)");
    EXPECT_EQ(view->header()->renameTip(), "Click to rename (Ctrl+R)");
    EXPECT_EQ(view->header()->closeTip(), "Close (Esc)");
    EXPECT_EQ(view->header()->menuList().first().title, "Ask about this note  Ctrl+J");
}

} // namespace
