// Pictures of the note page in its states, rendered offscreen from the real
// view file over a real notes store, to look at in the build folder
// (note-shots/). Each state must render without a single QML warning, and
// each picture checks what the state must show.

#include "Features/Notes/NoteDetailPage.h"
#include "Features/Notes/TranscriptModel.h"
#include "NotesPageFixture.h"
#include "PageRenderFixture.h"

#include <VeltoQmlPlugins.h>

#include <QtQuick/QQuickItem>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace Velto;
using namespace Velto::Testing;

namespace {

// A live NoteDetailPage in the offscreen window. A test seeds the list with load, then calls open,
// or make alone when the detail must stay unfetched. Until one of them has run, page is null.
class NoteDetailRender : public PageRender<NotesPageTest> {
protected:
    NoteDetailRender() : PageRender({1100, 760}, QStringLiteral("note-shots")) {}
    void SetUp() override
    {
        PageRender::SetUp();
        // The find test waits for the window to become active before it sends keys, which cannot
        // happen to a window that was never shown.
        window->show();
    }
    /// Builds the view for note `id` at `width`.
    void make(const QString &id, int width)
    {
        // Window and page take the same size, so a picture holds the whole page at the width under
        // test.
        window->resize(width, 760);
        // A fatal failure inside the helper only returns from the helper. The wrapper makes this
        // method return too, so page is not read below while still null.
        ASSERT_NO_FATAL_FAILURE(makeNotePage(id, QSizeF(width, 760), page));
        ASSERT_EQ(page->noteId(), id);
        ASSERT_EQ(page->host(), host.get());
    }
    // The answer is in place before the fetch, and the fetch has ended before the view is built.
    // The page therefore opens on a loaded detail, not on the fetching state that make alone
    // gives.
    void open(const QString &id, const QJsonObject &note, int width = 1100)
    {
        detail(id, note);
        runTask(store->loadDetail(id, true));
        make(id, width);
    }
    /// An item of the view's visual tree (list rows included) by name.
    QQuickItem *find(const QString &name) const
    {
        // Hides the base's lookup to add a failure for a missing item. The failure is not fatal,
        // since a fatal check cannot be used in a method that returns a value, so the caller must
        // still test for null before using the result.
        QQuickItem *found = PageRender::find(name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }
    // A name that matches nothing fails the test here even where the caller expects false. "Not
    // visible" thus means an item that exists and is hidden, and a renamed item cannot pass as a
    // hidden one.
    bool visible(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }

    NoteDetailPage *page = nullptr;
};

// Extra fields for the list's records; 1,860,000 ms is 31 minutes.
const QJsonObject kMeta{{"durationMs", 1'860'000}, {"speakerCount", 3}, {"meetingPlatform", "zoom"}};

// A ready note's detail with a recording, two turns and an abstract. These keys are written after
// the caller's, so an audioKey, transcriptJson or abstract passed in extra is replaced, while
// other keys such as access go through.
QJsonObject readyNote(const QString &id, QJsonObject extra = {})
{
    // The second turn starts at 4200 ms, which the playing test relies on: 4300 ms falls inside
    // it.
    const QJsonArray turns{
        QJsonObject{{"speaker", "A"}, {"text", "We ship on Friday."}, {"start", 0}},
        QJsonObject{{"speaker", "You"}, {"text", "Then the deck goes out Thursday."}, {"start", 4200}}};
    extra.insert("audioKey", "a.m4a");
    extra.insert("transcriptJson", QJsonObject{{"utterances", turns}});
    extra.insert("abstract", "The loom controller ships on Friday.");
    return noteJson(id, "ready", QDateTime::currentMSecsSinceEpoch(), extra);
}

} // namespace

TEST_F(NoteDetailRender, FetchingAndLoadError)
{
    // Only the list's record is loaded. With no detail fetched, the page made next has nothing but
    // the fetching state to show.
    load({noteJson("n1", "ready", QDateTime::currentMSecsSinceEpoch(), kMeta)});
    make("n1", 1100);
    EXPECT_TRUE(shows("Fetching the note"));
    shoot("fetching");

    // The view already exists when the fetch fails, so the same page has to change from fetching
    // to the error in place.
    server.on("GET", "/v1/notes/n1", Reply::json(QJsonObject{{"detail", "The notes service is resting."}}, 500));
    runTask(store->loadDetail("n1", true));
    ASSERT_EQ(page->content(), NotePage::Content::loadError);
    EXPECT_TRUE(shows("Try again"));
    EXPECT_FALSE(shows("Fetching the note"));
    shoot("load-error");
}

TEST_F(NoteDetailRender, ALoadErrorWithTheRecordingKeptHereShowsItsPlayer)
{
    load({noteJson("n1", "ready", QDateTime::currentMSecsSinceEpoch(), kMeta)});
    // The lookup names a recording for n1 alone. The failed fetch brings no audioKey, so this path
    // is what the player bar in the picture rests on.
    store->setLocalAudio([this](const QString &id) -> std::optional<QString> {
        return id == "n1" ? std::optional(root() + "/r1/recording.m4a") : std::nullopt;
    });
    // Here the fetch fails before the view is built, the other order from the test above, so the
    // page must come up in the error state from the start.
    server.on("GET", "/v1/notes/n1", Reply::json(QJsonObject{{"detail", "Can't reach Velto."}}, 503));
    runTask(store->loadDetail("n1", true));
    make("n1", 1100);
    ASSERT_EQ(page->content(), NotePage::Content::loadError);
    EXPECT_TRUE(shows("Try again"));
    EXPECT_TRUE(visible("notePlayerBar"));
    shoot("load-error-audio-here");
}

TEST_F(NoteDetailRender, EachProcessingStatus)
{
    for (const QString status :
         {"uploading", "uploaded", "transcribing", "extracting", "embedding", "relating", "queued"}) {
        // An id of its own for each status keeps the detail loaded in one round from being found
        // in the next.
        const QString id = "p_" + status;
        load({noteJson(id, status, QDateTime::currentMSecsSinceEpoch(), kMeta)});
        open(id, noteJson(id, status));
        // The expected title comes from processingTitle itself, so this checks that the title is
        // drawn for the status, not how it is worded.
        EXPECT_TRUE(shows(NotePage::processingTitle(page->status()))) << status.toStdString();
        // Only "uploading" is still sending the recording. For the other six statuses the upload
        // step must read as done.
        EXPECT_TRUE(shows(status == "uploading" ? "Uploading" : "Uploaded")) << status.toStdString();
        shoot("processing-" + status);
    }
}

TEST_F(NoteDetailRender, EachFailureReason)
{
    // One failed note per row. The name goes into the id, the picture's file name and the failure
    // message, so it must be unique; two rows share the reason no_speech and differ only in having
    // a recording.
    struct Case {
        const char *name;
        QJsonValue reason;
        bool audio;
        const char *title;
    } cases[] = {
        {"none", QJsonValue(), true, "Processing failed"},
        {"upload_incomplete", "upload_incomplete", true, "The upload did not finish"},
        {"no_speech", "no_speech", true, "No speech was heard"},
        {"no_speech-no-recording", "no_speech", false, "No speech was heard"},
        {"transcript_empty", "transcript_empty", true, "No speech was heard"},
        {"extraction_degraded", "extraction_degraded", true, "The notes could not be written"},
        {"other", "gpu_melted", true, "Processing failed (gpu_melted)"},
    };
    for (const Case &c : cases) {
        const QString id = QString("f_") + c.name;
        QJsonObject extra;
        // A null reason leaves the key out altogether, which gives the plain "Processing failed".
        // A reason the page has no words for is shown as it came, in brackets.
        if (!c.reason.isNull())
            extra.insert("failureReason", c.reason);
        if (c.audio)
            extra.insert("audioKey", "a.m4a");
        load({noteJson(id, "failed", QDateTime::currentMSecsSinceEpoch(), extra)});
        open(id, noteJson(id, "failed", QDateTime::currentMSecsSinceEpoch(), extra));
        EXPECT_TRUE(shows(c.title)) << c.name;
        // This compares the row's name, not its reason. The row "no_speech-no-recording" therefore
        // expects no play button, since there is nothing to play, while "no_speech" and
        // "transcript_empty" expect one.
        EXPECT_EQ(shows("Play the recording"), QString(c.name) == "no_speech" || QString(c.name) == "transcript_empty")
            << c.name;
        shoot(QString("failed-") + c.name);
    }
}

TEST_F(NoteDetailRender, ReadyNarrowWithTheAskBar)
{
    load({noteJson("r1", "ready", QDateTime::currentMSecsSinceEpoch(), kMeta)});
    // At 820 wide the page offers the ask bar at the bottom in place of the docked panel; the next
    // test takes the other side at 1400.
    open("r1", readyNote("r1"), 820);
    EXPECT_TRUE(visible("askBar"));
    EXPECT_FALSE(visible("dockedAsk"));
    EXPECT_TRUE(shows("Ask about this note"));
    shoot("ready-narrow");
    // The page's handler is called directly, so this covers what follows a click and not the hit
    // on the bar itself.
    page->askBarClicked();
    EXPECT_TRUE(visible("floatingAsk"));
    ASSERT_TRUE(find("floatingAsk"));
    EXPECT_EQ(int(find("floatingAsk")->width()), 380);
    shoot("ready-narrow-floating");
}

TEST_F(NoteDetailRender, ReadyWideDockedAndTranscript)
{
    load({noteJson("r1", "ready", QDateTime::currentMSecsSinceEpoch(), kMeta)});
    open("r1", readyNote("r1"), 1400);
    QQuickItem *docked = find("dockedAsk");
    ASSERT_TRUE(docked);
    EXPECT_TRUE(docked->isVisible());
    // The cast drops any fraction, so a width from 421 up to just under 422 passes.
    EXPECT_EQ(int(docked->width()), 421);
    EXPECT_FALSE(visible("askBar"));
    EXPECT_TRUE(shows("Share"));
    // A ready note's column is a chat about it, with its box and the line
    // saying where answers come from.
    EXPECT_TRUE(find("askBox"));
    EXPECT_TRUE(shows("Answers come only from this note. Replies can be imperfect."));
    shoot("ready-wide");
    view->setProperty("tab", "Transcript");
    // The row model changes as soon as the tab does, so it can be checked without waiting: one row
    // for each of the two turns.
    ASSERT_EQ(page->rows()->kinds().count("turn"), 2);
    // The turn rows come in at the list's next layout.
    EXPECT_TRUE(waitUntil([&] { return shows("Then the deck goes out Thursday."); }));
    shoot("ready-wide-transcript");
}

TEST_F(NoteDetailRender, TranscriptWithFindAndTheTurnBeingHeard)
{
    load({noteJson("r1", "ready", QDateTime::currentMSecsSinceEpoch(), kMeta)});
    // Playing needs an address for the recording. This one ends an hour ahead (3,600,000 ms), so
    // it is still good when play asks for it.
    server.on("GET", "/v1/notes/r1/audio",
              Reply::json(QJsonObject{{"url", server.baseUrl().toString() + "/a.m4a"},
                                      {"expiresAt", QDateTime::currentMSecsSinceEpoch() + 3'600'000}}));
    open("r1", readyNote("r1"), 1100);
    view->setProperty("tab", "Transcript");
    view->setProperty("findOpen", true);
    EXPECT_TRUE(visible("notePlayerBar"));
    EXPECT_TRUE(visible("findBar"));
    // Both matches are in the second turn, in "Then" and in "the", so the search ignores case and
    // finds parts of words.
    page->editFind("the");
    EXPECT_TRUE(shows("1 of 2"));
    // 4300 ms is 100 ms into the second turn, index 1, and reads as 0:04.
    page->play(4'300);
    ASSERT_TRUE(waitUntil([&] { return page->transcript()->currentTurn() == 1; }));
    EXPECT_TRUE(shows("0:04"));
    shoot("transcript-find-playing");

    // The host's find focus puts the keyboard in the field; Escape there
    // closes the bar and empties the query, and the host hears of both.
    view->setProperty("find", "the"); // as the host keeps it
    // The spies start only now, after the bar was opened and the query set, so they hear nothing
    // but what Escape causes.
    QSignalSpy closed(view.get(), SIGNAL(findOpenEdited(bool)));
    QSignalSpy emptied(view.get(), SIGNAL(findEdited(QString)));
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The key goes to whatever has the focus, and an item has active focus only in an active
    // window. Hence the order: window, field, then Escape.
    view->setProperty("findFocus", true);
    ASSERT_TRUE(waitUntil([&] { return find("findField")->hasActiveFocus(); }));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(page->findOpen());
    EXPECT_TRUE(page->find().isEmpty());
    // Only the last value of each signal is checked, so a signal sent more than once does no harm,
    // but at least one must come.
    ASSERT_FALSE(closed.isEmpty());
    EXPECT_FALSE(closed.last().at(0).toBool());
    ASSERT_FALSE(emptied.isEmpty());
    EXPECT_TRUE(emptied.last().at(0).toString().isEmpty());
}

TEST_F(NoteDetailRender, FindBarStaysInViewWhileAMatchFarDownIsCentred)
{
    // Eighty turns are far more than 760 units of height can hold, so reaching number 72 takes a
    // real scroll.
    QJsonArray turns;
    for (int i = 0; i < 80; ++i)
        turns.append(QJsonObject{{"speaker", i % 2 ? "You" : "A"},
                                 {"text", QStringLiteral("Point number %1 of the review.").arg(i)},
                                 {"start", i * 3000}});
    load({noteJson("r2", "ready", QDateTime::currentMSecsSinceEpoch(), kMeta)});
    open("r2",
         noteJson("r2", "ready", QDateTime::currentMSecsSinceEpoch(),
                  {{"audioKey", "a.m4a"}, {"transcriptJson", QJsonObject{{"utterances", turns}}}}),
         1100);
    view->setProperty("tab", "Transcript");
    view->setProperty("findOpen", true);
    QQuickItem *bar = find("findBar");
    ASSERT_TRUE(bar);
    // The bar must first be seen well below the top; otherwise finding it at 8 later would not
    // show that it moved there and stuck.
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible() && bar->y() > 100; })); // in its row, under the tabs
    // Just one turn has these words, hence "1 of 1" below. A shorter "number 7" would match 7 and
    // 70 to 79 as well.
    page->editFind("number 72 ");
    // The match's turn comes to the middle; the bar stays at the top.
    // (The marked turn is drawn as rich text; its unmarked neighbours are
    // looked for.)
    ASSERT_TRUE(waitUntil([&] {
        return shows("Point number 71 of the review.") && shows("Point number 73 of the review.") && bar->y() == 8;
    }));
    EXPECT_TRUE(shows("1 of 1"));
    shoot("transcript-find-pinned");
}

