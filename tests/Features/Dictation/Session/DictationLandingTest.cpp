// Landing a dictation on the doubles: the draft typed and each outcome of
// the insertion with its HUD state, history line and last result; a lone
// "send"; an empty draft; the adopt line.

#include "SessionTestSupport.h"

#include "Models/Dictation/HistoryLine.h"
#include "Features/Dictation/Records/DictationHistory.h"
#include "Features/Dictation/Session/DictationLanding.h"
#include "Features/Permissions/Permissions.h"
#include "Platform/Sim/ScriptedPermissionProbe.h"

#include <QtCore/QJsonDocument>

using namespace Velto;
using namespace Velto::Testing;
using P = DictationController::Phase;

namespace {

// Runs whole dictations against an inserter double and checks what the landing leaves behind. A
// test sets the answer and the focus, calls build() to make a controller wired to the double, then
// dictate() to speak the words; afterwards it reads the HUD states, the history and trace files,
// the session and the last result. The double records what it was asked to type, copy or press in
// the fixture's fields, which the tests share with it. Those fields outlast a controller, so a
// test that runs several cases clears them itself before each one.
class LandingTest : public SessionFixture {
protected:
    /// Builds the controller with an inserter double that answers with
    /// `answer` (held back while `holdInsert`).
    DictationController &build()
    {
        return make([this](DictationController::Deps &d) {
            // Only a test that set grants replaces the permissions, and it must do so before
            // build(), since this is read once while the controller is made.
            if (grants)
                d.permissions = grants;
            typing.onInsert = [this](QString text, FocusTarget target,
                                     std::optional<RichPaste> rich) -> QCoro::Task<InsertResult> {
                inserted << text;
                richGiven << rich.has_value();
                // The answer is copied before the wait at the gate, so changing it while an
                // insertion is held does not alter that insertion's result.
                InsertResult result = answer;
                // An answer that names no app means the words landed where they were aimed, so the
                // given target is filled in. A test that wants them to land elsewhere sets an app
                // in the answer.
                if (result.target.app.isEmpty())
                    result.target = target;
                if (holdInsert) {
                    // Each held insertion gets a gate of its own, stored before the coroutine
                    // suspends, so that the test can find it and yield a value to let the
                    // insertion answer.
                    auto gate = std::make_shared<StreamState<bool>>(1);
                    insertGates.append(gate);
                    Stream<bool> go(gate);
                    co_await go.next();
                }
                co_return result;
            };
            typing.onPressReturn = [this](FocusTarget) -> QCoro::Task<bool> {
                ++returns;
                co_return returnPosted;
            };
            typing.onCopyOnly = [this](const QString &text) { copied << text; };
        });
    }

    /// Says `text` and lets the key go; waits until the landing has typed or
    /// the session ended.
    void dictate(const QString &text)
    {
        // A held insertion keeps the session from finishing, so the first gate is a further sign
        // to stop waiting. Without holdInsert no gate is made and this condition stays false.
        SessionFixture::dictate(text, [this] { return !insertGates.isEmpty(); });
    }

    /// The history file's lines once `count` of them are there.
    QList<HistoryLine> history(int count)
    {
        QList<HistoryLine> out;
        // Each try reads the file afresh, so the list is cleared first or lines would be counted
        // twice. The wait's own result is dropped: on a timeout the caller gets the lines found so
        // far, and must check the size before indexing.
        waitUntil([&] {
            out.clear();
            QFile f(controller->history()->path());
            if (f.open(QIODevice::ReadOnly))
                for (const QByteArray &raw : f.readAll().split('\n'))
                    if (!raw.trimmed().isEmpty())
                        out << HistoryLine::fromJson(QJsonDocument::fromJson(raw).object());
            return out.size() >= count;
        });
        return out;
    }

    InsertResult answer{InsertOutcome::Landed{InsertMethod::accessible, true}, FocusTarget{}, std::nullopt};
    bool holdInsert = false;
    Permissions *grants = nullptr; ///< none: the controller's own
    QString historyPath;
    bool returnPosted = true;
    int returns = 0;
    QStringList inserted;
    QStringList copied;
    QList<bool> richGiven;
    QList<std::shared_ptr<StreamState<bool>>> insertGates;
};

} // namespace

