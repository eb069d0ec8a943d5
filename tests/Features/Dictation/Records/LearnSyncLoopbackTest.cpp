// The learning sync through the real API client to the stand-in over
// loopback: what the service accepts joins its dictionary, rejections land
// where their reason says, and a missing route, a server error or a cut
// connection stay on this computer.

#include "Backend/APIClient.h"
#include "Backend/Backend.h"
#include "Backend/Endpoints.h"
#include "DictationService.h"
#include "Features/Dictation/Records/LearnSync.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/UserDefaults.h"
#include "StandinServer.h"
#include "Support/RunTask.h"
#include "Support/Utf8.h"

#include <gtest/gtest.h>

using namespace Velto;
using namespace std::chrono_literals;
using Velto::Testing::runTask;
using Outcome = LearnSync::Outcome;

namespace {

using Velto::Testing::u8;

// The two context lists stay empty and the app stays unset, so a lesson here carries nothing but
// its pair and its hint.
LearnItem item(const char *typed, const char *kept, const char *hint)
{
    return LearnItem{u8(typed), u8(kept), {}, {}, u8(hint), std::nullopt};
}

// With every flag set the gate never refuses, so an outcome in these tests comes from the call
// itself.
constexpr LearnSync::Gate allOpen{true, true, true, true, true};

class LearnSyncLoopback : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Zero means the server did not start. A fatal failure in `SetUp` keeps the test body from
        // running against an address that does not exist.
        ASSERT_NE(server.start(), 0);
        // The token must match the default in `client` and `makeSync`; any other is refused, which
        // the stranger in the failure test relies on.
        service = Standin::installDictation(server, Standin::bearerToken("tok"));
    }
    APIClient client(const char *token = "tok")
    {
        // The base address is read from the running server, so a client can only be built once
        // `SetUp` has started it.
        return APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport, nullptr).withToken(u8(token));
    }
    // Syncs made in one test share defaults, clock and log, so the pacing and the daily count
    // carry over from one to the next, even under another install id.
    std::unique_ptr<LearnSync> makeSync(const char *installId, const char *token = "tok")
    {
        return std::make_unique<LearnSync>(u8(installId), LearnSync::apiSend(client(token)), defaults, clock,
                                           [this](const QString &line) { log << line; });
    }
    Outcome submit(LearnSync &sync, QList<LearnItem> items)
    {
        const Outcome o = runTask(sync.submit(std::move(items), allOpen));
        // Edit calls must lie ten seconds apart. Without this step the next submit in the same
        // test would be skipped as too soon and never reach the server.
        clock.advance(10s);
        return o;
    }

    Standin::StandinServer server;
    Platform::QtHttpTransport transport;
    std::shared_ptr<Standin::DictationService> service;
    Platform::Sim::FakeClock clock;
    Platform::UserDefaults defaults;
    QStringList log;
};

} // namespace

TEST_F(LearnSyncLoopback, AcceptedLessonsJoinTheDictionaryAndRejectionsSortByReason)
{
    service->addWord(u8("Velto"));
    // The rule returns a reason to reject a lesson or nothing to let it pass. "velto" passes it
    // too; its rejection comes from the word added by hand just above.
    service->setLearnRule([](const QJsonObject &lesson) -> std::optional<QString> {
        const QString kept = lesson.value(QStringLiteral("kept")).toString();
        if (kept == u"Maide")
            return QStringLiteral("llm");
        if (kept == u"colour")
            return QStringLiteral("too_generic");
        return std::nullopt;
    });
    auto sync = makeSync("install-1");
    const Outcome outcome = submit(*sync, {item("teh", "the", "pair"), item("made", "Maide", "word"),
                                           item("iphone", "iPhone", "word"), item("velto", "Velto", "word")});
    ASSERT_EQ(outcome.kind, Outcome::Kind::Answered);
    const LearnSync::Resolution &r = outcome.resolution;
    // Accepted lessons keep the order they were sent in: "teh" is first and "iPhone" second, with
    // the rejected "Maide" left out between them.
    ASSERT_EQ(r.promoted.size(), 2);
    EXPECT_EQ(r.promoted[0].action, u8("pair"));
    EXPECT_EQ(r.promoted[1].kept, u8("iPhone"));
    ASSERT_EQ(r.dropped.size(), 2);
    EXPECT_EQ(r.dropped[0].reason, u8("llm"));
    EXPECT_EQ(r.dropped[1].reason, u8("exists_manual"));
    EXPECT_TRUE(r.kept.isEmpty());
    EXPECT_EQ(log, QStringList{u8("learn edit items=4 accepted=2 dropped=2 kept=0")});

    const Outcome second = submit(*sync, {item("color", "colour", "pair")});
    ASSERT_EQ(second.kind, Outcome::Kind::Answered);
    // The reason alone decides the list: "too_generic" lands in `kept`, while "llm" and
    // "exists_manual" went to `dropped`.
    ASSERT_EQ(second.resolution.kept.size(), 1);
    EXPECT_EQ(second.resolution.kept[0].reason, u8("too_generic"));

    // The next list carries what was accepted, under the service's ids.
    const DictionaryList list = runTask(client().send(Endpoints::dictionary<DictionaryList>()));
    QStringList terms;
    for (const DictionaryTerm &t : list.items) {
        // A pair reads as "teh->the", while a word lesson is stored as its kept form only, so
        // "iphone" shows up as plain "iPhone".
        terms << t.term + (t.replacement ? u8("->") + *t.replacement : QString());
        if (t.term == u"teh") {
            EXPECT_EQ(t.id, r.promoted[0].id);
        }
    }
    EXPECT_EQ(terms, (QStringList{u8("Velto"), u8("teh->the"), u8("iPhone")}));
    EXPECT_EQ(service->learnCalls(u8("install-1")), 2);
    EXPECT_EQ(service->learnCalls(u8("install-2")), 0);
}