TEST_F(NoteDetailRender, ReadOnly)
{
    load({noteJson("s1", "ready", QDateTime::currentMSecsSinceEpoch(), kMeta)});
    // The note is as complete as the owner's in the other tests; access and ownerName are what
    // make it read-only.
    open("s1", readyNote("s1", {{"access", "shared"}, {"ownerName", "Grace Hopper"}}), 1100);
    EXPECT_TRUE(shows("Shared by Grace Hopper"));
    EXPECT_FALSE(visible("moreButton"));
    EXPECT_FALSE(visible("dockedAsk"));
    shoot("read-only");
}

TEST_F(NoteDetailRender, RenamingAndDialogUnderConfirmation)
{
    load({noteJson("r1", "ready", QDateTime::currentMSecsSinceEpoch(), kMeta)});
    // The privacy line needs both halves: the note's own workspaceVisible and access, and the
    // host's word, set next, that there is a workspace at all.
    open("r1", readyNote("r1", {{"workspaceVisible", false}, {"access", "owner"}}), 1100);
    view->setProperty("inWorkspace", true);
    view->setProperty("workspaceName", "Difference Engines");
    EXPECT_TRUE(shows("Private to you"));
    view->setProperty("renaming", true);
    EXPECT_TRUE(visible("noteTitleField"));
    ASSERT_TRUE(find("noteTitleField"));
    // The field opens with the present title filled in, ready to be edited, not empty.
    EXPECT_EQ(find("noteTitleField")->property("text").toString(), "Note r1");
    shoot("renaming");
    view->setProperty("renaming", false);

    // The confirmation is asked for while the share dialog is open. Both texts must be found
    // below, so the question must not replace the dialog under it.
    page->sheets()->open("share");
    page->header()->changeVisibility(true);
    EXPECT_TRUE(view->property("dialogOpen").toBool() || page->sheets()->dialogOpen());
    EXPECT_TRUE(shows("Share note"));
    EXPECT_TRUE(shows("Make this a workspace note?"));
    shoot("dialog-under-confirmation");
}
