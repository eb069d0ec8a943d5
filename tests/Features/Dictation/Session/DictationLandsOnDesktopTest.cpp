// A dictation typed by the app's own inserter: on a private desktop (Xvfb,
// session bus, accessibility bus) a scripted draft lands in the Qt
// fixture's field, and the dictation folder holds its history and trace.

#include "DesktopTyping.h"
#include "SessionTestSupport.h"

#include "Models/Dictation/HistoryLine.h"
#include "Features/Dictation/Records/DictationHistory.h"
#include "Features/Dictation/Records/DictationTrace.h"

using namespace Velto;
using namespace Velto::Testing;

namespace {

class LandsOnDesktop : public OnDesktop<SessionFixture> {};

} // namespace

TEST_F(LandsOnDesktop, AScriptedDraftLandsInTheQtFieldThroughTheRealInserter)
{
    auto &ctl = make([this](DictationController::Deps &deps) { typeOnDesktop(deps); });
    dictate(QStringLiteral("hello desktop"), {}, std::chrono::seconds(30));
    ASSERT_FALSE(HasFatalFailure());
    const auto s = ctl.session();

    ASSERT_TRUE(s->typed) << hud.join(u',').toStdString();
    EXPECT_EQ(*s->typed, "Hello desktop");
    EXPECT_EQ(s->path, DictationPath::draftOnly);
    EXPECT_EQ(s->target->app.pid, desk.fixture->pid());
    EXPECT_TRUE(desk.fixture->commandServing(QStringLiteral("value multi Hello desktop"))) << "the fixture's own text";
    ASSERT_TRUE(ctl.lastResult());
    EXPECT_TRUE(ctl.lastResult()->landed);

    QList<QJsonObject> history;
    ASSERT_TRUE(waitUntil([&] {
        history = jsonLines(ctl.history()->path());
        return history.size() >= 2;
    }));
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history[0]["kind"].toString(), "draft");
    EXPECT_EQ(history[1]["kind"].toString(), "inserted");
    EXPECT_EQ(history[0]["clientKey"], history[1]["clientKey"]);
    QList<QJsonObject> trace;
    ASSERT_TRUE(waitUntil([&] {
        trace = jsonLines(ctl.trace()->path());
        return !trace.isEmpty();
    }));
    ASSERT_EQ(trace.size(), 1);
    EXPECT_EQ(trace[0]["clientKey"], history[0]["clientKey"]);
    EXPECT_EQ(trace[0]["path"].toString(), "draftOnly");
}
