/*
 * Checks the models around summary shapes: shape metadata and the library that looks shapes up,
 * the versions of a summary with their detail line, and the blocks and tables of its body. Most
 * cases pass through json(), which builds a JSON value from quoted text, and then read(), which
 * turns a decoding failure into an empty optional. Most fields fall back to a default when
 * malformed, while identifiers and certain lists are strict and fail whatever contains them. The
 * last tests call the table and time-marker helpers directly.
 */
#include "Models/Shapes.h"
#include "Models/SummaryWire.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>

using namespace Velto;

namespace {
// Single quotes stand for double quotes, to keep the tables readable.
QJsonValue json(const char *text)
{
    // The brackets let a bare value such as 's' be parsed, since a QJsonDocument root must be an
    // object or an array. Every apostrophe is replaced, so test text cannot contain one as a plain
    // character.
    const QByteArray body = QByteArray(text).replace('\'', '"');
    return QJsonDocument::fromJson("[" + body + "]").array().at(0);
}

// Makes "does not decode" a value that tables can compare. Any other exception escapes and fails
// the test. Callers that dereference the result directly must pass text that decodes.
template <typename T>
std::optional<T> read(const char *text)
{
    try {
        return Json::value<T>(json(text));
    } catch (const Json::DecodingError &) {
        return std::nullopt;
    }
}

// Fixes the current time and the time zone, so labels depend on the chosen locale and not on the
// machine running the test.
DateLabels::Context context(const char *locale)
{
    return {QLocale(QString::fromUtf8(locale)), QTimeZone::utc(), QDateTime(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC)};
}
} // namespace

struct ShapeCase {
    const char *name;
    const char *json;
    // Empty when the JSON must fail to decode.
    std::optional<ShapeMeta> expected;
    friend void PrintTo(const ShapeCase &c, std::ostream *os) { *os << c.name; }
};

// Carries just the parameter type; TEST_P needs a fixture class of its own to attach its cases to.
class ShapeMetaDecoding : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeMetaDecoding, FallsBackFieldByFieldButNeedsItsRef)
{
    EXPECT_EQ(read<ShapeMeta>(GetParam().json), GetParam().expected);
}

// The ref is the one field that must be there and be text. A missing or malformed name takes the
// ref's value, and a title list with one non-text entry is dropped entirely: ['A', 2] gives no
// titles, not "A".
INSTANTIATE_TEST_SUITE_P(
    Cases, ShapeMetaDecoding,
    ::testing::Values(
        ShapeCase{"full", "{'ref': 's', 'name': 'S', 'icon': 'sun', 'color': '#fff', 'sectionTitles': ['A', 'B']}",
                  ShapeMeta{"s", "S", QString("sun"), QString("#fff"), {"A", "B"}}},
        ShapeCase{"only a ref", "{'ref': 's'}", ShapeMeta{"s", "s", std::nullopt, std::nullopt, {}}},
        ShapeCase{"malformed fields", "{'ref': 's', 'name': 3, 'icon': null, 'color': [], 'sectionTitles': ['A', 2]}",
                  ShapeMeta{"s", "s", std::nullopt, std::nullopt, {}}},
        ShapeCase{"titles not a list", "{'ref': 's', 'sectionTitles': 'A'}", ShapeMeta{"s", "s", {}, {}, {}}},
        ShapeCase{"no ref", "{'name': 'S'}", std::nullopt}, ShapeCase{"ref not text", "{'ref': 1}", std::nullopt},
        ShapeCase{"not an object", "'s'", std::nullopt}));

TEST(ShapeMeta, OutlineShowsFourTitlesThenAnEllipsis)
{
    // The ellipsis appears from the fifth title on: six titles show four and the ellipsis, exactly
    // four show no ellipsis.
    const auto outline = [](QStringList titles) { return ShapeMeta{"r", "r", {}, {}, titles}.outline(); };
    EXPECT_EQ(outline({"A", "B", "C", "D", "E", "F"}), QString("A · B · C · D · …"));
    EXPECT_EQ(outline({"A", "B", "C", "D"}), QString("A · B · C · D"));
    EXPECT_EQ(outline({"A"}), QString("A"));
    EXPECT_EQ(outline({}), QString());
}

