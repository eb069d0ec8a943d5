#include "Backend/Speech/SpeechProtocol.h"
#include "Features/Dictation/Cloud/SttRace.h"
#include "Backend/Speech/TurnLedger.h"
#include "Platform/Sim/FakeClock.h"
#include "Core/Async/Tasks.h"
#include "Support/RunTask.h"

#include <QtCore/QUrlQuery>

#include <gtest/gtest.h>

#include <climits>

using namespace Velto;
using namespace Velto::Cloud;

namespace {

const QUrl base(QStringLiteral("wss://speech.example.test"));

QList<std::pair<QString, QString>> items(const QUrl &url)
{
    QList<std::pair<QString, QString>> out;
    for (const auto &[k, v] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        out.append({k, v});
    return out;
}

TEST(SocketUrl, ItemsInOrderForEachProfile)
{
    struct Case {
        TurnProfile turns;
        QStringList languages, keyterms;
        QList<std::pair<QString, QString>> expected;
    };
    const auto head = [](const char *min, const char *max) {
        return QList<std::pair<QString, QString>>{{"speech_model", "universal-3-5-pro"},
                                                  {"sample_rate", "16000"},
                                                  {"encoding", "pcm_s16le"},
                                                  {"min_turn_silence", min},
                                                  {"max_turn_silence", max}};
    };
    const QList<Case> cases{
        {TurnProfile::Dictation, {}, {}, head("1000", "2000") << std::pair<QString, QString>{"token", "t&1 +"}},
        {TurnProfile::Conversation, {}, {}, head("400", "1100") << std::pair<QString, QString>{"token", "t&1 +"}},
        {TurnProfile::Dictation,
         {"en", "hi"},
         {"Velto", "a \"b\""},
         head("1000", "2000") << std::pair<QString, QString>{"language_codes", R"(["en","hi"])"}
                              << std::pair<QString, QString>{"keyterms_prompt", R"(["Velto","a \"b\""])"}
                              << std::pair<QString, QString>{"token", "t&1 +"}},
    };
    for (const Case &c : cases) {
        const QUrl url =
            socketUrl(base, QStringLiteral("t&1 +"), SpeechModel::Universal35Pro, c.keyterms, c.languages, c.turns);
        EXPECT_EQ(url.scheme(), "wss");
        EXPECT_EQ(url.host(), "speech.example.test");
        EXPECT_EQ(url.path(), "/v3/ws");
        EXPECT_EQ(items(url), c.expected);
        // A "+" in a value is sent encoded, never as a space.
        EXPECT_TRUE(url.toString(QUrl::FullyEncoded).endsWith("token=t%261%20%2B"));
    }
}

TEST(SocketUrl, KeytermBudget)
{
    const QString t50(50, u'k'), t51(51, u'k');
    EXPECT_EQ(keytermBudget(base, "t", SpeechModel::Universal35Pro, {"", t51, t50, "b"}, {}, TurnProfile::Dictation),
              (QStringList{t50, "b"}));

    QStringList many;
    for (int i = 0; i < 150; ++i)
        many << QStringLiteral("term%1").arg(i);
    const QStringList kept = keytermBudget(base, "t", SpeechModel::Universal35Pro, many, {}, TurnProfile::Dictation);
    EXPECT_EQ(kept, many.mid(0, 100));

    // Long terms: the URL must fit in 6,000 characters, dropping from the end.
    QStringList wide;
    for (int i = 0; i < 150; ++i)
        wide << QStringLiteral("%1%2").arg(QString(45, u'\u00e9')).arg(i, 3, 10, QChar(u'0'));
    const QStringList fit = keytermBudget(base, "t", SpeechModel::Universal35Pro, wide, {}, TurnProfile::Dictation);
    ASSERT_FALSE(fit.isEmpty());
    EXPECT_EQ(fit, wide.mid(0, fit.size()));
    const auto length = [](const QStringList &terms) {
        return socketUrl(base, "t", SpeechModel::Universal35Pro, terms, {}, TurnProfile::Dictation)
            .toString(QUrl::FullyEncoded)
            .size();
    };
    EXPECT_LE(length(fit), maxSocketUrlLength);
    EXPECT_GT(length(wide.mid(0, fit.size() + 1)), maxSocketUrlLength);

    // A token that alone busts the budget leaves no term at all.
    EXPECT_TRUE(keytermBudget(base, QString(7000, u'x'), SpeechModel::Universal35Pro, {"a"}, {}, TurnProfile::Dictation)
                    .isEmpty());
}

TEST(TurnMessage, Decoding)
{
    using W = CloudTurnMessage::Word;
    struct Case {
        const char *json;
        bool decodes;
        std::optional<W> firstWord;
    };
    const QList<Case> cases{
        {R"({"type":"Turn","turn_order":1,"words":[{"text":"a","end":20}]})", true, W{"a", 0, 20, false}},
        {R"({"type":"Turn","words":[{"text":"a","start":null,"word_is_final":true}]})", true, W{"a", 0, 0, true}},
        {R"({"words":[{"start":12.5,"end":12.4}]})", true, W{"", 13, 12, false}},
        {R"({"words":[{"start":-12.5,"end":"soon"}]})", true, W{"", -13, 0, false}},
        {R"({"type":"Turn","end_of_turn":"yes"})", false, {}},
        {R"({"words":[{"text":5}]})", false, {}},
        {R"({"turn_order":"1"})", false, {}},
        {R"({"turn_order":1.5})", false, {}},
        {R"({"words":{}})", false, {}},
        {R"({"type":7})", false, {}},
        {R"(["Begin"])", false, {}},
        {R"({"type":"Turn")", false, {}},
        {R"({"type":"Begin","extra":{"x":[1]}})", true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const auto m = CloudTurnMessage::decode(c.json);
        ASSERT_EQ(m.has_value(), c.decodes);
        if (c.firstWord) {
            ASSERT_TRUE(m->words && !m->words->isEmpty());
            EXPECT_EQ(m->words->first(), *c.firstWord);
        }
    }
    EXPECT_TRUE(CloudTurnMessage::decode(R"({"error":"bad"})")->isFailure());
    EXPECT_TRUE(CloudTurnMessage::decode(R"({"type":"Turn","error":"bad"})")->isFailure());
    EXPECT_FALSE(CloudTurnMessage::decode(R"({"type":"Turn","error":""})")->isFailure());
    EXPECT_EQ(forceEndpointMessage(), R"({"type":"ForceEndpoint"})");
    EXPECT_EQ(terminateMessage(), R"({"type":"Terminate"})");
}

CloudTurnMessage msg(const char *json)
{
    return *CloudTurnMessage::decode(json);
}

TEST(TurnLedgerTest, FoldsAndOrdersTurns)
{
    TurnLedger ledger;
    EXPECT_TRUE(ledger.ordered().isEmpty());
    EXPECT_EQ(ledger.text(), "");
    EXPECT_FALSE(ledger.hasUnformattedText());

    ledger.apply(msg(
        R"({"type":"Turn","turn_order":2,"transcript":" c \n  d ","words":[{"text":"c","start":1,"end":2,"word_is_final":true},{"text":"d","word_is_final":false}]})"));
    ledger.apply(msg(
        R"({"type":"Turn","turn_order":0,"transcript":"a","end_of_turn":true,"turn_is_formatted":false,"words":[{"text":"a","start":0,"end":5,"word_is_final":true}]})"));
    ledger.apply(msg(R"({"type":"Turn","turn_order":1,"transcript":"   "})"));
    EXPECT_EQ(ledger.text(), "a c d");
    ASSERT_EQ(ledger.ordered().size(), 2);
    EXPECT_EQ(ledger.ordered()[0].order, 0);
    EXPECT_TRUE(ledger.ordered()[0].committed); // the one model commits at the first end of turn
    EXPECT_FALSE(ledger.ordered()[0].formatted);
    EXPECT_EQ(ledger.words(), (QList<WordTiming>{{"a", 0, 5}, {"c", 1, 2}}));
    EXPECT_TRUE(ledger.hasUnformattedText());
    EXPECT_EQ(ledger.endsSeen(), 1);

    // A committed turn never changes, but its re-sent end still counts.
    const TurnLedger before = ledger;
    ledger.apply(msg(R"({"type":"Turn","turn_order":0,"transcript":"changed","end_of_turn":true})"));
    EXPECT_EQ(ledger.turns(), before.turns());

    // Words all not final empty the turn's words; the text still changes.
    ledger.apply(
        msg(R"({"type":"Turn","turn_order":2,"transcript":"c d e","words":[{"text":"e","word_is_final":false}]})"));
    EXPECT_EQ(ledger.text(), "a c d e");
    EXPECT_EQ(ledger.words(), (QList<WordTiming>{{"a", 0, 5}}));
    // No "words": the words stay; the formatted end commits.
    ledger.apply(
        msg(R"({"type":"Turn","turn_order":2,"transcript":"C d e.","end_of_turn":true,"turn_is_formatted":true})"));
    EXPECT_TRUE(ledger.turns().at(2).formatted);
    EXPECT_FALSE(ledger.hasUnformattedText());
    EXPECT_EQ(ledger.text(), "a C d e.");

    for (const char *ignored : {R"({"type":"Begin"})", R"({"type":"Termination"})", R"({"error":"x","turn_order":3})",
                                R"({"type":"Turn","transcript":"no order"})", R"({"type":"turn","turn_order":4})"}) {
        const TurnLedger same = ledger;
        ledger.apply(msg(ignored));
        EXPECT_EQ(ledger, same) << ignored;
    }
}

// The text keeps turn order however the turns arrive and commit, a late
// turn below the finished ones included.
TEST(TurnLedgerTest, TextKeepsTurnOrderWhateverArrivesLate)
{
    TurnLedger ledger;
    ledger.apply(msg(R"({"type":"Turn","turn_order":1,"transcript":"b","end_of_turn":true})"));
    EXPECT_EQ(ledger.text(), "b");
    ledger.apply(msg(R"({"type":"Turn","turn_order":3,"transcript":"d","end_of_turn":false})"));
    ledger.apply(msg(R"({"type":"Turn","turn_order":2,"transcript":"c","end_of_turn":true})"));
    EXPECT_EQ(ledger.text(), "b c d");
    ledger.apply(msg(R"({"type":"Turn","turn_order":0,"transcript":"a","end_of_turn":false})"));
    EXPECT_EQ(ledger.text(), "a b c d");
    ledger.apply(msg(R"({"type":"Turn","turn_order":0,"transcript":"A","end_of_turn":true})"));
    ledger.apply(msg(R"({"type":"Turn","turn_order":3,"transcript":"D","end_of_turn":true})"));
    EXPECT_EQ(ledger.text(), "A b c D");
    ledger.apply(msg(R"({"type":"Turn","turn_order":-1,"transcript":"z","end_of_turn":true})"));
    EXPECT_EQ(ledger.text(), "z A b c D");
}

TEST(TurnLedgerTest, Collapse)
{
    EXPECT_EQ(TurnLedger::collapse(QStringLiteral("  a\t\tb\u00a0c\u2028d\r\n ")), "a b c d");
    EXPECT_EQ(TurnLedger::collapse(QStringLiteral(" \n ")), "");
}

TEST(SttRaceTest, TriggerRawValues)
{
    const QStringList raws{"no_socket", "no_begin", "socket_failed", "lag", "slow_final", "recent_failure"};
    ASSERT_EQ(SttRace::allTriggers().size(), raws.size());
    for (int i = 0; i < raws.size(); ++i) {
        EXPECT_EQ(SttRace::rawValue(SttRace::allTriggers()[i]), raws[i]);
        EXPECT_EQ(SttRace::trigger(raws[i]), SttRace::allTriggers()[i]);
        EXPECT_EQ(SttRace::trigger(raws[i].toUpper()), std::nullopt);
    }
    EXPECT_EQ(SttRace::trigger(""), std::nullopt);
}

TEST(SessionAudioTest, CapAndWait)
{
    Platform::Sim::FakeClock clock;
    struct Case {
        QList<int> frames;
        qint64 kept;
        bool overflowed;
    };
    const int f = 3200;
    const QList<Case> cases{
        {{}, 0, false},
        {QList<int>(1200, f), 3'840'000, false},           // exactly 120 s
        {QList<int>(1200, f) << f << 10, 3'840'000, true}, // once over, even a short frame is dropped
        {QList<int>(1199, f) << 3300 << 100, 3'836'800, true},
    };
    for (const Case &c : cases) {
        SessionAudio audio(clock);
        auto state = std::make_shared<StreamState<QByteArray>>(INT_MAX);
        for (int size : c.frames)
            state->yield(QByteArray(size, 'a'));
        state->finish();
        Testing::runTask(audio.collect(Stream<QByteArray>(state)));
        EXPECT_EQ(audio.data().size(), c.kept);
        EXPECT_EQ(audio.overflowed(), c.overflowed);
        EXPECT_TRUE(audio.finished());
        EXPECT_TRUE(Testing::runTask(audio.waitFinished(0)));
    }

    // Still collecting: a zero budget answers at once, a budget answers
    // false when spent, and true as soon as the stream ends within it.
    SessionAudio audio(clock);
    auto state = std::make_shared<StreamState<QByteArray>>(INT_MAX);
    Velto::spawn(audio.collect(Stream<QByteArray>(state)));
    EXPECT_FALSE(Testing::runTask(audio.waitFinished(0)));
    bool answered = false, result = true;
    auto wait = [&]() -> QCoro::Task<> {
        result = co_await audio.waitFinished(100);
        answered = true;
    };
    Velto::spawn(wait());
    clock.advance(std::chrono::milliseconds(80));
    EXPECT_FALSE(answered);
    clock.advance(std::chrono::milliseconds(40));
    EXPECT_TRUE(answered);
    EXPECT_FALSE(result);

    answered = false;
    Velto::spawn(wait());
    state->finish();
    ASSERT_TRUE(Testing::waitUntil([&] { return audio.finished(); }));
    clock.advance(std::chrono::milliseconds(20));
    EXPECT_TRUE(answered);
    EXPECT_TRUE(result);
}

} // namespace
