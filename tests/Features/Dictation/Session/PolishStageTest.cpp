// The polish stage and the done receipt: which words go to the clean-up,
// when the early clean-up stands for the final one, and the receipt's chip,
// detail and offers.

#include "Models/Dictation/OutputRuleStore.h"
#include "SessionTestSupport.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QPromise>

namespace Velto::Testing {
namespace {

using SessionPtr = DictationController::SessionPtr;

// Keeps a task's result where the test can poll for it. The outer optional stays empty until the
// task has finished; the inner one is its answer, which may itself be none. The pointer is shared,
// so the place outlives whichever side lets go first.
QCoro::Task<> keep(QCoro::Task<std::optional<PolishResult>> task,
                   std::shared_ptr<std::optional<std::optional<PolishResult>>> into)
{
    *into = co_await std::move(task);
}

/// The fixture is the desktop select-all is pressed on.
class PolishStageTest : public SessionFixture, public FrontWindowKeys {
protected:
    bool canPostKeys() const override { return canPost; }
    // Answers with the process the test has put in front; none means that nothing is.
    QCoro::Task<std::optional<qint64>> frontmostPid() override { co_return front; }
    QCoro::Task<bool> postSelectAll(CancelToken) override
    {
        ++selectAlls;
        co_return true;
    }

    // What the scripted clean-up was asked, so a test can check both whether a request went out
    // and what it carried.
    struct Call {
        QString text;
        PolishRequest request;
    };

    // Signed in and on accurate output, the ground the tests start from; those about polishing
    // change the output themselves.
    void SetUp() override
    {
        SessionFixture::SetUp();
        signIn();
        settings->setDictationOutput(Settings::DictationOutput::accurate);
    }

    // A controller whose clean-up is the scripted one below and whose front window is this
    // fixture. Requests end up in calls and key presses in selectAlls, with no server involved.
    DictationController &makeStage()
    {
        return make([this](DictationController::Deps &d) {
            d.frontKeys = this;
            d.cleanUp = &cleanUp;
        });
    }

    // Holds the key for 300 ms and returns the controller's current session. t0 is set anew
    // because at() counts from it: when a test calls this once per case, the clock has already
    // moved on, and 300 from the old t0 would lie in the past.
    SessionPtr live()
    {
        t0 = clock->uptimeMs();
        press();
        at(300);
        return controller->session();
    }

    // A record the controller does not know as its session. It suits the methods that are handed
    // their session and read just its fields.
    static SessionPtr detached()
    {
        auto s = std::make_shared<SessionRecord>(7, QStringLiteral("1-abcdef"), QDateTime::currentDateTimeUtc());
        return s;
    }

    // A future that is finished before anyone waits on it, like an early clean-up that came back
    // in time. The result has to go in before finish(), since a finished promise takes no more.
    static QFuture<std::optional<PolishResult>> ready(std::optional<PolishResult> result)
    {
        QPromise<std::optional<PolishResult>> p;
        p.start();
        p.addResult(result);
        p.finish();
        return p.future();
    }