struct LibraryCase {
    const char *name;
    const char *json;
    bool decodes;
    friend void PrintTo(const LibraryCase &c, std::ostream *os) { *os << c.name; }
};

class LibraryDecoding : public ::testing::TestWithParam<LibraryCase> {};

TEST_P(LibraryDecoding, FailsWholeOnOneBadShapeOrRecents)
{
    EXPECT_EQ(read<ShapesLibrary>(GetParam().json).has_value(), GetParam().decodes);
}

// Missing or null parts are fine, but a part that is present must be correct throughout. One shape
// without a ref or one number among the recents fails the whole library, unlike section titles,
// which merely fall back to an empty list.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryDecoding,
    ::testing::Values(LibraryCase{"empty", "{}", true}, LibraryCase{"nulls", "{'builtins': null, 'prefs': null}", true},
                      LibraryCase{"good", "{'builtins': [{'ref': 'a'}], 'personal': [], 'prefs': {'recents': ['a']}}",
                                  true},
                      LibraryCase{"prefs without recents", "{'prefs': {}}", true},
                      LibraryCase{"one shape without a ref", "{'workspace': [{'ref': 'a'}, {'name': 'b'}]}", false},
                      LibraryCase{"list not a list", "{'personal': {}}", false},
                      LibraryCase{"recents not a list", "{'prefs': {'recents': 'a'}}", false},
                      LibraryCase{"recents with a number", "{'prefs': {'recents': ['a', 1]}}", false}));

TEST(ShapesLibrary, FindsTheBriefThenTheLibraryThenTheBuiltIns)
{
    // Lists that were not sent stay empty optionals, and find() still answers from the shapes
    // carried in the program.
    const ShapesLibrary empty = *read<ShapesLibrary>("{}");
    EXPECT_EQ(empty.builtins, std::nullopt);
    EXPECT_EQ(empty.prefs, std::nullopt);
    EXPECT_EQ(empty.find("brief"), Shapes::brief());
    for (const ShapeMeta &builtin : Shapes::builtins())
        EXPECT_EQ(empty.find(builtin.ref), builtin);
    EXPECT_EQ(empty.find("nope"), std::nullopt);
    // Refs are matched with case.
    EXPECT_EQ(empty.find("Brief"), std::nullopt);

    // Each ref tests one step of the order. "w" is in two lists and the workspace one wins; a
    // personal "brief" cannot replace the carried Brief; the service's "standup" hides the carried
    // one; and "board", which the service did not send, is still found among the carried shapes.
    const ShapesLibrary library = *read<ShapesLibrary>(
        "{'builtins': [{'ref': 'standup', 'name': 'Stand-up (service)'}], 'workspace': [{'ref': 'w', 'name': 'W1'}],"
        " 'personal': [{'ref': 'w', 'name': 'W2'}, {'ref': 'brief', 'name': 'Not the Brief'}]}");
    EXPECT_EQ(library.find("standup")->name, u"Stand-up (service)");
    EXPECT_EQ(library.find("w")->name, u"W1");
    EXPECT_EQ(library.find("brief"), Shapes::brief());
    EXPECT_EQ(library.find("board")->name, u"Board Meeting");
}

TEST(Shapes, CarriesTheBriefAndNineBuiltIns)
{
    // The extra parentheses keep the commas inside the braces from being read as macro argument
    // separators.
    EXPECT_EQ(Shapes::brief(), (ShapeMeta{"brief",
                                          "Brief",
                                          QString("file-text"),
                                          std::nullopt,
                                          {"Key Takeaways", "Topics", "Action items", "Decisions"}}));
    // Order matters as well as content: the indexed checks below rely on position 4 being
    // "sales-call" and position 6 being "one-on-one".
    QStringList refs;
    for (const ShapeMeta &shape : Shapes::builtins()) {
        refs << shape.ref;
        EXPECT_FALSE(shape.color);
    }
    EXPECT_EQ(refs, QStringList({"general", "standup", "product-review", "eng-design", "sales-call",
                                 "customer-interview", "one-on-one", "board", "brainstorm"}));
    EXPECT_EQ(Shapes::builtins()[4].sectionTitles.size(), 8);
    EXPECT_EQ(Shapes::builtins()[6].name, u"1:1");
}

