// What the summary shape view, the shape switcher and the versions panel
// show, decided in C++: the rules as tables, and the keyed sections model a
// growing summary updates in place.

#include "Features/Notes/NoteSectionViews.h"
#include "Features/Notes/ShapeDialogs.h"
#include "Features/Notes/ShapeViews.h"
#include "Design/Icons.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtTest/QSignalSpy>

using namespace Velto;

namespace {

// The kind is left at the default of SummaryBlock, so a test that needs another kind sets it on
// the result, as BlockRows does for its paragraph. Without a start the block has no moment to link
// to.
SummaryBlock bullet(const QString &text, std::optional<qint64> start = std::nullopt)
{
    SummaryBlock b;
    b.text = text;
    b.startMs = start;
    return b;
}

// The title is the key in capitals, so "a" is titled "A". The empty flag is independent of the
// list of blocks: a section may carry blocks and still be flagged empty, and the order of the
// rules is tested with just that mix.
SummarySectionBody section(const QString &key, const QString &format, QList<SummaryBlock> blocks, bool empty = false)
{
    return SummarySectionBody{key, key.toUpper(), format, std::move(blocks), empty};
}

// Locale and zone are fixed so that the expected date labels hold on a machine with other regional
// settings.
DateLabels::Context english()
{
    DateLabels::Context c;
    c.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    c.zone = QTimeZone::utc();
    return c;
}

// Both indexes count what ShapeView::sections returned, not what the summary held. A section that
// shows nothing is left out of that list, so those after it move up. Both must be in range, since
// at() does no recovery.
QVariantMap blockOf(const QVariantList &sections, int s, int b)
{
    return sections.at(s).toMap()["blocks"].toList().at(b).toMap();
}

} // namespace

// Three independent rules meet here. Progress follows streaming alone, the reading line needs
// streaming and no sections yet, and the copy button needs Markdown and no streaming. The Markdown
// only has to be present: the row with an empty string still expects the button.
TEST(ShapeView, TheHeaderThroughTheStagesOfWriting)
{
    // The shape carries the icon name "sun", while the header gives the symbol "sun.max", so the
    // name is mapped on the way. It has to come out the same at every stage of writing.
    const ShapeBadge shape{"standup", "Daily Stand-up", QString("sun"), std::nullopt};
    const RenderedSummary none;
    const RenderedSummary one{{section("a", "bullets", {})}};
    // The moment is in UTC and english() reads it in UTC, so the day cannot shift. The time 14:07
    // must not appear: the label is the dot and "Mar 5" alone.
    const QDateTime at(QDate(2026, 3, 5), QTime(14, 7), QTimeZone::utc());
    struct Case {
        const char *name;
        RenderedSummary content;
        std::optional<QString> markdown;
        std::optional<QDateTime> at;
        bool streaming;
        bool progress, reading, copy;
        QString date;
    } cases[] = {
        {"writing, nothing yet", none, std::nullopt, std::nullopt, true, true, true, false, ""},
        {"writing, a section came", one, std::nullopt, std::nullopt, true, true, false, false, ""},
        // The page never passes Markdown while writing; the view still hides the copy.
        {"writing with Markdown", one, QString("# x"), at, true, true, false, false, ""},
        {"saved", one, QString("# x"), at, false, false, false, true, QString::fromUtf8("\u00B7 Mar 5")},
        {"saved without sections", none, QString("# x"), at, false, false, false, true,
         QString::fromUtf8("\u00B7 Mar 5")},
        {"saved without Markdown", one, std::nullopt, at, false, false, false, false,
         QString::fromUtf8("\u00B7 Mar 5")},
        {"saved without a date", one, QString(""), std::nullopt, false, false, false, true, ""},
    };
    for (const Case &c : cases) {
        const ShapeView::Header h = ShapeView::header(shape, c.content, c.markdown, c.at, c.streaming, english());
        EXPECT_EQ(h.name, "Daily Stand-up") << c.name;
        EXPECT_EQ(h.symbol, "sun.max") << c.name;
        EXPECT_EQ(h.progress, c.progress) << c.name;
        EXPECT_EQ(h.readingShown, c.reading) << c.name;
        EXPECT_EQ(h.copyShown, c.copy) << c.name;
        EXPECT_EQ(h.date, c.date) << c.name;
    }
}

