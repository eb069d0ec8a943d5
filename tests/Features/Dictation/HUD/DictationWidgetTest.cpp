#include "Features/Dictation/HUD/DictationWidget.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace Velto;

TEST(DictationWidget, LingersAreFixedPerState)
{
    using W = WidgetState;
    EXPECT_EQ(DictationWidget::linger(W::Done{}), 4.0);
    EXPECT_EQ(DictationWidget::linger(W::NotTyped{NotTypedReason::refused, 0}), 5.0);
    EXPECT_EQ(DictationWidget::linger(W::NotTyped{NotTypedReason::needsPermission, 0}), 8.0);
    EXPECT_EQ(DictationWidget::linger(W::Error{QStringLiteral("x"), std::nullopt}), 2.5);
    EXPECT_EQ(DictationWidget::linger(W::Empty{}), 1.2);
    EXPECT_EQ(DictationWidget::linger(W::Secure{}), 2.0);
    EXPECT_EQ(DictationWidget::linger(W::CapturePermission{}), 3.0);
    EXPECT_EQ(DictationWidget::linger(W::Cancelled{}), 0.25);
    EXPECT_EQ(DictationWidget::linger(W::Idle{}), std::nullopt);
    EXPECT_EQ(DictationWidget::linger(W::Finishing{}), std::nullopt);
}

TEST(DictationWidget, AStateWithALingerReturnsToIdleWithTheHint)
{
    DictationWidget widget;
    widget.lingerScale = 0.01;
    widget.set(WidgetState::Idle{QStringLiteral("Hold fn")});
    QSignalSpy changed(&widget, &DictationWidget::stateChanged);

    widget.set(WidgetState::Error{QStringLiteral("No microphone"), std::nullopt});
    EXPECT_FALSE(widget.isIdle());
    EXPECT_EQ(widget.stateName(), QStringLiteral("error"));
    ASSERT_TRUE(Testing::waitUntil([&] { return widget.isIdle(); }));
    EXPECT_EQ(widget.state().as<WidgetState::Idle>()->hint, QStringLiteral("Hold fn"));
    EXPECT_EQ(changed.count(), 2);

    // A state that stays is not cut short by an earlier linger.
    widget.set(WidgetState::Cancelled{});
    widget.set(WidgetState::Finishing{});
    QTest::qWait(30);
    EXPECT_EQ(widget.stateName(), QStringLiteral("finishing"));
}