TEST(Shapes, SymbolOfEachIcon)
{
    // Names are matched with case, so "Users" gets the same document symbol as an unset icon.
    const QList<std::pair<std::optional<QString>, QString>> table{{QString("users"), "person.2"},
                                                                  {QString("sun"), "sun.max"},
                                                                  {QString("package"), "shippingbox"},
                                                                  {QString("drafting-compass"), "pencil.and.ruler"},
                                                                  {QString("handshake"), "person.line.dotted.person"},
                                                                  {QString("mic"), "mic"},
                                                                  {QString("heart-handshake"), "heart"},
                                                                  {QString("landmark"), "building.columns"},
                                                                  {QString("lightbulb"), "lightbulb"},
                                                                  {QString("file-text"), "doc.text"},
                                                                  {QString("Users"), "doc.text"},
                                                                  {std::nullopt, "doc.text"}};
    for (const auto &[icon, symbol] : table)
        EXPECT_EQ(Shapes::symbol(icon), symbol) << icon.value_or("none").toStdString();
}

TEST(SummaryVersion, DefaultsEverythingButItsId)
{
    const std::optional<SummaryVersion> bare = read<SummaryVersion>("{'id': 'v'}");
    ASSERT_TRUE(bare);
    // The id is the single required field. The rest take defaults, among them the name "Summary"
    // and the status "ready", so a bare version counts as finished.
    EXPECT_EQ(*bare, (SummaryVersion{"v", "", "Summary", std::nullopt, "ready", std::nullopt, false, std::nullopt,
                                     std::nullopt}));
    // With no label, date or model there is nothing to join, and the line is empty.
    EXPECT_EQ(bare->detail(context("en_US")), QString());
    // Values of the wrong type fall back to the defaults, and 'yes' does not count as true. An
    // unfamiliar status is still text and is kept as sent.
    const std::optional<SummaryVersion> odd = read<SummaryVersion>(
        "{'id': 'v', 'shapeRef': 1, 'shapeName': null, 'status': 'queued', 'pinned': 'yes', 'label': 5, 'model': {}}");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->status, u"queued");
    EXPECT_EQ(odd->shapeName, u"Summary");
    EXPECT_FALSE(odd->pinned);
    EXPECT_FALSE(odd->label);
    EXPECT_FALSE(read<SummaryVersion>("{'id': 7}"));
    // One item without an id fails the list, and so does a missing items key; an active id alone
    // is not enough.
    EXPECT_FALSE(read<NoteSummaries>("{'items': [{'id': 'a'}, {'shapeRef': 'b'}]}"));
    EXPECT_FALSE(read<NoteSummaries>("{'activeSummaryId': 'a'}"));
    const std::optional<NoteSummaries> list = read<NoteSummaries>("{'activeSummaryId': 'a', 'items': [{'id': 'a'}]}");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->activeSummaryId, QString("a"));
    EXPECT_EQ(list->items.size(), 1);
}

struct DetailCase {
    const char *name;
    const char *json;
    const char *locale;
    const char *expected;
    friend void PrintTo(const DetailCase &c, std::ostream *os) { *os << c.name; }
};

class VersionDetail : public ::testing::TestWithParam<DetailCase> {};

TEST_P(VersionDetail, JoinsWhatItHas)
{
    // The shape name is shown only beside a non-empty label. The model is cut to its last
    // non-empty part between slashes: 'a/b/c' gives "c", 'vendor/' gives "vendor" and '//' gives
    // nothing. An unreadable date is left out without failing the decode. While generating or
    // after a failure, the status text replaces the whole line.
    const DetailCase &c = GetParam();
    EXPECT_EQ(read<SummaryVersion>(c.json)->detail(context(c.locale)), QString::fromUtf8(c.expected));
}

