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
using namespace std::chrono_literals;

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

// Words go only to the window they were spoken for. Two X11 windows, each
// its own process: the dictation starts in the first; before its words are
// ready the first closes (or just goes behind) and the second is in front.
// Nothing is typed into either; the words are on the clipboard and in the
// history, and the island says where they went.
TEST_F(LandsOnDesktop, WordsMeantForAWindowThatClosedOrWentBehindAreKeptNotTypedElsewhere)
{
    for (const bool closes : {true, false}) {
        SCOPED_TRACE(closes ? "the first window closed" : "the first window went behind");
        controller.reset();
        hud.clear();
        if (!desk.fixture) {
            ASSERT_EQ(desk.start(*privateDesktop), QString());
        }
        std::unique_ptr<FixtureApp> other = privateDesktop->startQtFixture();
        ASSERT_TRUE(other && other->ok());
        ASSERT_TRUE(other->command(QStringLiteral("text multi Other: ")));
        // The second window took the focus when it came up; the dictation
        // starts in the first.
        ASSERT_TRUE(desk.fixture->command(QStringLiteral("focus multi")));
        FocusProbe *probe = desk.typing->probe();
        ASSERT_TRUE(waitUntil([&] { return runTask(probe->read()).app.pid == desk.fixture->pid(); }, 10s));

        auto &ctl = make([this](DictationController::Deps &deps) { typeOnDesktop(deps); });
        const qint64 meantPid = desk.fixture->pid();
        dictate(QStringLiteral("keep these words"), {}, 30s, [&] {
            if (closes)
                desk.fixture.reset();
            ASSERT_TRUE(other->command(QStringLiteral("focus multi")));
            ASSERT_TRUE(waitUntil([&] { return runTask(probe->read()).app.pid == other->pid(); }, 10s));
        });
        ASSERT_FALSE(HasFatalFailure());
        const auto s = ctl.session();
        EXPECT_FALSE(s->typed) << "typed somewhere";
        ASSERT_TRUE(s->target);
        EXPECT_EQ(s->target->app.pid, meantPid) << "the words stay the first window's";
        EXPECT_TRUE(other->commandServing(QStringLiteral("value multi Other: "))) << "nothing went into the other window";
        if (!closes) {
            EXPECT_TRUE(desk.fixture->commandServing(QStringLiteral("value multi "))) << "nor into the one behind";
        }
        EXPECT_TRUE(other->commandServing(QStringLiteral("clipboard-is Keep these words"))) << "the words are on the clipboard";
        const auto *notTyped = ctl.widget()->state().as<WidgetState::NotTyped>();
        ASSERT_TRUE(notTyped) << hud.join(u',').toStdString();
        EXPECT_EQ(notTyped->reason, NotTypedReason::moved);
        EXPECT_EQ(notTyped->app.pid, meantPid);

        QList<QJsonObject> history;
        ASSERT_TRUE(waitUntil([&] {
            history = jsonLines(ctl.history()->path());
            return history.size() >= 2;
        }));
        EXPECT_EQ(history.last()["kind"].toString(), "failed");
        EXPECT_EQ(history.last()["correction"].toString(), "moved");
        EXPECT_EQ(history.last()["text"].toString(), "Keep these words");
    }
}
