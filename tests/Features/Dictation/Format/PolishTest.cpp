// The polish client: its pure rules as tables, then whole runs against the
// stand-in on loopback with the budget on a fake clock.

#include "Backend/APIClient.h"
#include "Backend/Backend.h"
#include "DictationService.h"
#include "Features/Dictation/Format/Polish.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/FakeClock.h"
#include "StandinServer.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

using namespace Velto;
using Velto::Standin::Reply;
using Velto::Testing::waitUntil;

namespace {

const QString kPath = QStringLiteral("/v1/operator/dictation-polish");

TEST(PolishRules, BudgetGrowsWithWordsBetweenFourAndSixSeconds)
{
    // The rows fit 1500 ms plus 12 ms per word, clamped to 4000 and 6000. For example, 208 words
    // give 3996 and are raised to 4000, 209 give 4008, and 375 land exactly on the upper limit. A
    // negative count takes the lower limit too.
    const std::pair<qsizetype, int> cases[] = {{-3, 4000},  {0, 4000},   {208, 4000}, {209, 4008},
                                               {300, 5100}, {374, 5988}, {375, 6000}, {5000, 6000}};
    for (const auto &[words, ms] : cases)
        EXPECT_EQ(Polish::budget(words), ms) << words;
}

TEST(PolishRules, SentencesKeepTheirClosersAndSpacesAndJoinBack)
{
    struct Case {
        QString text;
        QStringList sentences;
    };
    // A full stop ends a sentence only when closers or white space follow it, so 3.14 stays whole.
    // Trailing spaces belong to the sentence before them, but a line feed after them becomes a
    // piece of its own. A lone line feed breaks a line, while a CRLF pair does not.
    const Case cases[] = {
        {QStringLiteral("One. Two! Three?"),
         {QStringLiteral("One. "), QStringLiteral("Two! "), QStringLiteral("Three?")}},
        {QStringLiteral("Pi is 3.14 today. Ok"), {QStringLiteral("Pi is 3.14 today. "), QStringLiteral("Ok")}},
        {QStringLiteral("He said \"go.\")  Next"), {QStringLiteral("He said \"go.\")  "), QStringLiteral("Next")}},
        {QStringLiteral("Line one\nline two"), {QStringLiteral("Line one\n"), QStringLiteral("line two")}},
        {QStringLiteral("End.  \nNext"), {QStringLiteral("End.  "), QStringLiteral("\n"), QStringLiteral("Next")}},
        {QStringLiteral("Crlf\r\nstays"), {QStringLiteral("Crlf\r\nstays")}},
        {QString::fromUtf8("नमस्ते। ठीक"), {QString::fromUtf8("नमस्ते। "), QString::fromUtf8("ठीक")}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Polish::sentences(c.text), c.sentences) << c.text.toStdString();
        // Joining the pieces must give back the input exactly. A run puts unanswered chunks back
        // as they were, so a dropped space or line break would alter the user's text.
        EXPECT_EQ(Polish::sentences(c.text).join(QString()), c.text);
    }
}

TEST(PolishRules, SplitPacksSentencesAndCutsLongOnes)
{
    // The limit is inclusive: a text of exactly 4000 characters stays in one piece.
    const QString exact(4000, u'a');
    EXPECT_EQ(Polish::split(exact, 4000), QStringList{exact});

    // The first sentence has 2502 characters with its trailing space and the second 1500. Together
    // they pass 4000, so the break falls between the sentences and neither is cut.
    const QString s1 = QString(2500, u'b') + QStringLiteral(". ");
    const QString s2 = QString(1499, u'c') + QStringLiteral(".");
    EXPECT_EQ(Polish::split(s1 + s2, 4000), (QStringList{s1, s2})); // 4001 characters

    // With no sentence end and no white space to cut at, the text is cut hard at the limit,
    // leaving the remainder of 1000 as the last piece.
    const QString hard(9000, u'x');
    const QStringList pieces = Polish::split(hard, 4000);
    ASSERT_EQ(pieces.size(), 3);
    EXPECT_EQ(pieces[0].size(), 4000);
    EXPECT_EQ(pieces[1].size(), 4000);
    EXPECT_EQ(pieces[2].size(), 1000);

    // Short sentences pack greedily; a long one closes the chunk and is cut at white space.
    EXPECT_EQ(Polish::split(QStringLiteral("Ab. Cd. Efgh ijk lm"), 8),
              (QStringList{QStringLiteral("Ab. Cd. "), QStringLiteral("Efgh "), QStringLiteral("ijk lm")}));
    // The first six characters are "aaa bb", so the cut moves back to just after the space. The
    // space stays with the left piece, which keeps the join lossless.
    EXPECT_EQ(Polish::cut(QStringLiteral("aaa bbbb"), 6),
              (QStringList{QStringLiteral("aaa "), QStringLiteral("bbbb")}));
    // Counted in characters: a family emoji is one.
    const QString family = QString::fromUtf8("👨‍👩‍👧");
    // Each family is three emoji held together by joiners, eight UTF-16 units in all. Counting
    // QString units would give 16 against a limit of 2 and cut inside an emoji.
    EXPECT_EQ(Polish::split(family + family, 2), QStringList{family + family});
}

TEST(PolishRules, OutcomeOfOneChunk)
{
    struct Case {
        std::optional<QString> reason;
        std::optional<bool> polished;
        bool changed;
        PolishOutcome outcome;
    };
    // A reason that names a result decides first, even when polished says true. With "ok" the
    // polished flag beats the text comparison in both directions. With neither reason nor flag,
    // whether the text changed decides, and an unknown reason is treated the same way instead of
    // failing.
    const Case cases[] = {
        {std::nullopt, std::nullopt, true, PolishOutcome::ok},
        {std::nullopt, std::nullopt, false, PolishOutcome::unchanged},
        {QStringLiteral("ok"), false, true, PolishOutcome::unchanged},
        {QStringLiteral("ok"), true, false, PolishOutcome::ok},
        {QStringLiteral("unchanged"), true, true, PolishOutcome::unchanged},
        {QStringLiteral("no_ops"), true, true, PolishOutcome::unchanged},
        {QStringLiteral("guard"), true, true, PolishOutcome::unchanged},
        {QStringLiteral("llm_error"), true, true, PolishOutcome::error},
        {QStringLiteral("timeout"), true, true, PolishOutcome::timeout},
        {QStringLiteral("on_device_only"), true, true, PolishOutcome::error},
        {QStringLiteral("something_new"), std::nullopt, true, PolishOutcome::ok},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Polish::outcome(c.reason, c.polished, c.changed), c.outcome) << c.reason.value_or("-").toStdString();
}

TEST(PolishRules, CombineTakesTheFirstRuleThatHolds)
{
    // Builds an answer with the given outcome, and with a text only on request, since the merge
    // rules mostly look at outcomes.
    auto a = [](PolishOutcome o, bool text = false) {
        PolishAnswer x;
        x.outcome = o;
        if (text)
            x.text = QStringLiteral("t");
        return x;
    };
    using O = PolishOutcome;
    struct Case {
        QList<PolishAnswer> answers;
        int sent;
        bool timedOut;
        O outcome;
    };
    // The order is ok, timeout, offline, error, unchanged. One ok wins even if the budget ran out.
    // Fewer answers than chunks sent counts as a timeout although timedOut is false, as in the
    // second row with one answer for two chunks, and timedOut alone is enough when every chunk
    // answered.
    const Case cases[] = {
        {{a(O::ok, true), a(O::error)}, 2, true, O::ok},
        {{a(O::unchanged)}, 2, false, O::timeout},
        {{a(O::unchanged)}, 1, true, O::timeout},
        {{a(O::offline), a(O::timeout)}, 2, false, O::timeout},
        {{a(O::error), a(O::offline)}, 2, false, O::offline},
        {{a(O::unchanged), a(O::error)}, 2, false, O::error},
        {{a(O::unchanged), a(O::unchanged)}, 2, false, O::unchanged},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Polish::combine(c.answers, c.sent, c.timedOut), c.outcome);
}

// Holds everything a run touches. The spawned coroutine, the log callback and the arrival sink
// refer to these members, so the fixture has to outlive the run. Only result is reset by start();
// lines, arrivals and cancelled carry over between runs in one test.
class PolishRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running. The server has to be up before
        // polish() asks for its base URL.
        ASSERT_NE(server.start(), 0);
        service = Standin::installDictation(server, Standin::bearerToken("tok"));
    }
    Polish polish(std::optional<QString> token = QStringLiteral("tok"))
    {
        // The token goes to the client and must equal the bearer token installed in SetUp to be
        // accepted; passing nullopt sends the run without one. Transport and clock are borrowed by
        // pointer from the fixture.
        Polish p(APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport, nullptr).withToken(token), &clock,
                 [this](const QString &line) { lines.append(line); });
        p.setArrivalSink([this](int, const PolishAnswer &) { ++arrivals; });
        return p;
    }
    // Starts a run; the result lands in `result`.
    void start(const QString &text, PolishRequest request = {}, std::optional<QString> token = QStringLiteral("tok"),
               CancelToken cancel = {})
    {
        // Clearing the old result first matters when a test starts several runs, because finish()
        // would otherwise return at once with the previous answer.
        result.reset();
        Velto::spawn(drive(polish(token), text, std::move(request), cancel));
    }
    // Takes its arguments by value so that they live in the coroutine frame, since start() returns
    // while the run is still suspended.
    QCoro::Task<> drive(Polish p, QString text, PolishRequest request, CancelToken cancel)
    {
        try {
            result = co_await p.run(text, std::move(request), cancel);
        } catch (const Cancelled &) {
            // Cancellation arrives as an exception, so result stays empty and this flag is the
            // only sign that the run ended.
            cancelled = true;
        }
    }
    PolishResult finish()
    {
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        // If the wait gives up, the failure is already recorded, and a default result lets the
        // test go on without reading an empty optional.
        return result.value_or(PolishResult{});
    }
    QList<QJsonObject> bodies()
    {
        QList<QJsonObject> out;
        for (const auto &r : server.requests("POST", kPath))
            out.append(QJsonDocument::fromJson(r.body).object());
        return out;
    }

    // Members are destroyed in reverse order, so the server declared first outlives the transport
    // that talks to it.
    Standin::StandinServer server;
    Platform::QtHttpTransport transport;
    Platform::Sim::FakeClock clock;
    std::shared_ptr<Standin::DictationService> service;
    QStringList lines;
    int arrivals = 0;
    bool cancelled = false;
    std::optional<PolishResult> result;
};