// 1720084020000 is 4 July 2024, 09:07 UTC.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionDetail,
    ::testing::Values(
        DetailCase{"labelled",
                   "{'id': 'v', 'label': 'Mine', 'shapeName': 'Sales Call', 'createdAt': 1720084020000,"
                   " 'model': 'openai/gpt-4o'}",
                   "en_US", "Sales Call · Jul 4, 09:07 · gpt-4o"},
        DetailCase{"other locale",
                   "{'id': 'v', 'label': 'Mine', 'shapeName': 'Sales Call', 'createdAt': 1720084020000,"
                   " 'model': 'openai/gpt-4o'}",
                   "en_GB", "Sales Call · 4 Jul, 09:07 · gpt-4o"},
        DetailCase{"no label", "{'id': 'v', 'shapeName': 'Sales Call', 'createdAt': 1720084020000, 'model': 'a/b/c'}",
                   "en_US", "Jul 4, 09:07 · c"},
        DetailCase{"empty label", "{'id': 'v', 'label': '', 'shapeName': 'S', 'model': 'm'}", "en_US", "m"},
        DetailCase{"model slashes only", "{'id': 'v', 'model': '//'}", "en_US", ""},
        DetailCase{"model trailing slash", "{'id': 'v', 'model': 'vendor/'}", "en_US", "vendor"},
        DetailCase{"undated", "{'id': 'v', 'createdAt': 'yesterday', 'model': ''}", "en_US", ""},
        DetailCase{"generating", "{'id': 'v', 'status': 'generating', 'label': 'L', 'model': 'm'}", "en_US",
                   "Generating…"},
        DetailCase{"failed", "{'id': 'v', 'status': 'failed', 'model': 'm'}", "en_US", "Failed"}));

TEST(ActivatedSummary, ReadsTheSummaryFromAnObjectATextOrNothing)
{
    // The dereference relies on the outer answer decoding whatever activeSummary holds; a bad
    // summary shows up as an empty value, not as an exception.
    const auto active = [](const char *text) { return read<ActivatedSummary>(text)->activeSummary.value; };
    const std::optional<ActiveSummary> fromObject = active("{'activeSummary': {'id': 'v', 'shape': {'ref': 'r'}}}");
    ASSERT_TRUE(fromObject);
    EXPECT_EQ(fromObject->id, u"v");
    // Once the quotes are swapped, each backslash and apostrophe pair becomes an escaped double
    // quote, so the field is a string that itself holds JSON. It must give the same result as the
    // plain object.
    const std::optional<ActiveSummary> fromText =
        active(R"({'activeSummary': '{\'id\': \'v\', \'shape\': {\'ref\': \'r\'}}'})");
    EXPECT_EQ(fromText, fromObject);
    EXPECT_FALSE(active("{'activeSummary': null}"));
    EXPECT_FALSE(active("{}"));
    EXPECT_FALSE(active("{'activeSummary': 3}"));
    EXPECT_FALSE(active("{'activeSummary': 'not json'}"));
    // An id without a shape is not a usable summary, so the value is empty.
    EXPECT_FALSE(active("{'activeSummary': {'id': 'v'}}"));
}

