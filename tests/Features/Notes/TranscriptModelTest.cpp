/*
 * Checks how a transcript is searched, followed during playback and marked up, first through free
 * functions and then through the list model. The functions are fed tables of plain values. The
 * model tests load notes built from JSON, change the search, the step or the playing position, and
 * read the outcome from roles, counters and a spy on the scroll signal. Their calls depend on
 * order, since each starts from the match and turn the one before left.
 */
#include "Features/Notes/TranscriptModel.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtTest/QSignalSpy>

using namespace Velto;

namespace {
NoteDetail noteWith(const QJsonArray &utterances, const QString &text = {})
{
    // The "text" key is added only when there are words, so a note without them lacks the key
    // altogether.
    QJsonObject transcript{{"utterances", utterances}};
    if (!text.isEmpty())
        transcript.insert("text", text);
    return NoteDetail::fromJson(QJsonObject{{"id", "n"}, {"status", "ready"}, {"transcriptJson", transcript}});
}
QJsonObject turn(const QString &speaker, const QString &text, std::optional<qint64> start)
{
    // With no `start` the key is left out, which is different from a start of 0.
    QJsonObject o{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)}, {"speaker", speaker}, {"text", text}};
    if (start)
        o.insert("start", *start);
    return o;
}
} // namespace

TEST(TranscriptFind, MatchesTrimFoldCaseOnlyAndNeverOverlap)
{
    struct Case {
        QString find;
        QStringList texts;
        // Each match is the turn's index, the offset in its text and the length.
        QList<TranscriptMatch> expected;
        QString counter;
    };
    // One letter finds nothing, even after trimming. The counter is blank for "a" but "0" for "
    // a", so it goes by the untrimmed text. Accents and full-width letters stay distinct; only
    // case is folded. In "aaaaa" the search for "aa" resumes after each match, giving offsets 0
    // and 2.
    const QList<Case> cases{
        {"a", {"banana"}, {}, ""},
        {" a", {"banana"}, {}, "0"},
        {"\tan ", {"An an bAnana"}, {{0, 0, 2}, {0, 3, 2}, {0, 7, 2}, {0, 9, 2}}, "1 of 4"},
        {"cafe", {"café", "CAFE"}, {{1, 0, 4}}, "1 of 1"},
        {"aa", {"aaaaa"}, {{0, 0, 2}, {0, 2, 2}}, "1 of 2"},
        {"ab", {"x", "AB ab", "", "zab"}, {{1, 0, 2}, {1, 3, 2}, {3, 1, 2}}, "1 of 3"},
        {"ａｂ", {"ab ＡＢ"}, {{0, 3, 2}}, "1 of 1"},
        {"zz", {"abc"}, {}, "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.find.toStdString());
        const auto matches = transcriptMatches(c.texts, c.find);
        EXPECT_EQ(matches, c.expected);
        EXPECT_EQ(findCounter(matches.size(), 0, c.find), c.counter);
    }
}

TEST(TranscriptCurrentTurn, LeadsByTwoHundredMsAndSkipsTurnsWithoutStart)
{
    // At 800 ms the lead reaches 1000, so turn 0 is current; 9799 reaches only 9999 and stays
    // there, while 9800 reaches 10000 and goes to turn 2. Turn 1 has no start and is passed over.
    const QList<std::optional<qint64>> starts{1000, std::nullopt, 10000, 20000};
    struct Case {
        std::optional<qint64> ms;
        std::optional<int> turn;
    };
    for (const Case c : {Case{std::nullopt, std::nullopt}, Case{0, std::nullopt}, Case{800, 0}, Case{9799, 0},
                         Case{9800, 2}, Case{9850, 2}, Case{19800, 3}, Case{999999, 3}}) {
        SCOPED_TRACE(c.ms.value_or(-1));
        EXPECT_EQ(currentTurnAt(starts, c.ms), c.turn);
    }
}

TEST(TranscriptMarks, MarkupInTheWordsStaysText)
{
    const QString text = "see <img src=http://x/y.png> & <b>this</b>";
    // Offsets count the raw words, before "<" grows into "&lt;", so escaping must not shift them.
    // The flag picks the current match, which gets the second colour as background; the other gets
    // the first as text colour.
    const auto html = markedText(text, {{{0, text.indexOf("http"), 3}, true}, {{0, text.indexOf("this"), 4}, false}},
                                 "#112233", "#445566");
    EXPECT_FALSE(html.contains("<img")) << html.toStdString();
    EXPECT_FALSE(html.contains("<b>"));
    EXPECT_TRUE(
        html.contains("&lt;img src=<span style=\"color:#ffffff;font-weight:bold;background-color:#445566\">htt"));
    EXPECT_TRUE(html.contains("&lt;b&gt;<span style=\"color:#112233;font-weight:bold\">this</span>&lt;/b&gt;"));
    EXPECT_EQ(markedText(text, {}, "#1", "#2"), QString()) << "no marks: the view shows the plain words";
}

TEST(TranscriptModelTest, RowsStepsScrollsAndFoot)
{
    TranscriptModel model;
    model.setWebHost("app.velto.test");
    // "hello" occurs in rows 0, 1 and 3. Row 2 has no start, so it has no play tooltip.
    model.setNote(noteWith({turn("0", "Hello there", 1000), turn("0", "hello again", 5000), turn("You", "no start", {}),
                            turn("1", "HELLO", 9000)}),
                  {});
    ASSERT_EQ(model.rowCount(), 4) << "consecutive turns of one speaker stay two rows";
    const auto at = [&](int row, int role) { return model.data(model.index(row), role); };
    EXPECT_EQ(at(2, TranscriptModel::IsYouRole).toBool(), true);
    EXPECT_EQ(at(2, TranscriptModel::TooltipRole).toString(), "");
    EXPECT_EQ(at(0, TranscriptModel::TooltipRole).toString(), "Play from 0:01");
    EXPECT_TRUE(model.foot().startsWith("Your side was recorded on its own channel"));
    EXPECT_TRUE(model.foot().endsWith("can be named on app.velto.test."));

    QSignalSpy scrolls(&model, &TranscriptModel::scrollRequested);
    model.setFind("hello");
    EXPECT_EQ(model.counter(), "1 of 3");
    ASSERT_EQ(scrolls.count(), 1);
    EXPECT_EQ(scrolls.takeFirst(), (QVariantList{0, 250}));
    // Stepping back from the first match wraps round to the last, in row 3.
    model.step(-1);
    EXPECT_EQ(model.counter(), "3 of 3");
    EXPECT_EQ(scrolls.takeFirst(), (QVariantList{3, 250}));
    model.step(1);
    EXPECT_EQ(model.counter(), "1 of 3");
    EXPECT_TRUE(at(0, TranscriptModel::MarkedRole).toString().contains("background-color"));
    // Row 1 matches too, but the background belongs to the current match alone.
    EXPECT_FALSE(at(1, TranscriptModel::MarkedRole).toString().contains("background-color"));
    scrolls.clear();

    model.setFind("nothing here");
    EXPECT_EQ(model.counter(), "0");
    model.step(1);
    // Stepping through an empty result must leave the index at 0.
    EXPECT_EQ(model.matchIndex(), 0);
    EXPECT_EQ(scrolls.count(), 0) << "no matches: the scroll stays";

    // Paused: marked, not followed. Playing: followed on change only.
    model.setCurrentMs(5200);
    EXPECT_EQ(model.currentTurn(), 1);
    EXPECT_TRUE(at(1, TranscriptModel::NowRole).toBool());
    EXPECT_EQ(scrolls.count(), 0);
    model.setPlaying(true);
    model.setCurrentMs(6000);
    EXPECT_EQ(scrolls.count(), 0);
    // 8800 plus 200 is exactly 9000, so row 3 becomes current and is scrolled to.
    model.setCurrentMs(8800);
    EXPECT_EQ(scrolls.takeFirst(), (QVariantList{3, 300}));
    model.setCurrentMs(std::nullopt);
    EXPECT_EQ(model.currentTurn(), std::nullopt);
    EXPECT_EQ(scrolls.count(), 0);
}

TEST(TranscriptModelTest, FootAndEmptyTexts)
{
    TranscriptModel model;
    // No turn is from "You", which selects the other foot.
    model.setNote(noteWith({turn("0", "hi", 0)}), {});
    EXPECT_TRUE(model.foot().startsWith("All voices share one channel here"));
    EXPECT_EQ(model.emptyText(), "");
    // Words without turns: the plain text is offered, with neither foot nor empty notice.
    model.setNote(noteWith({}, "Plain words"), {});
    EXPECT_EQ(model.foot(), "");
    EXPECT_EQ(model.plainText(), "Plain words");
    EXPECT_EQ(model.emptyText(), "");
    model.setNote(noteWith({}), {});
    EXPECT_EQ(model.emptyText(), "No transcript for this note.");
}
