// The section chrome, the rows and the side panels drawn offscreen, each
// to a PNG file under section-shots/ in this build folder, with what the
// picture must show checked on the items and the pixels.

#include "Design/Theme.h"
#include "Features/Notes/NoteSectionViews.h"
#include "Platform/Sim/FakeClock.h"
#include "Support/Animations.h"
#include "Support/RunTask.h"
#include "ViewHost.h"

#include <VeltoQmlPlugins.h>

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtGui/QFontMetricsF>
#include <QtGui/QKeySequence>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <functional>
#include <memory>

using namespace Velto;
using namespace std::chrono_literals;
using Velto::Testing::areaOf;
using Velto::Testing::count;
using Velto::Testing::waitUntil;

namespace {

/// The section views, each document importing them; pictures under section-shots/.
class SectionHost : public Testing::ViewHost {
public:
    SectionHost() : ViewHost("import QtQuick\nimport Velto.Notes\n", QStringLiteral("section-shots")) {}
};

/// The accent, even as the faint tint behind a lit chip.
bool accentish(QColor c)
{
    // Grey has equal channels, so the gap between blue and green leaves out text and card fills of
    // a neutral colour. (40, 40, 60) passes with a gap of 20; (200, 200, 200) fails with 0.
    return c.blue() > 50 && c.blue() - c.green() > 15;
}

/// Pixels well above the dark background and the card fills: drawn text.
bool light(QColor c)
{
    // All three channels must pass, so a strong colour with one dark channel does not count as
    // text.
    return c.red() > 80 && c.green() > 80 && c.blue() > 80;
}

/// A text's colour as drawn, eight bits a channel.
QRgb rgba(QQuickItem *text)
{
    // QColor holds 16 bits a channel, so two colours that draw alike may still compare unequal.
    // The alpha is part of the value, which lets a colour that differs only in faintness be told
    // apart.
    return text->property("color").value<QColor>().rgba();
}

qreal opacityOf(QQuickItem *item)
{
    // The item's own opacity, not multiplied by that of its parents.
    return item->property("opacity").toReal();
}

/// Text items of `name` under `within` that are shown.
QStringList shownTexts(const SectionHost &host, const QString &name, QQuickItem *within = nullptr)
{
    // isVisible() is also false when a parent is hidden, but it ignores opacity: a text faded to
    // zero is still listed here.
    QStringList out;
    for (QQuickItem *item : host.all(name, within))
        if (item->isVisible())
            out.append(item->property("text").toString());
    return out;
}

} // namespace

