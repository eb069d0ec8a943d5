/*
 * Pins down the wording and choices CommandText makes for palette rows and previews, using values
 * built by hand, with no store, server or clock. Most tests walk a table of inputs and expected
 * results, where the interesting rows are those in which several sources could supply the text and
 * one must win. Absent and empty values are kept apart throughout, since they can lead to
 * different text.
 */
#include "Features/Command/CommandText.h"

#include <gtest/gtest.h>

using namespace Velto;
using Mark = HighlightRun;

namespace {

// Cuts the highlighted runs out of the text, so a check can name the marked words instead of their
// offsets.
QStringList marked(const QString &text, const QStringList &words)
{
    QStringList out;
    for (const Mark &r : CommandText::highlighted(text, words))
        out << text.mid(r.start, r.length);
    return out;
}

} // namespace

TEST(CommandTextTest, HighlightFoldsCaseAndAccentsWithoutOverlappingOneWord)
{
    // Runs are start and length in QString's UTF-16 units, counted in the text as given and not in
    // a folded copy of it.
    struct Case {
        QString text;
        QStringList words;
        QList<Mark> runs;
    };
    // Here the accent is a character of its own after the e, so the word takes five units and its
    // run is {0, 5}, against {0, 4} for the single-character é.
    const QString decomposed = QStringLiteral("Cafe\u0301 menu");
    // In "Banana plan" the pair "an" starts at 1, 3 and 9. In "aaa" the match at 0 uses up two
    // letters and the one left is too short, so a word never overlaps itself. No words, an empty
    // word or an empty text give no runs.
    const Case cases[] = {
        {QStringLiteral("Banana plan"), {QStringLiteral("an")}, {{1, 2}, {3, 2}, {9, 2}}},
        {QStringLiteral("aaa"), {QStringLiteral("aa")}, {{0, 2}}},
        // Different words may cover the same letters.
        {QStringLiteral("notes"), {QStringLiteral("note"), QStringLiteral("tes")}, {{0, 4}, {2, 3}}},
        {QStringLiteral("Café menu"), {QStringLiteral("cafe")}, {{0, 4}}},
        // A decomposed accent is marked with its letter.
        {decomposed, {QStringLiteral("cafe")}, {{0, 5}}},
        {QStringLiteral("cafe"), {QStringLiteral("café")}, {{0, 4}}},
        {QStringLiteral("ÉCOLE école"), {QStringLiteral("ecole")}, {{0, 5}, {6, 5}}},
        {QStringLiteral("anything"), {}, {}},
        {QString(), {QStringLiteral("a")}, {}},
        {QStringLiteral("x"), {QString()}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(CommandText::highlighted(c.text, c.words), c.runs);
    }
    // Markup in a title is text like any other.
    EXPECT_EQ(marked(QStringLiteral("<b>bold</b>"), {QStringLiteral("<b>")}), QStringList{QStringLiteral("<b>")});
}

TEST(CommandTextTest, NoteLinePrefersTheMatchedLineThenBulletThenSnippet)
{
    CommandNote note;
    note.title = QStringLiteral("Sync");
    note.bullets = {QStringLiteral("Budget is fine"), QStringLiteral("Café menu for Friday")};
    note.snippet = QStringLiteral("We talked about the CAFE and friday");
    // The fallback line is taken from the note itself, so this test does not depend on how that
    // line is worded.
    const QString meta = note.meta();
    const CommandItems::MatchedLine line{QStringLiteral("Ada"), 1000, QStringLiteral("the café on friday")};
    struct Case {
        QStringList words;
        std::optional<CommandItems::MatchedLine> matched;
        QString expected;
    };
    // With no words the fallback wins even though a matched line is supplied. "friday" stands in
    // the matched line, the second bullet and the snippet, and the matched line is chosen. Without
    // one, "menu" and "friday" are both found in the second bullet, which goes ahead of the
    // snippet.
    const Case cases[] = {
        {{}, line, meta},
        {{QStringLiteral("friday")}, line, line.text},
        {{QStringLiteral("menu"), QStringLiteral("friday")}, std::nullopt, note.bullets.at(1)},
        // The line test folds case only: "cafe" takes the snippet, not the bullet.
        {{QStringLiteral("cafe")}, std::nullopt, *note.snippet},
        {{QStringLiteral("nowhere")}, std::nullopt, meta},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CommandText::noteLine(note, c.words, c.matched), c.expected);
}

TEST(CommandTextTest, DictationTitlesAndTypedIntoLines)
{
    // The kept session has both text and an app name; the lost one has neither, so its title and
    // its typed-into line must fall back to the word count and to "an app".
    DictationSession kept{QStringLiteral("d"),     0,  QStringLiteral("inserted"),
                          QStringLiteral("Slack"), 12, QStringLiteral("hello")};
    DictationSession lost{QStringLiteral("e"), 0, QStringLiteral("inserted"), QString(), 57, QString()};
    EXPECT_EQ(CommandText::dictationTitle(kept), QStringLiteral("hello"));
    EXPECT_EQ(CommandText::dictationTitle(lost), QStringLiteral("57 words (text not kept)"));
    const auto slack = CommandText::typedInto(kept);
    // The line comes back in three pieces that join without added separators, so any spaces have
    // to be inside the pieces. The app name is a piece by itself.
    EXPECT_EQ(slack.lead + slack.app + slack.tail, QStringLiteral("Typed into Slack · 12 words"));
    EXPECT_EQ(slack.app, QStringLiteral("Slack"));
    const auto unknown = CommandText::typedInto(lost);
    EXPECT_EQ(unknown.lead + unknown.app + unknown.tail, QStringLiteral("Typed into an app · 57 words"));
}

TEST(CommandTextTest, MetaPartsAndBodyHeight)
{
    CommandNote note;
    note.platform = NotePlatform::meet;
    note.durationMs = 30'000;
    // Zero speakers adds no part, just as an unset count does below, and one speaker takes the
    // singular. The 30,000 ms duration is half a minute, too short to be given as a number of
    // minutes.
    for (auto [count, part] : {std::pair<int, const char *>{0, nullptr}, {1, "1 speaker"}, {4, "4 speakers"}}) {
        note.speakerCount = count;
        QStringList expected{QStringLiteral("Google Meet"), QStringLiteral("under a minute")};
        if (part)
            expected << QString::fromUtf8(part);
        EXPECT_EQ(CommandText::metaParts(note), expected);
    }
    // The microphone platform adds no part of its own, so with the duration and speaker count
    // unset the list is empty, not a list of blanks.
    note.platform = NotePlatform::mic;
    note.durationMs.reset();
    note.speakerCount.reset();
    EXPECT_TRUE(CommandText::metaParts(note).isEmpty());

    // The result is not a fixed share of the given height: 460 of 800 is 57.5%, 298 of 500 is
    // 59.6% and 240 of 400 is 60%. One value cannot be scaled to get another.
    EXPECT_EQ(CommandText::bodyHeight(800), 460);
    EXPECT_EQ(CommandText::bodyHeight(500), 298);
    EXPECT_EQ(CommandText::bodyHeight(400), 240);
}

TEST(CommandTextTest, SummaryTakesTheBestSourceAtHand)
{
    using Kind = CommandText::Summary::Kind;
    CommandNote bare;
    CommandNote withBullets;
    withBullets.bullets = {QStringLiteral("own")};
    CommandNote withSnippet;
    withSnippet.snippet = QStringLiteral("snip");
    // Bullets and abstract default to absent, which is not the same as empty: a case that wants an
    // empty list or an empty string has to pass it.
    const auto detail = [](QString status, std::optional<QStringList> bullets = std::nullopt,
                           std::optional<QString> abstract = std::nullopt) {
        NoteDetail d;
        d.status = std::move(status);
        d.summaryBullets = std::move(bullets);
        d.abstract = std::move(abstract);
        return d;
    };
    const std::optional<QString> failed = QStringLiteral("Could not open the note");
    // One row holds the inputs to the summary, then the kind and text expected back. The name only
    // labels a failing row.
    struct Case {
        const char *name;
        CommandNote note;
        std::optional<NoteDetail> detail;
        bool loading;
        std::optional<QString> error;
        Kind kind;
        QString text;
    };
    // Text already at hand beats a load in progress, so the snippet shows while loading is true. A
    // loaded note without text reports its status, and an unknown status reads "Processing".
    // "Nothing written yet." occurs under two kinds, nothing and status, so text alone cannot tell
    // them apart. An empty bullet list from the detail does not displace the note's own bullets,
    // unlike the empty abstract, which does shut out the snippet.
    const Case cases[] = {
        {"fetching", bare, std::nullopt, true, std::nullopt, Kind::fetching, "Fetching the note"},
        {"nothing", bare, std::nullopt, false, std::nullopt, Kind::nothing, "Nothing written yet."},
        {"ready", bare, detail("ready"), false, std::nullopt, Kind::status, "Nothing written yet."},
        {"extracting", bare, detail("extracting"), false, std::nullopt, Kind::status, "Writing notes"},
        {"failed", bare, detail("failed"), false, std::nullopt, Kind::status, "Needs a look"},
        {"uploaded", bare, detail("uploaded"), false, std::nullopt, Kind::status, "Transcribing"},
        {"odd", bare, detail("sideways"), false, std::nullopt, Kind::status, "Processing"},
        {"error", bare, std::nullopt, false, failed, Kind::error, *failed},
        {"snippet", withSnippet, std::nullopt, true, std::nullopt, Kind::text, "snip"},
        // An empty abstract stands: the snippet is not used in its place.
        {"empty abstract", withSnippet, detail("ready", std::nullopt, QString()), false, std::nullopt, Kind::status,
         "Nothing written yet."},
        {"abstract", withSnippet, detail("ready", std::nullopt, QStringLiteral("abs")), false, std::nullopt, Kind::text,
         "abs"},
        {"own bullets kept", withBullets, detail("ready", QStringList{}), false, std::nullopt, Kind::lines, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = CommandText::summary(c.note, c.detail, c.loading, c.error);
        EXPECT_EQ(s.kind, c.kind);
        // A result made of lines is checked through its lines; the text column is left blank in
        // that row and is not compared.
        if (c.kind == Kind::lines)
            EXPECT_EQ(s.lines, QStringList{QStringLiteral("own")});
        else
            EXPECT_EQ(s.text, c.text);
    }
    // Bullets in the detail replace the note's own once there is at least one.
    const auto fromDetail = CommandText::summary(withBullets, detail("ready", QStringList{"theirs"}), false, {});
    EXPECT_EQ(fromDetail.lines, QStringList{QStringLiteral("theirs")});
}
