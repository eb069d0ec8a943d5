// The Ask page's decisions as tables, its model on a fake clock over the
// stand-in's chat, and the page itself drawn offscreen.

#include "AskStoreFixture.h"
#include "Features/Ask/AskPageHost.h"
#include "Features/Ask/AskPageRules.h"
#include "Features/Ask/AskViews.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/SimClipboard.h"
#include "Platform/UserDefaults.h"
#include "Support/Animations.h"
#include "Support/ModalKeys.h"
#include "Support/ModelRoles.h"
#include "Support/QmlLoadCheck.h"
#include "Support/RunTask.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cstdio>

namespace Velto::Testing {
namespace {

using namespace AskPageRules;

// Builds a finished turn to order: sources named n0, n1 and so on, links numbered from 0, and one
// action for each status given. Every action gets a fresh UUID so that two with the same status
// stay distinct. The turn's own id is left to AskTurn's default, and the cases on the followed
// turn compare those ids.
AskTurn turnWith(int sources, int links, QList<AskAction::Status> actions = {})
{
    AskTurn t;
    t.question = "q";
    t.state = AskTurn::State::done();
    for (int i = 0; i < sources; ++i)
        t.sources << AskSource{QStringLiteral("n%1").arg(i)};
    for (int i = 0; i < links; ++i)
        t.links << AskLink{"gmail", QString::number(i)};
    for (auto status : actions) {
        AskAction a;
        a.id = QUuid::createUuid().toString();
        a.status = status;
        t.actions << a;
    }
    return t;
}

TEST(AskPageRules, HeaderTitleEvidenceAndTheFollowedTurn)
{
    // An empty optional and a set but blank string are separate inputs here: the first is a
    // missing title, the second an empty one.
    struct Case {
        std::optional<QString> title, noteTitle;
        QString shown;
    };
    // The conversation's own title comes first, then the note's, then "New chat". The last row
    // sets both titles to empty strings and still expects "New chat", so blank counts as missing.
    for (const Case &c : {Case{{}, {}, "New chat"}, Case{{}, "Launch review", "Launch review"},
                          Case{"Pricing", "Launch review", "Pricing"}, Case{"", "", "New chat"}}) {
        AskConversation conversation;
        conversation.title = c.title;
        conversation.noteTitle = c.noteTitle;
        EXPECT_EQ(title(conversation), c.shown);
    }
    EXPECT_EQ(evidenceCount(std::nullopt), 0);
    // Evidence is sources plus links, so 3 + 2 gives 5.
    EXPECT_EQ(evidenceCount(turnWith(3, 2)), 5);

    AskConversation c;
    EXPECT_FALSE(followed(c, std::nullopt));
    // With no pin the last turn is followed, and with a pin the turn of that id. The first turn is
    // pinned below because pinning the last could not be told from the fallback.
    c.turns = {turnWith(1, 0), turnWith(2, 0)};
    EXPECT_EQ(followed(c, std::nullopt)->id, c.turns[1].id);
    EXPECT_EQ(followed(c, c.turns[0].id)->id, c.turns[0].id);
    // A pin to a turn that is gone falls back to the last.
    EXPECT_EQ(followed(c, QUuid::createUuid())->id, c.turns[1].id);
    using S = AskAction::Status;
    // Two of the four statuses are pending; done and failed actions are not counted.
    EXPECT_EQ(pendingActions(turnWith(0, 0, {S::pending, S::done, S::pending, S::failed})), 2);
}

TEST(AskPageRules, LeadBlockPlaceholderFilesFooterAndRecipes)
{
    AskConversation c;
    EXPECT_EQ(lead(c), "empty");
    EXPECT_TRUE(emptyNoteTitle(c).isNull());
    c.loadError = "Could not open this conversation.";
    EXPECT_EQ(lead(c), "error");
    c.loading = true; // loading wins over the error and the empty state
    EXPECT_EQ(lead(c), "loading");
    // The reset drops the loading flag and the error as well, so the next check sees the effect of
    // the turns alone.
    c = {};
    c.turns = {turnWith(0, 0)};
    EXPECT_EQ(lead(c), "");
    // The note title is null without a note id, has a stock wording when the note has an id but no
    // title, and is the note's own title otherwise. The turn set above is still there, so this
    // value does not depend on the conversation being empty.
    c.noteID = "n1";
    EXPECT_EQ(emptyNoteTitle(c).toString(), "Ask this note");
    c.noteTitle = "Launch review";
    EXPECT_EQ(emptyNoteTitle(c).toString(), "Launch review");

    // Here files means a file already in the conversation, while uploads are those still waiting
    // in the composer.
    struct Case {
        bool note, turns, files;
        QList<AskUpload::State> uploads;
        QString placeholder;
    };
    const QString files = "Ask anything about your files or your notes";
    using U = AskUpload::State;
    // The rows fix the order of precedence: readable files win over a note, a note wins over the
    // follow-up wording, and the plain wording is left for an empty general chat. An upload counts
    // as a file once it is ready; the fourth row has one uploading and one failed and keeps the
    // note's wording.
    for (const Case &k : {
             Case{false, false, false, {}, "Ask anything about your notes"},
             Case{false, true, false, {}, "Ask a follow-up"},
             Case{true, true, false, {}, "Ask anything about this note"},
             Case{true, false, false, {U::uploading(), U::failed("x")}, "Ask anything about this note"},
             Case{true, false, false, {U::ready()}, files},
             Case{false, true, true, {}, files},
         }) {
        AskConversation conversation;
        if (k.note)
            conversation.noteID = "n1";
        if (k.turns)
            conversation.turns = {turnWith(0, 0)};
        if (k.files)
            conversation.files = {AskFile{"a1", "a.pdf"}};
        QList<AskUpload> pending;
        for (const auto &state : k.uploads) {
            AskUpload u;
            u.state = state;
            pending << u;
        }
        EXPECT_EQ(placeholder(conversation, pending), k.placeholder) << k.placeholder.toStdString();
    }

    EXPECT_EQ(fileLine({}), "");
    // A single file is named in the line. From two on the line gives a count and the names move to
    // the tip, one to a row.
    EXPECT_EQ(fileLine({AskFile{"a", "plan.pdf"}}), "Reading plan.pdf");
    const QList<AskFile> two{AskFile{"a", "plan.pdf"}, AskFile{"b", "notes.md"}};
    EXPECT_EQ(fileLine(two), "Reading 2 files in this conversation");
    EXPECT_EQ(fileTip(two), "plan.pdf\nnotes.md");

    AskConversation general;
    EXPECT_EQ(footer(general), "Velto answers only from your notes. Every claim links to the note it came from.");
    AskConversation note;
    note.noteID = "n1";
    EXPECT_EQ(footer(note), "Answers come only from this note. Replies can be imperfect.");

    // The toggle's number is what stays hidden: 9 recipes less the 4 shown gives "More (5)". The
    // short list has to start with the same recipe as the full one.
    EXPECT_EQ(recipes(false).size(), 4);
    EXPECT_EQ(recipesToggle(false), "More (5)");
    EXPECT_EQ(recipes(true).size(), 9);
    EXPECT_EQ(recipesToggle(true), "Show less");
    EXPECT_EQ(recipes(false)[0].prompt, AskRecipe::all()[0].prompt);
    // Of these four calls just one is true: a note's conversation that is not loading, with false
    // as the second argument. Changing any one of the three hides the recipes.
    EXPECT_FALSE(recipesShown(general, false));
    EXPECT_TRUE(recipesShown(note, false));
    EXPECT_FALSE(recipesShown(note, true));
    note.loading = true;
    EXPECT_FALSE(recipesShown(note, false));
}

TEST(AskPageRules, PinnedUnderNinetySixPointsAndWideFromNineHundred)
{
    struct Case {
        double content, y, height;
        bool pinned;
    };
    // What counts is the distance left below the view, content - y - height, and it must be under
    // 96. The second row leaves 1000 - 504.5 - 400 = 95.5 and is pinned; the third leaves exactly
    // 96 and is not. The last leaves -100, since content shorter than the view is at its end by
    // nature.
    for (const Case &c : {Case{1000, 600, 400, true}, Case{1000, 504.5, 400, true}, Case{1000, 504, 400, false},
                          Case{1000, 0, 400, false}, Case{300, 0, 400, true}})
        EXPECT_EQ(pinned(c.content, c.y, c.height), c.pinned) << c.y;
    // The limit itself belongs to the wide layout, so 900 is wide and anything just below it is
    // narrow.
    EXPECT_TRUE(wide(900));
    EXPECT_FALSE(wide(899.5));
}

TEST(AskPageRules, TheColumnsContentMomentsAndTasks)
{
    struct Case {
        NoteStatus status;
        QString content;
    };
    // Ready and failed have contents of their own. The other statuses tried, unknown among them,
    // show as processing, so a status not yet known does not open the chat early.
    for (const Case &c :
         {Case{NoteStatus::ready, "chat"}, Case{NoteStatus::failed, "failed"}, Case{NoteStatus::unknown, "processing"},
          Case{NoteStatus::transcribing, "processing"}, Case{NoteStatus::uploading, "processing"}})
        EXPECT_EQ(columnContent(c.status), c.content);
    EXPECT_EQ(columnPlaceholder("processing")["title"].toString(), "Still processing this meeting");
    EXPECT_EQ(columnPlaceholder("failed")["title"].toString(), "This note didn't finish processing");
    // An empty map tells that there is no placeholder to draw, because the chat takes the column.
    EXPECT_TRUE(columnPlaceholder("chat").isEmpty());

    // The source belongs to the note being shown, so it needs no title and offers to play. With no
    // time set the moment is -1, which cannot be mistaken for a moment at 0.
    AskSource here{"n1"};
    here.index = 2;
    QVariantMap look = momentLook(here, "n1");
    EXPECT_EQ(look["clock"].toString(), "This note");
    EXPECT_EQ(look["tooltip"].toString(), "Play from here");
    EXPECT_EQ(look["title"].toString(), "");
    EXPECT_EQ(look["index"].toString(), "2");
    EXPECT_EQ(look["moment"].toDouble(), -1);

    // The same lookup for a source from another note: the title has a fallback, the clock stays
    // empty without a time, and the tooltip offers to open that note until a snippet replaces it.
    AskSource other{"n2"};
    look = momentLook(other, "n1");
    EXPECT_EQ(look["title"].toString(), "A note");
    EXPECT_EQ(look["clock"].toString(), "");
    EXPECT_EQ(look["tooltip"].toString(), "Open the note at this moment");
    other.snippet = "We ship Friday";
    other.atMs = 3'600'000;
    // One millisecond short of a minute shows as 0:59, so the clock cuts off the rest instead of
    // rounding up.
    other.startMs = 59'999;
    look = momentLook(other, "n1");
    EXPECT_EQ(look["clock"].toString(), "0:59"); // the start wins over the point in time
    EXPECT_EQ(look["tooltip"].toString(), "\"We ship Friday\"");
    other.startMs.reset();
    EXPECT_EQ(momentLook(other, "n1")["clock"].toString(), "1:00:00");
    // A negative time is held at zero, so the clock never receives a minus sign from bad data.
    other.atMs = -5000;
    EXPECT_EQ(momentLook(other, "n1")["clock"].toString(), "0:00");

    struct Play {
        QString player;
        bool playing;
        qint64 position;
        bool shown;
    };
    // The moment starts at 10'000. It shows as playing from 500 ms before that, 9'500 included, up
    // to but not including 20 seconds after it, 30'000. The player must also hold this same note
    // and be running; the last three rows each break one of those conditions inside the window.
    for (const Play &p : {Play{"n1", true, 9'500, true}, Play{"n1", true, 9'499, false}, Play{"n1", true, 29'999, true},
                          Play{"n1", true, 30'000, false}, Play{"n1", false, 12'000, false},
                          Play{"n2", true, 12'000, false}, Play{"", true, 12'000, false}})
        EXPECT_EQ(momentPlaying(p.player, p.playing, p.position, "n1", 10'000), p.shown) << p.position;
    // Without a start there is no window, even at position 0, where a missing start read as zero
    // would match.
    EXPECT_FALSE(momentPlaying("n1", true, 0, "n1", std::nullopt));

    AskTask task;
    task.text = "Send the deck";
    task.status = "Done"; // only "done" exactly is done
    // A blank assignee is left out together with its separator, so the line reads "Friday" with no
    // dot before it. Once both parts are set they are joined by the middle dot.
    task.assignee = "";
    task.dueHint = "Friday";
    QVariantMap t = taskLook(task);
    EXPECT_FALSE(t["done"].toBool());
    EXPECT_EQ(t["tip"].toString(), "Mark done");
    EXPECT_EQ(t["meta"].toString(), "Friday");
    task.status = "done";
    task.assignee = "Ada";
    t = taskLook(task);
    EXPECT_TRUE(t["done"].toBool());
    EXPECT_EQ(t["tip"].toString(), "Mark open");
    EXPECT_EQ(t["meta"].toString(), "Ada \u00b7 Friday");
}

// ---- the page's model over the stand-in, on a fake clock ----

class AskPageModel : public AskStoreTest {
protected:
    // With no pause between chunks the answers come as fast as they can. Tests that must look at
    // the page in the middle of an answer raise the value again.
    void SetUp() override
    {
        AskStoreTest::SetUp();
        chat->chunkMs = 0;
    }
    // The host gets plain pointers to the store, clock, clipboard and defaults, so they must
    // outlive it. Tests therefore declare the store before the host, and locals are destroyed in
    // reverse order. Two hosts made in one test share the same defaults, which is how a saved flag
    // is seen by a fresh page.
    std::unique_ptr<AskPageHost> make(AskStore &store)
    {
        AskPageHost::Deps deps;
        deps.store = &store;
        deps.kit = {&clock, &clipboard, nullptr};
        deps.defaults = &defaults;
        deps.webBase = server.baseUrl();
        return std::make_unique<AskPageHost>(deps);
    }
    // The directory must stay declared before the defaults: members are built in this order, and
    // the defaults' initializer asks the directory for its path.
    QTemporaryDir dir;
    Platform::UserDefaults defaults{dir.filePath("defaults.json")};
    Platform::Sim::FakeClock clock;
    Platform::Sim::SimClipboard clipboard;
};

TEST_F(AskPageModel, WideOrNarrowKeepsItsOwnDeskFlagAndOnlyTheWideOnePersists)
{
    AskStore store(api());
    auto host = make(store);
    EXPECT_TRUE(host->wide()); // laid out as wide before its first measurement
    EXPECT_TRUE(host->deskShown());
    host->toggleDesk(); // Alt+S
    EXPECT_FALSE(host->deskShown());
    EXPECT_TRUE(defaults.boolValue("askDeskCollapsed"));
    // One point under the limit makes the page narrow. The desk is hidden there because the narrow
    // flag starts that way, not because the wide one was collapsed: the next toggle opens it and
    // leaves the saved value alone.
    host->setWidth(899);
    EXPECT_FALSE(host->wide());
    EXPECT_FALSE(host->deskShown());
    host->toggleDesk();
    EXPECT_TRUE(host->deskShown());
    EXPECT_TRUE(defaults.boolValue("askDeskCollapsed")); // narrow persists nothing
    // Back at 900 the wide flag applies again. It is still collapsed, although the narrow desk was
    // opened in between.
    host->setWidth(900);
    EXPECT_FALSE(host->deskShown());
    // A fresh page reads the saved flag.
    auto again = make(store);
    EXPECT_FALSE(again->deskShown());
    // This page has not been measured, so it counts as wide and opening its desk writes the saved
    // flag back to false.
    again->openDesk();
    EXPECT_FALSE(defaults.boolValue("askDeskCollapsed"));
}

TEST_F(AskPageModel, CitationsPointTheDeskAndTheReactionsFollowTheConversation)
{
    AskStore store(api());
    auto host = make(store);
    QSignalSpy scrolls(host.get(), &AskPageHost::scrollToEnd);
    host->setWidth(800);
    // The count is read before the send and handed to answered. Read later, it could already
    // include a load that the send itself set off.
    int loads = listLoads();
    store.send("What did we decide about pricing?");
    ASSERT_TRUE(answered(store, "page", loads));
    loads = listLoads();
    store.send("Who owns the deck?");
    ASSERT_TRUE(answered(store, "page", loads));
    const AskConversation page = store.page();
    ASSERT_EQ(page.turns.size(), 2);
    EXPECT_GE(scrolls.size(), 2); // each new turn scrolled to the end, animated
    EXPECT_TRUE(scrolls.first()[0].toBool());
    EXPECT_EQ(host->title(), page.title.value_or("New chat"));

    // A citation in an earlier turn pins the desk there; in the newest it follows.
    host->cite(1, page.turns[0].id.toString());
    EXPECT_EQ(host->followedId(), page.turns[0].id.toString());
    EXPECT_EQ(host->focus(), 1);
    EXPECT_EQ(host->desk()->tab(), "Sources");
    EXPECT_TRUE(host->deskShown()); // floating over the narrow page
    // The desk is moved to another tab first. It was already on Sources after the citation, so
    // without this step the check below would prove nothing.
    host->desk()->setTab("People");
    host->showSources(page.turns[1].id.toString());
    EXPECT_EQ(host->followedId(), page.turns[1].id.toString());
    // Asking for a turn's sources as a whole lights no card, unlike a citation, so the focus goes
    // back to -1.
    EXPECT_EQ(host->focus(), -1);
    EXPECT_EQ(host->desk()->tab(), "Sources");
    // Pins the desk to the older turn again, so that the next question has a pin to release.
    host->cite(2, page.turns[0].id.toString());

    // A new turn: the desk follows the newest again with nothing lit.
    loads = listLoads();
    host->composer()->setText("Email the open tasks, the doc link and post on slack");
    host->send();
    EXPECT_TRUE(host->composer()->text().isEmpty());
    ASSERT_TRUE(answered(store, "page", loads));
    EXPECT_EQ(host->followedId(), store.page().turns.last().id.toString());
    // Its first proposed actions switched the desk to Tasks and opened it.
    EXPECT_EQ(host->desk()->tab(), "Tasks");
    EXPECT_TRUE(host->deskShown());
    // Leaves the Tasks tab by hand, so that a second switch to it would be noticed when the
    // pending count changes.
    host->desk()->setTab("Sources");
    host->desk()->dismiss("act_doc"); // 3 -> 2 pending: no reaction
    EXPECT_EQ(host->desk()->tab(), "Sources");

    // A new thread id closes the sheet; the header's New clears the draft.
    host->toggleThreads();
    EXPECT_TRUE(host->threadsOpen());
    host->composer()->setText("draft");
    host->newChat();
    EXPECT_FALSE(host->threadsOpen());
    EXPECT_TRUE(host->composer()->text().isEmpty());
    EXPECT_EQ(host->title(), "New chat");
    EXPECT_FALSE(host->jumpShown());
}

TEST_F(AskPageModel, RefusedSendsKeepTheDraftAndTheFollowLoopRunsOnlyWhileAnswering)
{
    AskStore store(api());
    auto host = make(store);
    // A draft of nothing but white space is refused. It stays exactly as typed and no turn is
    // added.
    host->composer()->setText("  \n ");
    host->send();
    EXPECT_EQ(host->composer()->text(), "  \n ");
    EXPECT_TRUE(store.page().turns.isEmpty());

    // The pause between chunks keeps the answer under way during the steps below. It does not run
    // on the fake clock: the answer later completes with no further advance.
    chat->chunkMs = 40;
    host->appear();
    QSignalSpy scrolls(host.get(), &AskPageHost::scrollToEnd);
    host->composer()->setText("  Who owns the deck?\n");
    const int loads = listLoads();
    host->send();
    // Checked without waiting, because send adds the turn before it returns. The question is
    // stored trimmed, though the draft had spaces before it and a line break after.
    ASSERT_EQ(store.page().turns.size(), 1);
    EXPECT_EQ(store.page().turns[0].question, "Who owns the deck?");
    // While it answers, a second send is refused and keeps its draft.
    host->composer()->setText("And the budget?");
    host->send();
    EXPECT_EQ(host->composer()->text(), "And the budget?");
    // The loop scrolls without animation every 120 ms while pinned.
    scrolls.clear();
    clock.advance(std::chrono::milliseconds(120));
    ASSERT_TRUE(waitUntil([&] { return !scrolls.isEmpty(); }));
    EXPECT_FALSE(scrolls.last()[0].toBool());
    // Scrolled up 96 points or more: nothing follows.
    host->track(2000, 1000, 400);
    EXPECT_FALSE(host->pinned());
    EXPECT_TRUE(host->jumpShown());
    scrolls.clear();
    // Two full periods pass and the queued events are run, so a loop that still scrolled would
    // have had its chance to do so.
    clock.advance(std::chrono::milliseconds(240));
    QCoreApplication::processEvents();
    EXPECT_TRUE(scrolls.isEmpty());
    host->jump();
    EXPECT_TRUE(host->pinned());
    // Exactly one scroll can be expected because the clock has not moved since the jump: the loop
    // is asleep and cannot add its own. This one is animated, as the user asked for it.
    ASSERT_EQ(scrolls.size(), 1);
    EXPECT_TRUE(scrolls[0][0].toBool());
    ASSERT_TRUE(answered(store, "page", loads));
    // The loop sleeps between rounds and finds that the answer is complete when it wakes, so it
    // needs one more period before no sleep is left pending.
    clock.advance(std::chrono::milliseconds(120));
    EXPECT_EQ(clock.pendingSleeps(), 0); // the loop ended with the answer
    host->disappear();
}

TEST_F(AskPageModel, DropsAttachOneByOneAndTheNoticeGoesAfterFourSeconds)
{
    AskStore store(api());
    auto host = make(store);
    host->appear();
    QTemporaryDir files;
    QList<QUrl> urls;
    for (const char *name : {"a.md", "b.csv", "c.exe"}) {
        // Declared inside the loop so that each file is closed, and its text written out, before
        // the drop reads it.
        QFile f(files.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("hello");
        urls << QUrl::fromLocalFile(f.fileName());
    }
    host->setDropping(true);
    // The drop is accepted as a whole although the third file is refused. The two readable files
    // become pending, and the refused one leaves nothing but the notice.
    EXPECT_TRUE(host->drop(urls));
    EXPECT_FALSE(host->dropping());
    EXPECT_EQ(store.pending().size(), 2);
    EXPECT_EQ(host->notice(), "We can't read that file type. Try a PDF, Word (.docx), text, Markdown, or CSV.");
    // At 3900 ms the notice must still stand, and the events are run so that an early removal
    // would show. The next 100 ms complete the four seconds.
    clock.advance(std::chrono::milliseconds(3900));
    QCoreApplication::processEvents();
    EXPECT_FALSE(host->notice().isEmpty());
    clock.advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(waitUntil([&] { return host->notice().isEmpty(); }));
    // An upload changes the placeholder once it is ready, so the uploads have to finish before the
    // wording is compared.
    ASSERT_TRUE(waitUntil([&] { return !store.uploading(); }));
    EXPECT_EQ(host->placeholder(), "Ask anything about your files or your notes");
    host->disappear();
}

TEST_F(AskPageModel, TheDeleteConfirmationClosesBeforeTheStoreDeletes)
{
    chat->seedDemo(QDateTime::currentDateTimeUtc());
    AskStore store(api());
    auto host = make(store);
    runTask(store.loadThreads());
    ASSERT_FALSE(store.threads().isEmpty());
    // A copy, because the store's list may change once the thread is deleted while its id and
    // title are still needed.
    const ChatThreadSummary thread = store.threads().first();
    host->toggleThreads();
    host->askDelete(thread);
    EXPECT_TRUE(host->deleting());
    EXPECT_EQ(host->deleteAsk()["line"].toString(),
              "\u201C" + thread.title + "\u201D and everything in it will be removed. This can't be undone.");
    // Cancelling closes the question alone; the sheet beneath it stays open.
    host->cancelDelete();
    EXPECT_FALSE(host->deleting());
    EXPECT_TRUE(host->threadsOpen());
    host->askDelete(thread);
    host->confirmDelete();
    // Checked at once after confirming, while the request is waited for below: the question must
    // not stay up until the server has replied.
    EXPECT_FALSE(host->deleting());
    ASSERT_TRUE(waitUntil([&] { return !server.requests("DELETE", "/v1/chat/threads/" + thread.id).isEmpty(); }));
}

// Rows added more than a screenful at once have only their last screenful
// due; the rest come by batches, and rows added one at a time are due at once.
TEST(AskTurnsModel, AnOpenedLongConversationHasItsLastScreenfulDueFirst)
{
    // Makes rows for the ids from the first number up to but not including the second. Lists with
    // overlapping ranges share ids, and the shared rows at the front are what the model keeps.
    auto looks = [](int from, int to) {
        QList<QVariantMap> list;
        for (int i = from; i < to; ++i)
            list << QVariantMap{{"id", QStringLiteral("t%1").arg(i)}};
        return list;
    };
    AskTurnsModel model;
    model.setFirstScreen(12);
    model.setLooks(looks(0, 12)); // exactly a screenful: all due
    EXPECT_EQ(model.buildFrom(), 0);
    model.setLooks(looks(100, 300)); // another conversation of 200 turns
    EXPECT_EQ(model.rowCount(), 200);
    // 200 rows less a screenful of 12 leaves 188, the first row that is due now. No id is shared
    // with the list before, so the whole list counts as new.
    EXPECT_EQ(model.buildFrom(), 188);
    model.setLooks(looks(100, 301)); // a question asked meanwhile: due at once
    EXPECT_EQ(model.buildFrom(), 188);
    // Eight more rows become due, counted upwards from the first one already due: 188 - 8 = 180.
    model.buildEarlier(8);
    EXPECT_EQ(model.buildFrom(), 180);
    // The first 20 rows are kept and were not yet due, as 20 lies under 180. The five that follow
    // are fewer than a screenful and so due at once, which puts the boundary at 20.
    model.setLooks(looks(100, 120) + looks(500, 505)); // rows replaced after the 20th
    EXPECT_EQ(model.buildFrom(), 20);
    // A batch larger than what is left stops at 0 and does not go below it.
    model.buildEarlier(50);
    EXPECT_EQ(model.buildFrom(), 0);
    model.setLooks({}); // a new chat
    EXPECT_EQ(model.buildFrom(), 0);
}

// ---- the page drawn offscreen over the stand-in ----

class AskPageView : public AskPageModel {
protected:
    // The page goes first, so that warnings it gives while being destroyed are still among the
    // messages checked. The host is a local of the test and is gone by now, which is why tests
    // that keep drawing to the end release the view themselves.
    void TearDown() override
    {
        view.reset();
        EXPECT_TRUE(messages.isEmpty()) << messages.text().toStdString();
        AskPageModel::TearDown();
    }
    // The messages are watched before the component loads, so load warnings are caught as well.
    // The host is set after the page is created, which means the page's bindings must bear a
    // moment without one. Waiting for an active window matters because key presses and focus
    // depend on it.
    QQuickItem *show(AskPageHost &host, QSize size)
    {
        prepareEngine(engine);
        messages.watch(engine);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Velto/Ask/AskPage.qml")));
        EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
        QObject *made = component.create(engine.rootContext());
        made->setProperty("host", QVariant::fromValue<QObject *>(&host));
        view.reset(qobject_cast<QQuickItem *>(made));
        window.setColor(QColor(24, 24, 28));
        view->setParentItem(window.contentItem());
        resize(size);
        window.show();
        window.requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return view.get();
    }
    // Both need the size: the page is merely parented to the window's content item, and that does
    // not make it follow the window.
    void resize(QSize size)
    {
        window.resize(size);
        view->setSize(size);
    }
    // Looks the item up by its objectName at any depth and gives null when there is none, as with
    // parts not made yet.
    QQuickItem *find(const char *name) { return view->findChild<QQuickItem *>(QString::fromLatin1(name)); }
    // Waits for the animations so that the picture shows a settled page. The asserts return from
    // this helper alone; the calling test goes on after a failure.
    void shoot(const QString &name)
    {
        ASSERT_TRUE(waitForAnimations(&window)) << name.toStdString();
        const QString shots = QCoreApplication::applicationDirPath() + QStringLiteral("/ask-shots");
        QDir().mkpath(shots);
        ASSERT_TRUE(window.grabWindow().save(shots + u'/' + name + QStringLiteral(".png")));
    }
    // The order counts: members are destroyed in reverse, so the view goes before the window, and
    // both before the engine that runs the page's code.
    QQmlEngine engine;
    QmlMessages messages;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> view;
};

TEST_F(AskPageView, AQuestionStreamsACitationOpensTheDeskAndTheSheetAndDropsShow)
{
    chat->seedDemo(QDateTime::currentDateTimeUtc());
    chat->chunkMs = 5;
    AskStore store(api());
    auto host = make(store);
    show(*host, {1200, 800});
    // No test code set this width, so it shows that the page reports its own size to the host.
    EXPECT_EQ(host->width(), 1200);
    shoot("page-empty");

    // A question typed on the page streams into the transcript.
    host->composer()->setText("What did we decide about pricing?");
    const int loads = listLoads();
    host->composer()->submit();
    // Both conditions together catch the answer in mid-stream: some text is there and the store is
    // still asking. The pause of 5 ms for each chunk leaves room to see it.
    ASSERT_TRUE(waitUntil([&] { return store.pageAsking() && !store.page().turns[0].text.isEmpty(); }));
    EXPECT_EQ(find("turnRows")->property("count").toInt(), 1);
    ASSERT_TRUE(answered(store, "page", loads));
    EXPECT_FALSE(find("askEmpty")->isVisible());
    ASSERT_FALSE(store.page().turns[0].sources.isEmpty());

    // A citation opens the desk on its card.
    host->toggleDesk();
    ASSERT_TRUE(waitForAnimations(&window));
    EXPECT_FALSE(find("deskColumn")->isVisible());
    EXPECT_TRUE(find("showDesk")->isVisible());
    host->cite(1, store.page().turns[0].id.toString());
    ASSERT_TRUE(waitForAnimations(&window));
    EXPECT_TRUE(find("deskColumn")->isVisible());
    EXPECT_EQ(find("deskColumn")->width(), 340);
    EXPECT_EQ(host->focus(), 1);
    shoot("page-wide-desk");

    // Narrow: the desk floats at 320 points.
    resize({860, 800});
    ASSERT_TRUE(waitForAnimations(&window));
    // The citation opened the wide desk, yet nothing floats after the resize: the narrow layout
    // has its own flag, still off.
    EXPECT_FALSE(find("deskColumn")->isVisible());
    EXPECT_FALSE(find("deskFloating")->isVisible());
    QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(waitForAnimations(&window));
    EXPECT_TRUE(find("deskFloating")->isVisible());
    EXPECT_EQ(find("deskFloating")->width(), 320);
    shoot("page-narrow-floating");
    // Closes the floating desk again before the page returns to its wide layout.
    QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
    resize({1200, 800});

    // Ctrl+Y opens the sheet; Escape over the delete confirmation is Cancel alone.
    QTest::keyClick(&window, Qt::Key_Y, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return store.threads().size() > 1; }));
    EXPECT_TRUE(host->threadsOpen());
    shoot("page-sheet");
    // New chat's keys show whole: inside its capsule, clear of its label,
    // with the sheet inside the window.
    QQuickItem *newChat = find("newChatButton");
    QQuickItem *keys = find("newChatKeys");
    QQuickItem *label = find("newChatLabel");
    ASSERT_TRUE(newChat && keys && label);
    const QRectF capsule = newChat->mapRectToScene(newChat->boundingRect());
    // Uses the implicit size, the room the text would like to have. The actual size could have
    // been squeezed to fit and would hide a label that is cut off.
    const QRectF keysAt = keys->mapRectToScene(QRectF(0, 0, keys->implicitWidth(), keys->implicitHeight()));
    EXPECT_EQ(keys->property("text").toString(), "Ctrl+Shift+O");
    // A quarter of the height is taken off at each end, so the keys have to keep clear of the
    // capsule's ends and not just lie within its rectangle.
    EXPECT_TRUE(capsule.adjusted(capsule.height() / 4, 0, -capsule.height() / 4, 0).contains(keysAt));
    EXPECT_LT(label->mapRectToScene(label->boundingRect()).right() + 8, keysAt.left());
    QQuickItem *sheet = find("threadsSheet");
    EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(window.size())).contains(sheet->mapRectToScene(sheet->boundingRect())));
    host->askDelete(store.threads().first());
    shoot("page-delete-confirmation");
    // The question keeps the keyboard; Return on its opening focus cancels.
    QQuickItem *question = find("deleteConversation");
    ASSERT_TRUE(waitUntil([&] { return inside(window.activeFocusItem(), question); }))
        << describe(window.activeFocusItem());
    // Tab must go round the question's two stops without leaving for the sheet behind it.
    EXPECT_EQ(expectTabStaysInside(&window, question), 2);
    ASSERT_TRUE(tabTo(&window, question, QStringLiteral("cancelButton")));
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !host->deleting(); }));
    EXPECT_TRUE(host->threadsOpen());
    // No request may have gone out for the thread that was asked about; a closed question alone
    // would not tell cancelling from deleting.
    EXPECT_TRUE(server.requests("DELETE", "/v1/chat/threads/" + store.threads().first().id).isEmpty());
    host->askDelete(store.threads().first());
    ASSERT_TRUE(waitUntil([&] { return inside(window.activeFocusItem(), question); }));
    QTest::keyClick(&window, Qt::Key_Escape);
    ASSERT_TRUE(waitForAnimations(&window));
    EXPECT_FALSE(host->deleting());
    EXPECT_TRUE(host->threadsOpen());
    EXPECT_TRUE(server.requests("DELETE", "/v1/chat/threads/" + store.threads().first().id).isEmpty());
    // The first Escape was used up by the question, so it takes a second one to close the sheet.
    QTest::keyClick(&window, Qt::Key_Escape);
    ASSERT_TRUE(waitForAnimations(&window));
    EXPECT_FALSE(host->threadsOpen());

    // A saved conversation opens from the sheet.
    host->toggleThreads();
    const ChatThreadSummary saved = store.threads().last();
    host->conversations()->pick(saved.id);
    EXPECT_FALSE(host->threadsOpen());
    // Both halves are needed: a page that has not begun to load is not loading either, so the
    // thread id has to match too.
    ASSERT_TRUE(waitUntil([&] { return !store.page().loading && store.page().threadID == saved.id; }));
    ASSERT_TRUE(waitForAnimations(&window));
    EXPECT_EQ(find("turnRows")->property("count").toInt(), store.page().turns.size());

    // A dropped file becomes a chip; the hint shows while a drag is over the page.
    QTemporaryDir files;
    QFile f(files.filePath("plan.md"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("# Plan");
    // The file object lives on to the end of the test, so it is closed by hand; otherwise the
    // upload could read it before the text is written out.
    f.close();
    host->setDropping(true);
    shoot("page-drop-hint");
    QVariant accepted;
    // Calls the page's own drop function directly in place of a real drag. The result comes back
    // as a QVariant, as untyped QML functions return one.
    QMetaObject::invokeMethod(view.get(), "dropUrls", Q_RETURN_ARG(QVariant, accepted),
                              Q_ARG(QVariant, QVariant::fromValue(QList<QUrl>{QUrl::fromLocalFile(f.fileName())})));
    EXPECT_TRUE(accepted.toBool());
    EXPECT_FALSE(host->dropping());
    ASSERT_EQ(host->composer()->chipsModel()->rowCount(), 1);
    EXPECT_EQ(Testing::role(*host->composer()->chipsModel(), 0, "name").toString(), "plan.md");
    ASSERT_TRUE(waitUntil([&] { return !store.uploading(); }));
    view.reset(); // before the page's model goes
}

// How long a saved conversation of 200 turns takes to open and draw (the
// target is 500 ms); the figure is printed, a speed target is no test's.
// Hover-only buttons of earlier turns are made on the first hover; the room
// of an answer's toolbar is kept meanwhile, so nothing moves when it comes.
TEST_F(AskPageView, AnEarlierTurnMakesItsHoverButtonsOnTheFirstHoverWithoutMoving)
{
    AskStore store(api());
    // Both questions are answered before the page exists, so it opens with one earlier and one
    // latest turn already in place.
    for (const char *question : {"What did we ship?", "And when?"}) {
        const int loads = listLoads();
        store.send(QString::fromLatin1(question));
        ASSERT_TRUE(answered(store, "page", loads));
    }
    auto host = make(store);
    show(*host, {1200, 800});
    ASSERT_TRUE(waitForAnimations(&window));
    QQuickItem *rows = find("turnRows");
    auto turnAt = [&](int i) {
        QQuickItem *turn = nullptr;
        // The repeater's C++ class is private to Qt Quick, so its itemAt is called by name through
        // the meta-object.
        QMetaObject::invokeMethod(rows, "itemAt", Q_RETURN_ARG(QQuickItem *, turn), Q_ARG(int, i));
        return turn;
    };
    QQuickItem *earlier = turnAt(0);
    ASSERT_TRUE(earlier && turnAt(1));
    auto made = [](QQuickItem *turn, const char *name) {
        return turn->findChild<QQuickItem *>(QString::fromLatin1(name)) != nullptr;
    };
    EXPECT_TRUE(made(turnAt(1), "copyAnswer")); // the latest answer's toolbar is there at once
    EXPECT_FALSE(made(earlier, "copyAnswer"));
    EXPECT_FALSE(made(earlier, "questionCopy"));
    // Taken before any hovering, as the measure for the claim that the new buttons move nothing.
    const qreal height = earlier->height();
    const qreal laterY = turnAt(1)->y();

    auto parts = earlier->childItems(); // the question, then the answer (and a hidden divider)
    parts.removeIf([](const QQuickItem *part) { return !part->isVisible(); });
    ASSERT_EQ(parts.size(), 2);
    // Points at the middle of each part, 10 units below its top, question first. The answer comes
    // last, so the pointer ends there, and the toolbar check below relies on that.
    for (QQuickItem *part : parts)
        QTest::mouseMove(&window, part->mapToScene({part->width() / 2, 10}).toPoint());
    ASSERT_TRUE(waitUntil([&] { return made(earlier, "copyAnswer") && made(earlier, "questionCopy"); }));
    ASSERT_TRUE(waitForAnimations(&window));
    EXPECT_EQ(earlier->height(), height);
    EXPECT_EQ(turnAt(1)->y(), laterY);
    // The pointer rests on the answer: its toolbar faded in.
    EXPECT_EQ(earlier->findChild<QQuickItem *>(QStringLiteral("toolbar"))->opacity(), 1.0);
    QQuickItem *copy = earlier->findChild<QQuickItem *>(QStringLiteral("copyAnswer"));
    QMetaObject::invokeMethod(copy, "clicked");
    // The text must be that of the hovered turn, not of the latest. If nothing was copied,
    // value(0) gives a default, so the check fails without a crash.
    EXPECT_EQ(QString::fromUtf8(clipboard.snapshot().flavors.value(0).data), store.page().turns[0].text);
    view.reset();
}

TEST_F(AskPageView, TwoHundredSavedTurnsOpenAndDrawWithTheirTime)
{
    chat->chunkMs = 0;
    AskStore store(api());
    for (int i = 0; i < 200; ++i) {
        const int loads = listLoads();
        store.send(QStringLiteral("Question %1 about the launch?").arg(i));
        ASSERT_TRUE(answered(store, "page", loads));
    }
    // The id is kept before newChat replaces the page. Starting from a new chat makes the opening
    // below a real load and not a page already at hand.
    const QString id = store.page().threadID.value_or(QString());
    ASSERT_FALSE(id.isEmpty());
    store.newChat();
    auto host = make(store);
    show(*host, {1200, 800});
    // The empty page is settled before the timer starts, so its own first drawing is not part of
    // the figure.
    ASSERT_TRUE(waitForAnimations(&window));
    QElapsedTimer timer;
    timer.start();
    store.openThread(id);
    ASSERT_TRUE(waitUntil([&] { return !store.page().loading; }));
    QQuickItem *rows = find("turnRows");
    ASSERT_EQ(rows->property("count").toInt(), 200);
    // Grabbing renders a frame before it returns, so the time measured runs from the request to a
    // drawn page.
    window.grabWindow(); // the first frame: the last turns laid out
    const qint64 ms = timer.elapsed();
    std::printf("[ figure ] 200 saved turns opened and drawn in %lld ms\n", static_cast<long long>(ms));

    // It opens at its end, the earlier turns not yet made.
    QQuickItem *transcript = find("askTranscript");
    // The distance still to scroll below the view, 0 at the very end. It is the same quantity that
    // decides whether the page is pinned.
    auto gap = [&] {
        return transcript->property("contentHeight").toReal() - transcript->property("contentY").toReal()
               - transcript->height();
    };
    auto turnAt = [&](int i) {
        QQuickItem *turn = nullptr;
        QMetaObject::invokeMethod(rows, "itemAt", Q_RETURN_ARG(QQuickItem *, turn), Q_ARG(int, i));
        return turn;
    };
    // The repeater has an item for every turn from the start, so the mere presence of an item
    // tells nothing; one whose content is not made yet has no height.
    auto made = [&](int i) { return turnAt(i)->height() > 0; };
    EXPECT_NEAR(gap(), 0, 1);
    EXPECT_TRUE(host->pinned());
    EXPECT_TRUE(made(199));
    EXPECT_FALSE(made(0));
    // Where the last turn stands in the window before the earlier ones are filled in above it.
    const QPointF lastAt = turnAt(199)->mapToScene({0, 0});

    // The earlier ones come in batches above it, and nothing shown moves.
    // Each batch makes eight turns, which on two busy cores takes a few
    // hundred milliseconds: what is awaited is that every batch comes, not
    // that all of them come within one limit.
    for (int left = host->turns()->buildFrom(); left > 0; left = host->turns()->buildFrom())
        ASSERT_TRUE(waitUntil([&] { return host->turns()->buildFrom() < left; })) << left << " turns not made";
    window.grabWindow();
    for (int i : {0, 100, 199})
        EXPECT_TRUE(made(i)) << i;
    // The turns made above push the content down, so the scroll position has to move by the same
    // amount for the last turn to stay put. Half a unit is allowed for rounding.
    EXPECT_NEAR(turnAt(199)->mapToScene({0, 0}).y(), lastAt.y(), 0.5);
    EXPECT_NEAR(gap(), 0, 1);
    EXPECT_TRUE(host->pinned());
    EXPECT_FALSE(host->jumpShown());
    view.reset(); // before the page's model goes
}

} // namespace
} // namespace Velto::Testing