TEST(SectionChromeRender, ChipsHiddenShownCurrentAndWithoutAMoment)
{
    SectionHost host;
    // The four chips differ in which of ms, shown and current they set. The last sets both flags
    // but no ms, to prove that the flags alone do not bring a chip up.
    ASSERT_TRUE(host.load(R"(
Item {
    Row {
        x: 16; y: 16; spacing: 16
        MomentChip { objectName: "hidden"; ms: 65000 }
        MomentChip { objectName: "shown"; ms: 125000; shown: true }
        MomentChip { objectName: "current"; ms: 3723000; current: true }
        MomentChip { objectName: "none"; shown: true; current: true }
    }
})",
                          {300, 52}))
        << host.warnings().join(u'\n').toStdString();
    const QImage shot = host.shoot(QStringLiteral("chips.png"));
    ASSERT_FALSE(shot.isNull());
    QQuickItem *hidden = host.one("hidden");
    QQuickItem *shown = host.one("shown");
    QQuickItem *current = host.one("current");
    QQuickItem *none = host.one("none");
    // Hidden keeps its room; without a moment there is none.
    EXPECT_EQ(hidden->height(), 20);
    // A hidden chip is laid out at full size with zero opacity, so showing it later does not move
    // what stands beside it.
    EXPECT_GT(hidden->width(), 20);
    EXPECT_EQ(opacityOf(hidden), 0);
    EXPECT_EQ(count(shot, areaOf(hidden, shot), light), 0) << "a hidden chip draws nothing";
    EXPECT_EQ(opacityOf(shown), 1);
    EXPECT_GT(count(shot, areaOf(shown, shot), light), 5) << "the clock is drawn";
    EXPECT_EQ(opacityOf(current), 1);
    EXPECT_GT(count(shot, areaOf(current, shot), accentish), 40) << "the current chip is tinted";
    EXPECT_EQ(none->width(), 0);
    EXPECT_EQ(none->height(), 0);
    EXPECT_FALSE(none->isVisible());
    // 125000 ms is 125 seconds, two minutes and five. 3723000 ms is one hour, two minutes and
    // three seconds; once there is an hour the minutes take two digits.
    EXPECT_EQ(host.one("chipClock", shown)->property("text").toString(), "2:05");
    EXPECT_EQ(host.one("chipClock", current)->property("text").toString(), "1:02:03");
    EXPECT_EQ(current->property("help").toString(), "Play from 1:02:03");

    // The pointer over a hidden chip lights it; a click plays its moment.
    hidden->setProperty("shown", true);
    host.hover(hidden);
    // The picture must wait for this, or it could catch the chip before it lights.
    ASSERT_TRUE(waitUntil([&] { return hidden->property("hovering").toBool(); }));
    const QImage lit = host.shoot(QStringLiteral("chip-hovered.png"));
    EXPECT_GT(count(lit, areaOf(hidden, lit), accentish), 40);
    // QQuickItem declares no play signal in C++, so it has to be named by its string. A change to
    // the signal's argument types must be made here too.
    QSignalSpy played(hidden, SIGNAL(play(int)));
    host.click(hidden, {hidden->width() / 2, 10});
    ASSERT_EQ(played.size(), 1);
    EXPECT_EQ(played.first().first().toInt(), 65000);
    // A failed QML binding leaves the document loaded and shows up as a warning. Checking at the
    // end also covers what the hover and the click set off.
    EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join(u'\n').toStdString();
}

TEST(SectionChromeRender, SectionLabelsWithAndWithoutACount)
{
    SectionHost host;
    ASSERT_TRUE(host.load(R"(
Item {
    Column {
        x: 16; y: 12; spacing: 8
        SectionLabel { objectName: "plain"; title: "Key takeaways" }
        SectionLabel { objectName: "counted"; title: "Action items"; count: "3" }
    }
})",
                          {300, 90}))
        << host.warnings().join(u'\n').toStdString();
    ASSERT_FALSE(host.shoot(QStringLiteral("section-labels.png")).isNull());
    // The count item exists even when no count is given; it is hidden rather than left out, so it
    // can be looked up here.
    EXPECT_FALSE(host.one("sectionCount", host.one("plain"))->isVisible());
    // This local hides the pixel-counting count() for the rest of the test.
    QQuickItem *count = host.one("sectionCount", host.one("counted"));
    EXPECT_TRUE(count->isVisible());
    EXPECT_EQ(count->property("text").toString(), "3");
    QQuickItem *title = host.one("sectionTitle", host.one("counted"));
    // Beside the title, on its baseline.
    EXPECT_GE(count->x(), title->width() + 8 - 0.5);
    // The count's y plus its font's ascent gives its baseline. The title's offset is measured from
    // the title's own top, so the two agree only while the title sits at the top of the label. One
    // pixel is left for rounding.
    EXPECT_NEAR(count->y() + QFontMetricsF(Design::Theme::vtCaption()).ascent(),
                title->property("baselineOffset").toReal(), 1.0);
    EXPECT_GT(count->width(), 0);
    EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join(u'\n').toStdString();
}

