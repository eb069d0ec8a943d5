// A dictation typed by the app's own inserter: on a private desktop (Xvfb,
// session bus, accessibility bus) a scripted draft lands in the Qt
// fixture's field, and the dictation folder holds its history and trace.

#include "DesktopTyping.h"
#include "SessionTestSupport.h"

#include "Models/Dictation/HistoryLine.h"
#include "Features/Dictation/Records/DictationHistory.h"
#include "Features/Dictation/Records/DictationTrace.h"
#include "Features/Dictation/HUD/IslandContent.h"
#include "Support/KeyCatchingTerminal.h"
#include "Support/QStringPrint.h"

#include <QtCore/QScopeGuard>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

// Words go only to the window they were spoken for. The dictation starts in
// the fixture's window; before its words are ready that window closes, or
// goes behind another program's window, or behind a second window of its own
// program (one process, two top-level windows). Nothing is typed into any
// window; the words are on the clipboard and in the history, and the island
// says the window they were meant for is no longer in front.
TEST_F(LandsOnDesktop, WordsMeantForAWindowThatClosedOrWentBehindAreKeptNotTypedElsewhere)
{
    enum class Then { closes, behindAnotherProgram, behindItsSibling };
    for (const Then then : {Then::closes, Then::behindAnotherProgram, Then::behindItsSibling}) {
        SCOPED_TRACE(then == Then::closes                 ? "the first window closed"
                     : then == Then::behindAnotherProgram ? "the first window went behind another program's"
                                                          : "the first window went behind its sibling");
        controller.reset();
        hud.clear();
        std::unique_ptr<FixtureApp> other;
        if (then == Then::behindItsSibling)
            desk.fixture.reset(); // a fixture of its own, its field read at start
        if (!desk.fixture) {
            ASSERT_EQ(desk.start(*privateDesktop), QString());
        }
        FocusProbe *probe = desk.typing->probe();
        const qint64 meantPid = desk.fixture->pid();
        const quint32 meantWindow = runTask(probe->read()).window;
        if (then == Then::behindItsSibling) {
            ASSERT_NE(meantWindow, 0u) << "X11 names the focused window";
            ASSERT_TRUE(desk.fixture->command(QStringLiteral("open-second")));
            ASSERT_TRUE(desk.fixture->command(QStringLiteral("text second Sibling: ")));
        } else {
            other = privateDesktop->startQtFixture();
            ASSERT_TRUE(other && other->ok());
            ASSERT_TRUE(other->command(QStringLiteral("text multi Other: ")));
            // It takes the focus once mapped, which may be after "ready":
            // wait for that, or it could take the focus from the first later.
            ASSERT_TRUE(waitUntil([&] { return runTask(probe->read()).app.pid == other->pid(); }, 10s));
        }
        // The dictation starts in the first window.
        ASSERT_TRUE(desk.fixture->command(QStringLiteral("focus multi")));
        // Two windows of one process: the field the accessibility bus reads
        // must be the first window's (empty), not its sibling's.
        FocusTarget began;
        ASSERT_TRUE(waitUntil(
            [&] {
                began = runTask(probe->read());
                return began.app.pid == meantPid
                       && (then != Then::behindItsSibling
                           || (began.window == meantWindow && began.hasField
                               && began.before.value_or(QStringLiteral("-")).isEmpty()));
            },
            10s));
        ASSERT_NE(began.window, 0u) << "X11 names the focused window";

        auto &ctl = make([this](DictationController::Deps &deps) { typeOnDesktop(deps); });
        dictate(QStringLiteral("keep these words"), {}, 30s, [&] {
            // The key-down reading (window, then field) is done before the
            // focus moves, so it is wholly the first window's.
            ASSERT_TRUE(waitUntil([&] { return ctl.session()->target.has_value(); }, 10s));
            if (then == Then::closes)
                desk.fixture.reset();
            if (then == Then::behindItsSibling) {
                ASSERT_TRUE(desk.fixture->command(QStringLiteral("focus second")));
                ASSERT_TRUE(waitUntil(
                    [&] {
                        const FocusTarget now = runTask(probe->read());
                        return now.app.pid == meantPid && now.window != 0 && now.window != meantWindow;
                    },
                    10s));
            } else {
                ASSERT_TRUE(other->command(QStringLiteral("focus multi")));
                ASSERT_TRUE(waitUntil([&] { return runTask(probe->read()).app.pid == other->pid(); }, 10s));
            }
        });
        ASSERT_FALSE(HasFatalFailure());
        const auto s = ctl.session();
        EXPECT_FALSE(s->typed) << "typed somewhere";
        ASSERT_TRUE(s->target);
        EXPECT_EQ(s->target->app.pid, meantPid) << "the words stay the first window's";
        EXPECT_EQ(s->target->window, meantWindow);
        FixtureApp &front = other ? *other : *desk.fixture;
        if (then == Then::behindItsSibling) {
            EXPECT_TRUE(desk.fixture->commandServing(QStringLiteral("value second Sibling: ")))
                << "nothing went into the sibling window";
        } else {
            EXPECT_TRUE(other->commandServing(QStringLiteral("value multi Other: ")))
                << "nothing went into the other window";
        }
        if (then != Then::closes) {
            EXPECT_TRUE(desk.fixture->commandServing(QStringLiteral("value multi "))) << "nor into the one behind";
        }
        EXPECT_TRUE(front.commandServing(QStringLiteral("clipboard-is Keep these words")))
            << "the words are on the clipboard";
        const auto *notTyped = ctl.widget()->state().as<WidgetState::NotTyped>();
        ASSERT_TRUE(notTyped) << hud.join(u',').toStdString();
        EXPECT_EQ(notTyped->reason, NotTypedReason::moved);
        EXPECT_EQ(notTyped->app.pid, meantPid);
        ASSERT_FALSE(notTyped->app.name.isEmpty());
        IslandInput shown;
        shown.state = ctl.widget()->state();
        EXPECT_EQ(IslandContent::make(shown).text,
                  QStringLiteral("Not typed: ") + notTyped->app.name + QStringLiteral(" is no longer in front"));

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

// A terminal shows no field to read: two dictations into the same xterm
// moments apart are typed as one text, the second starting with the space
// the first one's sentence needs after it.
TEST_F(LandsOnDesktop, ASecondDictationIntoTheSameTerminalStartsWithTheSpaceTheFirstNeeded)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("xterm is not installed");
    QTemporaryDir dir;
    const KeyCatchingTerminal xterm(privateDesktop->environment(), dir.filePath(QStringLiteral("xterm-typed")));
    ASSERT_TRUE(xterm.started());
    // No window manager here: the terminal's window is given the keyboard.
    Display *dpy = XOpenDisplay(privateDesktop->display().constData());
    ASSERT_TRUE(dpy);
    const auto close = qScopeGuard([dpy] { XCloseDisplay(dpy); });
    const auto terminal = [dpy]() -> Window {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count && !found; ++i) {
                XClassHint hint{};
                if (XGetClassHint(dpy, children[i], &hint)) {
                    if (hint.res_class && qstrcmp(hint.res_class, "XTerm") == 0)
                        found = children[i];
                    XFree(hint.res_name);
                    XFree(hint.res_class);
                }
            }
            XFree(children);
        }
        return found;
    };
    Window window = 0;
    ASSERT_TRUE(waitUntil([&] { return (window = terminal()) != 0; }, 10s));
    FocusProbe *probe = desk.typing->probe();
    ASSERT_TRUE(waitUntil(
        [&] {
            XSetInputFocus(dpy, window, RevertToParent, CurrentTime);
            XSync(dpy, False);
            const FocusTarget t = runTask(probe->read());
            return t.app.pid == xterm.pid() || t.app.name == QStringLiteral("XTerm");
        },
        10s));

    make([this](DictationController::Deps &deps) { typeOnDesktop(deps); });
    // The carry rests on the key tap, which sees whether the user typed in
    // between: armed, as the app is.
    controller->sensor()->arm(settings->dictationKey());
    ASSERT_TRUE(controller->sensor()->holdMode());
    const auto inTerminal = [&] { return QString::fromUtf8(xterm.typed()); };
    dictate(QStringLiteral("We meet before Friday."), {}, 30s);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return inTerminal().endsWith(u'.'); }, 10s)) << inTerminal().toStdString();
    // The draft's recogniser is kept between dictations: it hears the
    // second sentence now.
    ASSERT_TRUE(recognizer->lastDecoder);
    scriptWords(*recognizer->lastDecoder, QStringLiteral("Please send the notes."));
    dictate(QStringLiteral("Please send the notes."), {}, 30s);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return inTerminal().endsWith(QStringLiteral("notes.")); }, 10s))
        << inTerminal().toStdString();
    EXPECT_EQ(inTerminal(), QStringLiteral("We meet before Friday. Please send the notes."));
}