// The first rule that fits wins. The formats action_items and decisions come before the empty
// flag, the flag comes before the blocks, and only a section with neither flag nor blocks depends
// on streaming. So "bullets" with blocks and the flag is notDiscussed, while "action_items" with
// the same two is still actions.
TEST(ShapeView, SectionRulesInTheirOrder)
{
    const QList<SummaryBlock> blocks{bullet("x")};
    struct Case {
        const char *name;
        SummarySectionBody section;
        bool streaming;
        ShapeView::Show show;
    } cases[] = {
        {"action items with blocks", section("a", "action_items", blocks, true), false, ShapeView::Show::actions},
        {"action items while writing", section("a", "action_items", {}), true, ShapeView::Show::actions},
        {"decisions flagged empty", section("a", "decisions", blocks, true), false, ShapeView::Show::decisions},
        {"the format is case-sensitive", section("a", "Decisions", blocks), false, ShapeView::Show::blocks},
        {"flagged empty with blocks", section("a", "bullets", blocks, true), false, ShapeView::Show::notDiscussed},
        {"flagged empty while writing", section("a", "bullets", {}, true), true, ShapeView::Show::notDiscussed},
        {"blocks", section("a", "quotes", blocks), false, ShapeView::Show::blocks},
        {"an unknown format", section("a", "mindmap", blocks), false, ShapeView::Show::blocks},
        {"no blocks while writing", section("a", "bullets", {}), true, ShapeView::Show::placeholder},
        {"no blocks once saved", section("a", "table", {}), false, ShapeView::Show::nothing},
    };
    // Both sides go through showName, so a mismatch is reported by name and not by enum value.
    for (const Case &c : cases)
        EXPECT_EQ(ShapeView::showName(ShapeView::show(c.section, c.streaming)), ShapeView::showName(c.show)) << c.name;

    // A section that shows nothing is gone from the list, title included.
    const RenderedSummary content{{section("a", "bullets", {}), section("b", "bullets", blocks)}};
    // Section "a" has no blocks and no flag. Once saved it shows nothing and drops out, which
    // leaves only "b".
    EXPECT_EQ(ShapeView::sections(content, false).size(), 1);
    // While writing, the same section "a" becomes a placeholder and keeps its place, so both are
    // listed and "a" is still first.
    EXPECT_EQ(ShapeView::sections(content, true).size(), 2);
    EXPECT_EQ(ShapeView::sections(content, true).first().toMap()["show"], "placeholder");
}

// One section holds three blocks: a quote timed only by its marker, a quote with its own start,
// and a paragraph with neither. Their order matters, because the checks below address them by
// position.
TEST(ShapeView, BlockRows)
{
    SummaryBlock quote;
    quote.kind = SummaryBlock::Kind::quote;
    quote.text = "We ship{{t:65000}}";
    // The optional holds a value here, a null string, which is not the same as having no speaker.
    // The row must treat it as no speaker and give "".
    quote.speaker = QString();
    // The copy keeps the marker {{t:65000}} in its text and gets a start of 5000 as well. The row
    // is expected to give 5000, so a block's own start wins over the marker.
    SummaryBlock said = quote;
    said.speaker = QString("Priya");
    said.startMs = 5000;
    SummaryBlock paragraph = bullet("Plain");
    paragraph.kind = SummaryBlock::Kind::paragraph;
    const RenderedSummary content{{section("s", "quotes", {quote, said, paragraph})}};
    const QVariantList sections = ShapeView::sections(content, false);

    // The mark for the first row goes by position in the section, not by kind, so of the three
    // only row 0 has it.
    EXPECT_TRUE(blockOf(sections, 0, 0)["first"].toBool());
    EXPECT_FALSE(blockOf(sections, 0, 1)["first"].toBool());
    EXPECT_FALSE(blockOf(sections, 0, 2)["first"].toBool());
    EXPECT_EQ(blockOf(sections, 0, 0)["text"], QString::fromUtf8("\u201CWe ship\u201D"))
        << "marks around the quote, time markers left out";
    EXPECT_EQ(blockOf(sections, 0, 0)["speaker"], "") << "an empty speaker shows no line";
    EXPECT_EQ(blockOf(sections, 0, 0)["startMs"].toLongLong(), 65000) << "the marker's moment";
    EXPECT_EQ(blockOf(sections, 0, 1)["speaker"], "Priya");
    EXPECT_EQ(blockOf(sections, 0, 1)["startMs"].toLongLong(), 5000);
    EXPECT_EQ(blockOf(sections, 0, 2)["text"], "Plain");
    // The entry has to be invalid rather than 0, because 0 would be a real moment at the start of
    // the recording.
    EXPECT_FALSE(blockOf(sections, 0, 2)["startMs"].isValid()) << "no start, no time link";

    // A link is current on the exact millisecond only.
    struct Case {
        // The last row is the trap. Two empty optionals compare equal in C++, so a plain start ==
        // position would mark every untimed row as current while nothing plays.
        std::optional<qint64> start, position;
        bool current;
    } cases[] = {{65000, 65000, true},
                 {65000, 65001, false},
                 {65000, std::nullopt, false},
                 {std::nullopt, 65000, false},
                 {std::nullopt, std::nullopt, false}};
    for (const Case &c : cases)
        EXPECT_EQ(isCurrentRow(c.start, c.position), c.current);
}