TEST(SectionChromeRender, TabsForEachSelectionAndAnUnknownOne)
{
    SectionHost host;
    // The alias exposes the tabs' selection on the root item; the test itself sets it on the tabs
    // directly.
    ASSERT_TRUE(host.load(R"(
Item {
    property alias selection: tabs.selection
    NoteTabs { id: tabs; objectName: "tabs"; x: 16; y: 12; width: 360; transcriptCount: 12 }
})",
                          {392, 60}))
        << host.warnings().join(u'\n').toStdString();
    QQuickItem *tabs = host.one("tabs");
    QQuickItem *underline = host.one("underline");
    const auto tabItems = host.all("noteTab");
    // Stops the test here, since the tabs are reached by index below: 0 is the summary, 1 the
    // transcript.
    ASSERT_EQ(tabItems.size(), 2);
    // The native form follows the platform's own spelling of the shortcut, so the expected help
    // text is built from it and not written out.
    const QString key = QKeySequence(Qt::CTRL | Qt::Key_T).toString(QKeySequence::NativeText);

    struct Shot {
        const char *file;
        QString selection;
        int selected;
    };
    // The value "Notes" belongs to the tab labelled "AI Summary". "Ask" belongs to neither tab,
    // which -1 stands for.
    const Shot shots[] = {
        {"tabs-summary.png", "Notes", 0},
        {"tabs-transcript.png", "Transcript", 1},
        {"tabs-unknown.png", "Ask", -1},
    };
    for (const Shot &s : shots) {
        SCOPED_TRACE(s.file);
        tabs->setProperty("selection", s.selection);
        const QImage shot = host.shoot(QString::fromLatin1(s.file));
        ASSERT_FALSE(shot.isNull());
        // Labels and count stay the same for the three selections, the unknown one included.
        EXPECT_EQ(shownTexts(host, "tabLabel"), (QStringList{"AI Summary", "Transcript"}));
        EXPECT_EQ(shownTexts(host, "tabCount"), QStringList{"12"});
        // An unknown selection hides the underline instead of leaving it under the tab that was
        // selected before.
        EXPECT_EQ(underline->isVisible(), s.selected >= 0);
        for (int i = 0; i < 2; ++i) {
            const QString label = i == 0 ? "AI Summary" : "Transcript";
            // The shortcut is offered on a tab that is not selected. With "Ask" neither is, so
            // both help texts carry it.
            EXPECT_EQ(tabItems[i]->property("help").toString(), i == s.selected ? label : label + " (" + key + ")");
        }
        if (s.selected >= 0) {
            // The one underline sits under the selected tab, on the baseline.
            QQuickItem *tab = tabItems[s.selected];
            // These exact matches hold only once the slide from the last selection has ended, so
            // they are read after the picture is taken.
            EXPECT_EQ(underline->x(), tab->x());
            EXPECT_EQ(underline->width(), tab->width());
            EXPECT_EQ(underline->y() + underline->height(), tabs->height());
            EXPECT_GT(count(shot, areaOf(underline, shot), accentish), 10) << "the underline is drawn";
        }
    }
    // One underline slides (it does not jump) from tab to tab.
    ASSERT_EQ(host.all("underline").size(), 1);
    tabs->setProperty("selection", "Notes");
    // The underline must be at rest under the first tab before the next change, or the start of
    // the slide would not be a known place.
    ASSERT_TRUE(Testing::waitForAnimations(host.window()));
    tabs->setProperty("selection", "Transcript");
    // A jump would be there at once; the spring starts from where it was.
    EXPECT_EQ(underline->x(), tabItems[0]->x());
    EXPECT_EQ(underline->width(), tabItems[0]->width());
    // Exact equality again: the spring has to end on the tab's own x and width, not merely close
    // to them.
    ASSERT_TRUE(Testing::waitForAnimations(host.window()));
    EXPECT_EQ(underline->x(), tabItems[1]->x());
    EXPECT_EQ(underline->width(), tabItems[1]->width());

    // A click reports the tab's value, not its label.
    QSignalSpy picked(tabs, SIGNAL(selected(QString)));
    host.click(tabItems[0], {5, tabItems[0]->height() - 3}); // the space under the label takes clicks too
    host.click(tabItems[1], {5, 5});
    ASSERT_EQ(picked.size(), 2);
    EXPECT_EQ(picked[0].first().toString(), "Notes");
    EXPECT_EQ(picked[1].first().toString(), "Transcript");
    EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join(u'\n').toStdString();
}

