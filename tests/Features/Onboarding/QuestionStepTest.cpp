// One showing of a first-run question on the fake clock: the first tap
// stands, its answer is handed on a moment later, also when the screen
// goes before then.

#include "Features/Onboarding/QuestionSteps.h"

#include "Platform/Sim/FakeClock.h"
#include "Support/ModelRoles.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

using namespace Velto;
using QuestionKind = QuestionStepModel::Kind;
using namespace std::chrono_literals;

namespace {

// Exercises one showing of a question step on a fake clock, from the tap to the answer handed on.
// `make` wires the step's pick and skip actions to `picks` and `skips`, and `litIds` reads back
// which tiles are lit. A tap lights its tile at once but reaches `picks` only after `kPickDelay`,
// or sooner if the step leaves or is destroyed. The tests therefore look at the tiles right after
// a tap and at `picks` once the clock has moved.
class QuestionStepTest : public ::testing::Test {
protected:
    // The actions write to the fixture's members, which outlive a step held by the test, so a pick
    // made while the step is being destroyed still has somewhere to go.
    std::unique_ptr<QuestionStepModel> make(QuestionKind kind, std::optional<QString> chosen = std::nullopt)
    {
        QuestionStepModel::Actions actions;
        actions.pick = [this](const QString &id) { picks << id; };
        actions.skip = [this] { ++skips; };
        return std::make_unique<QuestionStepModel>(kind, std::move(chosen), &clock, std::move(actions));
    }
    // Reads the tiles through the model's roles, as a view would, and returns every lit id in row
    // order, so two tiles lit at once would show up as two ids.
    static QStringList litIds(QuestionStepModel &step)
    {
        QStringList ids;
        const QAbstractItemModel &tiles = *step.tilesModel();
        for (int tile = 0; tile < tiles.rowCount(); ++tile)
            if (Testing::role(tiles, tile, "lit").toBool())
                ids << Testing::role(tiles, tile, "answerId").toString();
        return ids;
    }

    Platform::Sim::FakeClock clock;
    QStringList picks;
    int skips = 0;
};

} // namespace

TEST_F(QuestionStepTest, TheFirstTapWinsAndIsPickedOnceAMomentLater)
{
    auto step = make(QuestionKind::role);
    step->tap(QStringLiteral("sales"));
    step->tap(QStringLiteral("founder"));
    EXPECT_EQ(litIds(*step), QStringList{QStringLiteral("sales")}) << "lit at once";
    // Pins the delay from both sides: nothing one millisecond before it ends, the pick exactly
    // when it does.
    clock.advance(QuestionStepModel::kPickDelay - 1ms);
    EXPECT_TRUE(picks.isEmpty());
    clock.advance(1ms);
    EXPECT_EQ(picks, QStringList{QStringLiteral("sales")});
    // The pick being done does not open the question again; a later tap is dropped like the second
    // one was.
    step->tap(QStringLiteral("founder"));
    clock.advance(1s);
    EXPECT_EQ(picks, QStringList{QStringLiteral("sales")}) << "one pick per showing";
}

TEST_F(QuestionStepTest, LeavingDuringThePauseStillPicks)
{
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "the step is gone" : "the step left");
        picks.clear();
        auto step = make(QuestionKind::source);
        step->tap(QStringLiteral("ai_tool"));
        if (destroyed)
            step.reset();
        else
            step->leave();
        // The clock is not advanced in this test, so the pick cannot come from the delay running
        // out; leaving or destroying the step has to cause it.
        ASSERT_TRUE(Testing::waitUntil([&] { return !picks.isEmpty(); })) << "without the clock moving";
        EXPECT_EQ(picks, QStringList{QStringLiteral("ai_tool")});
        // The interrupted delay must be gone too, or it could hand on the same answer a second
        // time.
        EXPECT_EQ(clock.pendingSleeps(), 0);
    }
}

TEST_F(QuestionStepTest, TheStoredAnswerShowsLitUntilTheFirstTapWhichMayPickItAgain)
{
    const struct {
        std::optional<QString> chosen;
        const char *tap;
        QStringList litBefore;
    } rows[] = {
        {QStringLiteral("student"), "other", {QStringLiteral("student")}},
        {QStringLiteral("student"), "student", {QStringLiteral("student")}},
        {std::nullopt, "other", {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.tap);
        picks.clear();
        auto step = make(QuestionKind::role, row.chosen);
        // A stored answer is only shown and does not count as the first tap: in the second row
        // "student" is lit already, and tapping it still picks it.
        EXPECT_EQ(litIds(*step), row.litBefore);
        step->tap(QString::fromLatin1(row.tap));
        EXPECT_EQ(litIds(*step), QStringList{QString::fromLatin1(row.tap)});
        clock.advance(QuestionStepModel::kPickDelay);
        EXPECT_EQ(picks, QStringList{QString::fromLatin1(row.tap)});
    }
}

TEST_F(QuestionStepTest, SixRolesSevenSourcesAndOnlyTheirIdsArePicked)
{
    const struct {
        QuestionKind kind;
        const char *title;
        int tiles;
        const char *notAnAnswer;
    } rows[] = {{QuestionKind::role, "Who are you?", 6, "search"},
                {QuestionKind::source, "Where did you hear about us?", 7, "founder"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.title);
        picks.clear();
        auto step = make(row.kind);
        EXPECT_EQ(step->title(), QString::fromUtf8(row.title));
        const QAbstractItemModel &tiles = *step->tilesModel();
        ASSERT_EQ(tiles.rowCount(), row.tiles);
        for (int i = 0; i < tiles.rowCount(); ++i)
            EXPECT_EQ(Testing::role(tiles, i, "answerId").toString(), step->options().at(i).id);
        // Each row taps an id that belongs to the other question, then a label in place of its id;
        // neither may match.
        step->tap(QString::fromLatin1(row.notAnAnswer));
        step->tap(step->options().at(0).label);
        // Picks come after a delay, so an empty list straight after the taps would prove nothing.
        clock.advance(1s);
        EXPECT_TRUE(picks.isEmpty()) << "another question's id or a label is no answer";
        EXPECT_TRUE(litIds(*step).isEmpty());
    }
}

TEST_F(QuestionStepTest, SkipMovesOnWithoutPickingAndBackShowsOnlyWhenGiven)
{
    auto step = make(QuestionKind::source);
    EXPECT_FALSE(step->showsBack());
    // `make` gives no action for going back, so the step offers none and the call must pass
    // without effect.
    step->back();
    step->skip();
    clock.advance(1s);
    EXPECT_EQ(skips, 1);
    EXPECT_TRUE(picks.isEmpty());
}
