// The live-words column's view model: which pieces show, the following
// rule, the meter and the rows.

#include "HandleFixture.h"

#include "Features/Capture/Caret.h"
#include "Features/Capture/ColumnView.h"
#include "Features/Capture/EndOffset.h"
#include "Features/Capture/LevelMeter.h"

#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

using namespace Velto;
using namespace Velto::Testing;
using Kind = CaptureStore_CallEndedKind;

TEST(ColumnPieces, WhatShowsWhileDimPausedOrStopping)
{
    struct Case {
        const char *name;
        // Filled by position in the rows below: dim, paused, stopping, call-ended kind, other-side
        // notice, warning, denied. Fields left out keep their defaults, so {} is a plain
        // recording.
        ColumnView::Input in;
        bool levels, stopEnabled, callEnded, keep, otherSide, allow, warning, staticDot;
        const char *pause;
    };
    // The rules behind the rows: dim hides the levels and the other-side notice, and Allow along
    // with it. Allow needs both the notice and a denied grant, so neither alone shows it. Keep
    // appears only during the countdown, while the call-ended piece also stays for "still
    // recording". Stop is disabled only while stopping, and pausing changes just the dot and the
    // button's label.
    const Case cases[] = {
        {"recording", {}, true, true, false, false, false, false, false, false, "Pause"},
        {"paused", {false, true}, true, true, false, false, false, false, false, true, "Resume"},
        {"stopping", {false, false, true}, true, false, false, false, false, false, false, false, "Pause"},
        {"countdown",
         {false, false, false, Kind::savingIn},
         true,
         true,
         true,
         true,
         false,
         false,
         false,
         false,
         "Pause"},
        {"still recording",
         {false, false, false, Kind::stillRecording},
         true,
         true,
         true,
         false,
         false,
         false,
         false,
         false,
         "Pause"},
        {"notice, unasked",
         {false, false, false, {}, true},
         true,
         true,
         false,
         false,
         true,
         false,
         false,
         false,
         "Pause"},
        {"notice, denied",
         {false, false, false, {}, true, false, true},
         true,
         true,
         false,
         false,
         true,
         true,
         false,
         false,
         "Pause"},
        {"denied, no notice",
         {false, false, false, {}, false, false, true},
         true,
         true,
         false,
         false,
         false,
         false,
         false,
         false,
         "Pause"},
        {"dim keeps call-ended and warning",
         {true, false, false, Kind::savingIn, true, true, true},
         false,
         true,
         true,
         true,
         false,
         false,
         true,
         false,
         "Pause"},
    };
    for (const Case &c : cases) {
        const auto p = ColumnView::pieces(c.in);
        EXPECT_EQ(p.levels, c.levels) << c.name;
        EXPECT_EQ(p.stopEnabled, c.stopEnabled) << c.name;
        EXPECT_EQ(p.callEnded, c.callEnded) << c.name;
        EXPECT_EQ(p.keep, c.keep) << c.name;
        EXPECT_EQ(p.otherSide, c.otherSide) << c.name;
        EXPECT_EQ(p.allow, c.allow) << c.name;
        EXPECT_EQ(p.warning, c.warning) << c.name;
        EXPECT_EQ(p.staticDot, c.staticDot) << c.name;
        EXPECT_EQ(p.pauseLabel, QString::fromLatin1(c.pause)) << c.name;
        // Backdrop and opacity depend on dim alone, so they are worked out from the input instead
        // of having columns of their own.
        EXPECT_EQ(p.backdrop, c.in.dim ? 0.35 : 0.55) << c.name;
        EXPECT_EQ(p.opacity, c.in.dim ? 0.55 : 1.0) << c.name;
    }
}