TEST(SectionRowsRender, TakeawaysSplitAndWholeWithTheCurrentRow)
{
    SectionHost host;
    // Each row reads the position through parent.parent, the Column and then the root item.
    // Putting a row inside another item would break that path.
    ASSERT_TRUE(host.load(R"(
Item {
    property var position
    Column {
        x: 16; y: 12; width: 460
        TakeawayRow { objectName: "split"; width: parent.width; first: true
            text: "Budget \u2014 approved for the third quarter, with a review in June"
            startMs: 65000; currentMs: parent.parent.position }
        TakeawayRow { objectName: "whole"; width: parent.width
            text: "<b>Ship</b> the release on Friday once the checks pass"
            startMs: 90000; currentMs: parent.parent.position }
        TakeawayRow { objectName: "noStart"; width: parent.width
            text: "Keep the weekly sync short"; currentMs: parent.parent.position }
    }
})",
                          {492, 200}))
        << host.warnings().join(u'\n').toStdString();
    QQuickItem *split = host.one("split");
    QQuickItem *whole = host.one("whole");
    QQuickItem *noStart = host.one("noStart");

    // This is the start of "whole". It is set before the picture so that the lit chip is in it.
    host.root()->setProperty("position", 90000);
    const QImage shot = host.shoot(QStringLiteral("takeaways.png"));
    ASSERT_FALSE(shot.isNull());
    // The text is split at the dash: "Budget" leads, without the space that followed it, and the
    // remainder goes to takeawayRest. A text with no dash is all lead, as in "whole".
    EXPECT_EQ(host.one("takeawayLead", split)->property("text").toString(), "Budget");
    EXPECT_TRUE(host.one("takeawayRest", split)->isVisible());
    EXPECT_EQ(host.one("takeawayLead", whole)->property("text").toString(),
              "<b>Ship</b> the release on Friday once the checks pass")
        << "markup stays words";
    EXPECT_EQ(host.one("takeawayLead", whole)->property("textFormat").toInt(), 0) << "plain text";
    EXPECT_FALSE(host.one("takeawayRest", whole)->isVisible());
    // The first row has no line and no space above it; later rows have both.
    EXPECT_FALSE(host.one("rowLine", split)->isVisible());
    EXPECT_TRUE(host.one("rowLine", whole)->isVisible());
    // Mapped into the row, so the figure is the space above the text however deep the text item is
    // nested.
    EXPECT_EQ(host.one("takeawayLead", split)->mapToItem(split, QPointF()).y(), 0);
    EXPECT_EQ(host.one("takeawayLead", whole)->mapToItem(whole, QPointF()).y(), 12);
    // Only the row whose start equals the position shows its chip.
    EXPECT_FALSE(split->property("current").toBool());
    EXPECT_TRUE(whole->property("current").toBool());
    EXPECT_FALSE(noStart->property("current").toBool());
    // The object found by name is the face inside the chip. Opacity and visibility belong to the
    // chip around it, hence the step up to the parent here and below.
    QQuickItem *wholeChip = host.one("chipFace", whole)->parentItem();
    EXPECT_EQ(opacityOf(wholeChip), 1);
    EXPECT_GT(count(shot, areaOf(wholeChip, shot), accentish), 40);
    // A row with a start keeps its chip in place at zero opacity; a row without one has no visible
    // chip at all.
    EXPECT_EQ(opacityOf(host.one("chipFace", split)->parentItem()), 0);
    EXPECT_FALSE(host.one("chipFace", noStart)->parentItem()->isVisible());

    // One millisecond later no row is current.
    host.root()->setProperty("position", 90001);
    // The match is by equality, 90001 against 90000. A row lights when it is handed its own start,
    // so passing on a running playback position would leave rows unlit nearly all the time.
    EXPECT_FALSE(whole->property("current").toBool());
    // The pointer over a row shows its chip.
    host.hover(split);
    ASSERT_TRUE(waitUntil([&] { return split->property("hovering").toBool(); }));
    // The chip's opacity is read once the animations are over; before that it could be anywhere
    // between 0 and 1.
    ASSERT_TRUE(Testing::waitForAnimations(host.window()));
    EXPECT_EQ(opacityOf(host.one("chipFace", split)->parentItem()), 1);
    EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join(u'\n').toStdString();
}

