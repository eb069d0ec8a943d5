// The proactive engine against the stand-in's cue routes and Spotter chat
// route on a loopback port, its deadlines and offers timed on a fake clock.

#include "Backend/Backend.h"
#include "Features/Spotter/ServiceProactiveEngine.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/FakeClock.h"
#include "Support/RunTask.h"

#include "ChatService.h"
#include "CueService.h"
#include "NotesBook.h"
#include "NotesService.h"
#include "StandinServer.h"

#include "Support/Utf8.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>

using namespace std::chrono_literals;
using namespace Velto;
using Standin::CueService;
using Velto::Testing::waitUntil;
using Fault = CueService::Fault;
using CardPhase = ProactiveCard::Phase;
using CardKind = ProactiveCard::Kind;

namespace Velto {
// Lets GoogleTest print a phase readably when a comparison fails. It has to be in the namespace of
// the type, because GoogleTest finds it by argument-dependent lookup.
void PrintTo(const ProactiveCard::Phase &phase, std::ostream *out)
{
    *out << "phase " << int(phase.step) << " \"" << phase.sentence.toStdString() << '"';
}
} // namespace Velto

namespace {

using Testing::u8;

Turn otherTurn(const QString &id, const QString &text)
{
    return Turn{id, Turn::Who::other, u8("Others"), 0, text};
}
Turn ownTurn(const QString &id, const QString &text)
{
    return Turn{id, Turn::Who::you, {}, 0, text};
}

// Writes one server-sent event. Each line of the data needs its own "data: " field, so "a\nb"
// becomes two of them, and the empty line at the end is what closes the event.
QByteArray sse(const QString &name, const QString &data)
{
    QByteArray out = "event: " + name.toUtf8() + '\n';
    for (const QString &line : data.split(u'\n'))
        out += "data: " + line.toUtf8() + '\n';
    return out + '\n';
}

// A chat answer of these events, each after a short pause.
Standin::Reply chatReply(const QList<QPair<QString, QString>> &events)
{
    std::vector<Standin::Reply::Chunk> chunks;
    for (const auto &[name, data] : events)
        chunks.push_back({sse(name, data), 2});
    return Standin::Reply::eventStream(std::move(chunks));
}

// Runs the real engine over real HTTP against a server in the same process. Network traffic
// therefore takes real time and needs waiting for, while deadlines and offer expiry move only when
// a test advances the fake clock. The hooks read the fields below, so a test steers the engine by
// changing them.
class ProactiveEngineTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // Port 0 would mean the server isn't listening, and the requests below would have nowhere
        // to go.
        ASSERT_NE(port, 0);
        chat->chunkMs = 2;
        cue->chunkMs = 2;
        ProactiveHooks hooks;
        hooks.transcript = [this] { return heardTurns; };
        hooks.userIsSpeaking = [this] { return speaking; };
        hooks.askedBefore = [] { return false; };
        // The message is taken by value, so it lives in the coroutine and can't dangle if the body
        // is made later. An empty result stands for a body that can't be built, which ends the
        // card as failed.
        hooks.makeBody = [this](QString message) -> QCoro::Task<std::optional<SpotterBody>> {
            if (!givesBody)
                co_return std::nullopt;
            co_return SpotterBody{message, std::nullopt, u8("UTC"), true};
        };
        hooks.onAnswerCard = [this] { ++answerCards; };
        engine.setHooks(std::move(hooks));
    }

    APIClient api()
    {
        return APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport,
                         []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
    }

    // Waits for the pump too, because switching on with turns already in the transcript starts a
    // post straight away.
    bool switchedOn()
    {
        engine.setOn(true);
        return waitUntil([&] { return engine.watching() && !engine.pumping(); });
    }
    // The turn must be in the list before heard() is called, since the engine gets the transcript
    // through the hook and not as an argument.
    void hear(const Turn &turn)
    {
        heardTurns << turn;
        engine.heard();
    }
    // True once the pump is idle, no card is being filled and no background errand is left. Checks
    // that something was not sent need this first, or they could pass just because it was still on
    // its way.
    bool settled()
    {
        return waitUntil(
            [&] { return !engine.pumping() && engine.cardsFilling() == 0 && engine.errandsRunning() == 0; });
    }

    QList<QJsonObject> bodies(const QByteArray &method, const QString &path) const
    {
        QList<QJsonObject> out;
        for (const auto &r : server.requests(method, path))
            out << QJsonDocument::fromJson(r.body).object();
        return out;
    }
    // An index past the last post gives an empty list, so a missing post shows as a failed
    // comparison and not as a crash.
    QStringList postedTexts(int post) const
    {
        QStringList out;
        for (const QJsonValue &t : bodies("POST", "/v1/cue/heard").value(post).value("turns").toArray())
            out << t.toObject().value("text").toString();
        return out;
    }
    QList<QJsonObject> outcomes() const { return bodies("POST", "/v1/cue/outcome"); }
    QStringList cardIds() const
    {
        QStringList ids;
        for (const ProactiveCard &c : engine.cards())
            ids << c.id;
        return ids;
    }

    // The order of these members matters. The server must have started before its base URL is
    // used, and the engine comes after the server, transport and clock it works with. Members are
    // destroyed in reverse, so the engine goes before all three.
    Standin::StandinServer server;
    const quint16 port = server.start();
    Platform::QtHttpTransport transport;
    std::shared_ptr<Standin::ChatService> chat =
        Standin::installChat(server, std::make_shared<Standin::NotesBook>(),
                             Standin::bearerOwner("t", QStringLiteral("usr_ada")));
    std::shared_ptr<CueService> cue =
        Standin::installCue(server, Standin::bearerOwner("t", QStringLiteral("usr_ada")), chat.get());
    Platform::Sim::FakeClock clock;
    ServiceProactiveEngine engine{api(), &clock};
    QList<Turn> heardTurns;
    bool speaking = false;
    bool givesBody = true;
    int answerCards = 0;
};

} // namespace

