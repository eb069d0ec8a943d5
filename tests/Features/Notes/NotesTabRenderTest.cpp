// Pictures of the notes tab, rendered offscreen from the real note page over
// a real notes store and the stand-in, to look at in the build folder
// (notes-tab-shots/). Each must render without a single QML warning, and
// each checks what it must show.

#include "NotesTabFixture.h"
#include "PageRenderFixture.h"

#include <VeltoQmlPlugins.h>

#include <QtQuick/QQuickItem>
#include <QtTest/QSignalSpy>

using namespace Velto;
using namespace Velto::Testing;
using Standin::NotesService;

namespace {

class NotesTabRender : public PageRender<NotesTabTest> {
protected:
    NotesTabRender() : PageRender({1100, 900}, QStringLiteral("notes-tab-shots")) {}
    void SetUp() override
    {
        PageRender::SetUp();
        window->show();
    }
    void open(const QString &id)
    {
        ASSERT_NO_FATAL_FAILURE(makeNotePage(id, QSizeF(1100, 900), page));
        ASSERT_TRUE(waitForAnimations(window.get()));
    }
    /// Scrolls the reading column so the row of `kind` is at its top.
    void scrollTo(const QString &kind)
    {
        const int row = int(page->rows()->kinds().indexOf(kind));
        ASSERT_GE(row, 0) << kind.toStdString();
        QQuickItem *list = find("noteReading");
        ASSERT_TRUE(list);
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 0 /* Beginning */));
        ASSERT_TRUE(waitForAnimations(window.get()));
    }
    /// Texts, and section counts (they roll digit by digit).
    bool isText(QQuickItem *item) const override
    {
        return PageRender::isText(item) || item->objectName() == QStringLiteral("sectionCount");
    }

    NoteDetailPage *page = nullptr;
};

} // namespace

TEST_F(NotesTabRender, AFullNote)
{
    seed("note_week", QDate::currentDate());
    recordingOf("rec1", "note_week");
    open("note_week");
    EXPECT_TRUE(shows("AI Summary"));
    EXPECT_TRUE(shows("Everything that has to happen in launch week, and who does it."));
    EXPECT_TRUE(shows("Key takeaways"));
    EXPECT_TRUE(shows("Action items"));
    EXPECT_TRUE(shows("4 open"));
    shoot("full-top");
    scrollTo("decisions");
    EXPECT_TRUE(shows("Check the <i>legal</i> copy")) << "words render as plain text";
    EXPECT_TRUE(shows("Done (2)"));
    shoot("full-bottom");
}

TEST_F(NotesTabRender, AShapedNote)
{
    seed("note_shaped");
    open("note_shaped");
    EXPECT_TRUE(shows("Launch review"));
    EXPECT_TRUE(shows("Next steps")) << "the shape's title for the action items";
    EXPECT_TRUE(shows("What we agreed"));
    // The summary's sections only: the Ask column beside it offers a starter
    // of the same name.
    QQuickItem *reading = find("noteReading");
    ASSERT_TRUE(reading);
    EXPECT_FALSE(showsIn(reading, "Open questions"));
    EXPECT_FALSE(showsIn(reading, "Key takeaways"));
    shoot("shaped");
}

TEST_F(NotesTabRender, ADegradedNote)
{
    seed("note_degraded_full");
    open("note_degraded_full");
    EXPECT_TRUE(shows("Velto could not write notes for this one."));
    EXPECT_TRUE(shows("Open questions"));
    EXPECT_FALSE(shows("Never shown"));
    shoot("degraded");
    // "Read the transcript" turns to the Transcript tab.
    QQuickItem *button = find("bannerTranscript");
    ASSERT_TRUE(button);
    QSignalSpy picked(view.get(), SIGNAL(tabEdited(QString)));
    QMetaObject::invokeMethod(button, "clicked");
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(0).toString(), "Transcript");
}

TEST_F(NotesTabRender, AnEmptyNote)
{
    seed("note_empty");
    open("note_empty");
    EXPECT_TRUE(shows("Nothing worth noting was said."));
    shoot("empty");
}

TEST_F(NotesTabRender, ActionItemsMidUndoAndFailed)
{
    seed("note_week", QDate::currentDate());
    open("note_week");
    scrollTo("actions");
    QQuickItem *before = find("actionItemRow");
    ASSERT_TRUE(before);
    page->actionItems()->toggle(0);
    ASSERT_TRUE(waitForAnimations(window.get()));
    EXPECT_EQ(find("actionItemRow"), before) << "the ticked row keeps its delegate, and so its undo offer";
    ASSERT_TRUE(waitUntil([&] { return store->pendingTasks().isEmpty(); }));
    EXPECT_TRUE(shows("Undo"));
    EXPECT_TRUE(shows("3 open"));
    shoot("actions-mid-undo");

    service->fail(NotesService::Route::task, NotesService::Failure::serverMessage);
    page->actionItems()->toggle(2);
    ASSERT_TRUE(waitUntil([&] { return store->pendingTasks().isEmpty(); }));
    EXPECT_TRUE(shows(QString::fromLatin1(NotesService::serverSentence)));
    EXPECT_TRUE(shows("Try again"));
    shoot("actions-failed");
}
