/*
 * Checks small helpers by value, with no window or service: initials cut from a name, the wording
 * of a turn count, and a wrapping layout whose measured size must agree with where it places its
 * children.
 */
#include "Features/Notes/People.h"

#include <gtest/gtest.h>

using namespace Velto;

TEST(SpeakerInitials, FirstTwoWordsSplitAtSpacesOnly)
{
    const QList<std::pair<QString, QString>> cases{
        {"Speaker B", "SB"},
        {"You", "Y"},
        {"", ""},
        {"   ", ""},
        {"ann  lee", "AL"},
        {"Ann\tLee", "A"},
        {"a b c", "AB"},
        {"ßen ölaf", "SSÖ"},
        {" éva ", "É"},
        {"e\u0301va x", "E\u0301X"},
    };
    for (const auto &[name, initials] : cases)
        EXPECT_EQ(speakerInitials(name), initials) << name.toStdString();
}

TEST(PeopleRow, TurnCounts)
{
    EXPECT_EQ(turnCountText(1), "1 turn");
    EXPECT_EQ(turnCountText(2), "2 turns");
    EXPECT_EQ(turnCountText(0), "0 turns");
}

TEST(FlowLayoutTest, MeasuresAndPlacesByTheSameRule)
{
    const FlowLayout flow{8};
    const QList<QSizeF> three{{40, 20}, {40, 30}, {40, 10}};
    EXPECT_EQ(flow.measure(three, 100), QSizeF(100, 30 + 8 + 10));
    // 40 + 8 + 40 = 88 fits in 100; a third child would reach 136, so it wraps below the taller
    // first-row child: 7 + 30 + 8 = 45.
    EXPECT_EQ(flow.place(three, {5, 7}, 100), (QList<QPointF>{{5, 7}, {53, 7}, {5, 45}}));

    // With no width to wrap at: 10 + 8 + 20 + 8 = 46.
    EXPECT_EQ(flow.measure({{10, 5}, {20, 6}}, std::nullopt), QSizeF(46, 6)) << "trailing spacing included";
    EXPECT_EQ(flow.measure({}, std::nullopt), QSizeF(0, 0));
    EXPECT_EQ(flow.measure({}, 300), QSizeF(300, 0));

    // A child wider than the bounds stands alone and overflows.
    const QList<QSizeF> wide{{10, 10}, {150, 10}, {10, 10}};
    EXPECT_EQ(flow.place(wide, {0, 0}, 100), (QList<QPointF>{{0, 0}, {0, 18}, {0, 36}}));
    EXPECT_EQ(flow.measure(wide, 100), QSizeF(100, 46));
}