// A table is anchored as soon as one row has a start. The starts are then filled up with empty
// ones to the number of rows, and each row is fitted to the number of columns: with two columns
// {"a"} becomes {"a", ""} and {"c", "d", "e"} becomes {"c", "d"}.
TEST(ShapeView, Tables)
{
    using Starts = QList<std::optional<qint64>>;
    const QStringList columns{"Area", "Owner"};
    struct Case {
        const char *name;
        QList<QStringList> rows;
        // This is the input as it may arrive, possibly shorter than the rows or empty. The field
        // shown below holds the expected result, with one entry for each row.
        Starts starts;
        bool anchored;
        QList<QStringList> cells;
        Starts shown;
    } cases[] = {
        {"no starts", {{"a", "b"}}, {std::nullopt}, false, {{"a", "b"}}, {std::nullopt}},
        {"an empty list of starts", {{"a", "b"}}, {}, false, {{"a", "b"}}, {std::nullopt}},
        {"one row anchored",
         {{"a", "b"}, {"c", "d"}},
         {std::nullopt, 7000},
         true,
         {{"a", "b"}, {"c", "d"}},
         {std::nullopt, 7000}},
        {"starts shorter than the rows",
         {{"a", "b"}, {"c", "d"}},
         {7000},
         true,
         {{"a", "b"}, {"c", "d"}},
         {7000, std::nullopt}},
        {"a short row is padded, a long one cut",
         {{"a"}, {"c", "d", "e"}},
         {},
         false,
         {{"a", ""}, {"c", "d"}},
         {std::nullopt, std::nullopt}},
    };
    for (const Case &c : cases) {
        SummaryBlock b;
        b.kind = SummaryBlock::Kind::table;
        b.columns = columns;
        b.rows = c.rows;
        b.rowStarts = c.starts;
        const ShapeView::Table t = ShapeView::table(b);
        EXPECT_EQ(t.anchored, c.anchored) << c.name;
        EXPECT_EQ(t.cells, c.cells) << c.name;
        EXPECT_EQ(t.starts, c.shown) << c.name;
        // Two columns give a span of 2, and the time column of an anchored table makes it 3. With
        // the smaller span the hairline would end before the last column.
        EXPECT_EQ(t.span, c.anchored ? 3 : 2) << c.name << ": the hairlines span the columns";

        // The grid: a time cell on every row exactly when anchored, and the
        // header's empty corner with it.
        const QVariantList grid = ShapeView::sections({{section("t", "table", {b})}}, false)
                                      .first()
                                      .toMap()["blocks"]
                                      .toList()
                                      .first()
                                      .toMap()["grid"]
                                      .toList();
        QStringList kinds;
        for (const QVariant &cell : grid)
            kinds << cell.toMap()["kind"].toString();
        EXPECT_EQ(kinds.count("corner"), c.anchored ? 1 : 0) << c.name;
        // The row without a start gets a time cell too. In a flat grid a missing one would pull
        // the rest of its row one column to the left.
        EXPECT_EQ(kinds.count("time"), c.anchored ? c.rows.size() : 0) << c.name;
        EXPECT_EQ(kinds.count("cell"), c.rows.size() * columns.size()) << c.name;
        EXPECT_EQ(kinds.count("line"), c.rows.size()) << c.name;
    }
}