// ---- switching ---------------------------------------------------------------

TEST_F(ProactiveEngineTest, OnWatchesAFreshMeetingOnceAndOffUnwatchesIt)
{
    engine.setOn(true);
    // Comes before the first watch is answered, and must not start a second one.
    engine.setOn(true);
    ASSERT_TRUE(waitUntil([&] { return engine.watching(); }));
    ASSERT_EQ(bodies("POST", "/v1/cue/watch").size(), 1);
    // Copied now, because switching off clears the engine's id.
    const QString meeting = *engine.meetingId();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(meeting)
                    .hasMatch());
    EXPECT_EQ(bodies("POST", "/v1/cue/watch").first(), (QJsonObject{{"meetingId", meeting}}));

    engine.setOn(false);
    // The engine's own state changes within the call, without any waiting. The request that
    // unwatches the meeting follows as an errand, which is why settled() comes before the next
    // check.
    EXPECT_FALSE(engine.isOn());
    EXPECT_FALSE(engine.meetingId());
    ASSERT_TRUE(settled());
    ASSERT_EQ(server.requests("DELETE", "/v1/cue/watch/" + meeting).size(), 1);
    EXPECT_TRUE(cue->watched().isEmpty());
    // A finished errand leaves the list; off again sends nothing.
    EXPECT_EQ(engine.errandsRunning(), 0);
    engine.setOn(false);
    ASSERT_TRUE(settled());
    // One POST and one DELETE in total.
    EXPECT_EQ(server.requests().size(), 2);

    // The next switch-on is a new meeting.
    ASSERT_TRUE(switchedOn());
    EXPECT_NE(*engine.meetingId(), meeting);
}

TEST_F(ProactiveEngineTest, OffDuringTheWatchStillUnwatchesThatMeetingAndTheLateAnswerChangesNothing)
{
    cue->script(Fault::slowWatch);
    engine.setOn(true);
    // The watch must have reached the server first, so that switching off really interrupts a
    // request under way.
    ASSERT_TRUE(waitUntil([&] { return server.requests("POST", "/v1/cue/watch").size() == 1; }));
    // The id is there before the watch is answered, which is what makes it possible to unwatch a
    // meeting whose answer never came in.
    const QString meeting = *engine.meetingId();
    engine.setOn(false);
    ASSERT_TRUE(settled());
    EXPECT_EQ(server.requests("DELETE", "/v1/cue/watch/" + meeting).size(), 1);
    // The old watch's deadline passing later is no failure of anything.
    clock.advance(10s);
    QCoreApplication::processEvents();
    EXPECT_FALSE(engine.isOn());
    EXPECT_EQ(engine.problem(), QString());
}

// One way for a watch to fail. The script sets up the fault, advance says whether the deadline
// must pass on the clock, and the name becomes part of the test's name, so it may hold only
// letters, digits and underscores.
struct WatchFailure {
    std::string name;
    std::function<void(ProactiveEngineTest &)> script;
    bool advance;
    const char *problem;
};

class ProactiveWatchFailure : public ProactiveEngineTest, public ::testing::WithParamInterface<WatchFailure> {};

