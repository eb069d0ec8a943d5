// Flow layout: measuring and placement.

#include "Design/FlowRow.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Velto::Design;

namespace {
const double inf = std::numeric_limits<double>::infinity();
QList<QSizeF> three40()
{
    return {{40, 20}, {40, 20}, {40, 20}};
}
} // namespace

TEST(FlowRow, MeasuresRowsAndReportsOnlyTheWidthUsed)
{
    const struct {
        QList<QSizeF> sizes;
        std::optional<double> width;
        QSizeF expected;
    } cases[] = {
        {{}, 300, {0, 0}},
        {three40(), 100, {88, 48}},
        {{{50, 20}}, 300, {50, 20}},
        {{{52, 20}, {40, 30}}, 100, {100, 30}}, // ends exactly at the limit: stays
        {{{700, 20}}, std::nullopt, {600, 20}}, // wider than the limit: clamped
        {{{300, 10}, {300, 10}, {1, 10}}, std::nullopt, {309, 28}},
        {{{300, 10}, {300, 10}, {1, 10}}, inf, {309, 28}},
        {{{300, 10}, {300, 10}, {1, 10}}, 0, {309, 28}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FlowRow::measure(c.sizes, c.width, 8), c.expected)
            << c.sizes.size() << " children at " << c.width.value_or(-1);
}

TEST(FlowRow, PlacesWithTheSameBreaks)
{
    EXPECT_EQ(FlowRow::place(three40(), QRectF(0, 0, 100, 48), 8), (QList<QPointF>{{0, 0}, {48, 0}, {0, 28}}));
    // A wide child not first in its row starts a new one and sticks out.
    EXPECT_EQ(FlowRow::place({{40, 20}, {150, 10}, {10, 10}}, QRectF(10, 5, 100, 100), 8),
              (QList<QPointF>{{10, 5}, {10, 33}, {10, 51}}));
    // Zero-width bounds: every child on a row of its own.
    EXPECT_EQ(FlowRow::place(three40(), QRectF(0, 0, 0, 0), 8), (QList<QPointF>{{0, 0}, {0, 28}, {0, 56}}));
    // Infinite bounds fall back to 600.
    EXPECT_EQ(FlowRow::place({{300, 10}, {300, 10}, {1, 10}}, QRectF(0, 0, inf, 0), 8),
              (QList<QPointF>{{0, 0}, {0, 18}, {308, 18}}));
    EXPECT_TRUE(FlowRow::place({}, QRectF(0, 0, 100, 100), 8).isEmpty());
}
