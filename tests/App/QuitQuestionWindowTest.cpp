// The question quitting asks while a recording runs, in the real main window
// offscreen: the app's own dialog card over the page, drawn without a
// warning; Escape keeps recording, Return and the first button stop and save.

#include "App/MainWindowFixture.h"

#include "App/QuitQuestion.h"

#include <functional>

using namespace Velto;
using Testing::waitUntil;

namespace {

class QuitQuestionWindowTest : public Testing::MainWindowFixture {
protected:
    /// Asks the question the app asks and gives the answer's task.
    QCoro::Task<int> ask()
    {
        return model->quitQuestion()->ask(QStringLiteral("Velto is recording"),
                                          QStringLiteral("Stop and save the recording, or keep it running and stay "
                                                         "open."),
                                          {QStringLiteral("Stop and save"), QStringLiteral("Keep recording")});
    }
    QQuickItem *card() const { return find("quitQuestion"); }
    /// The item named `name` drawn in the card (a repeater's buttons are no
    /// QObject children of it).
    QQuickItem *inCard(const char *name) const
    {
        std::function<QQuickItem *(QQuickItem *)> walk = [&](QQuickItem *item) -> QQuickItem * {
            if (item->objectName() == QLatin1String(name))
                return item;
            for (QQuickItem *child : item->childItems())
                if (QQuickItem *found = walk(child))
                    return found;
            return nullptr;
        };
        return walk(card());
    }
};

} // namespace

TEST_F(QuitQuestionWindowTest, ShowsAsTheAppsDialogAndAnswersFromTheKeyboardAndTheButtons)
{
    openSignedInAsOwner();
    ASSERT_TRUE(card());
    EXPECT_FALSE(card()->isVisible());

    std::optional<int> answer;
    auto answered = [&answer](QCoro::Task<int> task) -> QCoro::Task<> { answer = co_await std::move(task); };
    QCoro::Task<> waiting = answered(ask());
    ASSERT_TRUE(waitUntil([&] { return card()->isVisible(); }));
    ASSERT_TRUE(inCard("quitQuestionTitle") && inCard("quitAnswer0") && inCard("quitAnswer1"));
    EXPECT_EQ(inCard("quitQuestionTitle")->property("text").toString(), QStringLiteral("Velto is recording"));
    EXPECT_EQ(inCard("quitAnswer0")->property("text").toString(), QStringLiteral("Stop and save"));
    EXPECT_EQ(inCard("quitAnswer1")->property("text").toString(), QStringLiteral("Keep recording"));
    settle();
    // The first answer sits to the right of the second, as every dialog's
    // confirming button does, and has the focus.
    EXPECT_GT(onWindow(inCard("quitAnswer0")).x(), onWindow(inCard("quitAnswer1")).x());
    EXPECT_TRUE(inCard("quitAnswer0")->hasActiveFocus());
    shoot(QStringLiteral("quit-question"));

    QTest::keyClick(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, 1001) << "Escape keeps recording";
    EXPECT_FALSE(card()->isVisible());

    answer.reset();
    waiting = answered(ask());
    ASSERT_TRUE(waitUntil([&] { return card()->isVisible(); }));
    QTest::keyClick(window.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, 1000) << "Return stops and saves";

    answer.reset();
    waiting = answered(ask());
    ASSERT_TRUE(waitUntil([&] { return card()->isVisible(); }));
    QMetaObject::invokeMethod(inCard("quitAnswer1"), "clicked");
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, 1001);
}
