#include "Features/Ask/AskStore.h"
#include "Features/Command/CommandStore.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>

using namespace Velto;

TEST(CommandStore, OpeningStartsFreshAndOpeningTwiceChangesNothing)
{
    CommandStore palette{APIClient()};
    QSignalSpy open(&palette, &CommandStore::isOpenChanged);
    palette.setQuery(QStringLiteral("old"));
    palette.setSelection(3);

    palette.open();
    EXPECT_TRUE(palette.isOpen());
    EXPECT_TRUE(palette.query().isEmpty());
    EXPECT_EQ(palette.selection(), 0);
    palette.setQuery(QStringLiteral("standup"));
    palette.open();
    EXPECT_EQ(palette.query(), QStringLiteral("standup"));

    palette.close();
    palette.close();
    EXPECT_FALSE(palette.isOpen());
    EXPECT_EQ(open.count(), 2);
}

TEST(AskStore, NewChatAsksForTheComposerEveryTime)
{
    AskStore ask{APIClient()};
    QSignalSpy composer(&ask, &AskStore::composerFocusRequestChanged);
    ask.newChat();
    const QUuid first = ask.composerFocusRequest();
    ask.newChat();
    EXPECT_FALSE(first.isNull());
    EXPECT_NE(ask.composerFocusRequest(), first);
    EXPECT_EQ(composer.count(), 2);
    EXPECT_TRUE(ask.focusRequest().isNull());
}