TEST_P(ProactiveWatchFailure, TurnsTheModeOffWithItsSentence)
{
    GetParam().script(*this);
    engine.setOn(true);
    ASSERT_TRUE(waitUntil([&] { return server.requests("POST", "/v1/cue/watch").size() == 1; }));
    if (GetParam().advance) {
        // The limit is eight seconds. At 7999 ms the mode has to be still on, and the next
        // millisecond turns it off.
        clock.advance(7999ms);
        QCoreApplication::processEvents();
        EXPECT_TRUE(engine.isOn());
        clock.advance(1ms);
    }
    ASSERT_TRUE(waitUntil([&] { return !engine.isOn(); }));
    EXPECT_EQ(engine.problem(), u8(GetParam().problem));
    EXPECT_FALSE(engine.meetingId());
    // Nothing was watched, so nothing is unwatched; off does nothing more.
    engine.setOn(false);
    ASSERT_TRUE(settled());
    // The failed watch is still the only request. The sentence also has to outlast the extra
    // switch-off, so the user can go on reading it.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(engine.problem(), u8(GetParam().problem));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProactiveWatchFailure,
    ::testing::Values(
        WatchFailure{"Refused", [](ProactiveEngineTest &t) { t.cue->script(Fault::refuseWatch); }, false,
                     "Velto Spotter isn't turned on for this account."},
        WatchFailure{"SlowerThanEightSeconds", [](ProactiveEngineTest &t) { t.cue->script(Fault::slowWatch); }, true,
                     "Velto took too long to answer. Try again."},
        WatchFailure{"AnAnswerThatDoesNotRead",
                     [](ProactiveEngineTest &t) {
                         // A successful reply that can't be read as a watch answer gives the
                         // general sentence for this action.
                         t.server.once("POST", "/v1/cue/watch", Standin::Reply::json(QJsonObject{{"watching", true}}));
                     },
                     false, "Could not switch on proactive Spotter. Try again."},
        WatchFailure{"NotThere",
                     [](ProactiveEngineTest &t) {
                         // A missing route is told apart from other failures, because trying again
                         // at once would not help.
                         t.server.once("POST", "/v1/cue/watch", Standin::Reply::raw(404, {}));
                     },
                     false, "Proactive Spotter needs a newer Velto server. Try again after the next update."}),
    [](const auto &info) { return info.param.name; });

TEST(ProactiveEngineWords, EachFailureHasItsSentence)
{
    const QString fallback = u8("Fallback.");
    // Takes the error by value with its own type, so that the exception pointer holds exactly that
    // type for words() to tell apart.
    const auto words = [&](auto error) {
        return ServiceProactiveEngine::words(std::make_exception_ptr(error), fallback);
    };
    EXPECT_EQ(words(ProactiveTimeout{}), u8("Velto took too long to answer. Try again."));
    EXPECT_EQ(words(APIError::notDeployed(u8("/v1/cue/watch"))),
              u8("Proactive Spotter needs a newer Velto server. Try again after the next update."));
    // A 403 has its own sentence, while a 500 falls back to the caller's. In both cases the text
    // sent by the server is left out of what the user sees.
    EXPECT_EQ(words(APIError::server(403, u8("Spotter is off"))),
              u8("Velto Spotter isn't turned on for this account."));
    EXPECT_EQ(words(APIError::server(500, u8("The server's own words"))), fallback);
    EXPECT_EQ(words(APIError::transport(u8("refused"))), u8("Can't reach Velto. Check your connection."));
    EXPECT_EQ(words(APIError::decoding(u8("action"))), fallback);
    EXPECT_EQ(words(APIError::unauthorized()), u8("Your session has ended. Sign in to Velto again."));
    EXPECT_EQ(words(std::runtime_error("other")), fallback);
}

// ---- the pump ----------------------------------------------------------------------