TEST(SectionRowsRender, TopicGroupsWithMissingStartsAndEmptyParts)
{
    SectionHost host;
    // The first group has four bullets and three starts, one of them null, and its first two texts
    // are equal. The other groups leave out the heading, the points, or both.
    ASSERT_TRUE(host.load(R"(
Item {
    Column {
        x: 16; y: 12; width: 460
        TopicGroup { objectName: "full"; width: parent.width; first: true; heading: "Hiring"
            bullets: ["Two engineers by May", "Two engineers by May", "Open a design role", "Ask finance"]
            starts: [1000, null, 3000]
            currentMs: 1000 }
        TopicGroup { objectName: "noHeading"; width: parent.width; bullets: ["A point without a heading"]; starts: [5000] }
        TopicGroup { objectName: "noPoints"; width: parent.width; heading: "Heading alone" }
        TopicGroup { objectName: "empty"; width: parent.width }
    }
})",
                          {492, 300}))
        << host.warnings().join(u'\n').toStdString();
    const QImage shot = host.shoot(QStringLiteral("topics.png"));
    ASSERT_FALSE(shot.isNull());
    QQuickItem *full = host.one("full");
    const auto points = host.all("topicPoint", full);
    // Points are told apart by place, not by text: the first "Two engineers by May" takes the
    // start 1000 and the second takes the null. This also guards the indexes used below.
    ASSERT_EQ(points.size(), 4) << "equal texts stay two points";
    // Starts: a number, null, a number, past the end of the list.
    const bool chips[] = {true, false, true, false};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(host.one("chipFace", points[i])->parentItem()->isVisible(), chips[i]) << "point " << i;
    // The group's currentMs of 1000 equals the first start.
    EXPECT_TRUE(points[0]->property("current").toBool());
    EXPECT_GT(count(shot, areaOf(host.one("chipFace", points[0]), shot), accentish), 40);
    EXPECT_EQ(shownTexts(host, "topicHeading", full), QStringList{"Hiring"});
    // The heading of a group without one is not shown as an empty text either.
    EXPECT_TRUE(shownTexts(host, "topicHeading", host.one("noHeading")).isEmpty());
    EXPECT_TRUE(host.all("topicPoint", host.one("noPoints")).isEmpty());
    // With neither it still takes its space and its line.
    QQuickItem *empty = host.one("empty");
    // The height is that of a group with no content, so it is spacing alone.
    EXPECT_EQ(empty->height(), 28);
    EXPECT_TRUE(host.one("rowLine", empty)->isVisible());
    EXPECT_FALSE(host.one("rowLine", full)->isVisible());
    EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join(u'\n').toStdString();
}

namespace {
// Builds an item as the rows read it. `more` goes in last and replaces what is already there, so
// {"isMine", true} overrides the false set here.
QVariantMap item(const QString &text, const QString &status, const QVariantMap &more = {})
{
    QVariantMap map{{"text", text}, {"status", status}, {"isMine", false}, {"dueIsToday", false}};
    map.insert(more);
    return map;
}
} // namespace