TEST_F(PolishRun, TheStandInCleansAChunkAndTheRunLogsOneLine)
{
    start(QStringLiteral("um so we ship it uh tomorrow"));
    const PolishResult r = finish();
    // Seven words stay on the 4000 ms lower limit. The log shows ms=0 because elapsed time is read
    // from the fake clock, which this test never moves.
    EXPECT_EQ(r.text, QStringLiteral("So we ship it tomorrow."));
    EXPECT_EQ(r.outcome, PolishOutcome::ok);
    EXPECT_EQ(r.model, QStringLiteral("standin-polish"));
    EXPECT_EQ(r.serverMs, 5);
    EXPECT_EQ(r.budgetMs, 4000);
    EXPECT_TRUE(waitUntil([&] { return clock.pendingSleeps() == 0; })); // the last answer ends the budget timer
    EXPECT_EQ(lines,
              QStringList{QStringLiteral("polish words=7 chunks=1 ms=0 budget=4000 outcome=ok model=standin-polish")});
}

TEST_F(PolishRun, ABlankTextSendsNothing)
{
    start(QStringLiteral("  \n\t "));
    const PolishResult r = finish();
    // White space alone comes back untouched as unchanged, with zero elapsed time and the budget
    // for no words. No request is sent and no line is logged.
    EXPECT_EQ(r, (PolishResult{QStringLiteral("  \n\t "), PolishOutcome::unchanged, 0, 4000, std::nullopt, false,
                               std::nullopt}));
    EXPECT_TRUE(server.requests("POST", kPath).isEmpty());
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(PolishRun, AllChunksGoAtOnceAndTheBudgetCutsTheLateOnes)
{
    // Three chunks; only the one starting with "fast" answers before the budget.
    service->setPolishScript([](const QJsonObject &body) -> std::optional<Reply> {
        const QString text = body.value(QStringLiteral("text")).toString();
        if (text.startsWith(QStringLiteral("fast")))
            return Reply::json(QJsonObject{{QStringLiteral("text"), QStringLiteral("Fast done. ")},
                                           {QStringLiteral("reason"), QStringLiteral("ok")},
                                           {QStringLiteral("model"), QStringLiteral("m1")}});
        Reply late = Reply::json(QJsonObject{{QStringLiteral("text"), QStringLiteral("never seen")}});
        // Far longer than the test runs, so only the budget can end these two requests.
        late.delayMs = 60000;
        return late;
    });
    // Each part is a little over 3000 characters, so no two fit in one chunk and three requests go
    // out. The whole text has only six words, which keeps the budget at 4000.
    const QString a = QStringLiteral("fast ") + QString(3000, u'a') + QStringLiteral(". ");
    const QString b = QStringLiteral("slow ") + QString(3000, u'b') + QStringLiteral(". ");
    const QString c = QStringLiteral("slow ") + QString(3000, u'c') + QStringLiteral(".");
    start(a + b + c);
    // Waiting for the fast answer as well as all three requests is essential: moving the clock
    // earlier could cut that chunk too.
    ASSERT_TRUE(waitUntil([&] { return server.requests("POST", kPath).size() == 3 && arrivals == 1; }));
    EXPECT_FALSE(result.has_value());
    clock.advance(std::chrono::milliseconds(4000));
    const PolishResult r = finish();
    // The answered chunk is replaced and the two late ones keep their input, in the original
    // order. One ok is enough to make the whole run ok, and the model comes from the chunk that
    // answered.
    EXPECT_EQ(r.text, QStringLiteral("Fast done. ") + b + c);
    EXPECT_EQ(r.outcome, PolishOutcome::ok);
    EXPECT_EQ(r.elapsedMs, 4000);
    EXPECT_EQ(r.model, QStringLiteral("m1"));
    EXPECT_EQ(lines, QStringList{QStringLiteral("polish words=6 chunks=3 ms=4000 budget=4000 outcome=ok model=m1")});
}

TEST_F(PolishRun, NoAnswerWithinTheBudgetIsATimeoutWithTheInputText)
{
    service->setPolishScript([](const QJsonObject &) -> std::optional<Reply> {
        Reply late = Reply::json(QJsonObject{{QStringLiteral("text"), QStringLiteral("late")}});
        late.delayMs = 60000;
        return late;
    });
    start(QStringLiteral("hello there"));
    ASSERT_TRUE(waitUntil([&] { return server.requests("POST", kPath).size() == 1; }));
    clock.advance(std::chrono::milliseconds(4000));
    const PolishResult r = finish();
    EXPECT_EQ(r.text, QStringLiteral("hello there"));
    EXPECT_EQ(r.outcome, PolishOutcome::timeout);
    EXPECT_EQ(r.elapsedMs, 4000);
    // With no answer there is no model to name, so the line shows a dash.
    EXPECT_EQ(lines,
              QStringList{QStringLiteral("polish words=2 chunks=1 ms=4000 budget=4000 outcome=timeout model=-")});
}

TEST_F(PolishRun, TheCallerCancellingAbortsTheRequestsAndLogsNothing)
{
    service->setPolishScript([](const QJsonObject &) -> std::optional<Reply> {
        Reply late = Reply::json(QJsonObject{{QStringLiteral("text"), QStringLiteral("late")}});
        late.delayMs = 60000;
        return late;
    });
    CancelSource owner;
    start(QStringLiteral("hello there"), {}, QStringLiteral("tok"), owner.token());
    ASSERT_TRUE(waitUntil([&] { return server.requests("POST", kPath).size() == 1; }));
    owner.cancel();
    EXPECT_TRUE(waitUntil([&] { return cancelled; }));
    // Unlike an expired budget, a cancel by the caller yields no result at all, not even the input
    // text.
    EXPECT_FALSE(result.has_value());
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return clock.pendingSleeps() == 0; })); // the budget timer ends too
}

