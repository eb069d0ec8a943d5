// Pictures of the notes page in its states, rendered offscreen from the
// real page file over a real notes store, to look at in the build folder
// (notes-shots/). Each state must render without a single QML warning.

#include "NotesPageFixture.h"
#include "PageRenderFixture.h"

#include <VeltoQmlPlugins.h>

#include "Features/Notes/NoteDetailPage.h"
#include "Features/Notes/NotePageSheets.h"
#include "Features/Notes/Send/EmailSummary.h"
#include "Features/Notes/Send/SendToJiraDialogState.h"
#include "Features/Notes/Send/SendToPanelState.h"
#include "IntegrationsService.h"
#include "SendingService.h"
#include "Support/ModelRoles.h"

#include <QtQuick/QQuickItem>

using namespace Velto;
using namespace Velto::Testing;

namespace {

// Adds the real QML page to the notes fixture: once the stores and the host exist, the page is
// created on that host, put in the window and given its size. Tests then feed the server or the
// store and drive the page through pageModel.
class NotesPageRender : public PageRender<NotesPageTest> {
protected:
    NotesPageRender() : PageRender({1100, 760}, QStringLiteral("notes-shots")) {}
    void SetUp() override
    {
        PageRender::SetUp();
        // The host is set in the callback that receives the page as it is made. Stopping on a
        // fatal failure keeps the lines below from using a page that was never created.
        ASSERT_NO_FATAL_FAILURE(create("qrc:/qt/qml/Velto/NotesPage/NotesPage.qml", [&](QObject *made) {
            made->setProperty("host", QVariant::fromValue<QObject *>(host.get()));
        }));
        view->setParentItem(window->contentItem());
        view->setSize(window->size());
        // The page brings a model of its own. The fixture's model hangs on the same host but is
        // not the one in the picture, so tests here act on pageModel.
        pageModel = view->property("model").value<NotesPageModel *>();
        ASSERT_TRUE(pageModel);
        window->show();
    }

    NotesPageModel *pageModel = nullptr;
};

// Ages are counted back from the real clock, so the notes stay recent or old in the same way
// whenever the tests run: now, an hour, two days and 40 days ago. Between them they cover ready,
// transcribing and failed, and the last has takeaways but no abstract.
QJsonArray someNotes()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    return {noteJson("a", "ready", now,
                     {{"title", "Weekly planning <b>sync</b>"},
                      {"abstract", "Budget approved; the launch moves to May."},
                      {"openItemsCount", 3},
                      {"meetingPlatform", "zoom"},
                      {"durationMs", 1800000}}),
            noteJson("b", "transcribing", now - 3600000, {{"title", "Design review"}}),
            noteJson("c", "failed", now - 2 * 86400000, {{"title", "Customer call"}}),
            noteJson("d", "ready", now - 40LL * 86400000,
                     {{"summaryBullets", QJsonArray{"Next step, \u2014 send the deck"}}, {"openItemsCount", 1}})};
}

} // namespace

TEST_F(NotesPageRender, Loading)
{
    Reply slow = Reply::json(QJsonObject{{"items", QJsonArray{}}});
    // Three seconds without an answer leave the page in its loading state while the picture is
    // taken; appear() starts the fetch without waiting for it.
    slow.delayMs = 3000;
    server.on("GET", "/v1/notes", slow);
    pageModel->appear();
    shoot("loading");
}

TEST_F(NotesPageRender, FailedAndEmpty)
{
    server.on("GET", "/v1/notes", Reply::json(QJsonObject{{"message", "The notes service is resting."}}, 500));
    // Nothing has been listed yet, which matters: the error block shows only while the list is
    // empty.
    runTask(store->refresh());
    ASSERT_FALSE(store->error().isEmpty());
    shoot("failed");

    // A refresh that succeeds with no items must clear the earlier error, or the empty state would
    // stay hidden behind the failed one.
    load({});
    ASSERT_TRUE(store->error().isEmpty());
    shoot("empty");
}