TEST_F(ProactiveEngineTest, ChangesDuringAPostMakeOneFurtherPassAndAFailedPostPutsItsTurnsBack)
{
    ASSERT_TRUE(switchedOn());
    EXPECT_TRUE(server.requests("POST", "/v1/cue/heard").isEmpty()); // nothing heard yet

    Standin::Reply slow = Standin::Reply::json(QJsonObject{{"action", "silent"}});
    // Keeps the first post open long enough for the changes below to arrive while it runs.
    slow.delayMs = 150;
    server.once("POST", "/v1/cue/heard", slow);
    hear(ownTurn(u8("m1"), u8("Hello there")));
    ASSERT_TRUE(waitUntil([&] { return server.requests("POST", "/v1/cue/heard").size() == 1; }));
    hear(otherTurn(u8("t1"), u8("Hi.")));
    hear(ownTurn(u8("m2"), u8("  \n "))); // blank: never posted
    // Together with the two turns above, these calls all fall into the running post. They are
    // gathered into one further pass, so two posts are expected and not one for each call.
    for (int i = 0; i < 5; ++i)
        engine.heard();
    ASSERT_TRUE(settled());
    ASSERT_EQ(server.requests("POST", "/v1/cue/heard").size(), 2);
    EXPECT_EQ(postedTexts(0), QStringList{u8("Hello there")});
    EXPECT_EQ(postedTexts(1), QStringList{u8("Hi.")});
    EXPECT_EQ(bodies("POST", "/v1/cue/heard").at(1).value("meetingId").toString(), *engine.meetingId());

    // A decision that doesn't read fails the post: its turns are pending again.
    cue->script(Fault::badDecision);
    // Read through the hook when a post is made, so it shows up in the posts from here on.
    speaking = true;
    hear(otherTurn(u8("t2"), u8("So,   what\nnext")));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(engine.cards().isEmpty());
    // The failed turn goes out with the next call. Two earlier posts, the failed one and its
    // repeat make four.
    engine.heard();
    ASSERT_TRUE(settled());
    ASSERT_EQ(server.requests("POST", "/v1/cue/heard").size(), 4);
    // Runs of white space, line breaks included, are folded into single spaces before posting.
    EXPECT_EQ(postedTexts(2), QStringList{u8("So, what next")});
    EXPECT_EQ(postedTexts(3), postedTexts(2));
    EXPECT_TRUE(bodies("POST", "/v1/cue/heard").at(3).value("userIsSpeaking").toBool());

    // A turn whose text grew counts as new.
    heardTurns.last().text += u8(" then");
    engine.heard();
    ASSERT_TRUE(settled());
    EXPECT_EQ(postedTexts(4), QStringList{u8("So, what next then")});
}

TEST_F(ProactiveEngineTest, ASlowPostPassesItsDeadlineAndIsPostedAgainLater)
{
    ASSERT_TRUE(switchedOn());
    cue->script(Fault::slowHeard);
    hear(ownTurn(u8("m1"), u8("One")));
    ASSERT_TRUE(waitUntil([&] { return server.requests("POST", "/v1/cue/heard").size() == 1; }));
    // Reaches the post's deadline while the server is still holding its answer. The turn has to go
    // back among the unsent ones, or the next call would have nothing to post.
    clock.advance(4s);
    ASSERT_TRUE(settled());
    engine.heard();
    ASSERT_TRUE(settled());
    ASSERT_EQ(server.requests("POST", "/v1/cue/heard").size(), 2);
    EXPECT_EQ(postedTexts(1), QStringList{u8("One")});
}

TEST_F(ProactiveEngineTest, SwitchingOnMidMeetingPostsTheNewestTwentyAndCountsAllSent)
{
    for (int i = 1; i <= 50; ++i)
        heardTurns << ownTurn(QStringLiteral("m%1").arg(i), QStringLiteral("line %1").arg(i));
    ASSERT_TRUE(switchedOn());
    ASSERT_EQ(server.requests("POST", "/v1/cue/heard").size(), 1);
    const QStringList posted = postedTexts(0);
    ASSERT_EQ(posted.size(), 20);
    EXPECT_EQ(posted.first(), u8("line 31"));
    EXPECT_EQ(posted.last(), u8("line 50"));
    engine.heard();
    ASSERT_TRUE(settled());
    EXPECT_EQ(server.requests("POST", "/v1/cue/heard").size(), 1);
}

TEST_F(ProactiveEngineTest, ADecisionAfterASwitchOffMakesNoCard)
{
    ASSERT_TRUE(switchedOn());
    // This decision would make an answer card if it were still taken when it arrives.
    Standin::Reply late = Standin::Reply::json(QJsonObject{{"action", "answer"}, {"fireId", "f1"}});
    late.delayMs = 100;
    server.once("POST", "/v1/cue/heard", late);
    hear(otherTurn(u8("t1"), u8("Any questions?")));
    ASSERT_TRUE(waitUntil([&] { return server.requests("POST", "/v1/cue/heard").size() == 1; }));
    engine.setOn(false);
    // With no turns left the new meeting has nothing to post, so a card could only come from the
    // old decision.
    heardTurns.clear();
    ASSERT_TRUE(switchedOn());
    ASSERT_TRUE(settled());
    EXPECT_TRUE(engine.cards().isEmpty());
    EXPECT_EQ(answerCards, 0);
}