// The model compares the new list with its rows by key and position. Matching sections keep their
// row and their model of blocks, so a view that shows them is not rebuilt each time more text
// arrives.
TEST(ShapeSectionsModel, AGrowingSummaryUpdatesRowsInPlace)
{
    // The sections are built as if still writing. Otherwise section "b", which arrives without
    // blocks, would be dropped and the row count below would stay at 1.
    const auto sectionsOf = [](const RenderedSummary &content) { return ShapeView::sections(content, true); };
    ShapeSections model;
    model.setSections(sectionsOf({{section("a", "bullets", {bullet("one")})}}));
    ASSERT_EQ(model.rowCount(), 1);
    // The pointer is kept to tell later whether the section still has the very same model of
    // blocks. The assertion after it ends the test before a null pointer could reach the spies.
    auto *blocks = qobject_cast<ShapeBlocksModel *>(model.index(0).data(ShapeSections::BlocksRole).value<QObject *>());
    ASSERT_TRUE(blocks);

    // The spies are made after the first fill, so they count only what the updates cause.
    QSignalSpy sectionsRemoved(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy sectionsReset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy blocksRemoved(blocks, &QAbstractItemModel::rowsRemoved);
    QSignalSpy blocksInserted(blocks, &QAbstractItemModel::rowsInserted);
    QSignalSpy blockChanged(blocks, &QAbstractItemModel::dataChanged);

    // The first bullet's text grows, a second bullet and a section arrive.
    model.setSections(
        sectionsOf({{section("a", "bullets", {bullet("one more"), bullet("two")}), section("b", "bullets", {})}}));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(sectionsRemoved.count(), 0);
    EXPECT_EQ(sectionsReset.count(), 0);
    EXPECT_EQ(model.index(0).data(ShapeSections::BlocksRole).value<QObject *>(), blocks) << "the same rows";
    EXPECT_EQ(blocksRemoved.count(), 0);
    EXPECT_EQ(blocksInserted.count(), 1);
    // This is an assertion because the next line reads the first recorded signal, which must
    // exist. One change for row 0 means that the second bullet came as an insertion alone.
    ASSERT_EQ(blockChanged.count(), 1);
    EXPECT_EQ(blockChanged.first().first().toModelIndex().row(), 0);
    EXPECT_EQ(blocks->index(0).data(ShapeBlocksModel::BlockRole).toMap()["text"], "one more");

    // The same list again touches nothing.
    blockChanged.clear();
    // The list is built anew with equal content, so the model has to compare values. If it
    // announced a change on each call, unchanged rows would be refreshed every time the summary
    // grows.
    model.setSections(
        sectionsOf({{section("a", "bullets", {bullet("one more"), bullet("two")}), section("b", "bullets", {})}}));
    EXPECT_EQ(blockChanged.count(), 0);

    // A different key at a place replaces that section and those after it.
    model.setSections(sectionsOf({{section("c", "bullets", {bullet("x")})}}));
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0).data(ShapeSections::KeyRole), "c");
    // Section "c" stands at row 0 as "a" did, but it must not take over the blocks model of "a",
    // since position alone does not make it the same section.
    EXPECT_NE(model.index(0).data(ShapeSections::BlocksRole).value<QObject *>(), blocks);
}

namespace {

ShapeMeta meta(const QString &ref, const QString &name)
{
    return ShapeMeta{ref, name, std::nullopt, std::nullopt, {}};
}

// The order of the groups is kept, so a comparison with the result checks their order as well as
// their presence.
QStringList titles(const QList<ShapeDialogs::Group> &groups)
{
    QStringList out;
    for (const auto &g : groups)
        out << g.title;
    return out;
}

} // namespace