TEST(SectionRowsRender, ActionItemRowsInEachState)
{
    // Declared before the host so that it is destroyed after it: the rows hold a pointer to this
    // clock for as long as they live.
    Platform::Sim::FakeClock clock;
    SectionHost host;
    // The map after the size fills the root's properties by name, so each key needs a property of
    // that name in the document. undoItem starts out open and doneItem starts out done, and the
    // checks on the undo offer rest on that difference.
    ASSERT_TRUE(host.load(R"(
Item {
    property QtObject clock: null
    property var openItem
    property var undoItem
    property var pendingItem
    property var errorItem
    property var doneItem
    Column {
        x: 16; y: 12; width: 480
        ActionItemRow { objectName: "open"; width: parent.width; item: parent.parent.openItem; clock: parent.parent.clock }
        ActionItemRow { objectName: "undo"; width: parent.width; item: parent.parent.undoItem; clock: parent.parent.clock }
        ActionItemRow { objectName: "pending"; width: parent.width; item: parent.parent.pendingItem; pending: true
                        clock: parent.parent.clock }
        ActionItemRow { objectName: "error"; width: parent.width; item: parent.parent.errorItem; clock: parent.parent.clock
                        error: "Couldn't save the change." }
        ActionItemRow { objectName: "done"; width: parent.width; item: parent.parent.doneItem; clock: parent.parent.clock }
    }
})",
                          {512, 300},
                          {{"clock", QVariant::fromValue<QObject *>(&clock)},
                           {"openItem", item("Send the deck to <i>finance</i>", "open",
                                             {{"assignee", "You"},
                                              {"isMine", true},
                                              {"dueLabel", "Today"},
                                              {"dueIsToday", true},
                                              {"startMs", 61000}})},
                           {"undoItem", item("Book the room", "open", {{"assignee", "Ada"}, {"dueLabel", "Fri"}})},
                           {"pendingItem", item("Draft the plan", "open", {{"dueLabel", "Mar 5"}})},
                           {"errorItem", item("Call the vendor", "done", {{"assignee", "Grace"}})},
                           {"doneItem", item("Write the notes", "done", {{"assignee", "me"}, {"isMine", true}})}}))
        << host.warnings().join(u'\n').toStdString();
    QQuickItem *open = host.one("open");
    QQuickItem *undo = host.one("undo");
    QQuickItem *pending = host.one("pending");
    QQuickItem *error = host.one("error");
    QQuickItem *done = host.one("done");

    // The page marks "Book the room" done after a tick on its ring.
    QSignalSpy toggled(undo, SIGNAL(toggle()));
    host.click(host.one("ring", undo), {8, 8});
    ASSERT_EQ(toggled.size(), 1);
    // Going from open to done while the row exists is what brings up the undo offer. The same done
    // status on first load does not, as the last row shows.
    host.root()->setProperty("undoItem", item("Book the room", "done", {{"assignee", "Ada"}, {"dueLabel", "Fri"}}));

    const QImage shot = host.shoot(QStringLiteral("action-items.png"));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(open->property("subline").toString(), "owner");
    // The dot stands between two parts. The pending row has only a due label, so its line is "Mar
    // 5" with no dot.
    EXPECT_EQ(shownTexts(host, "ownerRun", open), (QStringList{"You", " \u00B7 ", "Today"}));
    EXPECT_EQ(host.one("itemText", open)->property("text").toString(), "Send the deck to <i>finance</i>");
    // An open item that is not pending has an empty ring.
    EXPECT_EQ(host.one("ring", open)->property("glyph").toString(), "");
    EXPECT_EQ(host.one("ring", open)->property("help").toString(), "Mark done");

    // The offer takes the place of the owner line, although the item still has an assignee and a
    // due label.
    EXPECT_EQ(undo->property("subline").toString(), "undo");
    EXPECT_TRUE(host.one("undoLine", undo)->isVisible());
    EXPECT_EQ(host.one("ring", undo)->property("glyph").toString(), "check");
    EXPECT_GT(count(shot, areaOf(host.one("ring", undo), shot), accentish), 40) << "the done ring is filled";
    EXPECT_LT(opacityOf(host.one("itemText", undo)), 0.5) << "the done text dims";
    EXPECT_TRUE(host.one("itemText", undo)->property("font").value<QFont>().strikeOut());
    EXPECT_FALSE(host.one("itemText", open)->property("font").value<QFont>().strikeOut());

    // The item's status is still open; the pending flag alone puts the spinner in the ring.
    EXPECT_EQ(host.one("ring", pending)->property("glyph").toString(), "spinner");
    // The ring stays live while a change is on its way; only the circle
    // takes clicks, not the corners of its box.
    QSignalSpy pendingToggled(pending, SIGNAL(toggle()));
    host.click(host.one("ring", pending), {8, 8});
    host.click(host.one("ring", pending), {1, 1});
    // One of the two clicks counts. {1, 1} lies 7 pixels left of and 7 above {8, 8}, almost 10
    // away, which is outside the circle.
    EXPECT_EQ(pendingToggled.size(), 1);
    EXPECT_EQ(pending->property("subline").toString(), "owner");
    EXPECT_EQ(shownTexts(host, "ownerRun", pending), QStringList{"Mar 5"});

    // The error goes before the owner line: this item has an assignee, yet the message is what
    // shows.
    EXPECT_EQ(error->property("subline").toString(), "error");
    EXPECT_EQ(shownTexts(host, "errorText", error), QStringList{"Couldn't save the change."});
    QSignalSpy retried(error, SIGNAL(retry()));
    QQuickItem *retry = host.one("retryButton", error);
    // Clicked at its middle, worked out from its size, so a longer label does not break the test.
    host.click(retry, {retry->width() / 2, retry->height() / 2});
    EXPECT_EQ(retried.size(), 1);

    // First drawn done: no offer, the owner line in the faint colour.
    EXPECT_EQ(done->property("subline").toString(), "owner");
    const auto doneRuns = host.all("ownerRun", done);
    // With an assignee and no due label there is one run and no dot.
    ASSERT_EQ(doneRuns.size(), 1);
    // The faint colour is the text colour at 0.28 alpha, so the comparison works only because
    // rgba() keeps the alpha.
    EXPECT_EQ(rgba(doneRuns[0]), Design::Theme::alpha(Design::Theme::text(), 0.28).rgba());
    EXPECT_EQ(doneRuns[0]->property("font").value<QFont>().weight(), QFont::Medium) << "mine keeps its weight";
    const auto openRuns = host.all("ownerRun", open);
    // The runs are owner, dot and due label, in that order, which is why the due label is at index
    // 2.
    ASSERT_EQ(openRuns.size(), 3);
    EXPECT_EQ(rgba(openRuns[0]), Design::Theme::secondary().rgba());
    EXPECT_EQ(rgba(openRuns[2]), Design::Theme::text().rgba()) << "due today";
    // The ring's help names what a click would do, so it is the reverse of the item's status.
    EXPECT_EQ(host.one("ring", done)->property("help").toString(), "Mark open");

    // "Undo" asks the page to toggle; four seconds on the clock end the offer.
    QQuickItem *undoButton = host.one("undoButton", undo);
    host.click(undoButton, {undoButton->width() / 2, undoButton->height() / 2});
    // The button sends the same toggle signal as the ring. The test does not answer by reopening
    // the item, so the row stays done.
    EXPECT_EQ(toggled.size(), 2);
    // Moves the test's clock on by hand, with no real waiting. The item is still done afterwards,
    // so the return to the owner line comes from the time alone.
    clock.advance(4s);
    EXPECT_EQ(undo->property("subline").toString(), "owner");
    EXPECT_EQ(shownTexts(host, "ownerRun", undo), (QStringList{"Ada", " \u00B7 ", "Fri"}));
    ASSERT_FALSE(host.shoot(QStringLiteral("action-items-after-offer.png")).isNull());
    EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join(u'\n').toStdString();
}

