// The notice's self-clearing wait on a fake clock.

#include "Design/NoticeWait.h"
#include "Platform/Sim/FakeClock.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>

using namespace Velto::Design;
using namespace std::chrono_literals;

// The clock is set for the whole class and not for one object, so it has to be in place before a
// test makes its NoticeWait. It is taken away again in TearDown(), while the fixture's clock still
// exists, so no pointer to a dead clock stays behind.
class NoticeWaitTest : public ::testing::Test {
protected:
    void SetUp() override { NoticeWait::setClock(&clock); }
    void TearDown() override { NoticeWait::setClock(nullptr); }

    // The kind is set before the message becomes present, because the kind decides how long the
    // wait lasts.
    void show(NoticeWait &w, const QString &text, bool error = false)
    {
        w.setText(text);
        w.setIsError(error);
        w.setPresent(true);
    }

    Velto::Platform::Sim::FakeClock clock;
};

TEST_F(NoticeWaitTest, InformationClearsAfterTwoAndAHalfSecondsAndErrorsAfterSix)
{
    const struct {
        bool error;
        std::chrono::milliseconds wait;
    } cases[] = {{false, 2500ms}, {true, 6000ms}};
    for (const auto &c : cases) {
        NoticeWait w;
        QSignalSpy cleared(&w, &NoticeWait::clearRequested);
        show(w, QStringLiteral("Saved"), c.error);
        // Stopping 1 ms short and then adding that one pins the exact end, for example 2499 ms
        // with no signal and 2500 ms with one.
        clock.advance(c.wait - 1ms);
        EXPECT_EQ(cleared.count(), 0);
        clock.advance(1ms);
        EXPECT_EQ(cleared.count(), 1);
        EXPECT_FALSE(w.waiting());
    }
}

TEST_F(NoticeWaitTest, AReplacingMessageGetsItsOwnFullWait)
{
    NoticeWait w;
    QSignalSpy cleared(&w, &NoticeWait::clearRequested);
    show(w, QStringLiteral("Invited"));
    clock.advance(2000ms);
    w.setText(QStringLiteral("Couldn't send invite"));
    w.setIsError(true);
    EXPECT_EQ(cleared.count(), 0) << "the replaced wait must not clear the new message";
    // The first message would have cleared at 2500 ms. The error arrived at 2000 ms and is due at
    // 8000 ms, so this step to 7999 ms passes the old end and must stay silent.
    clock.advance(5999ms);
    EXPECT_EQ(cleared.count(), 0);
    clock.advance(1ms);
    EXPECT_EQ(cleared.count(), 1);
}

TEST_F(NoticeWaitTest, LeavingTheScreenWhileWaitingClearsAtOnce)
{
    NoticeWait w;
    QSignalSpy cleared(&w, &NoticeWait::clearRequested);
    show(w, QStringLiteral("Saved"));
    clock.advance(1000ms);
    w.leave();
    EXPECT_EQ(cleared.count(), 1);
    // Now at 6000 ms, well past the 2500 ms at which the wait would have ended by itself.
    clock.advance(5000ms);
    EXPECT_EQ(cleared.count(), 1) << "the cut-short wait does not clear again";
    w.leave();
    EXPECT_EQ(cleared.count(), 1) << "nothing to clear once the wait ended";
}

TEST_F(NoticeWaitTest, AMessageRemovedAtItsSourceStopsTheWaitQuietly)
{
    NoticeWait w;
    QSignalSpy cleared(&w, &NoticeWait::clearRequested);
    show(w, QStringLiteral("Saved"));
    w.setPresent(false);
    clock.advance(3000ms);
    EXPECT_EQ(cleared.count(), 0);
    // The wait is really given up: a sleep left on the clock would mean that only its signal had
    // been held back.
    EXPECT_EQ(clock.pendingSleeps(), 0);
}