TEST(ColumnFollowing, LiveTextAndTheFortyPointRule)
{
    const Turn last{QStringLiteral("you-1"), Turn::Who::you, {}, 0, QStringLiteral("hello")};
    struct Case {
        int rows;
        const Turn *last;
        QString own, others, want;
    };
    // The format is row count, length of the last turn's text, own live words, the others' live
    // words. "hello" has 5 characters, hence "3|5||"; with no last turn the length is 0. A new
    // row, a longer last turn or new live words each give a different string.
    const Case cases[] = {
        {0, nullptr, {}, {}, QStringLiteral("0|0||")},
        {3, &last, {}, {}, QStringLiteral("3|5||")},
        {3, &last, QStringLiteral("so we"), QStringLiteral("yes"), QStringLiteral("3|5|so we|yes")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EndOffset::liveText(c.rows, c.last, c.own, c.others), c.want);

    struct Follow {
        double end, viewport;
        bool following;
    };
    // The list follows while its end lies at most 40 points below the viewport: 440 - 400 = 40
    // still follows, 40.5 does not. Content shorter than the viewport gives a negative distance
    // and follows, as does an empty list in a view without height.
    const Follow follows[] = {
        {300, 400, true}, {440, 400, true}, {440.5, 400, false}, {1000, 400, false}, {0, 0, true}};
    for (const Follow &f : follows)
        EXPECT_EQ(EndOffset::following(f.end, f.viewport), f.following) << f.end << " in " << f.viewport;
}

TEST(ColumnMeter, BarHeightsAndColours)
{
    struct Case {
        double level;
        bool quiet;
        bool active;
        double bar0, bar1;
    };
    // Expected height for a meter 14 points high: 2 points always stand and the other 12 scale
    // with the level. The sine gives each bar its own share between 0.55 and 1; bar 0 has about
    // 0.725, so at full level it stands near 12 * 0.725 + 2 = 10.7.
    const auto h = [](int i, double level) {
        return std::max(2.0, 12 * level * (std::abs(std::sin(1.7 * i + 0.4)) * 0.45 + 0.55) + 2);
    };
    // A level counts as active from 0.02 upwards, yet the bars already scale at 0.019, so height
    // does not depend on being active. Quiet overrides both: even at level 1 the meter is inactive
    // and its bars lie flat at 2.
    const Case cases[] = {
        {0, false, false, 2, 2},
        {0.019, false, false, h(0, 0.019), h(1, 0.019)},
        {0.02, false, true, h(0, 0.02), h(1, 0.02)},
        {1, false, true, h(0, 1), h(1, 1)},
        {1, true, false, 2, 2},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(LevelMeter::isActive(c.level, c.quiet), c.active) << c.level;
        EXPECT_DOUBLE_EQ(LevelMeter::barHeight(0, c.level, 14, c.quiet), c.bar0) << c.level;
        EXPECT_DOUBLE_EQ(LevelMeter::barHeight(1, c.level, 14, c.quiet), c.bar1) << c.level;
    }
    // At full level every bar stands between 8.6 and 14 points.
    for (int i = 0; i < 18; ++i) {
        // These bounds are the smallest and largest share: 12 * 0.55 + 2 = 8.6 and 12 * 1 + 2 =
        // 14. The small tolerance absorbs floating-point rounding.
        EXPECT_GE(LevelMeter::barHeight(i, 1, 14, false), 8.6 - 1e-9);
        EXPECT_LE(LevelMeter::barHeight(i, 1, 14, false), 14 + 1e-9);
    }
    LevelMeter meter;
    // A negative count is clamped to zero, which leaves no heights to draw.
    meter.setCount(-3);
    EXPECT_EQ(meter.count(), 0);
    EXPECT_TRUE(meter.heights().isEmpty());
}

// The caret fades out and in once a second on the recording's tenths.
TEST(ColumnCaret, FadesOnTheRecordingsTenths)
{
    // Opacity moves in steps of 0.2 per whole tenth, down to 0 at 500 ms and up again: 250 ms is
    // tenth 2, so 1 - 2 * 0.2 = 0.6, and 700 ms is tenth 7, so 0.4. Only the part within the
    // second counts, which makes 61'300 the same as 300. A negative time shows the caret fully.
    const std::pair<qint64, double> cases[] = {
        {0, 1},     {99, 1},    {100, 0.8}, {250, 0.6},    {499, 0.2}, {500, 0},
        {700, 0.4}, {999, 0.8}, {1000, 1},  {61'300, 0.4}, {-40, 1},
    };
    for (const auto &[ms, opacity] : cases)
        EXPECT_DOUBLE_EQ(Caret::opacityAt(ms), opacity) << ms;
}

// Rows follow the store with inserts; liveText moves with each, and the
// list is told to jump only while it follows.
TEST_F(HandleFixture, ColumnRowsAndScrolling)
{
    start();
    ColumnView column;
    column.setCapture(store.get());
    // The spies are attached after setCapture, so they count only what the notes below cause.
    QSignalSpy scrolls(&column, &ColumnView::scrollToEnd);
    QSignalSpy inserts(column.rows(), &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(column.rows(), &QAbstractItemModel::modelReset);
    EXPECT_TRUE(column.following());
    store->addNote(QStringLiteral("first"));
    EXPECT_EQ(column.rows()->rowCount(), 1);
    // One row, and "first" has 5 characters; no live words on either side.
    EXPECT_EQ(column.liveText(), QStringLiteral("1|5||"));
    EXPECT_EQ(scrolls.count(), 1);
    const QModelIndex row = column.rows()->index(0);
    // Typed notes become turns of their own kind, marked as mine and shown under a fixed name.
    EXPECT_EQ(row.data(TurnRows::NameRole).toString(), QStringLiteral("You wrote"));
    EXPECT_TRUE(row.data(TurnRows::MineRole).toBool());

    column.setViewport(400);
    // 441 - 400 = 41, one point beyond the 40 that still count as following.
    column.endReported(441); // scrolled up
    EXPECT_FALSE(column.following());
    store->addNote(QStringLiteral("second"));
    // The second note is added as a row all the same, but the count stays at 1 because a reader
    // who scrolled up must not be pulled down.
    EXPECT_EQ(scrolls.count(), 1);
    // Coming back within 40 points is enough to follow again; the exact end need not be reached.
    column.endReported(420);
    EXPECT_TRUE(column.following());
    EXPECT_EQ(inserts.count(), 2);
    // A reset would make a view rebuild all its rows, so each note has to arrive as an insert.
    EXPECT_EQ(resets.count(), 0);
    stop();
}

// "Allow" reads the grant again when the notice changes, never by itself.
TEST_F(HandleFixture, AllowFollowsTheNoticeAndTheGrant)
{
    start();
    ColumnView column;
    bool denied = true;
    int opened = 0;
    // The first callback reads the grant, the second is what allow() runs. Both are set before the
    // capture, so the grant can be read as soon as a notice is there.
    column.setSystemAudio([&] { return denied ? SystemAudioGrant::denied : SystemAudioGrant::asked; },
                          [&] { ++opened; });
    column.setCapture(store.get());
    // The grant reads as denied here, so Allow depends only on whether the store has a notice; the
    // test takes that from the store instead of assuming it.
    const bool notice = !store->othersNoticeText().isEmpty();
    EXPECT_EQ(column.showAllow(), notice);
    column.allow();
    EXPECT_EQ(opened, 1);
    stop();
}

// The one-pass merge gives exactly the store's stable sort, ties and parts
// out of order included.
TEST(ColumnRows, MergeMatchesTheStoresOrder)
{
    // The id doubles as the text, so a turn that ends up in the wrong place is easy to spot in a
    // failure.
    const auto t = [](const char *id, Turn::Who who, qint64 at) {
        return Turn{QString::fromLatin1(id), who, {}, at, QString::fromLatin1(id)};
    };
    using W = Turn::Who;
    struct Case {
        QList<Turn> you, other, typed;
    };
    // The second row ties two lists at 500 and the third ties all three at 100, where only a fixed
    // order between the lists gives a single answer. The fourth has its own side out of order, 900
    // before 100, which a merge that relies on sorted input would get wrong.
    const Case cases[] = {
        {{}, {}, {}},
        {{t("y0", W::you, 0), t("y1", W::you, 500)}, {t("o0", W::other, 200)}, {t("m0", W::mine, 500)}},
        {{t("y0", W::you, 100)}, {t("o0", W::other, 100)}, {t("m0", W::mine, 100)}},
        {{t("y0", W::you, 900), t("y1", W::you, 100)}, {t("o0", W::other, 500)}, {}},
        {{}, {t("o0", W::other, 1), t("o1", W::other, 2)}, {t("m0", W::mine, 0), t("m1", W::mine, 3)}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TurnRows::merged(c.you, c.other, c.typed), mergeTurns(c.you, c.other, c.typed));
}

namespace {

/// The rows as a view that follows only the model's signals sees them.
struct RowMirror {
    // The handlers hold a pointer to this mirror but are tied to the model's lifetime, so the
    // mirror must not be copied or moved, and the model must not signal once it is gone. It starts
    // empty even if the model has rows; the caller fills in texts.
    explicit RowMirror(TurnRows &rows) : rows(rows)
    {
        QObject::connect(&rows, &QAbstractItemModel::rowsInserted, &rows,
                         [this](const QModelIndex &, int first, int last) {
                             // Each text is read from the model while the signal is being handled,
                             // so the model must already hold the new rows at the announced
                             // positions. Going upwards keeps every insert at its final index.
                             for (int r = first; r <= last; ++r)
                                 texts.insert(r, text(r));
                             inserted += last - first + 1;
                         });
        // Removals are mirrored but not counted; a wrong one shows up as a difference in texts.
        QObject::connect(&rows, &QAbstractItemModel::rowsRemoved, &rows,
                         [this](const QModelIndex &, int first, int last) { texts.remove(first, last - first + 1); });
        QObject::connect(&rows, &QAbstractItemModel::dataChanged, &rows,
                         [this](const QModelIndex &from, const QModelIndex &to) {
                             for (int r = from.row(); r <= to.row(); ++r)
                                 texts[r] = text(r);
                             // Counts rows, not signals, so one signal over a range weighs as much
                             // as one signal per row.
                             changed += to.row() - from.row() + 1;
                         });
        QObject::connect(&rows, &QAbstractItemModel::modelReset, &rows, [this] {
            ++resets;
            texts.clear();
            // this-> is needed: plain rows would name the constructor's parameter, which the
            // lambda does not capture.
            for (int r = 0; r < this->rows.rowCount(); ++r)
                texts.append(text(r));
        });
    }
    // Joins the three roles compared here, so a change in name, time or text is enough to make a
    // row differ.
    QString text(int r) const
    {
        const QModelIndex i = rows.index(r);
        return rows.data(i, TurnRows::NameRole).toString() + QLatin1Char('|')
               + rows.data(i, TurnRows::TimeRole).toString() + QLatin1Char('|')
               + rows.data(i, TurnRows::TextRole).toString();
    }
    TurnRows &rows;
    QStringList texts;
    int inserted = 0, changed = 0, resets = 0;
};

} // namespace

// A sync changes the rows a view sees by row: turns added anywhere are
// inserted, turns gone removed, and a turn that grew or changed, wherever it
// lies, updated alone; what the view then shows is the new list. Only turns
// that swapped places reset it.
TEST(ColumnRows, SyncChangesOnlyTheRowsThatChanged)
{
    using W = Turn::Who;
    const auto t = [](const char *id, qint64 at, const char *text) {
        const QString name = QString::fromLatin1(id);
        // The first letter of the id decides the side: y is you, m is mine, and the rest are the
        // other side, who also get a speaker name.
        const W who = name.startsWith(u'y') ? W::you : name.startsWith(u'm') ? W::mine : W::other;
        return Turn{name, who, who == W::other ? QStringLiteral("Ana") : QString(), at, QString::fromLatin1(text)};
    };
    const QList<Turn> start{t("y0", 0, "hello"), t("o0", 4000, "hi there"), t("y1", 9000, "so the plan"),
                            t("o1", 12000, "right")};
    struct Case {
        const char *what;
        QList<Turn> after;
        int inserted, changed, resets;
    };
    // The numbers are rows inserted, rows changed and resets. In "two added apart, one grew" m0
    // lands at row 1 and o2 at row 5, giving 2, while y1 at row 3 is the one change. Rows that go
    // have no column, so "one went" expects three zeros. In "two swapped" the turns are the same
    // and only their order differs, which is the one case that resets.
    const Case cases[] = {
        {"the same", start, 0, 0, 0},
        {"one added at the end", start + QList<Turn>{t("y2", 15000, "next")}, 1, 0, 0},
        {"the last grew", {start[0], start[1], start[2], t("o1", 12000, "right, and more")}, 0, 1, 0},
        {"a turn above the newest grew", {start[0], start[1], t("y1", 9000, "so the plan is"), start[3]}, 0, 1, 0},
        {"the first changed", {t("y0", 0, "Hello."), start[1], start[2], start[3]}, 0, 1, 0},
        {"one fell between others", {start[0], t("m0", 2000, "note"), start[1], start[2], start[3]}, 1, 0, 0},
        {"two added apart, one grew",
         {start[0], t("m0", 2000, "note"), start[1], t("y1", 9000, "so the plan is"), start[3], t("o2", 20000, "ok")},
         2,
         1,
         0},
        {"one went", {start[0], start[2], start[3]}, 0, 0, 0},
        {"all went", {}, 0, 0, 0},
        {"from none", {}, 0, 0, 0},
        {"two swapped", {start[0], start[2], start[1], start[3]}, 0, 0, 1},
    };
    for (const Case &c : cases) {
        TurnRows rows;
        // Wrapped in QByteArray because == on two char pointers would compare addresses, not the
        // text.
        const bool fromNone = QByteArray(c.what) == "from none";
        if (!fromNone)
            rows.sync(start);
        // Created after the first sync, so the rows the case starts from are not counted as
        // inserted.
        RowMirror mirror(rows);
        mirror.resets = 0;
        for (int r = 0; r < rows.rowCount(); ++r)
            mirror.texts.append(mirror.text(r));
        // "from none" runs the other way round: the model starts empty and is synced to the
        // starting list, so its own after list is not used.
        const QList<Turn> after = fromNone ? start : c.after;
        rows.sync(after);
        EXPECT_EQ(rows.turns(), after) << c.what;
        QStringList expected;
        // Read straight from the model, whereas mirror.texts was built from the signals alone.
        // They match only if the signals describe the whole change in the right order.
        for (int r = 0; r < rows.rowCount(); ++r)
            expected.append(mirror.text(r));
        EXPECT_EQ(mirror.texts, expected) << c.what;
        // Starting from nothing, all four turns of the starting list have to come in as inserts,
        // not as a reset.
        EXPECT_EQ(mirror.inserted, fromNone ? int(start.size()) : c.inserted) << c.what;
        EXPECT_EQ(mirror.changed, c.changed) << c.what;
        EXPECT_EQ(mirror.resets, c.resets) << c.what;
    }
}