TEST(SectionRowsRender, DecisionsAndQuestions)
{
    SectionHost host;
    // The first decision has a context and a start equal to the current position; the second has
    // an empty context and no start. The question is long so that it wraps at this width.
    ASSERT_TRUE(host.load(R"(
Item {
    Column {
        x: 16; y: 12; width: 460
        DecisionRow { objectName: "withContext"; width: parent.width; first: true; text: "Move the launch to June"
            context: "The vendor needs two more weeks for the audit"; startMs: 42000; currentMs: 42000 }
        DecisionRow { objectName: "noContext"; width: parent.width; text: "Keep the price"; context: "" }
        QuestionRow { objectName: "question"; width: parent.width
            text: "Who owns the migration once the contractor leaves, and does the budget cover a replacement for the rest of the year?" }
    }
})",
                          {492, 240}))
        << host.warnings().join(u'\n').toStdString();
    const QImage shot = host.shoot(QStringLiteral("decisions-questions.png"));
    ASSERT_FALSE(shot.isNull());
    QQuickItem *withContext = host.one("withContext");
    EXPECT_TRUE(host.one("decisionContext", withContext)->isVisible());
    EXPECT_FALSE(host.one("rowLine", withContext)->isVisible());
    EXPECT_TRUE(withContext->property("current").toBool());
    QQuickItem *noContext = host.one("noContext");
    // An empty context hides the line, so a caller need not leave the property out.
    EXPECT_FALSE(host.one("decisionContext", noContext)->isVisible());
    EXPECT_TRUE(host.one("rowLine", noContext)->isVisible());
    // A later decision has 11 pixels above its text, where a later takeaway has 12.
    EXPECT_EQ(host.one("decisionText", noContext)->mapToItem(noContext, QPointF()).y(), 11);
    // The "?" sits on the question's first line, however many it wraps to.
    QQuickItem *mark = host.one("questionMark");
    QQuickItem *words = host.one("questionText");
    // Checked first, because the baseline test below would say nothing about wrapped text if the
    // question fitted on one line.
    EXPECT_GT(words->property("lineCount").toInt(), 1);
    // Each y is measured in the item's parent, so the sum is comparable only while the mark and
    // the words share one. A mark centred on the whole block would fail here.
    EXPECT_NEAR(mark->y() + mark->property("baselineOffset").toReal(),
                words->y() + words->property("baselineOffset").toReal(), 0.5);
    EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join(u'\n').toStdString();
}