TEST_F(LandingTest, TheDraftLandsAndEachInsertOutcomeLeavesItsHudHistoryAndLastResult)
{
    struct Case {
        const char *name;
        InsertOutcome outcome;
        QString hud;
        std::vector<std::pair<QString, std::optional<QString>>> lines; ///< kind, correction
        std::optional<bool> landed;                                    ///< lastResult's landed; none: no last result
        QStringList copied = {};                                       ///< what went on the clipboard for the user
    };
    const std::vector<Case> cases{
        {"landed",
         InsertOutcome::Landed{InsertMethod::paste, true},
         "done",
         {{"draft", std::nullopt}, {"inserted", std::nullopt}},
         true},
        {"no field",
         InsertOutcome::NotTyped{NotTypedReason::refused},
         "notTyped",
         {{"draft", std::nullopt}, {"failed", QString("no_field")}},
         false},
        {"no permission",
         InsertOutcome::NotTyped{NotTypedReason::needsPermission},
         "notTyped",
         {{"draft", std::nullopt}, {"failed", QString("no_permission")}},
         false},
        // The desktop stopped taking keys after "Hello ": the rest is at hand.
        {"typed only in part",
         InsertOutcome::NotTyped{NotTypedReason::partly, QStringLiteral("world")},
         "notTyped",
         {{"draft", std::nullopt}, {"failed", QString("partly")}},
         false,
         {QStringLiteral("world")}},
        {"failed",
         InsertOutcome::Failed{QStringLiteral("timeout")},
         "notTyped",
         {{"draft", std::nullopt}, {"failed", QString("timeout")}},
         false},
        {"secure", InsertOutcome::RefusedSecure{}, "secure", {{"draft", std::nullopt}}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases run in one test body, so the fixture is torn down by hand before each new
        // controller. The old history file is removed as well, since the lines left by one case
        // would upset the exact count in the next; on the first pass there is no path yet.
        TearDown();
        if (!historyPath.isEmpty())
            QFile::remove(historyPath);
        hud.clear();
        inserted.clear();
        copied.clear();
        answer = InsertResult{c.outcome, FocusTarget{}, std::nullopt};
        auto &ctl = build();
        historyPath = ctl.history()->path();
        dictate(QStringLiteral("hello world"));
        const auto s = ctl.session();
        ASSERT_TRUE(s->concluded);
        EXPECT_EQ(inserted, QStringList{"Hello world"});
        // The list is not cleared between cases, so only its last entry belongs to this one.
        EXPECT_EQ(richGiven.last(), false) << "the draft is typed without rich paste";
        EXPECT_EQ(s->path, DictationPath::draftOnly);
        EXPECT_EQ(s->texts.draftFormatted, "Hello world");
        EXPECT_TRUE(hud.contains(c.hud)) << hud.join(u',').toStdString();
        const auto lines = history(int(c.lines.size()));
        // The size is asserted before the loop because lines is indexed by the expected count. A
        // refused secure field expects the draft line alone, the other outcomes a second line for
        // how the insertion ended.
        ASSERT_EQ(lines.size(), qsizetype(c.lines.size()));
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(lines[i].kind, c.lines[i].first);
            EXPECT_EQ(lines[i].correction, c.lines[i].second);
            EXPECT_EQ(lines[i].source, "local");
            EXPECT_EQ(lines[i].words, 2);
            EXPECT_EQ(lines[i].text, "Hello world");
            EXPECT_EQ(lines[i].appId, "com.apple.TextEdit");
        }
        EXPECT_EQ(copied, c.copied);
        // Having no last result differs from having one that did not land: the secure case expects
        // none at all, while the other untyped cases expect one with landed false.
        EXPECT_EQ(ctl.lastResult().has_value(), c.landed.has_value());
        if (c.landed) {
            EXPECT_EQ(ctl.lastResult()->landed, *c.landed);
        }
        if (c.outcome.is<InsertOutcome::Landed>()) {
            EXPECT_EQ(s->typed, "Hello world");
            EXPECT_EQ(s->landed, InsertMethod::paste);
            EXPECT_EQ(s->insertVerified, true);
            EXPECT_TRUE(s->timings.keyUpToInserted.has_value());
            ASSERT_TRUE(ctl.lastLanding());
            EXPECT_EQ(ctl.lastLanding()->pid, 42);
            EXPECT_TRUE(hud.contains("drafted"));
            EXPECT_EQ(lines[1].method, "paste");
        }
    }
}

