// The shape switcher and the summary versions panel on the note page, over
// the stand-in's notes and shapes services: what they list as the store
// fills, and what each control asks of the store.

#include "ShapeSheetsFixture.h"

#include <QtTest/QSignalSpy>

using namespace Velto;
using namespace Velto::Testing;
using namespace std::chrono_literals;

namespace {

QStringList groupTitles(const ShapeSwitcher &s)
{
    QStringList out;
    for (const auto &g : s.groups())
        out << g.title;
    return out;
}

class ShapeSheets : public ShapesOnStandin {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ShapesOnStandin::SetUp());
        page = std::make_unique<NoteDetailPage>();
        page->setHost(host.get());
        page->setWidth(1000);
        page->setNoteId("note_shaped");
    }
    std::unique_ptr<NoteDetailPage> page;
};

} // namespace

TEST_F(ShapeSheets, TheSwitcherFillsInAsTheCatalogueArrivesAndClosesOnAPick)
{
    page->sheets()->open("shapes");
    ShapeSwitcher *switcher = page->sheets()->shapeSwitcher();
    ASSERT_TRUE(switcher);
    // Shown at once with what the store holds: the Brief and the built-ins.
    EXPECT_EQ(groupTitles(*switcher), QStringList({"Shapes"}));
    EXPECT_EQ(switcher->activeRef(), "launch");
    EXPECT_TRUE(switcher->regenerateShown());
    QSignalSpy changed(switcher, &ShapeSwitcher::changed);
    ASSERT_TRUE(waitUntil([&] { return shapes->hasLibrary() && shapes->versions("note_shaped").has_value(); }));
    EXPECT_GT(changed.count(), 0);
    EXPECT_EQ(groupTitles(*switcher).first(), "Recent");
    EXPECT_TRUE(groupTitles(*switcher).contains("Shapes"));
    // The stand-in's ready stand-up version gives its card the dot.
    bool standupSaved = false;
    for (const auto &g : switcher->groups())
        for (const auto &c : g.cards)
            standupSaved = standupSaved || (c.ref == "standup" && c.saved && !c.active);
    EXPECT_TRUE(standupSaved);

    // "Version history" replaces the dialog with the panel.
    switcher->openVersions();
    EXPECT_EQ(page->sheets()->sheet(), "versions");
    ASSERT_TRUE(page->sheets()->summaryVersions());

    // A pick hands the shape to the store and closes; while it is written
    // its card takes no pick and the dialog stays.
    shapesService->fail(Route::generate, Failure::hold);
    page->sheets()->open("shapes");
    switcher = page->sheets()->shapeSwitcher();
    switcher->pick("brainstorm");
    EXPECT_EQ(page->sheets()->sheet(), "");
    ASSERT_TRUE(waitUntil([&] { return shapes->stream("note_shaped").has_value(); }));
    page->sheets()->open("shapes");
    switcher = page->sheets()->shapeSwitcher();
    EXPECT_EQ(switcher->activeRef(), "brainstorm") << "the shape being written";
    bool writing = false;
    for (const auto &c : switcher->groups().at(groupTitles(*switcher).indexOf("Shapes")).cards)
        writing = writing || (c.ref == "brainstorm" && c.generating);
    EXPECT_TRUE(writing);
    const int generations = requests("POST", summaries());
    switcher->pick("brainstorm");
    EXPECT_EQ(page->sheets()->sheet(), "shapes") << "the card being written is disabled";
    // The Brief goes back at once, even while writing.
    switcher->pick("brief");
    EXPECT_EQ(page->sheets()->sheet(), "");
    EXPECT_EQ(requests("POST", summaries()), generations);
    shapes->reset();
}

TEST_F(ShapeSheets, RegenerateOnlyAwayFromTheBrief)
{
    page->sheets()->open("shapes");
    page->sheets()->shapeSwitcher()->regenerate();
    EXPECT_EQ(page->sheets()->sheet(), "");
    ASSERT_TRUE(waitUntil([&] { return idle() && requests("POST", summaries()) == 1; }, 10s));
    const QJsonObject body = QJsonDocument::fromJson(server.requests("POST", summaries()).first().body).object();
    EXPECT_EQ(body["shapeRef"], "launch");
    EXPECT_EQ(body["regenerate"], true);

    // Back on the Brief: no regenerate button, and asking does nothing.
    page->sheets()->open("versions");
    page->sheets()->summaryVersions()->pressBrief();
    ASSERT_TRUE(
        waitUntil([&] { return !store->detail("note_shaped")->activeSummary.value && shapes->switching().isEmpty(); }));
    page->sheets()->open("shapes");
    EXPECT_EQ(page->sheets()->shapeSwitcher()->activeRef(), "brief");
    EXPECT_FALSE(page->sheets()->shapeSwitcher()->regenerateShown());
    page->sheets()->shapeSwitcher()->regenerate();
    EXPECT_EQ(page->sheets()->sheet(), "shapes");
}