TEST_F(NotesPageRender, SectionsSearchAndNoMatch)
{
    load(someNotes());
    shoot("sections");
    // Note words are shown as they are: a title with markup is plain text.
    int marked = 0;
    // A std::function, since the walk calls itself by name for each child. It goes through
    // childItems(), the tree of what is drawn, and so also reaches the cards that a view creates
    // for its rows.
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (item->inherits("QQuickText") && item->property("text").toString().contains(QStringLiteral("<b>"))) {
            ++marked;
            EXPECT_EQ(item->property("textFormat").toInt(), 0 /* Text.PlainText */);
        }
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(view.get());
    // Without at least one marked text the check inside the walk would pass by never running.
    EXPECT_GE(marked, 1);
    pageModel->setQuery("planning");
    shoot("searching");
    pageModel->setQuery("nothing like this");
    shoot("no-match");
}

// Scrolled down, the page's title, subtitle and search field go up with
// the cards: nothing of the header is drawn over a card.
TEST_F(NotesPageRender, TheHeaderScrollsAwayWithTheCards)
{
    QJsonArray many;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Thirty notes an hour apart reach 29 hours back, so the list crosses midnight and has more
    // than one date section.
    for (int i = 0; i < 30; ++i)
        many.append(noteJson(QStringLiteral("n%1").arg(i), "ready", now - i * 3600000LL,
                             {{"title", QStringLiteral("Meeting %1").arg(i)}}));
    load(many);
    auto *grid = view->findChild<QQuickItem *>(QStringLiteral("notesGrid"));
    ASSERT_TRUE(grid);
    // The layout may not be finished yet. Waiting until the content is over 400 taller than the
    // view leaves room for the scroll by 300 below.
    ASSERT_TRUE(waitUntil([&] { return grid->property("contentHeight").toReal() > grid->height() + 400; }));
    // Counted from the present contentY, because the content of a Qt Quick view need not start at
    // 0.
    grid->setProperty("contentY", grid->property("contentY").toReal() + 300);
    shoot("scrolled");
    // Header parts and cards may sit under different parents, so their rectangles are compared in
    // scene coordinates.
    const auto sceneRect = [](QQuickItem *item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    };
    QList<QQuickItem *> header;
    QList<QRectF> cards;
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        // A hidden item hides its children too, so the whole branch can be skipped.
        if (!item->isVisible())
            return;
        if (item->objectName() == u"noteCard")
            cards << sceneRect(item);
        const QString text = item->property("text").toString();
        if ((item->inherits("QQuickText") && (text == u"Notes" || text.startsWith(u"Every conversation")))
            || item->objectName() == u"notesSearch")
            header << item;
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(view.get());
    // Both lists must have something in them, or the overlap loop below would prove nothing.
    ASSERT_FALSE(cards.isEmpty());
    ASSERT_FALSE(header.isEmpty());
    const QRectF page(QPointF(0, 0), QSizeF(window->size()));
    for (QQuickItem *part : std::as_const(header)) {
        const QRectF at = sceneRect(part);
        // A part scrolled wholly out of the window cannot be seen over a card.
        if (!at.intersects(page))
            continue;
        for (const QRectF &card : std::as_const(cards))
            EXPECT_FALSE(card.intersects(at))
                << part->property("text").toString().toStdString() << " drawn over a card at y " << card.y();
    }
}

TEST_F(NotesPageRender, UploadingAndFailedLocalRows)
{
    load(someNotes());
    // 42 of 100 bytes puts the upload at 42%, and the 754000 ms set below is a length of 12:34.
    UploadItem up = upload("r1", UploadInfo::State::uploading, "Standup", 42, 100);
    up.durationMs = 754000;
    UploadItem failed = upload("r2", UploadInfo::State::failed, "Call in Firefox");
    failed.upload.lastError = QStringLiteral("The server refused the file.");
    uploads->apply({up, failed, upload("r3", UploadInfo::State::waiting, "Voice memo")}, 1);
    shoot("local-rows");
}

TEST_F(NotesPageRender, DeleteConfirmationAndOpenedNote)
{
    load(someNotes());
    detail("a", noteJson("a", "ready"));
    pageModel->show("a");
    // The opened note's ask bar comes up once its detail is in: shoot after.
    ASSERT_TRUE(waitUntil([&] { return store->detail("a").has_value(); }));
    shoot("opened");
    // deleteKey() only asks: the deletion stays pending until it is confirmed, so the picture has
    // the question in it.
    pageModel->deleteKey();
    ASSERT_TRUE(pageModel->deletePending());
    shoot("delete-confirmation");
}