TEST_F(LandingTest, WordsTypedWithoutTheAccessibilityBusSayOnceThatTheFieldCantBeRead)
{
    Platform::Sim::ScriptedPermissionProbe probe;
    // Keys can be posted but fields can't be read, which goes with the answer below: landed by
    // keys, not verified.
    probe.set({.microphone = true, .accessibility = false, .postEvents = true});
    Permissions rows(&probe);
    rows.refresh();
    grants = &rows;
    answer = InsertResult{InsertOutcome::Landed{InsertMethod::keys, false}, FocusTarget{}, std::nullopt};
    auto &ctl = build();
    const auto detail = [&]() -> std::optional<QString> {
        const auto *done = ctl.widget()->state().as<WidgetState::Done>();
        // The placeholder keeps a state other than Done apart from a Done without detail;
        // otherwise the second check, which expects no detail, would pass on the wrong state.
        return done ? done->info.detail : std::optional<QString>(QStringLiteral("(not done)"));
    };
    dictate(QStringLiteral("hello world"));
    EXPECT_EQ(detail(), DictationLanding::fieldsUnreadText());
    // The clock moves 100 ms at each poll, which runs out the time the result is shown. The second
    // dictation then starts from idle.
    ASSERT_TRUE(waitUntil([&] {
        clock->advance(std::chrono::milliseconds(100));
        return ctl.phase() == P::idle;
    }));
    dictate(QStringLiteral("hello world")); // the draft double is set up for the next session already
    EXPECT_EQ(detail(), std::nullopt) << "said once per run";
}

TEST_F(LandingTest, HistoryLinesKeepNoWordsForAnAccountThatKeepsNone)
{
    auto &ctl = build();
    ctl.dictionary()->update(std::nullopt, false, std::nullopt, std::nullopt);
    dictate(QStringLiteral("hello world"));
    const auto lines = history(2);
    ASSERT_EQ(lines.size(), 2);
    for (const auto &line : lines) {
        EXPECT_FALSE(line.text.has_value());
        // "Hello world" is 5 + 1 + 5 = 11 characters, counted although the text itself is left
        // out.
        EXPECT_EQ(line.chars, 11) << "counts stay";
        EXPECT_EQ(line.words, 2);
    }
}

TEST_F(LandingTest, AnEmptyDraftShowsEmptyAndWritesAFailedLine)
{
    auto &ctl = build();
    dictate(QString());
    EXPECT_TRUE(inserted.isEmpty());
    EXPECT_TRUE(hud.contains("empty"));
    const auto lines = history(1);
    // Exactly one line: with nothing to type there is no draft line before the failed one.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].kind, "failed");
    EXPECT_EQ(lines[0].correction, "empty");
    EXPECT_EQ(lines[0].words, 0);
    EXPECT_FALSE(lines[0].text.has_value());
    EXPECT_TRUE(ctl.session()->concluded);
}

TEST_F(LandingTest, ALoneSendPressesReturnOrIsTypedAsAWord)
{
    // A field holding text: the command stands and Return is pressed.
    focus.hasField = true;
    focus.fieldEmpty = false;
    // Both answers of the Return double are tried: a posted key ends the dictation as cancelled, a
    // refused one shows an error. Return is asked for once either way.
    for (bool posted : {true, false}) {
        SCOPED_TRACE(posted);
        TearDown();
        hud.clear();
        inserted.clear();
        returns = 0;
        returnPosted = posted;
        build();
        dictate(QStringLiteral("send"));
        EXPECT_EQ(returns, 1);
        EXPECT_TRUE(inserted.isEmpty()) << inserted.join(u'|').toStdString()
                                        << " raw:" << controller->session()->texts.draftRaw.value_or("-").toStdString();
        EXPECT_TRUE(lines().contains(QStringLiteral("session <ck> send alone pressed=") + (posted ? "true" : "false")));
        EXPECT_TRUE(hud.contains(posted ? "cancelled" : "error")) << hud.join(u',').toStdString();
        if (!posted) {
            EXPECT_EQ(controller->widget()->state().as<WidgetState::Error>()->message, "Couldn't press Return here");
        }
    }

    // An empty field in an app nothing landed in lately: "send" is a word.
    TearDown();
    focus.fieldEmpty = true;
    returns = 0;
    inserted.clear();
    build();
    dictate(QStringLiteral("send"));
    EXPECT_EQ(returns, 0);
    ASSERT_EQ(inserted.size(), 1);
    // Only the word matters here, so the case, outer spaces and full stop that formatting may add
    // are taken off: "Send. " would compare as "send".
    EXPECT_EQ(inserted[0].trimmed().toLower().remove(u'.'), "send");
}