TEST_F(PolishRun, EveryFailureAndReasonMapsToItsOutcome)
{
    auto json = [](QJsonObject o) { return Reply::json(o); };
    Reply cut = Reply::json(QJsonObject{{QStringLiteral("text"), QStringLiteral("Cut short before the end.")}});
    cut.cutAfterBytes = 5;
    // The text always differs from the input, so a row expecting unchanged or an error passes only
    // if the reason is honoured over the comparison.
    auto reason = [&](const char *r) {
        return json({{QStringLiteral("text"), QStringLiteral("Changed words.")},
                     {QStringLiteral("reason"), QString::fromLatin1(r)}});
    };
    struct Case {
        const char *name;
        Reply reply;
        PolishOutcome outcome;
    };
    // Connection trouble maps to offline, while an HTTP error status or an unreadable body maps to
    // error. A blank text is an error even with polished set to true, so a reply cannot wipe out
    // the dictation.
    const Case cases[] = {
        {"cut connection", cut, PolishOutcome::offline},
        {"404 without a message", Reply::raw(404, QByteArray()), PolishOutcome::error},
        {"500", Reply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("boom")}}, 500),
         PolishOutcome::error},
        {"undecodable", Reply::raw(200, "not json"), PolishOutcome::error},
        {"blank text", json({{QStringLiteral("text"), QStringLiteral("  \n")}, {QStringLiteral("polished"), true}}),
         PolishOutcome::error},
        {"unchanged", reason("unchanged"), PolishOutcome::unchanged},
        {"no_ops", reason("no_ops"), PolishOutcome::unchanged},
        {"guard", reason("guard"), PolishOutcome::unchanged},
        {"llm_error", reason("llm_error"), PolishOutcome::error},
        {"timeout", reason("timeout"), PolishOutcome::timeout},
        {"on_device_only", reason("on_device_only"), PolishOutcome::error},
        {"same text, no flag", json({{QStringLiteral("text"), QStringLiteral("hello there")}}),
         PolishOutcome::unchanged},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The script captures its own copy, so it does not depend on the loop's case staying
        // alive.
        const Reply reply = c.reply;
        service->setPolishScript([reply](const QJsonObject &) { return std::optional<Reply>(reply); });
        start(QStringLiteral("hello there"));
        const PolishResult r = finish();
        EXPECT_EQ(r.outcome, c.outcome);
        // Whatever went wrong, the user gets the input back. This holds even for the rows whose
        // reply carried "Changed words."
        EXPECT_EQ(r.text, QStringLiteral("hello there"));
    }
    service->setPolishScript({});
    start(QStringLiteral("hello there"), {}, std::nullopt); // no token: 401
    EXPECT_EQ(finish().outcome, PolishOutcome::error);
    // Failed runs log one line each as well: one per table row and one for the run without a
    // token.
    EXPECT_EQ(lines.size(), std::size(cases) + 1);
}