TEST_F(NotesPageRender, TheSavedNoticeSitsOnTheReadingClearOfTheDividerAndTheAskBar)
{
    load(someNotes());
    detail("a", noteJson("a", "ready"));
    pageModel->show("a");
    ASSERT_TRUE(waitUntil([&] { return store->detail("a").has_value(); }));
    // The page's panel in the main window at its least size, 1280×800 and
    // 1600×1000.
    for (const QSize size : {QSize(644, 616), QSize(1024, 776), QSize(1344, 976)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        window->resize(size);
        // The view was sized by hand in SetUp and does not follow the window, so it is resized
        // along with it here.
        view->setSize(size);
        // Each size shows the notice afresh, whatever became of the last one.
        store->setNotice(std::nullopt);
        store->setNotice(QStringLiteral("Saved the note as Markdown"));
        QQuickItem *notice = find("notesErrorLine");
        ASSERT_TRUE(notice);
        ASSERT_TRUE(waitUntil([&] { return notice->isVisible(); }));
        // The rectangle is read only when the notice has stopped moving, otherwise it could be
        // measured halfway to its place.
        ASSERT_TRUE(waitForAnimations(window.get()));
        const QRectF at = notice->mapRectToScene(notice->boundingRect());
        QQuickItem *reading = find("noteReading");
        ASSERT_TRUE(reading);
        const QRectF readingRect = reading->mapRectToScene(reading->boundingRect());
        // Within the reading's width: the docked column's divider runs at its
        // right edge.
        EXPECT_GE(at.left(), readingRect.left());
        EXPECT_LE(at.right(), readingRect.right());
        // A size without a visible ask bar has nothing to overlap.
        if (QQuickItem *bar = find("askBar"); bar && bar->isVisible()) {
            EXPECT_FALSE(at.intersects(bar->mapRectToScene(bar->boundingRect())));
        }
        shoot(QStringLiteral("saved-notice-%1").arg(size.width()));
    }
}

TEST_F(NotesPageRender, AnEmailSentFromTheOpenedNoteSaysSoOnThePageOnceItsDialogCloses)
{
    load(someNotes());
    detail("a", noteJson("a", "ready"));
    // One participant with one suggested address gives the dialog someone to send to without
    // typing.
    server.on("GET", "/v1/notes/a/participants",
              Reply::json(QJsonObject{
                  {"participants", QJsonArray{QJsonObject{{"name", "Grace Hopper"},
                                                          {"suggestedEmails", QJsonArray{"grace@example.com"}}}}}}));
    server.on("POST", "/v1/notes/a/send-summary", Reply::json(QJsonObject{{"sent", 1}}));
    pageModel->show("a");
    ASSERT_TRUE(waitUntil([&] { return store->detail("a").has_value(); }));
    auto *page = view->findChild<NoteDetailPage *>(QStringLiteral("noteDetailPage"));
    ASSERT_TRUE(page);

    page->sheets()->open(QStringLiteral("email"));
    EmailSummaryDialogState *mail = page->sheets()->emailDialog();
    ASSERT_TRUE(mail);
    ASSERT_TRUE(waitUntil([&] { return mail->canSend(); }));
    QQuickItem *dialog = find("emailSheet");
    ASSERT_TRUE(dialog);
    // The fade-in has to finish before the send. Otherwise a dialog not yet shown could pass for
    // one that has closed in the wait further down.
    ASSERT_TRUE(waitUntil([&] { return dialog->opacity() == 1.0; }));
    mail->send();

    // The dialog goes and the page says what happened, on the reading, in
    // the window and over everything else there.
    QQuickItem *notice = find("notesErrorLine");
    ASSERT_TRUE(notice);
    ASSERT_TRUE(waitUntil([&] { return notice->isVisible() && !dialog->isVisible(); }));
    EXPECT_EQ(page->sheets()->sheet(), QString());
    EXPECT_EQ(pageModel->lineText(), "Summary sent to 1 person");
    ASSERT_TRUE(waitForAnimations(window.get()));
    const QRectF at = notice->mapRectToScene(notice->boundingRect());
    EXPECT_FALSE(at.isEmpty());
    EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(window->size())).contains(at));
    // The view fills the window from its top left corner, so a scene point is also a point in the
    // view. childAt() takes the topmost visible child there, which makes this a check that nothing
    // covers the notice.
    EXPECT_TRUE(view->childAt(at.center().x(), at.center().y()) == notice);
    shoot("email-sent-notice");
}