// ---- cards ---------------------------------------------------------------------------

TEST_F(ProactiveEngineTest, AnAnswerCardStreamsItsWordsGetsItsPairsAndReportsUsedIt)
{
    // Collects the phases in the order they are seen. The signal also comes for added text, so a
    // phase equal to the last one noted is skipped.
    QList<CardPhase> phases;
    QObject::connect(&engine, &ProactiveEngine::cardsChanged, [&] {
        if (!engine.cards().isEmpty() && (phases.isEmpty() || phases.last() != engine.cards().last().phase))
            phases << engine.cards().last().phase;
    });
    ASSERT_TRUE(switchedOn());
    hear(ownTurn(u8("m1"), u8("We could start with a pilot.")));
    hear(otherTurn(u8("t1"), u8("What would the pilot cost?")));
    ASSERT_TRUE(settled());

    ASSERT_EQ(engine.cards().size(), 1);
    const ProactiveCard card = engine.cards().first();
    EXPECT_EQ(card.kind, CardKind::answer);
    EXPECT_EQ(card.fireId, u8("fire_1"));
    EXPECT_EQ(card.reason, u8("They asked something you can answer"));
    EXPECT_DOUBLE_EQ(card.confidence, 0.82);
    EXPECT_EQ(card.trigger, u8("What would the pilot cost?"));
    // The time comes from the engine's clock, so it is exact here: the fake clock has not been
    // moved.
    EXPECT_EQ(card.createdAt, clock.now());
    EXPECT_EQ(answerCards, 1);
    EXPECT_EQ(phases, (QList<CardPhase>{CardPhase::thinking(), CardPhase::writing(), CardPhase::done()}));
    EXPECT_TRUE(card.answer.startsWith(u8("The pilot costs nothing")));
    // Of five pairs, one with a blank side, the first three whole ones stay.
    EXPECT_TRUE(card.nextLoaded);
    EXPECT_EQ(
        card.next,
        (QList<ProactiveNextPair>{
            {u8("Can you put that in writing?"), u8("Yes, I'll send a short summary right after this call.")},
            {u8("Who else should be involved?"), u8("Your team lead and whoever owns the budget.")},
            {u8("What if it doesn't work out for us?"), u8("You can stop at any time in the first thirty days.")}}));

    // The prompt quotes the turn that set off the card, not the line the user said before it.
    const QJsonObject asked = bodies("POST", "/v1/chat").first();
    EXPECT_EQ(
        asked.value("message").toString(),
        u8("The other side just said: \"What would the pilot cost?\". Give me the exact words to say back, in one "
           "to three short sentences. No preamble, no quotes around it."));
    // Follow-ups are asked for with the finished answer and the talk so far, here both turns.
    const QJsonObject next = bodies("POST", "/v1/cue/next").first();
    EXPECT_EQ(next.value("answer").toString(), card.answer);
    EXPECT_EQ(next.value("context").toArray().size(), 2);

    engine.close(card.id, true);
    EXPECT_TRUE(engine.cards().isEmpty());
    ASSERT_TRUE(settled());
    // The report names the decision by its fire id. The card's own id is local and doesn't appear
    // in it.
    EXPECT_EQ(outcomes(), (QList<QJsonObject>{QJsonObject{{"fireId", "fire_1"}, {"actedOn", true}}}));
}

TEST_F(ProactiveEngineTest, AFourthCardDropsTheOldestUnreportedAndCancelsItsWork)
{
    ASSERT_TRUE(switchedOn());
    // The first card's answer stalls, so its work is still running when it goes.
    cue->script(Fault::slowAnswer);
    for (int i = 1; i <= 4; ++i) {
        hear(otherTurn(QStringLiteral("t%1").arg(i), QStringLiteral("Question %1?").arg(i)));
        // Three cards are the most that are kept, so the expected counts are 1, 2, 3 and 3.
        // Waiting for the pump each time gives every question its own post and so its own card.
        ASSERT_TRUE(waitUntil([&] { return engine.cards().size() == std::min(i, 3) && !engine.pumping(); }));
        // Makes sure the scripted stall is taken by the first card before the second one asks for
        // its answer.
        if (i == 1) {
            ASSERT_TRUE(waitUntil([&] { return engine.cards().first().phase == CardPhase::writing(); }));
        }
    }
    // The stalled answer would hold its work for half a minute: settling
    // shows the dropped card's work was cancelled.
    ASSERT_TRUE(settled());
    QStringList triggers;
    for (const ProactiveCard &c : engine.cards())
        triggers << c.trigger;
    EXPECT_EQ(triggers, (QStringList{u8("Question 2?"), u8("Question 3?"), u8("Question 4?")}));
    // A card pushed out by newer ones was not judged by the user, so no outcome is sent for it.
    EXPECT_TRUE(outcomes().isEmpty());
}