TEST(ShapeSwitcherCards, GroupsAndMarks)
{
    // No recents and no library stand for the time before the first answer. Only the built-in
    // shapes are known then, so there is one group.
    ShapeDialogs::Catalogue none{{}, Shapes::builtins(), std::nullopt};
    QList<ShapeDialogs::Group> groups = ShapeDialogs::groups(none, {}, "brief", std::nullopt);
    ASSERT_EQ(titles(groups), QStringList({"Shapes"})) << "before the catalogue arrives";
    // The extra card is the Brief, which groups() puts in front of the built-in shapes.
    ASSERT_EQ(groups.first().cards.size(), Shapes::builtins().size() + 1);
    const ShapeDialogs::Card brief = groups.first().cards.first();
    EXPECT_EQ(brief.ref, "brief") << "the Brief first";
    // The set of saved refs passed in is empty, yet the Brief counts as saved: it needs no
    // generated version.
    EXPECT_TRUE(brief.active && brief.saved && !brief.generating);

    ShapesLibrary library;
    // The workspace list has one shape and the personal list is present but empty. Only the first
    // may become a group.
    library.workspace = QList<ShapeMeta>{meta("ws", "Workspace one")};
    library.personal = QList<ShapeMeta>{};
    ShapeDialogs::Catalogue loaded{{Shapes::brief(), meta("standup", "Daily Stand-up")}, Shapes::builtins(), library};
    groups = ShapeDialogs::groups(loaded, {"standup", "ws"}, "ws", QString("board"));
    EXPECT_EQ(titles(groups), QStringList({"Recent", "Shapes", "Workspace shapes"})) << "an empty list is no group";

    // The group is an index into the titles checked above: 0 is Recent, 1 is Shapes and 2 is
    // Workspace shapes. The same ref can appear in two groups and must carry the same marks in
    // both.
    struct Case {
        int group;
        QString ref;
        bool active, saved, generating;
    } cases[] = {
        {0, "brief", false, true, false},   // a recent Brief behaves like the other
        {0, "standup", false, true, false}, // a ready version: the dot
        {1, "brief", false, true, false},    {1, "standup", false, true, false}, // listed in both groups
        {1, "board", false, false, true},                                        // being written
        {1, "general", false, false, false}, {2, "ws", true, true, false}, // active: the check mark wins over the dot
    };
    for (const Case &c : cases) {
        const auto &cards = groups.at(c.group).cards;
        const auto it = std::find_if(cards.begin(), cards.end(), [&](const auto &card) { return card.ref == c.ref; });
        // The iterator is dereferenced below, so a missing card has to end the test here.
        ASSERT_NE(it, cards.end()) << c.ref.toStdString();
        EXPECT_EQ(it->active, c.active) << c.group << c.ref.toStdString();
        EXPECT_EQ(it->saved, c.saved) << c.group << c.ref.toStdString();
        EXPECT_EQ(it->generating, c.generating) << c.group << c.ref.toStdString();
    }
}