    QList<Call> calls;
    // Records the request, then answers with reply. An empty reply text gives back the words it
    // was sent, so a test that does not care about the wording need not set one.
    ScriptedCleanUp cleanUp{[this](QString text, PolishRequest request, CancelToken) -> QCoro::Task<PolishResult> {
        calls.append(Call{text, request});
        PolishResult r = reply;
        if (r.text.isEmpty())
            r.text = text;
        co_return r;
    }};
    PolishResult reply{QString(), PolishOutcome::ok, 420, 4000, QStringLiteral("m1"), false, 180};
    bool canPost = true;
    // The default target counts as in front while this is 42; AfterInsertActions puts 77 here for
    // another app.
    std::optional<qint64> front = 42;
    int selectAlls = 0;
};

// polishWanted decides from three things: the output setting, the text and the spoken directives.
// Each case is judged on the same session, so the differences come from these alone.
TEST_F(PolishStageTest, WhichWordsGoToTheCleanUp)
{
    auto &c = makeStage();
    const SessionPtr s = detached();
    struct Case {
        const char *name;
        Settings::DictationOutput output;
        QString text;
        QStringList directives;
        bool wanted;
    };
    // Instant output says no even with a directive, and blank text says no even when polishing is
    // on. Accurate output polishes when a directive asks for it, and polished output needs none.
    const Case cases[] = {
        {"instant output has no cloud pass",
         Settings::DictationOutput::instant,
         QStringLiteral("hello"),
         {QStringLiteral("shorter")},
         false},
        {"blank text", Settings::DictationOutput::polished, QStringLiteral(" \n "), {}, false},
        {"polished output", Settings::DictationOutput::polished, QStringLiteral("hello"), {}, true},
        {"accurate without directives", Settings::DictationOutput::accurate, QStringLiteral("hello"), {}, false},
        {"accurate with a directive",
         Settings::DictationOutput::accurate,
         QStringLiteral("hello"),
         {QStringLiteral("shorter")},
         true},
    };
    for (const Case &k : cases) {
        settings->setDictationOutput(k.output);
        EXPECT_EQ(c.polishing()->polishWanted(*s, k.text, k.directives), k.wanted) << k.name;
    }
    // A rule for the destination that polishes wins over the setting.
    settings->setDictationOutput(Settings::DictationOutput::accurate);
    // The same setting, text and empty directives gave false in the fourth case, so the true below
    // can come from this pick alone.
    s->output = OutputPick{QStringLiteral("app:com.apple.TextEdit"), true};
    EXPECT_TRUE(c.polishing()->polishWanted(*s, QStringLiteral("hello"), {}));
}

// Output is accurate and there are no directives, so no clean-up is wanted. An early one is still
// running at that point and has to be cancelled, not left to finish for nobody.
TEST_F(PolishStageTest, NoCleanUpWantedEndsTheEarlyOne)
{
    auto &c = makeStage();
    const SessionPtr s = live();
    s->speculation = std::make_shared<Speculation>();
    QPromise<std::optional<PolishResult>> pending;
    // Started but not finished: the future counts as running, and the cancel has something to act
    // on.
    pending.start();
    s->speculation->task = pending.future();
    const auto result = runTask(c.polishing()->polishIfWanted(QStringLiteral("hello there"), s, {}));
    EXPECT_FALSE(result);
    EXPECT_TRUE(s->speculation->task.isCanceled());
    EXPECT_TRUE(calls.isEmpty());
    // Neither hit, miss nor none is recorded, since the question did not arise.
    EXPECT_FALSE(s->polishSpeculative);
    pending.finish();
}

// An early clean-up started on a guess at the final words. It may stand in when those words came
// out the same and it succeeded; otherwise a new request goes out with the final ones.
TEST_F(PolishStageTest, TheEarlyCleanUpStandsOnlyForTheSameWords)
{
    settings->setDictationOutput(Settings::DictationOutput::polished);
    struct Case {
        const char *name;
        std::optional<QString> formatted; ///< none: no early clean-up
        PolishOutcome earlyOutcome;
        QString final;
        // What the session records: hit when the early result was used, miss when there was one
        // that could not be, none when there was none.
        QString speculative;
        bool sent;
        // The reason in the logged line. A failed early clean-up is a miss too, but logs no such
        // line.
        std::optional<QString> missed;
    };
    // "Hello where." differs from the early "Hello there." in a single letter, and that is enough
    // for a miss.
    const Case cases[] = {
        {"hit", QStringLiteral("Hello there."), PolishOutcome::ok, QStringLiteral("Hello there."), "hit", false, {}},
        {"other words", QStringLiteral("Hello there."), PolishOutcome::ok, QStringLiteral("Hello where."), "miss", true,
         QStringLiteral("text")},
        {"early one failed",
         QStringLiteral("Hello there."),
         PolishOutcome::offline,
         QStringLiteral("Hello there."),
         "miss",
         true,
         {}},
        {"none", std::nullopt, PolishOutcome::ok, QStringLiteral("Hello there."), "none", true, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // The cases share one fixture, so the requests of the case before must go.
        calls.clear();
        auto &c = makeStage();
        const SessionPtr s = live();
        ASSERT_TRUE(s);
        // The raw draft travels with the request beside the final words, which the check on
        // rawDraft below relies on.
        s->texts.draftRaw = QStringLiteral("hello there");
        if (k.formatted) {
            s->speculation = std::make_shared<Speculation>();
            s->speculation->formatted = k.formatted;
            s->speculation->task =
                ready(PolishResult{QStringLiteral("Hello there!"), k.earlyOutcome, 900, 4000, std::nullopt, true, 300});
        }
        // The log grows through all the cases; lines from here on belong to this call.
        const auto before = lines().size();
        const auto result = runTask(c.polishing()->polishIfWanted(k.final, s, {}));
        ASSERT_TRUE(result);
        EXPECT_EQ(s->polishSpeculative, k.speculative);
        EXPECT_EQ(calls.size(), k.sent ? 1 : 0);
        EXPECT_EQ(s->polish, result);
        EXPECT_EQ(s->timings.polish, result->elapsedMs);
        EXPECT_EQ(s->timings.polishServer, result->serverMs);
        // A request that did go out carries the final words as its text, not the early ones,
        // together with the draft, the text before the cursor and the language settings.
        if (k.sent) {
            EXPECT_EQ(calls[0].text, k.final);
            EXPECT_EQ(calls[0].request.rawDraft, QStringLiteral("hello there"));
            ASSERT_TRUE(calls[0].request.context);
            EXPECT_EQ(calls[0].request.context->before, focus.before);
            EXPECT_TRUE(calls[0].request.fixGrammar);
            EXPECT_EQ(calls[0].request.languages, QStringList{QStringLiteral("en")});
        } else {
            // The exclamation mark shows where the text came from: the scripted clean-up would
            // have echoed the full stop.
            EXPECT_EQ(result->text, QStringLiteral("Hello there!"));
            EXPECT_TRUE(s->markup) << "an ok result's markup is kept";
        }
        const QStringList added = lines().mid(before);
        // Where no reason is expected the line is built with "-", and the check below wants it
        // absent.
        const QString missLine =
            QStringLiteral("session <ck> speculative clean-up missed (%1)").arg(k.missed.value_or("-"));
        EXPECT_EQ(added.contains(missLine), k.missed.has_value()) << added.join(u'\n').toStdString();
        // Ends the session and takes the controller down before the next case makes its own.
        signal(SensorSignal::escape());
        controller.reset();
        settle();
    }
}

// The wait for an early clean-up can outlast its session. After it, the stage has to notice that
// the session is over: the late result must not be used, and no new request may go out in its
// place.
TEST_F(PolishStageTest, TheEarlyCleanUpOfASessionThatEndedGivesNothing)
{
    settings->setDictationOutput(Settings::DictationOutput::polished);
    auto &c = makeStage();
    const SessionPtr s = live();
    s->speculation = std::make_shared<Speculation>();
    s->speculation->formatted = QStringLiteral("Hello there.");
    QPromise<std::optional<PolishResult>> pending;
    pending.start();
    s->speculation->task = pending.future();
    auto got = std::make_shared<std::optional<std::optional<PolishResult>>>();
    auto task = keep(c.polishing()->polishIfWanted(QStringLiteral("Hello there."), s, {}), got);
    // Lets the stage get as far as waiting on the pending future before the session is ended.
    settle();
    signal(SensorSignal::escape()); // the session ends while the early one is awaited
    // Another press opens a newer session, so the controller is busy again but no longer with s.
    // at(600) counts from the first press.
    press();
    at(600);
    // Same words and an ok outcome: in a session still running this would have been a hit.
    pending.addResult(PolishResult{QStringLiteral("Hello there!"), PolishOutcome::ok});
    pending.finish();
    ASSERT_TRUE(waitUntil([&] { return got->has_value(); }));
    // The first star goes through the pointer and the second through the outer optional, so this
    // reads the stage's own answer: none.
    EXPECT_FALSE(**got);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(PolishStageTest, ASlowServiceTimesOutAtTheBudget)
{
    // The controller's own clean-up client, against the stand-in's route.
    settings->setDictationOutput(Settings::DictationOutput::polished);
    // The reply is held back for 60 s, far beyond the clean-up's budget, so the timeout has to be
    // what ends the wait.
    service->setPolishScript([](const QJsonObject &) -> std::optional<Standin::Reply> {
        Standin::Reply late = Standin::Reply::json(QJsonObject{{QStringLiteral("text"), QStringLiteral("Late.")}});
        late.delayMs = 60000;
        return late;
    });
    auto &c = make();
    const SessionPtr s = live();
    s->texts.draftRaw = QStringLiteral("hello there");
    auto got = std::make_shared<std::optional<std::optional<PolishResult>>>();
    auto task = keep(c.polishing()->polishIfWanted(QStringLiteral("Hello there."), s, {}), got);
    const QString path = QStringLiteral("/v1/operator/dictation-polish");
    // The request travels over a real socket while the budget runs on the fake clock. The clock
    // may not move until the request has arrived, or the budget could run out before there is
    // anything to inspect.
    ASSERT_TRUE(waitUntil([&] { return server.requests("POST", path).size() == 1; }));
    const QJsonObject body = QJsonDocument::fromJson(server.requests("POST", path).first().body).object();
    EXPECT_EQ(body.value(QStringLiteral("rawDraft")).toString(), QStringLiteral("hello there"));
    EXPECT_TRUE(body.value(QStringLiteral("fixGrammar")).toBool());
    EXPECT_EQ(body.value(QStringLiteral("languages")).toArray().first().toString(), QStringLiteral("en"));
    EXPECT_EQ(body.value(QStringLiteral("context")).toObject().value(QStringLiteral("before")).toString(),
              focus.before.value());
    // Moves the clock by exactly the budget, which the timing checked below shows to be 4,000 ms
    // for these words.
    clock->advance(std::chrono::milliseconds(Polish::budget(2)));
    ASSERT_TRUE(waitUntil([&] { return got->has_value(); }));
    ASSERT_TRUE(**got);
    EXPECT_EQ((**got)->outcome, PolishOutcome::timeout);
    // On a timeout the result carries the words as they were given, so there is still something to
    // type.
    EXPECT_EQ((**got)->text, QStringLiteral("Hello there."));
    EXPECT_EQ(s->timings.polish, 4000);
    EXPECT_EQ(s->polishSpeculative, QStringLiteral("none"));
    EXPECT_EQ(c.receipts()->receipt(*s, false).chip, QStringLiteral("clean-up timed out"));
    signal(SensorSignal::escape());
}

// The receipt is worked out from the session's record, the output setting and whether the words
// came from this computer. The cases first vary why the cloud pass was left out, then how the
// clean-up ended.
TEST_F(PolishStageTest, TheReceiptSaysWhereTheWordsCameFrom)
{
    auto &c = makeStage();
    struct Case {
        const char *name;
        bool onDevice;
        // Why the cloud pass gave nothing. Empty means that no failure was recorded, which is also
        // the case when the final simply did not come in time.
        std::optional<CloudFailure> off;
        std::optional<PolishOutcome> outcome;
        Settings::DictationOutput output;
        std::optional<QString> chip;
        std::optional<QString> detail;
        // The end of the log line, or none where no line is expected.
        std::optional<QString> logged;
    };
    const QString noAnswer = QStringLiteral("The cloud pass didn't answer, so the words came from this computer.");
    // Words from this computer get the chip "on-device" whatever the failure, and a detail just
    // when one was recorded. The log line is left out for instant output, where no cloud pass was
    // wanted. For cloud words the chip follows the clean-up, but an ok outcome under accurate
    // output still reads "as said".
    const Case cases[] = {
        {"on-device only",
         true,
         CloudFailure(CloudFailure::OnDeviceOnly{}),
         {},
         Settings::DictationOutput::accurate,
         QStringLiteral("on-device"),
         QStringLiteral("On-device only is on in your dictation settings."),
         QStringLiteral("onDeviceOnly")},
        {"offline",
         true,
         CloudFailure(CloudFailure::Offline{}),
         {},
         Settings::DictationOutput::accurate,
         QStringLiteral("on-device"),
         QStringLiteral("No connection, so the words came from this computer."),
         QStringLiteral("offline")},
        {"dropped",
         true,
         CloudFailure(CloudFailure::Dropped{QStringLiteral("socket closed")}),
         {},
         Settings::DictationOutput::accurate,
         QStringLiteral("on-device"),
         noAnswer,
         QStringLiteral("dropped(\"socket closed\")")},
        {"no final in time",
         true,
         {},
         {},
         Settings::DictationOutput::accurate,
         QStringLiteral("on-device"),
         {},
         QStringLiteral("no final in time")},
        {"instant: no cloud pass wanted",
         true,
         {},
         {},
         Settings::DictationOutput::instant,
         QStringLiteral("on-device"),
         {},
         {}},
        {"not polished",
         false,
         {},
         PolishOutcome::ok,
         Settings::DictationOutput::accurate,
         QStringLiteral("as said"),
         {},
         {}},
        {"no clean-up ran", false, {}, {}, Settings::DictationOutput::polished, QStringLiteral("as said"), {}, {}},
        {"ok", false, {}, PolishOutcome::ok, Settings::DictationOutput::polished, QStringLiteral("polished"), {}, {}},
        {"unchanged",
         false,
         {},
         PolishOutcome::unchanged,
         Settings::DictationOutput::polished,
         QStringLiteral("as said"),
         {},
         {}},
        {"timeout",
         false,
         {},
         PolishOutcome::timeout,
         Settings::DictationOutput::polished,
         QStringLiteral("clean-up timed out"),
         {},
         {}},
        {"offline clean-up",
         false,
         {},
         PolishOutcome::offline,
         Settings::DictationOutput::polished,
         QStringLiteral("clean-up unavailable"),
         {},
         {}},
        {"failed clean-up",
         false,
         {},
         PolishOutcome::error,
         Settings::DictationOutput::polished,
         QStringLiteral("clean-up unavailable"),
         {},
         {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        settings->setDictationOutput(k.output);
        const SessionPtr s = detached();
        s->cloudOff = k.off;
        if (k.outcome)
            s->polish = PolishResult{QStringLiteral("x"), *k.outcome};
        const auto before = lines().size();
        const DictationReceipts::Receipt r = c.receipts()->receipt(*s, k.onDevice);
        EXPECT_EQ(r.chip, k.chip);
        EXPECT_EQ(r.detail, k.detail);
        const QStringList added = lines().mid(before);
        // The comparison is with the whole list, so a second line would fail the case as well.
        if (k.logged) {
            EXPECT_EQ(added, QStringList{QStringLiteral("session <ck> on-device although the cloud pass was wanted: ")
                                         + *k.logged});
        } else {
            EXPECT_TRUE(added.isEmpty());
        }
    }
}

// The same failure explains itself with a sentence about the settings when signed in, as the first
// case above shows. Signed out, the chip stays and the sentence goes.
TEST_F(PolishStageTest, SignedOutOnDeviceWordsHaveNoDetail)
{
    auto &c = makeStage();
    runTask(session->signOut());
    const SessionPtr s = detached();
    s->cloudOff = CloudFailure(CloudFailure::OnDeviceOnly{});
    const DictationReceipts::Receipt r = c.receipts()->receipt(*s, true);
    EXPECT_EQ(r.chip, QStringLiteral("on-device"));
    EXPECT_FALSE(r.detail);
}

TEST_F(PolishStageTest, PlainCharacters)
{
    struct Case {
        QString text;
        bool plain;
    };
    // Plain covers Latin, Greek and Cyrillic letters, common punctuation, tabs and single line
    // feeds. An accent as its own code point is not plain, though the ready-made é in "Café" is.
    // CR LF fails too: Unicode treats the pair as one character made of two.
    const Case cases[] = {
        {QString(), true},
        {QStringLiteral("Hello, world!\tTab\nline"), true},
        {QStringLiteral("Café — “quoted” … €5 ‰"), true},
        {QStringLiteral("Привет, καλημέρα"), true},
        {QStringLiteral("line\r\nnext"), false},
        {QStringLiteral("e\u0301"), false},
        {QStringLiteral("नमस्ते"), false},
        {QStringLiteral("ok 👍"), false},
        {QStringLiteral("🇮🇳"), false},
        {QStringLiteral("日本"), false},
    };
    for (const Case &k : cases)
        EXPECT_EQ(DictationReceipts::isPlain(k.text), k.plain) << k.text.toStdString();
}

// Offering the words as said means being able to put them in place of the typed ones later. So it
// takes more than a changed text: the field must be readable, and what was typed must be
// replaceable there.
TEST_F(PolishStageTest, TheWordsAsSaidAreOfferedWhenTheCleanUpChangedThem)
{
    settings->setDictationOutput(Settings::DictationOutput::polished);
    struct Case {
        const char *name;
        QString typed;
        // None when no clean-up gave a text; then there is nothing to go back from, even if the
        // typed words differ.
        std::optional<QString> polishedText;
        QString cloudFormatted;
        bool readable;
        InsertMethod landed;
        bool rangeSettable;
        bool offered;
    };
    // The first four cases turn on the words and the readable field. The last three type an emoji,
    // which is not plain: pasted into a field whose range cannot be set, it gets no offer. Typed
    // through accessibility, or with a settable range, it does.
    const Case cases[] = {
        {"changed", QStringLiteral("Hello, there."), QStringLiteral("Hello, there."), QStringLiteral("hello there"),
         true, InsertMethod::paste, false, true},
        {"same words", QStringLiteral("hello there"), QStringLiteral("hello there"), QStringLiteral("hello there"),
         true, InsertMethod::paste, false, false},
        {"no clean-up text", QStringLiteral("Hello, there."), std::nullopt, QStringLiteral("hello there"), true,
         InsertMethod::paste, false, false},
        {"field not readable", QStringLiteral("Hello, there."), QStringLiteral("Hello, there."),
         QStringLiteral("hello there"), false, InsertMethod::accessible, true, false},
        {"emoji pasted, range fixed", QStringLiteral("Great 👍"), QStringLiteral("Great 👍"),
         QStringLiteral("great thumbs up"), true, InsertMethod::paste, false, false},
        {"emoji by accessibility", QStringLiteral("Great 👍"), QStringLiteral("Great 👍"),
         QStringLiteral("great thumbs up"), true, InsertMethod::accessible, false, true},
        {"emoji, range settable", QStringLiteral("Great 👍"), QStringLiteral("Great 👍"),
         QStringLiteral("great thumbs up"), true, InsertMethod::keys, true, true},
    };
    auto &c = makeStage();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const SessionPtr s = detached();
        FocusTarget target = focus;
        target.hasField = true;
        target.readable = k.readable;
        target.rangeSettable = k.rangeSettable;
        s->target = target;
        s->typed = k.typed;
        s->texts.polished = k.polishedText;
        s->texts.cloudFormatted = k.cloudFormatted;
        s->landed = k.landed;
        // An offer left from before: where none is due, the call has to clear it and not merely
        // leave it alone.
        s->asSaid = QStringLiteral("stale");
        const auto before = lines().size();
        c.receipts()->offerAsSaid(*s, target);
        EXPECT_EQ(s->asSaid.has_value(), k.offered);
        const QStringList added = lines().mid(before);
        if (k.offered) {
            EXPECT_EQ(s->asSaid, k.cloudFormatted);
            // Both numbers count code points, not UTF-16 units. "Great 👍" is 7 here although
            // QString::size() gives 8, and "great thumbs up" is 15, so the line reads chars=15
            // was=7.
            EXPECT_EQ(added, QStringList{QStringLiteral("session <ck> as-said offered chars=%1 was=%2")
                                             .arg(k.cloudFormatted.toUcs4().size())
                                             .arg(k.typed.toUcs4().size())});
        } else {
            EXPECT_TRUE(added.isEmpty());
        }
    }
}

// Walks one controller through four offers in a row, because each call also has to replace or
// withdraw what the one before left pending.
TEST_F(PolishStageTest, LettersOfferNamesTheOtherLettersUnlessLearned)
{
    auto &c = makeStage();
    c.widget()->set(WidgetState::Done{DoneInfo{}});
    const SessionPtr s = detached();
    FocusTarget target = focus;
    // The cloud heard Devanagari while Latin letters were typed; that difference is what the first
    // offer rests on.
    s->texts.cloudRaw = QStringLiteral("नमस्ते दोस्त");
    s->typed = QStringLiteral("namaste dost");

    // Hindi words typed in Latin letters: offer Hindi letters, no note.
    c.receipts()->offerLetters(*s, target);
    ASSERT_TRUE(c.receipts()->pendingLetters());
    EXPECT_EQ(c.receipts()->pendingLetters()->letters, DictationLanguages::Writing::native);
    ASSERT_TRUE(c.widget()->lettersOffer());
    EXPECT_EQ(c.widget()->lettersOffer()->label, QStringLiteral("Hindi letters in Text Editor"));
    EXPECT_FALSE(c.widget()->lettersOffer()->note);
    // This offer comes from the words themselves and not from votes, so the learned line is not
    // logged.
    EXPECT_TRUE(lines().filter(QStringLiteral("letters offer")).isEmpty());

    // No Devanagari anywhere: nothing offered, the old offer withdrawn.
    const SessionPtr english = detached();
    english->typed = QStringLiteral("hello");
    c.receipts()->offerLetters(*english, target);
    EXPECT_FALSE(c.receipts()->pendingLetters());

    // A web page: the host names it; the user's votes agree on Latin letters.
    target.url = QUrl(QStringLiteral("https://www.example.org/chat"));
    const Destination site{target.app.appId, target.app.name, QStringLiteral("example.org")};
    settings->rules()->vote(DictationLanguages::Writing::latin, site);
    settings->rules()->vote(DictationLanguages::Writing::latin, site);
    // Two equal votes are enough for a learned offer. Asking here does not use it up: the call
    // below still finds it.
    ASSERT_TRUE(settings->rules()->offer(site));
    c.widget()->set(WidgetState::Done{DoneInfo{}});
    c.receipts()->offerLetters(*s, target);
    ASSERT_TRUE(c.receipts()->pendingLetters());
    // The words are already in Latin letters and would again suggest Hindi ones, as at first. The
    // learned votes win over that.
    EXPECT_EQ(c.receipts()->pendingLetters()->letters, DictationLanguages::Writing::latin);
    EXPECT_EQ(c.receipts()->pendingLetters()->destination, site);
    ASSERT_TRUE(c.widget()->lettersOffer());
    EXPECT_EQ(c.widget()->lettersOffer()->label, QStringLiteral("English letters in example.org"));
    EXPECT_EQ(c.widget()->lettersOffer()->note,
              QStringLiteral("You changed the letters here twice. Write example.org in English letters?"));
    EXPECT_TRUE(lines().contains(QStringLiteral("session <ck> letters offer (learned) latin for example.org")));
    EXPECT_FALSE(settings->rules()->offer(site)) << "an offer shown is not made again";

    // A secure field, or an open as-said offer: no letters offer.
    target.secure = true;
    c.receipts()->offerLetters(*s, target);
    // The learned offer shown just before is withdrawn, not merely left unrepeated.
    EXPECT_FALSE(c.receipts()->pendingLetters());
}

// Runs the two spoken commands, send and select all, after the words have been typed, and counts
// what reached the desktop. Their conditions differ, so one may run where the other is held back.
TEST_F(PolishStageTest, AfterInsertActions)
{
    struct Case {
        const char *name;
        bool commands;
        AppClass appClass;
        bool secure;
        std::optional<qint64> front;
        bool canPost;
        int returns;
        int selectAlls;
    };
    // Commands switched off and a terminal stop both. A secure field stops Return alone.
    // Select-all goes to whatever is in front, so it needs the target's own process there and keys
    // that can be posted; Return is handed its target and depends on neither.
    const Case cases[] = {
        {"both", true, AppClass::unknown, false, 42, true, 1, 1},
        {"commands off", false, AppClass::unknown, false, 42, true, 0, 0},
        {"terminal", true, AppClass::terminal, false, 42, true, 0, 0},
        {"secure field: no Return", true, AppClass::unknown, true, 42, true, 0, 1},
        {"another app in front", true, AppClass::unknown, false, 77, true, 1, 0},
        {"nothing in front", true, AppClass::unknown, false, std::nullopt, true, 1, 0},
        {"keys cannot be posted", true, AppClass::unknown, false, 42, false, 1, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Counted afresh for each case, and caught by reference in the fake Return below.
        int returns = 0;
        make([&](DictationController::Deps &d) {
            typing.onPressReturn = [&returns](FocusTarget) -> QCoro::Task<bool> {
                ++returns;
                co_return true;
            };
            d.frontKeys = this;
        });
        // A member of the fixture, so it still holds the count of the case before.
        selectAlls = 0;
        canPost = k.canPost;
        front = k.front;
        const SessionPtr s = detached();
        s->mode.rules.commands = k.commands;
        FocusTarget target = focus;
        target.appClass = k.appClass;
        target.secure = k.secure;
        runTask(
            controller->afterInsertStage()->run(s, target, {VoiceCommandAction::send, VoiceCommandAction::selectAll}));
        EXPECT_EQ(returns, k.returns);
        EXPECT_EQ(selectAlls, k.selectAlls);
        // The next case builds its own controller, so this one goes first.
        controller.reset();
    }
}

} // namespace
} // namespace Velto::Testing