TEST_F(ProactiveEngineTest, AnUnopenedOfferExpiresAfterFortyFiveSecondsAndAnOpenedOneStays)
{
    ASSERT_TRUE(switchedOn());
    hear(otherTurn(u8("t1"), u8("I'm not sure about the price.")));
    ASSERT_TRUE(settled());
    // Puts ten seconds between the two offers, so their expiry times differ.
    clock.advance(10s);
    hear(otherTurn(u8("t2"), u8("But we can't move that fast.")));
    ASSERT_TRUE(settled());
    ASSERT_EQ(engine.cards().size(), 2);
    const ProactiveCard first = engine.cards().at(0);
    const ProactiveCard second = engine.cards().at(1);
    EXPECT_EQ(first.kind, CardKind::offer);
    // Offers are answered at once, before anyone opens them.
    EXPECT_EQ(first.phase, CardPhase::done());
    EXPECT_TRUE(first.nextLoaded);
    // The hook is for answer cards, and both cards here are offers.
    EXPECT_EQ(answerCards, 0);

    engine.open(second.id);
    EXPECT_TRUE(engine.cards().at(1).opened);
    // The first offer is now 10 s + 34.999 s = 44.999 s old and must still be there. One
    // millisecond more makes it 45 s.
    clock.advance(34999ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(engine.cards().size(), 2);
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return engine.cards().size() == 1; }));
    EXPECT_EQ(engine.cards().first().id, second.id);
    ASSERT_TRUE(settled());
    // Running out counts as not used and is reported just like a dismissal.
    EXPECT_EQ(outcomes(), (QList<QJsonObject>{QJsonObject{{"fireId", *first.fireId}, {"actedOn", false}}}));
    // Far past 45 seconds for the second card as well, which stays because it was opened.
    clock.advance(600s);
    QCoreApplication::processEvents();
    EXPECT_EQ(engine.cards().size(), 1);
}

TEST_F(ProactiveEngineTest, ClosingReportsOnlyCardsWithAFireIdAndOffEmptiesWithoutReports)
{
    ASSERT_TRUE(switchedOn());
    // A decision with nothing but its action still makes a card, and the other fields take their
    // empty values.
    server.once("POST", "/v1/cue/heard", Standin::Reply::json(QJsonObject{{"action", "offer"}}));
    hear(otherTurn(u8("t1"), u8("Hmm.")));
    ASSERT_TRUE(settled());
    ASSERT_EQ(engine.cards().size(), 1);
    const ProactiveCard plain = engine.cards().first();
    EXPECT_FALSE(plain.fireId);
    EXPECT_EQ(plain.reason, QString());
    EXPECT_EQ(plain.confidence, 0);
    // An id that matches no card is ignored: it leaves the existing card alone and reports
    // nothing.
    engine.close(u8("no such card"), true);
    engine.close(plain.id, false);
    EXPECT_TRUE(engine.cards().isEmpty());

    hear(otherTurn(u8("t2"), u8("Is that all?")));
    hear(otherTurn(u8("t3"), u8("Really?")));
    ASSERT_TRUE(settled());
    EXPECT_EQ(engine.cards().size(), 2);
    // These two cards do have something to be reported under, but switching off is not a judgement
    // on them.
    engine.setOn(false);
    EXPECT_TRUE(engine.cards().isEmpty());
    ASSERT_TRUE(settled());
    EXPECT_TRUE(outcomes().isEmpty());
}

// ---- filling -----------------------------------------------------------------------------

struct FillCase {
    std::string name;
    std::function<void(ProactiveEngineTest &)> script;
    std::chrono::milliseconds advance; ///< of the fake clock, once the answer is asked
    // What the card must have come to once everything has settled.
    CardPhase phase;
    const char *answer; ///< "*" : any text
    bool nextLoaded;
};