TEST(SidePanelsRender, ParticipantsTagsAndTheReadOnlyMarker)
{
    SectionHost host;
    // The filled panels read their lists from the root; the empty ones are given an empty list in
    // place. One person has no role, one name is too long for the panel, and one tag holds markup.
    ASSERT_TRUE(host.load(R"(
Item {
    property var people: []
    property var tags: []
    Column {
        x: 16; y: 12; width: 320; spacing: 12
        ParticipantsPanel { objectName: "participants"; width: parent.width; people: parent.parent.people }
        TagsPanel { objectName: "tags"; width: parent.width; tags: parent.parent.tags }
        ParticipantsPanel { objectName: "noPeople"; width: parent.width; people: [] }
        TagsPanel { objectName: "noTags"; width: parent.width; tags: [] }
        ReadOnlyNote { objectName: "readOnly"; label: "Shared by <b>Ada</b>" }
    }
})",
                          {352, 420},
                          {{"people", participantRows({{"Zoe Quinn", std::nullopt},
                                                       {"Ada Lovelace", QStringLiteral("Chief financial officer")},
                                                       {"A very long participant name that must stay on one line",
                                                        QStringLiteral("Engineer")}})},
                           {"tags", QStringList{"budget", "hiring", "<i>q3</i>", "launch plan", "vendors", "audit",
                                                "pricing", "roadmap"}}}))
        << host.warnings().join(u'\n').toStdString();
    const QImage shot = host.shoot(QStringLiteral("side-panels.png"));
    ASSERT_FALSE(shot.isNull());
    // Empty lists draw no card at all.
    for (const char *name : {"noPeople", "noTags"}) {
        // A Column passes over items that are not visible, so an empty panel adds no spacing
        // between its neighbours either.
        EXPECT_FALSE(host.one(name)->isVisible()) << name;
        EXPECT_EQ(host.one(name)->height(), 0) << name;
    }
    QQuickItem *participants = host.one("participants");
    EXPECT_EQ(shownTexts(host, "cardTitle", participants), QStringList{"Participants"});
    EXPECT_EQ(shownTexts(host, "participantName", participants),
              (QStringList{"Zoe Quinn", "Ada Lovelace", "A very long participant name that must stay on one line"}));
    // Three people and two roles: the missing one is not shown as an empty text.
    EXPECT_EQ(shownTexts(host, "participantRole", participants), (QStringList{"Chief financial officer", "Engineer"}));
    // The long name must stay on one line although the panel is just 320 wide.
    for (QQuickItem *name : host.all("participantName", participants))
        EXPECT_EQ(name->property("lineCount").toInt(), 1);
    QQuickItem *tags = host.one("tags");
    EXPECT_EQ(shownTexts(host, "cardTitle", tags), QStringList{"Tags"});
    // The tags keep the order they were given in, and the markup in the third appears as typed.
    EXPECT_EQ(shownTexts(host, "tagText", tags),
              (QStringList{"budget", "hiring", "<i>q3</i>", "launch plan", "vendors", "audit", "pricing", "roadmap"}));
    const auto capsules = host.all("tagCapsule", tags);
    // Eight tags do not fit across the panel, so the last has to stand lower than the first.
    EXPECT_GT(capsules.last()->y(), capsules.first()->y()) << "the tags wrap onto a second line";
    for (QQuickItem *capsule : capsules)
        EXPECT_EQ(capsule->height(), 26);
    QQuickItem *readOnly = host.one("readOnly");
    // The label is checked by the light pixels it draws, not by its wording.
    EXPECT_GT(count(shot, areaOf(readOnly, shot), light), 20);
    EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join(u'\n').toStdString();
}
