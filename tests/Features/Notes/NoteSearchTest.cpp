/*
 * Runs the note search over three small notes held in memory and checks which notes a query finds,
 * then which line of a note is offered to explain a hit. Summaries are filled in field by field,
 * while a detail goes through the JSON decoder, so its transcript and decisions reach the search
 * as decoded data. The details are a hash keyed by note id; it stays empty for the whole query
 * table, which shows what the list texts alone can match, and note c's detail goes in afterwards.
 */
#include "Features/Notes/NoteSearch.h"

#include "Core/Json/JsonDecode.h"

#include <gtest/gtest.h>

using namespace Velto;

namespace {
NoteSummary searchedNote(const QString &id, std::optional<QString> title, std::optional<QString> abstract = {},
                         QStringList bullets = {})
{
    NoteSummary n;
    n.id = id;
    n.title = std::move(title);
    n.abstract = std::move(abstract);
    // Without bullets the field keeps the value a new NoteSummary gives it.
    if (!bullets.isEmpty())
        n.summaryBullets = bullets;
    n.status = QStringLiteral("ready");
    return n;
}

QStringList idsOf(const QList<NoteSummary> &notes)
{
    QStringList out;
    for (const NoteSummary &n : notes)
        out << n.id;
    return out;
}

// Both strings go into the JSON as they are, so neither may hold a quote or a backslash. The
// action item and the decision are the same for every id.
NoteDetail detailWithTurn(const QString &id, const QString &turn)
{
    const QByteArray json = QStringLiteral(R"({"id":"%1","status":"ready","actionItems":[{"text":"Send the deck"}],
        "decisions":[{"text":"Ship on Friday"}],"transcriptJson":{"utterances":[{"speaker":"A","text":"%2"}]}})")
                                .arg(id, turn)
                                .toUtf8();
    return Json::decode<NoteDetail>(json);
}
} // namespace

TEST(NoteSearch, FindsByTheListTextsAndLoadedDetailsOnly)
{
    // Note b has no title and no abstract: "untitled" finds it without a title of its own, and
    // "café" can come only from its bullet.
    const QList<NoteSummary> notes{searchedNote("a", QStringLiteral("Weekly sync"), QStringLiteral("Budget talk")),
                                   searchedNote("b", std::nullopt, std::nullopt,
                                                {QStringLiteral("Café opens at nine")}),
                                   searchedNote("c", QStringLiteral("Roadmap"))};
    QHash<QString, NoteDetail> details;
    // The ids are compared in order, so the blank query must give back the whole list as it was.
    // Spaces at the ends of a query are dropped ("\tweekly " finds a), while the two inside "opens
    // at" count.
    const struct {
        const char *query;
        QStringList expected;
    } rows[] = {
        {"   ", {"a", "b", "c"}}, {"\tweekly ", {"a"}}, {"WEEKLY SYNC", {"a"}},
        {"untitled", {"b"}},      {"café", {"b"}},      {"cafe", {}}, // accents are not folded
        {"CAFÉ OPENS", {"b"}},                                        // Unicode lower-casing
        {"opens  at", {}},                                            // spaces must be as typed
        {"at nine", {"b"}},       {"sync weekly", {}},                // not split into words
        {"lighthouse", {}},                                           // only in a transcript not loaded
    };
    for (const auto &row : rows)
        EXPECT_EQ(idsOf(NoteSearch::search(notes, details, QString::fromUtf8(row.query))), row.expected) << row.query;

    details.insert("c", detailWithTurn("c", "We saw the lighthouse"));
    EXPECT_EQ(idsOf(NoteSearch::search(notes, details, QStringLiteral("Lighthouse"))), QStringList{"c"});
    EXPECT_EQ(idsOf(NoteSearch::search(notes, details, QStringLiteral("ship on"))), QStringList{"c"});
    // The hit starts after 11 characters, few enough for the line to come back whole.
    EXPECT_EQ(NoteSearch::matchLine(notes[2], &details["c"], QStringLiteral("lighthouse")),
              QStringLiteral("We saw the lighthouse"));
    EXPECT_EQ(NoteSearch::matchLine(notes[2], &details["c"], QStringLiteral("deck")), QStringLiteral("Send the deck"));
}

TEST(NoteSearch, MatchLineSkipsTheTitleAndCutsByCharactersOfTheLine)
{
    const QString tail = QStringLiteral("needle and the rest");
    // Puts the hit after exactly `before` units: line(3) is "xxxneedle and the rest".
    const auto line = [&](int before, const QString &unit = QStringLiteral("x")) {
        return unit.repeated(before) + tail;
    };
    // The abstract holds the word too, so the missing line below is due to the title and not to a
    // lack of matches.
    const NoteSummary titled = searchedNote("a", QStringLiteral("Needle review"), line(3));
    EXPECT_FALSE(NoteSearch::matchLine(titled, nullptr, QStringLiteral("needle"))) << "the title shows the hit";
    EXPECT_FALSE(NoteSearch::matchLine(titled, nullptr, QStringLiteral("  "))) << "no search, no line";
    EXPECT_FALSE(NoteSearch::matchLine(titled, nullptr, QStringLiteral("haystack")));

    const QString ellipsis(QChar(0x2026));
    // Up to 40 characters may stand before the hit. With 41 the first is cut and an ellipsis takes
    // its place; with 100 the first 60 go. Forty-five emoji are 90 code units, and the cut must
    // still leave 40 whole ones.
    const struct {
        QString line;
        QString expected;
    } rows[] = {
        {line(40), line(40)},
        {line(41), ellipsis + line(40)},
        {line(100), ellipsis + line(40)},
        // A character of the line that lower-cases to two code points (İ)
        // or is two code units (an emoji) counts once.
        {line(41, QStringLiteral("İ")), ellipsis + line(40, QStringLiteral("İ"))},
        {line(45, QStringLiteral("😀")), ellipsis + line(40, QStringLiteral("😀"))},
        {line(40, QStringLiteral("é")), line(40, QStringLiteral("é"))},
    };
    for (const auto &row : rows) {
        const NoteSummary n = searchedNote("b", QStringLiteral("Title"), row.line);
        // The query is in capitals and the expected text is not: the result shows the line's own
        // letters.
        EXPECT_EQ(NoteSearch::matchLine(n, nullptr, QStringLiteral("NEEDLE")), row.expected) << row.line.toStdString();
    }
    // The first matching line decides: the abstract before the bullets.
    const NoteSummary both = searchedNote("c", QStringLiteral("Title"), QStringLiteral("a needle here"),
                                          {QStringLiteral("needle in a bullet")});
    EXPECT_EQ(NoteSearch::matchLine(both, nullptr, QStringLiteral("needle")), QStringLiteral("a needle here"));
}