class ProactiveFilling : public ProactiveEngineTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(ProactiveFilling, EndsTheCardAsItsAnswerWent)
{
    const FillCase &c = GetParam();
    ASSERT_TRUE(switchedOn());
    // Set up after the watch and before the turn, so the fault is in place when the answer is
    // asked for.
    c.script(*this);
    hear(otherTurn(u8("t1"), u8("Does it scale?")));
    ASSERT_TRUE(waitUntil([&] { return engine.cards().size() == 1 && !engine.pumping(); }));
    if (c.advance > 0ms) {
        // The clock may move only once the chat request is out. Moved earlier, it would pass
        // before the deadline had begun to count.
        ASSERT_TRUE(waitUntil([&] { return server.requests("POST", "/v1/chat").size() == 1; }));
        // A case that expects text must also have received some before the clock moves, since a
        // deadline with words ends differently from one without.
        if (QString::fromUtf8(c.answer) == u"*") {
            ASSERT_TRUE(waitUntil([&] { return engine.cards().first().phase == CardPhase::writing(); }));
        }
        // For a 25 s limit this stops at 24.999 s, where the card must not have reached its final
        // phase yet.
        clock.advance(c.advance - 1ms);
        QCoreApplication::processEvents();
        EXPECT_FALSE(engine.cards().first().phase == c.phase);
        clock.advance(1ms);
    }
    ASSERT_TRUE(settled());
    ASSERT_EQ(engine.cards().size(), 1);
    const ProactiveCard card = engine.cards().first();
    EXPECT_EQ(card.phase, c.phase);
    if (QString::fromUtf8(c.answer) == u"*") {
        EXPECT_FALSE(card.answer.trimmed().isEmpty());
    } else {
        EXPECT_EQ(card.answer, u8(c.answer));
    }
    EXPECT_EQ(card.nextLoaded, c.nextLoaded);
    // Follow-ups may be present only on a card whose loading of them has ended.
    EXPECT_TRUE(card.next.isEmpty() || c.nextLoaded);
}

// Reaching the deadline is not always a failure. If words have arrived, the card is finished with
// what it has and goes on to its follow-ups; if none have, it fails with the timeout sentence.
// Cards that fail don't load follow-ups, so nextLoaded stays false for them.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProactiveFilling,
    ::testing::Values(
        FillCase{"NoBody", [](ProactiveEngineTest &t) { t.givesBody = false; }, 0ms,
                 CardPhase::failed(u8("Velto could not answer. Dismiss and ask yourself.")), "", false},
        FillCase{"ChatError", [](ProactiveEngineTest &t) { t.cue->script(Fault::chatError); }, 0ms,
                 CardPhase::failed(u8(CueService::chatErrorSentence)), "*", false},
        FillCase{
            "ChatErrorWithEmptyData",
            [](ProactiveEngineTest &t) {
                // The error ends the answer: the delta after it is not added, so the text stays
                // "Well".
                t.server.once("POST", "/v1/chat", chatReply({{"delta", "Well"}, {"chat_error", ""}, {"delta", "!"}}));
            },
            0ms, CardPhase::failed(u8("Velto could not answer.")), "Well", false},
        FillCase{"OnlyToolEvents",
                 [](ProactiveEngineTest &t) {
                     // The stream ends normally but brings no words to say, which counts as no
                     // answer.
                     t.server.once("POST", "/v1/chat", chatReply({{"tool_call", "{}"}}));
                 },
                 0ms, CardPhase::failed(u8("Velto could not answer.")), "", false},
        FillCase{"OnlySpaces",
                 [](ProactiveEngineTest &t) {
                     // The pieces are kept as they came, three spaces in all, yet a blank answer
                     // still fails the card.
                     t.server.once("POST", "/v1/chat", chatReply({{"delta", " "}, {"delta", "  "}}));
                 },
                 0ms, CardPhase::failed(u8("Velto could not answer.")), "   ", false},
        FillCase{"AServerError",
                 [](ProactiveEngineTest &t) {
                     t.chat->failNextAnswer(Standin::ChatService::AnswerFailure::serverMessage);
                 },
                 0ms, CardPhase::failed(u8("Velto could not answer.")), "", false},
        FillCase{"StreamingPastItsDeadline", [](ProactiveEngineTest &t) { t.cue->script(Fault::slowAnswer); }, 25s,
                 CardPhase::done(), "*", true},
        FillCase{"SilentPastItsDeadline",
                 [](ProactiveEngineTest &t) {
                     Standin::Reply held = chatReply({{"delta", "late"}});
                     // A real minute, so the fake 25 seconds run out before the first word.
                     held.delayMs = 60'000;
                     t.server.once("POST", "/v1/chat", held);
                 },
                 25s, CardPhase::failed(u8("Velto took too long to answer.")), "", false},
        FillCase{"AFinishedAnswer", [](ProactiveEngineTest &) {}, 0ms, CardPhase::done(), "*", true}),
    [](const auto &info) { return info.param.name; });

