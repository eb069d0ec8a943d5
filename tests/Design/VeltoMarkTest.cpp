// The mark's path reading (tokens, commands, skipped letters) and its fit.

#include "Design/SvgPath.h"
#include "Design/VeltoMark.h"

#include <gtest/gtest.h>

#include <QtGui/QPainterPath>

using namespace Velto::Design;
using SvgPath::Token;

namespace {
// Flattens a path to its element points. Moves, lines and the line added by a close all count, but
// their kinds are lost.
QList<QPointF> points(const QString &text)
{
    QPainterPath p;
    SvgPath::append(text, p);
    QList<QPointF> out;
    for (int i = 0; i < p.elementCount(); ++i)
        out.append(QPointF(p.elementAt(i).x, p.elementAt(i).y));
    return out;
}
Token c(char ch)
{
    return Token::cmd(QChar::fromLatin1(ch));
}
Token n(double v)
{
    return Token::num(v);
}
} // namespace

TEST(SvgPath, TokenizesCommandsNumbersAndSeparators)
{
    // A sign or a second dot starts a new number, so "1.5.5" is 1.5 and 0.5. There are no
    // exponents: the e in "1e-5" is read as a command.
    const struct {
        const char *text;
        QList<Token> tokens;
    } cases[] = {
        {"M0-50h-3v2h-4 1Z", {c('M'), n(0), n(-50), c('h'), n(-3), c('v'), n(2), c('h'), n(-4), n(1), c('Z')}},
        {"1.5.5,-.5", {n(1.5), n(0.5), n(-0.5)}},
        {"1e-5", {n(1), c('e'), n(-5)}},
        {"10-5", {n(10), n(-5)}},
        {"3\t4 - . 7", {n(7)}}, // a tab joins "3\t4" into nothing readable; "-" and "." alone drop
    };
    for (const auto &tc : cases)
        EXPECT_EQ(SvgPath::tokenize(QString::fromLatin1(tc.text)), tc.tokens) << tc.text;
}

TEST(SvgPath, AppendsLinesAndClosesSubpaths)
{
    // Extra pairs after M become lines, and a missing y counts as 0. C is skipped with its
    // numbers; in "CL7 8" the L goes with it, so 7 8 adds no point. Relative values add up: h1 2 3
    // reaches 1, 3 and 6.
    const struct {
        const char *text;
        QList<QPointF> points;
    } cases[] = {
        {"M0-50h-3v2h-4 1Z", {{0, -50}, {-3, -50}, {-3, -48}, {-7, -48}, {-6, -48}, {0, -50}}},
        {"1.5.5,-.5", {{1.5, 0.5}, {-0.5, 0}}},
        {"1e-5", {{1, 0}}},
        {"M10 10 20 20", {{10, 10}, {20, 20}}},
        {"M10", {{10, 0}}},
        {"M0 0 C1 2 3 4 5 6 L7 8", {{0, 0}, {7, 8}}},
        {"M0 0 CL7 8", {{0, 0}}},
        {"l1-1 1-1", {{0, 0}, {1, -1}, {2, -2}}},
        {"h1 2 3", {{0, 0}, {1, 0}, {3, 0}, {6, 0}}},
        {"M1 1 L3 3 H5 V7", {{1, 1}, {3, 3}, {5, 3}, {5, 7}}},
    };
    for (const auto &tc : cases)
        EXPECT_EQ(points(QString::fromLatin1(tc.text)), tc.points) << tc.text;
}

TEST(SvgPath, RelativeMoveAfterCloseStartsFromTheSubpathStart)
{
    QPainterPath p;
    SvgPath::append(QStringLiteral("m5 5 l1 1 z m2 0 h1"), p);
    // Elements: move(5,5) line(6,6) close-line(5,5) move(7,5) line(8,5).
    const int last = p.elementCount() - 1;
    // The close returns to (5,5), so m2 0 lands on (7,5); counted from the line's end it would be
    // (8,6).
    EXPECT_EQ(QPointF(p.elementAt(last - 1).x, p.elementAt(last - 1).y), QPointF(7, 5));
    EXPECT_TRUE(p.elementAt(last - 1).isMoveTo());
    EXPECT_EQ(QPointF(p.elementAt(last).x, p.elementAt(last).y), QPointF(8, 5));
}

TEST(SphereShape, FitsTheShorterSideAndCentres)
{
    const QRectF base = SphereShape::base().boundingRect();
    ASSERT_FALSE(base.isEmpty());
    EXPECT_GE(base.left(), -104);
    EXPECT_LE(base.right(), 104);
    // With winding fill, overlapping parts drawn in the same direction stay filled instead of
    // cutting holes.
    EXPECT_EQ(SphereShape::base().fillRule(), Qt::WindingFill);

    const QRectF fitted = SphereShape::path(QRectF(0, 0, 100, 50)).boundingRect();
    // The shape's box is 208 units wide, from -104 to 104, and the shorter side here is 50.
    const double s = 50.0 / 208.0;
    EXPECT_NEAR(fitted.width(), base.width() * s, 1e-9);
    // The shape need not be centred on its own origin, so its offset is scaled as well.
    EXPECT_NEAR(fitted.center().x(), 50 + base.center().x() * s, 1e-9);
    EXPECT_NEAR(fitted.center().y(), 25 + base.center().y() * s, 1e-9);
}

TEST(SphereShape, SpinsOnceEvery2Point4SecondsFromTheClock)
{
    const double t = 123456.7;
    EXPECT_NEAR(SphereShape::spinAngle(t + 2.4), SphereShape::spinAngle(t), 1e-6);
    // One turn in 2.4 s is 150 degrees a second, so 0.6 s is 90. Adding 360 keeps the difference
    // positive if the angle wraps in between: -270 becomes 90.
    EXPECT_NEAR(std::fmod(SphereShape::spinAngle(t + 0.6) - SphereShape::spinAngle(t) + 360, 360), 90, 1e-6);
}