TEST_F(LearnSyncLoopback, FailuresOnCueStayOnThisComputer)
{
    auto sync = makeSync("install-1");
    // A fault has to be set before each submit that should fail. The last submit of this test sets
    // none and is answered, so a fault does not outlast its call.
    service->failLearn(Standin::DictationService::LearnFault::NotDeployed);
    EXPECT_EQ(submit(*sync, {item("teh", "the", "pair")}), Outcome::keptLocal(u8("not-deployed")));
    service->failLearn(Standin::DictationService::LearnFault::ServerError, 503);
    EXPECT_EQ(submit(*sync, {item("teh", "the", "pair")}), Outcome::keptLocal(u8("error")));
    service->failLearn(Standin::DictationService::LearnFault::Cut);
    EXPECT_EQ(submit(*sync, {item("teh", "the", "pair")}), Outcome::keptLocal(u8("offline")));
    // Three failures leave two lines, because a cut connection counts as offline and is not
    // logged.
    EXPECT_EQ(log, (QStringList{u8("learn edit route not on this server yet, kept on this computer"),
                                u8("learn edit failed (503), kept on this computer")}));
    // Every call counts, on the service and towards the daily cap here.
    EXPECT_EQ(service->learnCalls(u8("install-1")), 3);
    EXPECT_EQ(sync->callsToday(), 3);

    // A token the service does not take: no status to show.
    log.clear();
    auto stranger = makeSync("install-2", "wrong");
    EXPECT_EQ(submit(*stranger, {item("teh", "the", "pair")}), Outcome::keptLocal(u8("error")));
    EXPECT_EQ(log, QStringList{u8("learn edit failed (?), kept on this computer")});

    // The route is back: the lesson goes through and joins the list.
    EXPECT_EQ(submit(*sync, {item("teh", "the", "pair")}).kind, Outcome::Kind::Answered);
    // The same lesson was sent in every attempt, so a size of one shows that the failed ones left
    // nothing in the dictionary.
    ASSERT_EQ(service->dictionary().size(), 1);
}

TEST_F(LearnSyncLoopback, BackfillInTwoChunks)
{
    QStringList terms;
    for (int i = 0; i < 25; ++i)
        terms << QStringLiteral("Term%1").arg(i);
    auto sync = makeSync("install-1");
    // The pair and 25 capitalised terms make 26 lessons, sent as 20 and then 6. The clock is not
    // moved between the chunks, so the ten-second pacing does not apply to them.
    const QList<Outcome> outcomes =
        runTask(sync->backfill(LearnSync::backfillItems(terms, {ReplacementPair{u8("teh"), u8("the")}}), allOpen));
    ASSERT_EQ(outcomes.size(), 2);
    EXPECT_EQ(outcomes[0].resolution.promoted.size(), 20);
    EXPECT_EQ(outcomes[1].resolution.promoted.size(), 6);
    EXPECT_EQ(log.last(), u8("learn backfill done items=26"));
    EXPECT_EQ(service->dictionary().size(), 26);
    EXPECT_EQ(service->learnCalls(u8("install-1")), 2);
}