TEST_F(ProactiveEngineTest, PairsPastTheirDeadlineLeaveTheCardCompleteWithout)
{
    ASSERT_TRUE(switchedOn());
    cue->script(Fault::slowNext);
    hear(otherTurn(u8("t1"), u8("Does it scale?")));
    ASSERT_TRUE(waitUntil([&] { return server.requests("POST", "/v1/cue/next").size() == 1; }));
    // The answer is there by now and the follow-ups are still loading, which the flag keeps apart
    // from having none.
    EXPECT_FALSE(engine.cards().first().nextLoaded);
    // The deadline for follow-ups. Passing it is not an error for the card: it stays done, with
    // the flag set and an empty list.
    clock.advance(10s);
    ASSERT_TRUE(settled());
    EXPECT_EQ(engine.cards().first().phase, CardPhase::done());
    EXPECT_TRUE(engine.cards().first().nextLoaded);
    EXPECT_TRUE(engine.cards().first().next.isEmpty());
}

TEST_F(ProactiveEngineTest, TheQuestionAndTheAnswerAreCutToTheirLimits)
{
    ASSERT_TRUE(switchedOn());
    // Each text is made longer than its limit. The question of 5000 letters is cut to 4000 in the
    // prompt. The answer of 9000 stays whole on the card and is cut to 8000 only in the request
    // for follow-ups.
    const QString long9000 = QString(9000, u'w');
    server.once("POST", "/v1/chat", chatReply({{"delta", long9000}}));
    // The heard batch carries the turn cut to 4000, so the decision is scripted.
    server.once("POST", "/v1/cue/heard", Standin::Reply::json(QJsonObject{{"action", "answer"}, {"fireId", "f1"}}));
    hear(otherTurn(u8("t1"), QString(5000, u'q')));
    ASSERT_TRUE(settled());
    ASSERT_EQ(engine.cards().size(), 1);
    ASSERT_EQ(bodies("POST", "/v1/cue/next").size(), 1);
    const QString message = bodies("POST", "/v1/chat").first().value("message").toString();
    // The quotation marks on both sides pin the length: one letter more or less and the text would
    // not be found.
    EXPECT_TRUE(message.contains(u'"' + QString(4000, u'q') + u'"'));
    EXPECT_EQ(engine.cards().first().answer, long9000);
    EXPECT_EQ(bodies("POST", "/v1/cue/next").first().value("answer").toString(), QString(8000, u'w'));
}

TEST_F(ProactiveEngineTest, ClosingACardWhileItStreamsStopsItAndAnOldAnswerWritesNothingNew)
{
    ASSERT_TRUE(switchedOn());
    cue->script(Fault::slowAnswer);
    hear(otherTurn(u8("t1"), u8("Does it scale?")));
    ASSERT_TRUE(
        waitUntil([&] { return !engine.cards().isEmpty() && engine.cards().first().phase == CardPhase::writing(); }));
    // The stalled stream would keep the card's work going, so settling afterwards shows that
    // closing stopped it.
    engine.close(engine.cards().first().id, false);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(engine.cards().isEmpty());
    EXPECT_EQ(outcomes(), (QList<QJsonObject>{QJsonObject{{"fireId", "fire_1"}, {"actedOn", false}}}));

    // Off and on again while an old answer streams: the new cards are the new meeting's alone.
    cue->script(Fault::slowAnswer);
    hear(otherTurn(u8("t2"), u8("And the price?")));
    ASSERT_TRUE(
        waitUntil([&] { return !engine.cards().isEmpty() && engine.cards().first().phase == CardPhase::writing(); }));
    engine.setOn(false);
    // Emptied so that the new meeting doesn't post the old turns and get cards for them.
    heardTurns.clear();
    ASSERT_TRUE(switchedOn());
    hear(otherTurn(u8("n1"), u8("Shall we begin?")));
    ASSERT_TRUE(settled());
    ASSERT_EQ(engine.cards().size(), 1);
    EXPECT_EQ(engine.cards().first().trigger, u8("Shall we begin?"));
    // Text from the interrupted answer must not find its way into the new card, which has to be
    // filled by its own request through to the end.
    EXPECT_FALSE(engine.cards().first().answer.contains(u8("pilot")));
    EXPECT_EQ(engine.cards().first().phase, CardPhase::done());
}
