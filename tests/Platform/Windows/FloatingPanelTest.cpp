// Floating panels as the controllers use them: the real window's flags and
// placement (offscreen), and the double's record of the same.

#include "Platform/Sim/SimFloatingPanels.h"
#include "Platform/Windows/FloatingPanel.h"

#include <gtest/gtest.h>

#include <QtQuick/QQuickItem>

using namespace Velto::Platform;

TEST(FloatingPanel, TheWindowFloatsFramelessWithoutFocusAtItsFrame)
{
    WindowPanels panels;
    auto panel = panels.make(true);
    EXPECT_FALSE(panel->acceptsFocus());
    auto *item = new QQuickItem;
    panel->setContent(item);
    const QRect frame(100, 40, 440, 150);
    panel->setFrame(frame);
    EXPECT_FALSE(panel->isShown());
    panel->show();
    EXPECT_TRUE(panel->isShown());
    EXPECT_EQ(panel->frame(), frame);

    // The content item leads to the real window, so its own flags, colour and geometry are
    // checked, not only what the panel reports.
    auto *window = qobject_cast<QQuickWindow *>(item->window());
    ASSERT_TRUE(window);
    const Qt::WindowFlags flags = window->flags();
    // Qt::Tool is made of several bits and testFlag() wants them all, so a plain window does not
    // pass for a tool.
    for (Qt::WindowType f : {Qt::Tool, Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint, Qt::WindowDoesNotAcceptFocus})
        EXPECT_TRUE(flags.testFlag(f)) << f;
    EXPECT_EQ(window->color(), QColor(Qt::transparent));
    EXPECT_EQ(window->geometry(), frame);
    panel->hide();
    EXPECT_FALSE(window->isVisible());
}

TEST(FloatingPanel, TheDoubleRecordsWhatIsAskedOfItAndOutlivesItsPanel)
{
    Sim::SimFloatingPanels panels;
    auto panel = panels.make(false);
    panel->setFrame(QRect(1, 2, 3, 4));
    panel->show();
    EXPECT_EQ(panels.shownCount(), 1);
    EXPECT_FALSE(panels.made[0]->hiddenInShares);
    // No hide() comes first: destroying a shown panel must itself take it out of shownCount(). The
    // record in made[0] stays readable afterwards because it is not part of the panel, and keeps
    // the last frame.
    panel.reset();
    EXPECT_TRUE(panels.made[0]->destroyed);
    EXPECT_EQ(panels.made[0]->frame, QRect(1, 2, 3, 4));
    EXPECT_EQ(panels.shownCount(), 0);
}
