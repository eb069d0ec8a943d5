// Pictures of summary shapes on the real note page over the stand-in
// (shape-shots/ in this build folder): a saved summary with a quote, a
// table and time links; a summary streamed from the stand-in growing
// section by section; the switcher before and after the catalogue and with
// a card being written; the versions panel with every status. Each renders
// without a QML warning and checks what it must show.

#include "PageRenderFixture.h"
#include "ShapeSheetsFixture.h"

#include <VeltoQmlPlugins.h>

#include <QtQuick/QQuickItem>
#include <QtTest/QTest>

using namespace Velto;
using namespace Velto::Testing;
using namespace std::chrono_literals;

namespace {

// Puts the note page into a shown window over the shapes fixture. Checks read the visual tree, so
// tests wait for the store first and for the animations second, and then look or take a picture.
class ShapeRender : public PageRender<ShapesOnStandin> {
protected:
    ShapeRender() : PageRender({1100, 900}, QStringLiteral("shape-shots")) {}
    void SetUp() override
    {
        PageRender::SetUp();
        window->show();
        // Until the window is exposed nothing is rendered, so neither the animations nor the
        // pointer could be relied on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Fills in `page`, which the tests then use directly.
        ASSERT_NO_FATAL_FAILURE(makeNotePage("note_shaped", QSizeF(1100, 900), page));
        ASSERT_TRUE(waitForAnimations(window.get()));
    }
    void TearDown() override
    {
        // Ends a stream that a test left running or held while the page is still there, before the
        // base class starts to take things down.
        shapes->reset();
        PageRender::TearDown();
    }
    // A list view creates items only near its viewport, so a row has to be brought into view
    // before its texts can be found.
    void scrollTo(const QString &kind)
    {
        // indexOf gives -1 for a kind the page does not have, which the next check turns into a
        // readable failure.
        const int row = int(page->rows()->kinds().indexOf(kind));
        ASSERT_GE(row, 0) << kind.toStdString();
        QQuickItem *list = find("noteReading");
        ASSERT_TRUE(list);
        // Called by name, since the list view has no public C++ class; the mode goes in as its
        // plain number.
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 0 /* Beginning */));
        ASSERT_TRUE(waitForAnimations(window.get()));
    }
    /// The visible items named `name`.
    QList<QQuickItem *> all(const QString &name) const
    {
        QList<QQuickItem *> out;
        // Walks the visual children and not the QObject children, because items made by a view's
        // delegate need not be QObject children of the view. Hidden items are left out of the
        // result, unlike with host.all() in the send views' tests. The std::function lets the
        // lambda call itself.
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (item->objectName() == name && item->isVisible())
                out << item;
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(window->contentItem());
        return out;
    }
    void hover(QQuickItem *item)
    {
        // The item's centre in scene coordinates, which are also the window's. Hover may be taken
        // up a little later, so callers wait for the row's `hovering`.
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseMove(window.get(), at.toPoint());
        QCoreApplication::processEvents();
    }
    /// The shape row's block row showing `text`.
    QQuickItem *blockRow(const QString &text) const
    {
        // Finds the text first, then climbs to the nearest ancestor with both a `block` and a
        // `hovering` property; that is the row which reacts to the pointer. Null when the text is
        // not shown.
        for (QQuickItem *t : all("blockText"))
            if (t->property("text").toString() == text)
                for (QQuickItem *p = t; p; p = p->parentItem())
                    if (p->property("block").isValid() && p->property("hovering").isValid())
                        return p;
        return nullptr;
    }

    NoteDetailPage *page = nullptr;
};

} // namespace