TEST_F(ShapeSheets, ThePanelLoadsOnceThenListsAtOnce)
{
    shapesService->setPauseMs(300);
    page->sheets()->open("versions");
    SummaryVersions *panel = page->sheets()->summaryVersions();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->loading()) << "nothing held yet";
    EXPECT_FALSE(panel->emptyShown());
    ASSERT_TRUE(waitUntil([&] { return !panel->loading(); }, 10s));
    EXPECT_EQ(panel->rows().size(), 3);
    EXPECT_FALSE(panel->emptyShown());

    // Reopened: the held rows at once, no loading line, while they reload.
    page->sheets()->closeSheet();
    page->sheets()->open("versions");
    panel = page->sheets()->summaryVersions();
    EXPECT_TRUE(shapes->versionsLoading().contains("note_shaped"));
    EXPECT_FALSE(panel->loading());
    EXPECT_EQ(panel->rows().size(), 3);
    ASSERT_TRUE(waitUntil([&] { return idle(); }, 10s));
}

TEST_F(ShapeSheets, ANoteWithoutVersionsSaysSo)
{
    seed("note_empty");
    page->setNoteId("note_empty");
    // The stand-in writes no versions for a note without an abstract.
    page->sheets()->open("versions");
    SummaryVersions *panel = page->sheets()->summaryVersions();
    ASSERT_TRUE(waitUntil([&] { return !shapes->versionsLoading().contains("note_empty"); }, 10s));
    EXPECT_FALSE(panel->loading());
    EXPECT_TRUE(panel->emptyShown());
    EXPECT_TRUE(panel->rows().isEmpty());
}

TEST_F(ShapeSheets, PressingRowsPinningAndRenaming)
{
    page->sheets()->open("versions");
    SummaryVersions *panel = page->sheets()->summaryVersions();
    ASSERT_TRUE(waitUntil([&] { return panel->rows().size() == 3; }, 10s));
    EXPECT_FALSE(panel->briefActive()) << "the note shows its launch review";
    const QString standup = "sum_standup_note_shaped";
    const QString failed = "sum_sales_note_shaped";
    const QString general = "sum_general_note_shaped";
    const auto activations = [&] { return requests("POST", summaries() + "/" + standup + "/activate"); };

    // A failed row takes no press; a ready one not shown switches to it.
    panel->press(failed);
    EXPECT_EQ(requests("POST", summaries() + "/" + failed + "/activate"), 0);
    panel->press(standup);
    ASSERT_TRUE(waitUntil([&] { return shapes->switching().isEmpty() && activations() == 1; }));
    EXPECT_EQ(store->detail("note_shaped")->activeSummary.value->id, standup);
    EXPECT_TRUE(panel->rows().at(0).active);
    // The one shown: nothing.
    panel->press(standup);
    EXPECT_EQ(activations(), 1);

    // Pin: the row flips at once.
    panel->togglePin(standup);
    EXPECT_TRUE(panel->rows().at(0).pinned);
    EXPECT_EQ(panel->rows().at(0).pinTip, "Unpin");

    // Rename: the editor starts with the version's own label; Escape sends nothing.
    const int patches = requests("PATCH", summaries() + "/" + general);
    panel->rename(general);
    EXPECT_EQ(panel->editing(), general);
    EXPECT_EQ(panel->draft(), "Kick-off notes");
    panel->rename(standup);
    EXPECT_EQ(panel->editing(), standup) << "one editor at a time";
    EXPECT_EQ(panel->draft(), "") << "no label of its own";
    panel->cancelEdit();
    EXPECT_EQ(panel->editing(), "");
    // Save (Return and the button both call it): cut to 80, closed at once.
    panel->rename(general);
    panel->setDraft(QString(90, 'x'));
    panel->save();
    EXPECT_EQ(panel->editing(), "");
    EXPECT_EQ(panel->rows().at(2).title, QString(80, 'x')) << "the new title at once";
    ASSERT_TRUE(waitUntil([&] { return requests("PATCH", summaries() + "/" + general) == patches + 1; }));
    // A failed version cannot be renamed.
    panel->rename(failed);
    EXPECT_EQ(panel->editing(), "");

    // The Brief row always asks for the Brief.
    panel->pressBrief();
    ASSERT_TRUE(waitUntil([&] { return panel->briefActive() && shapes->switching().isEmpty(); }));
    panel->pressBrief();
    ASSERT_TRUE(waitUntil([&] { return shapes->switching().isEmpty(); }));
    EXPECT_EQ(requests("POST", "/v1/notes/note_shaped/activate-brief"), 2);
    ASSERT_TRUE(waitUntil([&] { return idle(); }, 10s));
}