TEST_F(LandingTest, WordsThatLandElsewhereAreAdoptedWithALogLine)
{
    // Starting from the fixture's focus and changing only the app gives a target with an app name,
    // which the double therefore leaves as it is.
    answer.target = focus;
    answer.target.app = AppInfo{QStringLiteral("Terminal"), QStringLiteral("org.example.Terminal"), 77};
    auto &ctl = build();
    dictate(QStringLiteral("hello world"));
    EXPECT_TRUE(lines().contains("session <ck> words landed in org.example.Terminal, not com.apple.TextEdit"));
    // The session's own target has moved to the app that took the words, not just the log line and
    // the last landing.
    EXPECT_EQ(ctl.session()->target->app.pid, 77);
    EXPECT_EQ(ctl.lastLanding()->appId, "org.example.Terminal");
}

TEST_F(LandingTest, ALandedDraftLeavesOneTraceLineAfterItsDraftAndInsertedLines)
{
    answer = InsertResult{InsertOutcome::Landed{InsertMethod::keys, false}, FocusTarget{}, std::nullopt};
    auto &ctl = build();
    dictate(QStringLiteral("hello world"));
    // The local variable hides the helper of the same name, hence the explicit this.
    const auto history = this->history(2);
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history[0].kind, "draft");
    EXPECT_EQ(history[1].kind, "inserted");
    QList<QJsonObject> trace;
    ASSERT_TRUE(waitUntil([&] {
        trace.clear();
        QFile f(ctl.trace()->path());
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &raw : f.readAll().split('\n'))
                if (!raw.trimmed().isEmpty())
                    trace << QJsonDocument::fromJson(raw).object();
        return !trace.isEmpty();
    }));
    ASSERT_EQ(trace.size(), 1);
    const TraceLine line = TraceLine::fromJson(trace[0]);
    EXPECT_EQ(line.path, "draftOnly");
    EXPECT_EQ(line.insertMethod, "keys");
    EXPECT_EQ(line.insertVerified, false);
    EXPECT_EQ(line.output, "Instant");
    EXPECT_EQ(line.appId, "com.apple.TextEdit");
    EXPECT_EQ(line.text.typed, "Hello world");
    EXPECT_TRUE(line.timings.keyUpToInserted.has_value());
}

TEST_F(LandingTest, AConcludedDictationReturnsToIdleFiveSecondsLater)
{
    auto &ctl = build();
    QList<std::pair<int, qint64>> phases;
    // Each phase is stored with the continuous time at which it began, so that the wait below can
    // be measured from the last change and not from when dictate() returned.
    QObject::connect(&ctl, &DictationController::phaseChanged, &ctl, [&] {
        phases.append({int(ctl.phase()), clock->continuousMs()});
    });
    dictate(QStringLiteral("hello world"));
    ASSERT_EQ(ctl.phase(), P::done);
    ASSERT_FALSE(phases.isEmpty());
    const qint64 concluded = phases.last().second; // done, then concluded at once
    // Time already spent since the conclusion is subtracted. If 200 ms have passed, the clock
    // moves 4790 and stands at 4990, 10 ms short of the five seconds; the 20 ms of sleep then
    // bring it to 5010.
    clock->advance(std::chrono::milliseconds(4990 - (clock->continuousMs() - concluded)));
    settle();
    EXPECT_EQ(ctl.phase(), P::done);
    clock->systemSleep(std::chrono::milliseconds(20)); // continuous time: a suspend counts
    settle();
    EXPECT_EQ(ctl.phase(), P::idle);
}

TEST_F(LandingTest, ASecondPressWhileTheDraftIsTypedLeavesTheOldSessionAlone)
{
    // The insertion has to be still unanswered when the session is replaced, so it is held at its
    // gate and dictate() returns with the words handed over but no result.
    holdInsert = true;
    auto &ctl = build();
    dictate(QStringLiteral("hello world"));
    ASSERT_EQ(insertGates.size(), 1);
    const auto old = ctl.session();
    // The old session ends without landing (as a cancel would), and a new
    // press prepares the next one before the insertion answers.
    ctl.conclude(old, true);
    settle();
    ctl.prepare();
    settle();
    // The checks below mean something only if a different session is now current.
    ASSERT_NE(ctl.session(), old);
    const QStringList hudBefore = hud;
    // The late answer is the default one, a verified landing, so it would mark a session typed and
    // set a last result if the controller still acted on it.
    insertGates.first()->yield(true);
    settle();
    EXPECT_FALSE(old->typed) << "the old session is not marked typed";
    EXPECT_FALSE(ctl.lastResult()) << "no last result for the old session";
    EXPECT_EQ(hud, hudBefore) << "the new session's HUD is untouched";
}