TEST(SummaryBlocks, KindsAndTables)
{
    const auto block = [](const char *text) { return *read<SummaryBlock>(text); };
    EXPECT_EQ(block("{'kind': 'paragraph', 'text': 'p', 'startMs': 4}").kind, SummaryBlock::Kind::paragraph);
    EXPECT_EQ(block("{'kind': 'paragraph', 'text': 'p', 'startMs': 4}").startMs, 4);
    // A fractional start is dropped, not rounded, and the block itself survives.
    EXPECT_EQ(block("{'kind': 'bullet', 'text': 'b', 'startMs': 4.5}").startMs, std::nullopt);
    EXPECT_EQ(block("{'kind': 'quote', 'text': 'q', 'speaker': 3}").speaker, std::nullopt);
    // An unfamiliar kind becomes a bullet and keeps its text, so content is not lost.
    EXPECT_EQ(block("{'kind': 'heading', 'text': 'h'}").kind, SummaryBlock::Kind::bullet);
    EXPECT_EQ(block("{'kind': 'heading', 'text': 'h'}").text, u"h");
    EXPECT_EQ(block("{}"), SummaryBlock{});
    // The marker is cut from the cell along with the space before it, and its number becomes the
    // row's start. The second row has no marker and gets an empty start, which keeps rows and
    // starts the same length. Rows may differ in width.
    const SummaryBlock table = block("{'kind': 'table', 'columns': ['C'], 'rows': [['x {{t:5000}}', 'y'], ['z']]}");
    EXPECT_EQ(table.columns, QStringList{"C"});
    EXPECT_EQ(table.rows, (QList<QStringList>{{"x", "y"}, {"z"}}));
    EXPECT_EQ(table.rowStarts, (QList<std::optional<qint64>>{5000, std::nullopt}));
    // One row with a non-text cell empties all the rows, including the good one before it.
    const SummaryBlock bad = block("{'kind': 'table', 'columns': 'C', 'rows': [['a'], [1]]}");
    EXPECT_TRUE(bad.columns.isEmpty());
    EXPECT_TRUE(bad.rows.isEmpty());
    // A missing key takes the title's text. The empty flag stays false even though there are no
    // blocks, so it is not worked out from them.
    const SummarySectionBody section = *read<SummarySectionBody>("{'title': 'T'}");
    EXPECT_EQ(section.key, u"T");
    EXPECT_EQ(section.format, u"bullets");
    EXPECT_TRUE(section.blocks.isEmpty());
    EXPECT_FALSE(section.empty);
}

TEST(SummaryWireTables, NormalizingKeepsOneStartPerRowAndCleansCells)
{
    // A start passed in wins over markers in the cells: row one keeps 1 and ignores 7 and 9. Row
    // two has none, its {{t:null}} holds no number, so the next cell's 11 is used. Row three keeps
    // 3, and the fourth start has no row and is dropped. Markers are removed from the cells either
    // way, and no-break spaces and tabs at the ends are trimmed.
    const SummaryBlock t =
        SummaryWire::normalizedTable({"A", "B"},
                                     {{"\u00a0a {{t:7}}\t", "b {{t:9}}"}, {"c {{t:null}}", "d {{t:11}}"}, {"e"}},
                                     {1, std::nullopt, 3, 4});
    EXPECT_EQ(t.kind, SummaryBlock::Kind::table);
    EXPECT_EQ(t.columns, QStringList({"A", "B"}));
    EXPECT_EQ(t.rows, (QList<QStringList>{{"a", "b"}, {"c", "d"}, {"e"}}));
    EXPECT_EQ(t.rowStarts, (QList<std::optional<qint64>>{1, 11, 3}));
}

TEST(SummaryWireMoments, FirstWholeMarkerOnly)
{
    // A marker needs double braces and ASCII digits alone; one that does not fit, such as
    // {{t:null}}, is skipped and the search goes on to the 9. The largest qint64 is accepted,
    // while a number too big for it gives no value instead of wrapping round.
    const QList<std::pair<const char *, std::optional<qint64>>> table{{"at {{t:754000}}", 754000},
                                                                      {"{{t:5}} then {{t:9}}", 5},
                                                                      {"{{t:null}} then {{t:9}}", 9},
                                                                      {"{{t:12345678901234567890}}", std::nullopt},
                                                                      {"{{t:9223372036854775807}}",
                                                                       9223372036854775807LL},
                                                                      {"{{t:}} {{t:1a}} {t:3}", std::nullopt},
                                                                      {"{{t:\u0663}}", std::nullopt},
                                                                      {"none", std::nullopt}};
    for (const auto &[text, expected] : table)
        EXPECT_EQ(SummaryWire::ms(QString::fromUtf8(text)), expected) << text;
}