TEST_F(ShapeRender, ASavedSummaryWithQuotesATableAndTimeLinks)
{
    ASSERT_NO_FATAL_FAILURE(scrollTo("shape"));
    EXPECT_TRUE(shows("Launch review"));
    // The label is built with the app's own formatter, so the check holds whatever the format of
    // day and month.
    EXPECT_TRUE(shows(QString::fromUtf8("\u00B7 ")
                      + DateLabels::dayAndMonthLabel(QDateTime(QDate(2026, 3, 5), QTime(14, 7), QTimeZone::utc()))));
    EXPECT_TRUE(shows("Copy summary"));
    EXPECT_TRUE(shows(QString::fromUtf8("\u201CWe can't slip again.\u201D")));
    EXPECT_TRUE(shows("Priya"));
    EXPECT_TRUE(shows("Owners"));
    EXPECT_TRUE(shows("Pricing page"));
    EXPECT_FALSE(shows("spare cell")) << "cells beyond the columns are hidden";
    EXPECT_TRUE(shows("Budget"));
    EXPECT_TRUE(shows("Not discussed."));
    EXPECT_TRUE(shows("Next steps")) << "the page's action items under the shape's title";
    EXPECT_TRUE(shows("What we agreed"));
    EXPECT_FALSE(shows(QString::fromUtf8("Reading the meeting\u2026")));
    // The table's links show without hovering: 2:20 and 3:32.
    EXPECT_TRUE(shows("2:20"));
    EXPECT_TRUE(shows("3:32"));
    // A bullet's link shows under the pointer.
    QQuickItem *row = blockRow("The printers may be late");
    // Fatal, as hover() reads the item's size and position without checking for null.
    ASSERT_TRUE(row);
    hover(row);
    ASSERT_TRUE(waitUntil([&] { return row->property("hovering").toBool(); }));
    shoot("saved-summary");

    // "Copy summary" leaves the Markdown and says so.
    QQuickItem *copy = find("shapeCopy");
    ASSERT_TRUE(copy);
    // Emits the button's signal directly, without depending on where the pointer is.
    QMetaObject::invokeMethod(copy, "clicked");
    EXPECT_EQ(clipboard.text, *store->detail("note_shaped")->activeSummary.value->markdown);
    EXPECT_EQ(store->notice(), "Copied the summary");
}

TEST_F(ShapeRender, AStreamedSummaryGrowsSectionBySectionUnderAHoveredRow)
{
    ASSERT_NO_FATAL_FAILURE(scrollTo("shape"));
    // The stand-in writes slowly enough to be seen at three moments.
    shapesService->setPauseMs(120);
    shapes->apply("standup", "note_shaped", false);
    ASSERT_TRUE(waitUntil([&] { return shapes->stream("note_shaped").has_value(); }, 10s));
    EXPECT_TRUE(shows("Daily Stand-up"));
    EXPECT_FALSE(shows("Copy summary")) << "no copy while writing";
    // The first section may already be here by now, so the reading line is checked and drawn only
    // if none is; the rest of the test does not depend on it.
    if (shapes->stream("note_shaped")->content.sections.isEmpty()) {
        EXPECT_TRUE(shows(QString::fromUtf8("Reading the meeting\u2026")));
        shoot("stream-1-reading");
    }
    ASSERT_TRUE(waitUntil(
        [&] {
            // Copied once per try, so the checks on it all look at the same moment, and none of
            // them touches a stream that has ended.
            const auto s = shapes->stream("note_shaped");
            return s && !s->content.sections.isEmpty() && !s->content.sections.first().blocks.isEmpty();
        },
        10s));
    ASSERT_TRUE(waitForAnimations(window.get()));
    QQuickItem *first = nullptr;
    // Texts are still growing, so each try reads the first one again and looks its row up by the
    // text it has at that moment.
    ASSERT_TRUE(waitUntil([&] {
        const QList<QQuickItem *> texts = all("blockText");
        if (texts.isEmpty())
            return false;
        first = blockRow(texts.first()->property("text").toString());
        return first != nullptr;
    }));
    hover(first);
    ASSERT_TRUE(waitUntil([&] { return first->property("hovering").toBool(); }));
    // Becomes null if the row is destroyed. That tells a row that was kept from one rebuilt with
    // the same content, and avoids touching a deleted item below.
    const QPointer<QQuickItem> kept(first);
    shoot("stream-2-first-section");

    // Two sections more than now: with 1 on show the wait ends at 3, so the list has grown under
    // the pointer more than once.
    const int sectionsThen = int(shapes->stream("note_shaped")->content.sections.size());
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto s = shapes->stream("note_shaped");
            return s && s->content.sections.size() >= sectionsThen + 2;
        },
        20s));
    ASSERT_TRUE(waitForAnimations(window.get()));
    EXPECT_TRUE(kept) << "the hovered row was kept while the summary grew";
    if (kept) {
        EXPECT_TRUE(kept->property("hovering").toBool()) << "and kept its hover";
    }
    shoot("stream-3-grown");

    // The end: the saved version takes over, with its date and the copy.
    ASSERT_TRUE(waitUntil([&] { return idle(); }, 30s));
    ASSERT_TRUE(waitForAnimations(window.get()));
    EXPECT_TRUE(shows("Copy summary"));
    EXPECT_EQ(store->detail("note_shaped")->activeSummary.value->shape.ref, "standup");
    shoot("stream-4-saved");
}