TEST_F(NotesPageRender, ASendToJiraFromTheOpenedNoteSaysSoAndItsReceiptComesFirst)
{
    const auto owner = Standin::bearerOwner("t", QStringLiteral("usr_ada"));
    auto jira = Standin::installIntegrations(server, owner);
    auto sending = Standin::installSending(server, nullptr, jira, owner);
    jira->putConnection(QStringLiteral("usr_ada"), QJsonObject{{"id", "conn_jira"},
                                                               {"provider", "atlassian"},
                                                               {"status", "active"},
                                                               {"accountLabel", "engines.atlassian.net"},
                                                               {"config", QJsonObject{{"jiraProjectKey", "ENG"}}}});
    // Earlier sends for note a, so that the new receipt has something to come before.
    sending->seedDemo(QStringLiteral("a"), QDateTime::currentDateTimeUtc());
    load(someNotes());
    // Three open action items, the number the notice repeats when they are sent.
    detail("a",
           noteJson("a", "ready", 1700000000000,
                    {{"actionItems", QJsonArray{QJsonObject{{"text", "Send the deck"}, {"status", "open"}},
                                                QJsonObject{{"text", "Book the room"}, {"status", "open"}},
                                                QJsonObject{{"text", "Ask for the budget"}, {"status", "open"}}}}}));
    pageModel->show("a");
    ASSERT_TRUE(waitUntil([&] { return store->detail("a").has_value(); }));
    auto *page = view->findChild<NoteDetailPage *>(QStringLiteral("noteDetailPage"));
    ASSERT_TRUE(page);

    // The send-to panel hands over to the Jira dialog, which sends.
    page->sheets()->open(QStringLiteral("send"));
    ASSERT_TRUE(page->sheets()->sendPanel());
    page->sheets()->sendPanel()->chooseJira();
    // The hand-over happens within chooseJira(), so no wait is needed.
    ASSERT_EQ(page->sheets()->sheet(), QStringLiteral("jira"));
    SendToJiraDialogState *dialog = page->sheets()->jiraDialog();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->canSend(); }));
    dialog->send();

    // The dialog gives way to the send-to panel again, with the notice: the
    // send is not left to be found later.
    QQuickItem *notice = find("notesErrorLine");
    ASSERT_TRUE(notice);
    ASSERT_TRUE(waitUntil([&] { return notice->isVisible() && page->sheets()->sheet() == QStringLiteral("send"); }))
        << page->sheets()->sheet().toStdString();
    EXPECT_EQ(pageModel->lineText(), "Sending 3 action items to Jira");
    ASSERT_TRUE(waitForAnimations(window.get()));
    const QRectF at = notice->mapRectToScene(notice->boundingRect());
    EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(window->size())).contains(at));
    EXPECT_TRUE(view->childAt(at.center().x(), at.center().y()) == notice);
    shoot("jira-sent-notice");

    // The panel lists the new send first, above the earlier ones.
    SendToPanelState *panel = page->sheets()->sendPanel();
    ASSERT_TRUE(panel);
    // One row would prove no order: wait until the new send and an earlier one are both in.
    ASSERT_TRUE(waitUntil([&] { return panel->receiptsModel()->rowCount() > 1; }));
    const QVariantMap first = Testing::rowMaps(*panel->receiptsModel(), {"title", "mark"}).first().toMap();
    EXPECT_TRUE(first.value("title").toString().startsWith(QString::fromUtf8("Jira \u00B7 ENG-")))
        << first.value("title").toString().toStdString();
    // The send is still under way, which fits the notice saying Sending and not Sent.
    EXPECT_EQ(first.value("mark"), "busy");
    shoot("jira-sent-receipt");
}
