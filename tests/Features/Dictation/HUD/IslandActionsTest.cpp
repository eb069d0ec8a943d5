// The island's six buttons on the controller's side, on the doubles of the
// session tests: each action's checks, what it changes, what the HUD shows
// and the log lines it writes.

#include "../Session/SessionTestSupport.h"

#include "Features/Dictation/Session/TakeBackWork.h"
#include "Models/Dictation/OutputRuleStore.h"

#include <QtCore/QMetaEnum>

using namespace Velto;
using namespace Velto::Testing;
using P = DictationController::Phase;

namespace {

// Builds samples that flip between -20000 and 20000, starting with the negative one. The signal is
// strong throughout and stays within the 16-bit range.
std::vector<qint16> loud(int count)
{
    std::vector<qint16> s(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        s[size_t(i)] = qint16(i % 2 ? 20000 : -20000);
    return s;
}

/// The fixture is the take-back work the island's Undo and "Use my words"
/// hand on: it records what it was handed.
class IslandActionsTest : public SessionFixture, public TakeBackWork {
protected:
    // Joins text, process id, method and client key into one string, so a test compares all that
    // was handed on at once. Nothing is awaited, so the record is there as soon as the call
    // returns.
    QCoro::Task<> undoTyped(QString typed, FocusTarget target, InsertMethod by,
                            DictationController::SessionPtr s) override
    {
        undone << QStringLiteral("%1|%2|%3|%4").arg(typed).arg(target.app.pid).arg(int(by)).arg(s->clientKey);
        co_return;
    }
    // Records only the two texts, as "typed>as said". The unnamed arguments are not checked by
    // these tests.
    QCoro::Task<> putBack(FocusTarget, QString typed, QString asSaid, DictationController::SessionPtr,
                          InsertMethod) override
    {
        putBacks << typed + u'>' + asSaid;
        co_return;
    }

    // Builds a controller whose typing double reports success for every insert and whose take-back
    // work is this fixture. Cases that need a session caught in the middle of typing set
    // holdInsert before they dictate.
    DictationController &build()
    {
        auto &ctl = make([this](DictationController::Deps &deps) {
            typing.onInsert = [this](QString text, FocusTarget target,
                                     std::optional<RichPaste>) -> QCoro::Task<InsertResult> {
                if (holdInsert) {
                    auto gate = std::make_shared<StreamState<bool>>(1);
                    // The gate is listed before the wait begins, because dictate() takes a filled
                    // list as the sign that the insert has been reached. The list and the waiting
                    // coroutine share ownership of it.
                    insertGates.append(gate);
                    Stream<bool> go(gate);
                    // Parks the insert until a test yields a value into the gate. The value itself
                    // is not looked at.
                    co_await go.next();
                }
                co_return InsertResult{InsertOutcome::Landed{InsertMethod::accessible, true}, target, text};
            };
            typing.onCopyOnly = [this](const QString &text) { copied << text; };
            deps.takeBackWork = this;
        });
        return ctl;
    }

    /// Holds the key until the words are heard (listening), then lets it go
    /// when `release` says so, waiting for the landing to type or end.
    void listenTo(const QString &text)
    {
        // Set before the key goes down, so the text is in place when the session starts to hear
        // it.
        words = text;
        press();
        // Moves to 250 ms after the present moment. The helper counts from t0, hence the
        // subtraction.
        at(clock->uptimeMs() - t0 + 250);
        capture.engine()->pushSamples(loud(4800));
        // A failed assertion here leaves only this helper, not the test that called it. Callers
        // have to ask HasFatalFailure() before they go on.
        ASSERT_TRUE(waitUntil([&] {
            // The clock stands still unless moved, so each poll steps it by 10 ms to let timed
            // work come due.
            clock->advance(std::chrono::milliseconds(10));
            return controller->session()->liveText == text;
        }));
    }
    void dictate(const QString &text)
    {
        listenTo(text);
        release();
        // Keeps hold of this session, so that the wait below watches the same one throughout.
        const auto s = controller->session();
        ASSERT_TRUE(waitUntil([&] {
            clock->advance(std::chrono::milliseconds(10));
            // With holdInsert set the session cannot conclude, so a parked insert ends the wait as
            // well. This relies on the gate list being empty beforehand.
            return s->concluded || !insertGates.isEmpty();
        }));
    }

    /// Every log line since the mark, stamps cut and client keys as <ck>.
    QStringList logSince(qsizetype mark) const
    {
        // Without the flush, lines still buffered by the logger would be missing from the file
        // read below.
        log->flush();
        QFile f(logFile);
        QStringList out;
        if (!f.open(QIODevice::ReadOnly))
            return out;
        // Client keys differ from run to run. A line starting "session 12-0a1b2c " becomes
        // "session <ck> ", which can be compared with fixed text.
        static const QRegularExpression key(QStringLiteral("^session \\d+-[0-9a-f]{6} "));
        for (const QByteArray &raw : f.readAll().split('\n')) {
            // The newline at the end of the file yields one empty piece, which would otherwise
            // count as a line.
            if (raw.isEmpty())
                continue;
            out << QString::fromUtf8(raw.mid(24)).replace(key, QStringLiteral("session <ck> "));
        }
        // The mark counts lines after empty ones are dropped. It comes from this same function, so
        // both counts agree.
        return out.mid(mark);
    }
    qsizetype logMark() const { return logSince(0).size(); }

    // While true, each new insert parks at its own gate. Inserts already parked are not released
    // by setting it back.
    bool holdInsert = false;
    QList<std::shared_ptr<StreamState<bool>>> insertGates;
    QStringList copied;
    QStringList undone;
    QStringList putBacks;
    // The phase name just before the dismissal, which replaces %PHASE% in the expected log line.
    QString phaseAtDismissal;
    qsizetype rulesBefore = 0;
};

} // namespace

TEST_F(IslandActionsTest, TheSixActionsCheckWhatTheyNeedChangeStateAndLog)
{
    signIn();
    // One row per situation. An empty arrange or check is skipped, and the action is a member
    // pointer so that one loop can call all of them.
    struct Case {
        const char *name;
        /// Brings the controller to the state the action meets.
        std::function<void()> arrange;
        void (DictationIsland::*action)();
        /// The log lines the action writes, in order.
        QStringList lines;
        /// The HUD's state after; empty: unchanged.
        QString hud;
        std::function<void()> check;
    };
    // The usual starting point: a session whose words were typed and which has concluded.
    const auto landed = [this] { dictate(QStringLiteral("hello world")); };
    const std::vector<Case> cases{
        {"undo hands the typed text, target and method on",
         landed,
         &DictationIsland::undo,
         {},
         {},
         [this] {
             // The text is typed with a capital although it was heard without one, so undo must
             // receive what was really typed.
             EXPECT_EQ(undone, QStringList{QStringLiteral("Hello world|42|%1|%2")
                                               .arg(int(InsertMethod::accessible))
                                               .arg(controller->session()->clientKey)});
         }},
        {"undo without a session does nothing",
         {},
         &DictationIsland::undo,
         {},
         {},
         [this] { EXPECT_TRUE(undone.isEmpty()); }},
        {"use my words takes the offer once",
         [this, landed] {
             landed();
             controller->widget()->offerAsSaid(QStringLiteral("hello world as said"));
         },
         &DictationIsland::useMyWords,
         {},
         {},
         [this] {
             EXPECT_EQ(putBacks, QStringList{QStringLiteral("Hello world>hello world as said")});
             EXPECT_FALSE(controller->widget()->asSaid());
             // The first press used up the offer, so this one must hand nothing on.
             controller->island()->useMyWords();
             EXPECT_EQ(putBacks.size(), 1) << "a second press finds no offer";
         }},
        {"use my words without an offer does nothing",
         landed,
         &DictationIsland::useMyWords,
         {},
         {},
         [this] { EXPECT_TRUE(putBacks.isEmpty()); }},
        {"letters for a site name its host",
         [this, landed] {
             landed();
             controller->widget()->offerLetters({QStringLiteral("Hindi letters"), std::nullopt});
             controller->receipts()->setPendingLetters(
                 DictationReceipts::PendingLetters{Destination{QStringLiteral("org.browser"), QStringLiteral("Browser"),
                                                               QStringLiteral("docs.example.com")},
                                                   DictationLanguages::Writing::native});
         },
         &DictationIsland::switchLetters,
         {QStringLiteral("letters: site:docs.example.com set to native from the island")},
         {},
         [this] {
             // The note must name the host, not the browser, because the rule is stored for the
             // site. Accepting also clears the pending choice, so it cannot be applied twice.
             const auto offer = controller->widget()->lettersOffer();
             ASSERT_TRUE(offer);
             EXPECT_EQ(offer->note,
                       QStringLiteral("docs.example.com types in Hindi letters from your next dictation."));
             EXPECT_FALSE(controller->receipts()->pendingLetters());
             const auto rules = settings->rules()->rules();
             ASSERT_EQ(rules.size(), rulesBefore + 1);
             EXPECT_EQ(rules.last().letters, DictationLanguages::Writing::native);
         }},
        {"letters for an app without a name name its application id",
         [this, landed] {
             landed();
             controller->widget()->offerLetters({QStringLiteral("English letters"), std::nullopt});
             controller->receipts()->setPendingLetters(
                 DictationReceipts::PendingLetters{Destination{QStringLiteral("org.editor"), QString(), std::nullopt},
                                                   DictationLanguages::Writing::latin});
         },
         &DictationIsland::switchLetters,
         {QStringLiteral("letters: app:org.editor set to latin from the island")},
         {},
         [this] {
             // The destination has an empty name, so the note falls back to the application id.
             EXPECT_EQ(controller->widget()->lettersOffer()->note,
                       QStringLiteral("org.editor types in English letters from your next dictation."));
         }},
        {"letters without an offer do nothing",
         landed,
         &DictationIsland::switchLetters,
         {},
         {},
         [this] { EXPECT_EQ(settings->rules()->rules().size(), rulesBefore); }},
        {"stop hands-free finishes a locked session and rests the keys",
         [this] {
             // The key is never released here. The lock is set directly on the session instead of
             // through the gesture.
             listenTo(QStringLiteral("hello world"));
             controller->session()->locked = true;
         },
         &DictationIsland::stopHandsFree,
         {QStringLiteral("session <ck> finish live=11")},
         QStringLiteral("finishing"),
         [this] {
             // The expected log line says live=11 because "hello world" has 11 characters. The
             // gesture machine must be at rest too, or the next key press would be read as part of
             // the ended session.
             EXPECT_NE(controller->phase(), P::listening);
             EXPECT_EQ(controller->machine().phase, GestureMachine::Phase::idle);
             EXPECT_FALSE(controller->machine().prepared);
         }},
        {"stop hands-free leaves a held session alone",
         [this] { listenTo(QStringLiteral("hello world")); },
         &DictationIsland::stopHandsFree,
         {},
         QStringLiteral("listening"),
         [this] { EXPECT_EQ(controller->phase(), P::listening); }},
        {"stop hands-free on a locked session already finishing does nothing",
         [this] {
             // Parks the insert so that the session is past listening but not concluded, which is
             // the moment this case needs.
             holdInsert = true;
             dictate(QStringLiteral("hello world"));
             controller->session()->locked = true;
         },
         &DictationIsland::stopHandsFree,
         {},
         {},
         [this] { EXPECT_FALSE(controller->session()->concluded); }},
        {"copy puts the last words on the clipboard",
         landed,
         &DictationIsland::copyLastResult,
         {},
         QStringLiteral("error"),
         [this] {
             EXPECT_EQ(copied, QStringList{QStringLiteral("Hello world")});
             // The confirmation uses the error state as a plain message, which is why the expected
             // HUD state is "error".
             EXPECT_EQ(controller->widget()->state().as<WidgetState::Error>()->message, QStringLiteral("Copied"));
         }},
        {"copy with nothing to copy does nothing",
         {},
         &DictationIsland::copyLastResult,
         {},
         {},
         [this] { EXPECT_TRUE(copied.isEmpty()); }},
        {"dismissing while listening cancels like the gesture",
         [this] { listenTo(QStringLiteral("hello world")); },
         &DictationIsland::cancelFromIsland,
         {QStringLiteral("session <ck> cancelled")},
         QStringLiteral("cancelled"),
         [this] {
             EXPECT_TRUE(controller->session()->concluded);
             EXPECT_EQ(controller->phase(), P::idle);
         }},
        {"dismissing while the words are typed ends the session quietly",
         [this] {
             holdInsert = true;
             dictate(QStringLiteral("hello world"));
             ASSERT_FALSE(insertGates.isEmpty());
             // Read now because the dismissal sets the phase back to idle, while the log line
             // names the phase it was dismissed in.
             phaseAtDismissal = QString::fromLatin1(QMetaEnum::fromType<P>().valueToKey(int(controller->phase())));
         },
         &DictationIsland::cancelFromIsland,
         {QStringLiteral("session <ck> dismissed from the island in %PHASE%")},
         QStringLiteral("cancelled"),
         [this] {
             EXPECT_TRUE(controller->session()->concluded);
             EXPECT_EQ(controller->phase(), P::idle);
             EXPECT_GE(trailStops, 1);
         }},
        {"dismissing a HUD that outlived its session",
         [this] { controller->widget()->set(WidgetState::Listening{}); },
         &DictationIsland::cancelFromIsland,
         {QStringLiteral("island dismissed with no live session (idle)")},
         QStringLiteral("cancelled"),
         [this] { EXPECT_EQ(controller->phase(), P::idle); }},
        {"dismissing a resting HUD only shows cancelled",
         {},
         &DictationIsland::cancelFromIsland,
         {},
         QStringLiteral("cancelled"),
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Called by hand because all cases share one test body, and gtest itself tears down only
        // after the last of them.
        TearDown();
        holdInsert = false;
        insertGates.clear();
        copied.clear();
        undone.clear();
        putBacks.clear();
        phaseAtDismissal.clear();
        build();
        // Counted after the build and before the arrangement, so a rule added by the case shows as
        // one more.
        rulesBefore = settings->rules()->rules().size();
        if (c.arrange)
            c.arrange();
        // An assertion that failed inside arrange left only that function. Without this check the
        // action would run on a half-prepared controller.
        if (HasFatalFailure())
            return;
        const QString before = controller->widget()->stateName();
        // Taken after the arrangement, so the log lines of the dictation itself are not blamed on
        // the action.
        const qsizetype mark = logMark();
        (controller->island()->*c.action)();
        // Lets work the action has started run on before the log and the HUD are read.
        settle();
        QStringList expected = c.lines;
        expected.replaceInStrings(QStringLiteral("%PHASE%"), phaseAtDismissal);
        // The lines of sessions, letters and the island: none but those expected.
        QStringList written;
        for (const QString &line : logSince(mark))
            if (line.startsWith(QLatin1String("session ")) || line.startsWith(QLatin1String("letters:"))
                || line.startsWith(QLatin1String("island ")))
                written << line;
        // An action such as stop sets off work that may log more session lines, so only as many as
        // expected are compared. If none are expected nothing is cut, and any such line fails the
        // case.
        if (!expected.isEmpty())
            written = written.mid(0, expected.size());
        EXPECT_EQ(written, expected);
        // An empty expectation stands for the state seen just before the action.
        EXPECT_EQ(controller->widget()->stateName(), c.hud.isEmpty() ? before : c.hud);
        if (c.check)
            c.check();
        // Every session ends before the next case: the microphone is shared.
        if (const auto s = controller->session(); s && !s->concluded) {
            // A session still listening has its key down and would not end by itself.
            if (controller->phase() == P::listening)
                release();
            // Cleared before the gates open, so that an insert reached only now passes straight
            // through instead of parking anew.
            holdInsert = false;
            for (auto &gate : insertGates)
                gate->yield(true);
            EXPECT_TRUE(waitUntil([&] {
                clock->advance(std::chrono::milliseconds(10));
                return s->concluded;
            }));
        }
        // A dismissed session is already concluded and skips the block above, yet its insert may
        // still be parked. Opening the gates here lets that coroutine finish before the next
        // teardown.
        for (auto &gate : insertGates)
            gate->yield(true);
        settle();
    }
}

// Presses the widget's own callbacks instead of calling the island, which proves that the
// controller has connected the two.
TEST_F(IslandActionsTest, TheHudButtonsReachTheActions)
{
    signIn();
    build();
    dictate(QStringLiteral("hello world"));
    controller->widget()->onCopy();
    EXPECT_EQ(copied, QStringList{QStringLiteral("Hello world")});
    // The session has concluded and the HUD shows the copy message, so dismissing only changes
    // what is shown.
    controller->widget()->onCancel();
    EXPECT_EQ(controller->widget()->stateName(), QStringLiteral("cancelled"));
}