TEST_F(ShapeRender, TheSwitcherBeforeAndAfterTheCatalogueAndWhileACardIsWritten)
{
    // Without a catalogue: the Brief and the built-ins only.
    shapesService->fail(Route::library, Failure::serverMessage);
    page->sheets()->open("shapes");
    // The versions still load while the catalogue fails, so they mark the end of the opening's
    // requests; hasLibrary() would not turn true here.
    ASSERT_TRUE(waitUntil([&] { return idle() && shapes->versions("note_shaped").has_value(); }, 10s));
    ASSERT_TRUE(waitForAnimations(window.get()));
    EXPECT_TRUE(shows("Summary shape"));
    EXPECT_TRUE(shows("Shapes"));
    EXPECT_FALSE(shows("Recent"));
    EXPECT_TRUE(shows("Brief"));
    EXPECT_TRUE(shows("Regenerate this shape"));
    EXPECT_TRUE(shows("Version history"));
    shoot("switcher-before-catalogue");
    page->sheets()->closeSheet();
    ASSERT_TRUE(waitForAnimations(window.get()));

    page->sheets()->open("shapes");
    ASSERT_TRUE(waitUntil([&] { return shapes->hasLibrary(); }, 10s));
    ASSERT_TRUE(waitForAnimations(window.get()));
    EXPECT_TRUE(shows("Recent"));
    shoot("switcher-after-catalogue");

    // Pick a shape: the dialog closes and the shape is written.
    shapesService->fail(Route::generate, Failure::hold);
    QQuickItem *card = find("card-brainstorm");
    ASSERT_TRUE(card);
    // Calls the card's own `pick` by name, so the path from the card through the switcher to the
    // store is covered too.
    QMetaObject::invokeMethod(card, "pick");
    EXPECT_EQ(page->sheets()->sheet(), "");
    ASSERT_TRUE(waitUntil([&] { return shapes->stream("note_shaped").has_value(); }, 10s));
    ASSERT_TRUE(waitForAnimations(window.get()));
    page->sheets()->open("shapes");
    ASSERT_TRUE(waitForAnimations(window.get()));
    bool working = false;
    // The orb sits three visual parents below its card, so wrapping it in one more item breaks
    // this check. Only visible orbs are looked at.
    for (QQuickItem *orb : all("markOrb"))
        working = working || orb->parentItem()->parentItem()->parentItem()->objectName() == "card-brainstorm";
    EXPECT_TRUE(working) << "the card being written shows the orb";
    shoot("switcher-card-being-written");
    page->sheets()->closeSheet();
    shapes->reset();
}

TEST_F(ShapeRender, TheVersionsPanelWithEveryStatus)
{
    // One version being written beside the stand-in's ready, labelled and
    // pinned, and failed ones.
    page->sheets()->open("versions");
    // Waits for the three saved versions first, so that the fourth row later can only be the one
    // being written.
    ASSERT_TRUE(waitUntil([&] { return page->sheets()->summaryVersions()->rows().size() == 3; }, 10s));
    page->sheets()->closeSheet();
    shapesService->fail(Route::generate, Failure::hold);
    shapes->apply("brainstorm", "note_shaped", false);
    ASSERT_TRUE(waitUntil([&] { return requests("POST", summaries()) == 1; }, 10s));
    page->sheets()->open("versions");
    ASSERT_TRUE(waitUntil([&] { return page->sheets()->summaryVersions()->rows().size() == 4; }, 10s))
        << page->sheets()->summaryVersions()->rows().size() << " rows, " << requests("GET", summaries()) << " loads";
    ASSERT_TRUE(waitForAnimations(window.get()));
    EXPECT_TRUE(shows("Summary versions"));
    EXPECT_TRUE(shows("Brief"));
    EXPECT_TRUE(shows(QString::fromUtf8("Original \u00B7 always available")));
    EXPECT_TRUE(shows("Kick-off notes"));
    EXPECT_TRUE(shows("Failed"));
    EXPECT_TRUE(shows(QString::fromUtf8("Generating\u2026")));
    shoot("versions-every-status");

    // The label editor under a row.
    page->sheets()->summaryVersions()->rename("sum_standup_note_shaped");
    ASSERT_TRUE(waitForAnimations(window.get()));
    // Counts visible editors across the whole window, so one left open under another row would
    // show up here.
    EXPECT_EQ(all("labelEditor").size(), 1) << "one editor, under the row renamed";
    shoot("versions-renaming");
    page->sheets()->closeSheet();
    // Lets go of the held generation, which would not end by itself.
    shapes->reset();
}
