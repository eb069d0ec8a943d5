// The island's six buttons on the controller's side, on the doubles of the
// session tests: each action's checks, what it changes, what the HUD shows
// and the log lines it writes.

#include "../Session/SessionTestSupport.h"

#include "Features/Dictation/Format/OutputRuleStore.h"

using namespace Velto;
using namespace Velto::Testing;
using P = DictationController::Phase;

namespace {

std::vector<qint16> loud(int count)
{
    std::vector<qint16> s(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        s[size_t(i)] = qint16(i % 2 ? 20000 : -20000);
    return s;
}

class IslandActionsTest : public SessionFixture {
protected:
    DictationController &build()
    {
        auto &ctl = make([this](DictationController::Deps &deps) {
            deps.insert = [this](QString text, FocusTarget target,
                                 std::optional<RichPaste>) -> QCoro::Task<InsertResult> {
                if (holdInsert) {
                    auto gate = std::make_shared<StreamState<bool>>(1);
                    insertGates.append(gate);
                    Stream<bool> go(gate);
                    co_await go.next();
                }
                co_return InsertResult{InsertOutcome::Landed{InsertMethod::ax, true}, target, text};
            };
            deps.copyOnly = [this](const QString &text) { copied << text; };
        });
        DictationController::IslandWork work;
        work.undoTyped = [this](QString typed, FocusTarget target, InsertMethod by,
                                DictationController::SessionPtr s) -> QCoro::Task<> {
            undone << QStringLiteral("%1|%2|%3|%4").arg(typed).arg(target.app.pid).arg(int(by)).arg(s->clientKey);
            co_return;
        };
        work.putBack = [this](FocusTarget, QString typed, QString asSaid, DictationController::SessionPtr,
                              InsertMethod) -> QCoro::Task<> {
            putBack << typed + u'>' + asSaid;
            co_return;
        };
        ctl.setIslandWork(std::move(work));
        return ctl;
    }

    /// Holds the key until the words are heard (listening), then lets it go
    /// when `release` says so, waiting for the landing to type or end.
    void listenTo(const QString &text)
    {
        words = text;
        press();
        at(clock->uptimeMs() - t0 + 250);
        capture.engine()->pushSamples(loud(4800));
        ASSERT_TRUE(waitUntil([&] {
            clock->advance(std::chrono::milliseconds(10));
            return controller->session()->liveText == text;
        }));
    }
    void dictate(const QString &text)
    {
        listenTo(text);
        release();
        const auto s = controller->session();
        ASSERT_TRUE(waitUntil([&] {
            clock->advance(std::chrono::milliseconds(10));
            return s->concluded || !insertGates.isEmpty();
        }));
    }

    /// Every log line since the mark, stamps cut and client keys as <ck>.
    QStringList logSince(qsizetype mark) const
    {
        DictationLog::flush();
        QFile f(logFile);
        QStringList out;
        if (!f.open(QIODevice::ReadOnly))
            return out;
        static const QRegularExpression key(QStringLiteral("^session \\d+-[0-9a-f]{6} "));
        for (const QByteArray &raw : f.readAll().split('\n')) {
            if (raw.isEmpty())
                continue;
            out << QString::fromUtf8(raw.mid(24)).replace(key, QStringLiteral("session <ck> "));
        }
        return out.mid(mark);
    }
    qsizetype logMark() const { return logSince(0).size(); }

    bool holdInsert = false;
    QList<std::shared_ptr<StreamState<bool>>> insertGates;
    QStringList copied;
    QStringList undone;
    QStringList putBack;
    QString phaseAtDismissal;
    qsizetype rulesBefore = 0;
};

} // namespace

TEST_F(IslandActionsTest, TheSixActionsCheckWhatTheyNeedChangeStateAndLog)
{
    signIn();
    struct Case {
        const char *name;
        /// Brings the controller to the state the action meets.
        std::function<void(IslandActionsTest &)> arrange;
        void (DictationController::*action)();
        /// The log lines the action writes, in order.
        QStringList lines;
        /// The HUD's state after; empty: unchanged.
        QString hud;
        std::function<void(IslandActionsTest &)> check;
    };
    const auto landed = [](IslandActionsTest &t) { t.dictate(QStringLiteral("hello world")); };
    const std::vector<Case> cases{
        {"undo hands the typed text, target and method on", landed, &DictationController::undo, {}, {},
         [](IslandActionsTest &t) {
             EXPECT_EQ(t.undone, QStringList{QStringLiteral("Hello world|42|%1|%2")
                                                 .arg(int(InsertMethod::ax))
                                                 .arg(t.controller->session()->clientKey)});
         }},
        {"undo without a session does nothing", {}, &DictationController::undo, {}, {},
         [](IslandActionsTest &t) { EXPECT_TRUE(t.undone.isEmpty()); }},
        {"use my words takes the offer once",
         [landed](IslandActionsTest &t) {
             landed(t);
             t.controller->widget()->offerAsSaid(QStringLiteral("hello world as said"));
         },
         &DictationController::useMyWords, {}, {},
         [](IslandActionsTest &t) {
             EXPECT_EQ(t.putBack, QStringList{QStringLiteral("Hello world>hello world as said")});
             EXPECT_FALSE(t.controller->widget()->asSaid());
             t.controller->useMyWords();
             EXPECT_EQ(t.putBack.size(), 1) << "a second press finds no offer";
         }},
        {"use my words without an offer does nothing", landed, &DictationController::useMyWords, {}, {},
         [](IslandActionsTest &t) { EXPECT_TRUE(t.putBack.isEmpty()); }},
        {"letters for a site name its host",
         [landed](IslandActionsTest &t) {
             landed(t);
             t.controller->widget()->offerLetters({QStringLiteral("Hindi letters"), std::nullopt});
             t.controller->setPendingLetters(DictationController::PendingLetters{
                 Destination{QStringLiteral("org.browser"), QStringLiteral("Browser"), QStringLiteral("docs.example.com")},
                 DictationLanguages::Writing::native});
         },
         &DictationController::switchLetters, {QStringLiteral("letters: site:docs.example.com set to native from the notch")},
         {},
         [](IslandActionsTest &t) {
             const auto offer = t.controller->widget()->lettersOffer();
             ASSERT_TRUE(offer);
             EXPECT_EQ(offer->note, QStringLiteral("docs.example.com types in Hindi letters from your next dictation."));
             EXPECT_FALSE(t.controller->pendingLetters());
             const auto rules = t.settings->rules()->rules();
             ASSERT_EQ(rules.size(), t.rulesBefore + 1);
             EXPECT_EQ(rules.last().letters, DictationLanguages::Writing::native);
         }},
        {"letters for an app without a name name its bundle id",
         [landed](IslandActionsTest &t) {
             landed(t);
             t.controller->widget()->offerLetters({QStringLiteral("English letters"), std::nullopt});
             t.controller->setPendingLetters(DictationController::PendingLetters{
                 Destination{QStringLiteral("org.editor"), QString(), std::nullopt}, DictationLanguages::Writing::latin});
         },
         &DictationController::switchLetters, {QStringLiteral("letters: app:org.editor set to latin from the notch")}, {},
         [](IslandActionsTest &t) {
             EXPECT_EQ(t.controller->widget()->lettersOffer()->note,
                       QStringLiteral("org.editor types in English letters from your next dictation."));
         }},
        {"letters without an offer do nothing", landed, &DictationController::switchLetters, {}, {},
         [](IslandActionsTest &t) { EXPECT_EQ(t.settings->rules()->rules().size(), t.rulesBefore); }},
        {"stop hands-free finishes a locked session and rests the keys",
         [](IslandActionsTest &t) {
             t.listenTo(QStringLiteral("hello world"));
             t.controller->session()->locked = true;
         },
         &DictationController::stopHandsFree, {QStringLiteral("session <ck> finish live=11")}, {},
         [](IslandActionsTest &t) {
             EXPECT_NE(t.controller->phase(), P::listening);
             EXPECT_EQ(t.controller->machine().phase, GestureMachine::Phase::idle);
             EXPECT_FALSE(t.controller->machine().prepared);
         }},
        {"stop hands-free leaves a held session alone",
         [](IslandActionsTest &t) { t.listenTo(QStringLiteral("hello world")); }, &DictationController::stopHandsFree,
         {}, QStringLiteral("listening"),
         [](IslandActionsTest &t) { EXPECT_EQ(t.controller->phase(), P::listening); }},
        {"stop hands-free on a locked session already finishing does nothing",
         [](IslandActionsTest &t) {
             t.holdInsert = true;
             t.dictate(QStringLiteral("hello world"));
             t.controller->session()->locked = true;
         },
         &DictationController::stopHandsFree, {}, {},
         [](IslandActionsTest &t) { EXPECT_FALSE(t.controller->session()->concluded); }},
        {"copy puts the last words on the clipboard", landed, &DictationController::copyLastResult, {},
         QStringLiteral("error"),
         [](IslandActionsTest &t) {
             EXPECT_EQ(t.copied, QStringList{QStringLiteral("Hello world")});
             EXPECT_EQ(t.controller->widget()->state().as<WidgetState::Error>()->message, QStringLiteral("Copied"));
         }},
        {"copy with nothing to copy does nothing", {}, &DictationController::copyLastResult, {}, {},
         [](IslandActionsTest &t) { EXPECT_TRUE(t.copied.isEmpty()); }},
        {"dismissing while listening cancels like the gesture",
         [](IslandActionsTest &t) { t.listenTo(QStringLiteral("hello world")); }, &DictationController::cancelFromIsland,
         {QStringLiteral("session <ck> cancelled")}, QStringLiteral("cancelled"),
         [](IslandActionsTest &t) {
             EXPECT_TRUE(t.controller->session()->concluded);
             EXPECT_EQ(t.controller->phase(), P::idle);
         }},
        {"dismissing while the words are typed ends the session quietly",
         [](IslandActionsTest &t) {
             t.holdInsert = true;
             t.dictate(QStringLiteral("hello world"));
             ASSERT_FALSE(t.insertGates.isEmpty());
             t.phaseAtDismissal = QString::fromLatin1(
                 QMetaEnum::fromType<P>().valueToKey(int(t.controller->phase())));
         },
         &DictationController::cancelFromIsland, {QStringLiteral("session <ck> dismissed from the island in %PHASE%")},
         QStringLiteral("cancelled"),
         [](IslandActionsTest &t) {
             EXPECT_TRUE(t.controller->session()->concluded);
             EXPECT_EQ(t.controller->phase(), P::idle);
             EXPECT_GE(t.trailStops, 1);
         }},
        {"dismissing a HUD that outlived its session",
         [](IslandActionsTest &t) { t.controller->widget()->set(WidgetState::Listening{}); },
         &DictationController::cancelFromIsland, {QStringLiteral("island dismissed with no live session (idle)")},
         QStringLiteral("cancelled"), [](IslandActionsTest &t) { EXPECT_EQ(t.controller->phase(), P::idle); }},
        {"dismissing a resting HUD only shows cancelled", {}, &DictationController::cancelFromIsland, {},
         QStringLiteral("cancelled"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        holdInsert = false;
        insertGates.clear();
        copied.clear();
        undone.clear();
        putBack.clear();
        phaseAtDismissal.clear();
        build();
        rulesBefore = settings->rules()->rules().size();
        if (c.arrange)
            c.arrange(*this);
        if (HasFatalFailure())
            return;
        const QString before = controller->widget()->stateName();
        const qsizetype mark = logMark();
        (controller.get()->*c.action)();
        settle();
        QStringList expected = c.lines;
        expected.replaceInStrings(QStringLiteral("%PHASE%"), phaseAtDismissal);
        // The lines of sessions, letters and the island: none but those expected.
        QStringList written;
        for (const QString &line : logSince(mark))
            if (line.startsWith(QLatin1String("session ")) || line.startsWith(QLatin1String("letters:"))
                || line.startsWith(QLatin1String("island ")))
                written << line;
        if (!expected.isEmpty())
            written = written.mid(0, expected.size());
        EXPECT_EQ(written, expected);
        EXPECT_EQ(controller->widget()->stateName(), c.hud.isEmpty() ? before : c.hud);
        if (c.check)
            c.check(*this);
        // Let held insertions go so the fixture ends cleanly.
        for (auto &gate : insertGates)
            gate->yield(true);
        settle();
    }
}

TEST_F(IslandActionsTest, TheHudButtonsReachTheActions)
{
    signIn();
    build();
    dictate(QStringLiteral("hello world"));
    controller->widget()->onCopy();
    EXPECT_EQ(copied, QStringList{QStringLiteral("Hello world")});
    controller->widget()->onCancel();
    EXPECT_EQ(controller->widget()->stateName(), QStringLiteral("cancelled"));
}