TEST_F(PolishRun, BodiesCarryTheRequestByTheRules)
{
    PolishRequest request;
    request.fixGrammar = true;
    request.modeKey = QStringLiteral("email");
    request.directives = {QStringLiteral("shorten")};
    request.surface = DictationSurface::chatWork;
    request.accepts = QStringList{QStringLiteral("bold")};
    request.rawDraft = QStringLiteral("as first heard");
    request.context = PolishContext{QStringLiteral("Chat"), std::nullopt, QStringLiteral("before"),
                                    std::nullopt,           std::nullopt, std::nullopt};
    const QString first = QString(3000, u'a') + QStringLiteral(". ");
    const QString second = QString(3000, u'b') + QStringLiteral(".");
    start(first + second, request);
    finish();
    QList<QJsonObject> sent = bodies();
    ASSERT_EQ(sent.size(), 2);
    // The chunks are sent at the same time, so their arrival order is not fixed. Sorting by text
    // puts the chunk of a's first.
    std::sort(sent.begin(), sent.end(), [](const QJsonObject &x, const QJsonObject &y) {
        return x.value(QStringLiteral("text")).toString() < y.value(QStringLiteral("text")).toString();
    });
    EXPECT_EQ(sent[0].value(QStringLiteral("text")).toString(), first);
    // The raw draft belongs to the whole dictation and travels only with the first chunk; the
    // other fields are repeated in every body.
    EXPECT_EQ(sent[0].value(QStringLiteral("rawDraft")).toString(), QStringLiteral("as first heard"));
    EXPECT_FALSE(sent[1].contains(QStringLiteral("rawDraft")));
    for (const QJsonObject &b : sent) {
        EXPECT_FALSE(b.contains(QStringLiteral("spellings")));
        EXPECT_EQ(b.value(QStringLiteral("surface")).toString(), QStringLiteral("chat_work"));
        EXPECT_EQ(b.value(QStringLiteral("accepts")).toArray(), QJsonArray{QStringLiteral("bold")});
        EXPECT_EQ(b.value(QStringLiteral("directives")).toArray(), QJsonArray{QStringLiteral("shorten")});
        EXPECT_EQ(b.value(QStringLiteral("context")).toObject().value(QStringLiteral("before")).toString(),
                  QStringLiteral("before"));
        EXPECT_TRUE(b.value(QStringLiteral("fixGrammar")).toBool());
    }

    // Spellings go when there are some; an empty draft never does.
    request.spellings = {ReplacementPair{QString::fromUtf8("नमस्ते"), QStringLiteral("namaste")}};
    request.rawDraft.clear();
    start(QStringLiteral("short one"), request);
    finish();
    // The server's record still holds the two bodies of the first run. The short text makes a
    // single chunk, so the last body is surely the new one.
    const QJsonObject last = bodies().last();
    EXPECT_EQ(last.value(QStringLiteral("spellings")).toArray().size(), 1);
    EXPECT_FALSE(last.contains(QStringLiteral("rawDraft")));
}

} // namespace
