// Select-all after the words: Ctrl+A held 8 ms on the key poster, only in
// the application the words went to, the keys let go even when cancelled.

#include "InsertRig.h"

namespace Velto::Testing {
namespace {

using namespace std::chrono_literals;

class SelectAllTest : public InsertRig {};

TEST_F(SelectAllTest, CtrlAIsHeld8MsInTheTargetOnly)
{
    field(appPid, QStringLiteral("the words"));
    const FocusTarget target = read();
    const qint64 before = clock.continuousMs();
    EXPECT_TRUE(run(inserter.selectAll(target)));
    EXPECT_EQ(keys.presses, QStringList{QStringLiteral("ctrl+a")});
    EXPECT_EQ(clock.continuousMs() - before, 8);

    keys.presses.clear();
    addApp(otherPid, "org.example.Chat");
    desktop.setFrontmost(otherPid);
    EXPECT_FALSE(run(inserter.selectAll(target))) << "another application is in front";
    desktop.setFrontmost(appPid);
    FocusTarget terminal = target;
    terminal.appClass = AppClass::terminal;
    EXPECT_FALSE(run(inserter.selectAll(terminal)));
    keys.refuse = true;
    EXPECT_FALSE(run(inserter.selectAll(target))) << "no XTest (Wayland)";
    EXPECT_TRUE(keys.presses.isEmpty());
}

TEST_F(SelectAllTest, TheKeysGoUpEvenWhenCancelled)
{
    field(appPid, QStringLiteral("the words"));
    CancelSource source;
    bool done = false, posted = false;
    spawn([](Inserter *inserter, CancelToken token, bool *posted, bool *done) -> QCoro::Task<> {
        *posted = co_await inserter->postSelectAll(token);
        *done = true;
    }(&inserter, source.token(), &posted, &done));
    EXPECT_FALSE(done) << "held 8 ms";
    source.cancel();
    settle(10ms);
    ASSERT_TRUE(done);
    EXPECT_TRUE(posted);
    // Ctrl went up: the next key carries no modifier.
    keys.post(Platform::Keys::PostKey::sym(quint32('x')), true);
    EXPECT_EQ(keys.presses, (QStringList{QStringLiteral("ctrl+a"), QStringLiteral("x")}));
}

} // namespace
} // namespace Velto::Testing