// Only "ready" can be pressed. Generating hides the tools and the renaming, failed keeps the tools
// but not the renaming and is dimmed to 0.7, and an unknown status such as "queued" looks like
// ready except that it cannot be pressed.
TEST(SummaryVersionRows, ByStatus)
{
    const auto version = [](const QString &status, std::optional<QString> label, bool pinned) {
        SummaryVersion v;
        v.id = "v1";
        v.shapeRef = "standup";
        v.shapeName = "Daily Stand-up";
        v.shapeIcon = QString("sun");
        v.status = status;
        v.label = std::move(label);
        v.pinned = pinned;
        // The detail shows only the part after the slash.
        v.model = QString("openai/gpt-4o");
        return v;
    };
    struct Case {
        const char *name;
        SummaryVersion v;
        bool working, pressable, tools, rename;
        double opacity;
        // The title is the label if it has text, otherwise the shape's name. With a label the
        // shape's name moves to the detail, in front of the model; an empty label changes nothing.
        // Generating and failed put their own word in place of the detail.
        QString title, detail, pin, tip;
    } cases[] = {
        {"ready", version("ready", std::nullopt, false), false, true, true, true, 1, "Daily Stand-up", "gpt-4o", "pin",
         "Pin"},
        {"ready, labelled and pinned", version("ready", QString("Ours"), true), false, true, true, true, 1, "Ours",
         QString::fromUtf8("Daily Stand-up \u00B7 gpt-4o"), "pin.fill", "Unpin"},
        {"an empty label", version("ready", QString(""), false), false, true, true, true, 1, "Daily Stand-up", "gpt-4o",
         "pin", "Pin"},
        {"generating", version("generating", std::nullopt, false), true, false, false, false, 1, "Daily Stand-up",
         QString::fromUtf8("Generating\u2026"), "pin", "Pin"},
        {"failed", version("failed", std::nullopt, true), false, false, true, false, 0.7, "Daily Stand-up", "Failed",
         "pin.fill", "Unpin"},
        {"another status", version("queued", std::nullopt, false), false, false, true, true, 1, "Daily Stand-up",
         "gpt-4o", "pin", "Pin"},
    };
    for (const Case &c : cases) {
        // Without an active id no row is active. The checks at the end of the loop pass "v1", the
        // id each version here has, and then "v2", to show that only an equal id counts.
        const ShapeDialogs::VersionRow r = ShapeDialogs::versionRow(c.v, std::nullopt);
        EXPECT_EQ(r.working, c.working) << c.name;
        EXPECT_EQ(r.pressable, c.pressable) << c.name;
        EXPECT_EQ(r.toolsShown, c.tools) << c.name;
        EXPECT_EQ(r.renameShown, c.rename) << c.name;
        EXPECT_EQ(r.opacity, c.opacity) << c.name;
        EXPECT_EQ(r.title, c.title) << c.name;
        EXPECT_EQ(r.detail, c.detail) << c.name;
        EXPECT_EQ(r.pinSymbol, c.pin) << c.name;
        EXPECT_EQ(r.pinTip, c.tip) << c.name;
        EXPECT_EQ(r.symbol, "sun.max") << c.name;
        EXPECT_FALSE(r.active) << c.name;
        EXPECT_TRUE(ShapeDialogs::versionRow(c.v, QString("v1")).active) << c.name;
        EXPECT_FALSE(ShapeDialogs::versionRow(c.v, QString("v2")).active) << c.name;
    }
}

TEST(SummaryVersionRows, ALabelIsCutToEightyCharactersBeforeTrimming)
{
    // This is three emoji with two joiners between them, 8 UTF-16 units in a QString. Eighty of
    // them are 640 units, so a cut by units would keep only ten, and one at another length could
    // split a character.
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one character
    const QString accented = QString::fromUtf8("e\u0301");                                  // one character
    // The last row fixes the order. Its draft is 79 spaces and "abc", 82 characters, and the cut
    // leaves the spaces and "a". Trimming first would have kept "abc". The spaces are still in the
    // result, because cutLabel itself does not trim.
    struct Case {
        const char *name;
        QString draft, saved;
    } cases[] = {
        {"short", "Ours", "Ours"},
        {"exactly eighty", QString(80, 'x'), QString(80, 'x')},
        {"longer", QString(81, 'x'), QString(80, 'x')},
        {"user-perceived characters", family.repeated(85), family.repeated(80)},
        {"combining marks", accented.repeated(81), accented.repeated(80)},
        {"cut before the trim", QString(79, ' ') + "abc", QString(79, ' ') + "a"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ShapeDialogs::cutLabel(c.draft), c.saved) << c.name;
}

TEST(ShapeView, EveryShapeSymbolHasAnIcon)
{
    // The last name is unknown on purpose: the symbol that Shapes::symbol falls back to needs an
    // icon as well.
    for (const char *icon : {"users", "sun", "package", "drafting-compass", "handshake", "mic", "heart-handshake",
                             "landmark", "lightbulb", "file-text", "not-a-known-icon"})
        EXPECT_TRUE(Design::Icons::has(Shapes::symbol(QString::fromLatin1(icon)))) << icon;
    // The pins are asked for directly, since the version rows already give them as symbols and not
    // as icon names.
    EXPECT_TRUE(Design::Icons::has("pin"));
    EXPECT_TRUE(Design::Icons::has("pin.fill"));
}
