// Every dictation route once through the real API client to the stand-in,
// plus a missing token and a body the records refuse.

#include "Backend/APIClient.h"
#include "Backend/APIError.h"
#include "Backend/Endpoints.h"
#include "DictationService.h"
#include "Models/Dictation/DictationAccountRecords.h"
#include "Models/Dictation/DictationRecords.h"
#include "Platform/Http/QtHttpTransport.h"
#include "StandinServer.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>

using namespace Velto;
using Velto::Standin::Reply;
using Velto::Testing::runTask;

namespace {

// gtest builds a new fixture for each test, so recorded requests, words and sessions never carry
// over from one test to the next. Tests drive the routes through send() or failure(), and look at
// the other side through the server's recorded requests and the service's own state.
class DictationEndpoints : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Port 0 counts as a failed start. The fatal failure leaves SetUp before any route is
        // installed, and gtest then skips the test body.
        ASSERT_NE(server.start(), 0);
        // The token here has to match the default in client() and failure(), or the calls made
        // with that default would be refused.
        service = Standin::installDictation(server, Standin::bearerToken("tok"));
    }
    // Builds a new client for each call, so a test can change the token without affecting later
    // calls. It reads the server's base URL and so works only once SetUp has started the server.
    // The client gets a pointer to the fixture's transport, which has to outlive it.
    APIClient client(std::optional<QString> token = QStringLiteral("tok"))
    {
        return APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport, nullptr).withToken(token);
    }
    template <typename T>
    T send(Endpoint<T> endpoint)
    {
        // Runs the task to its end and returns the decoded record. An APIError comes out as an
        // exception and fails the test, so tests that expect one go through failure() instead.
        return runTask(client().send(std::move(endpoint)));
    }
    QJsonObject lastBody(const QByteArray &method, const QString &path)
    {
        // Looks at the newest matching request only. No match and a body that is not a JSON object
        // both give an empty object.
        const auto sent = server.requests(method, path);
        return sent.isEmpty() ? QJsonObject{} : QJsonDocument::fromJson(sent.last().body).object();
    }
    template <typename T>
    APIError::Kind failure(Endpoint<T> endpoint, std::optional<QString> token = QStringLiteral("tok"))
    {
        // Only APIError is turned into a kind; any other exception passes through and fails the
        // test.
        try {
            runTask(client(token).send(std::move(endpoint)));
        } catch (const APIError &e) {
            return e.kind();
        }
        // Reached only when the call succeeded. The recorded failure fails the test even if the
        // caller expected Server, so the value returned below merely satisfies the signature.
        ADD_FAILURE() << "no error";
        return APIError::Kind::Server;
    }

    // Members are destroyed in reverse order: the service handle first, then the transport, and
    // the server last.
    Standin::StandinServer server;
    Platform::QtHttpTransport transport;
    std::shared_ptr<Standin::DictationService> service;
};

} // namespace

TEST_F(DictationEndpoints, OperatorRoutesAnswerTheirRecords)
{
    const auto settings = send(Endpoints::dictationSettings<DictationSettingsResponse>());
    EXPECT_TRUE(settings.enabled);
    EXPECT_EQ(settings.retentionDays, 30);

    // Added before the token is fetched, because the token answer carries the dictionary's words
    // as keyterms. Only the term "Velto" shows up there, not its replacement.
    service->addWord(QStringLiteral("Velto"), QStringLiteral("VELTO"));
    const auto token = send(Endpoints::sttToken<SttToken>());
    EXPECT_FALSE(token.token.isEmpty());
    EXPECT_EQ(token.keyterms, QStringList{QStringLiteral("Velto")});
    EXPECT_EQ(lastBody("POST", QStringLiteral("/v1/operator/stt-token")), QJsonObject{});

    const auto heard = send(Endpoints::dictationTranscribe<TranscribeResponse>(
        TranscribeBody{QString::fromLatin1(QByteArray(64, '\1').toBase64()), {QStringLiteral("en")}, {}}));
    EXPECT_FALSE(heard.text.isEmpty());
    // The word added above stays out of this request: keyterms are what the caller passes, here
    // none.
    EXPECT_EQ(lastBody("POST", QStringLiteral("/v1/operator/dictation-transcribe"))
                  .value(QStringLiteral("keyterms"))
                  .toArray()
                  .size(),
              0);

    const auto polished = send(Endpoints::dictationPolish<PolishResponse>(PolishBody{QStringLiteral("hello there")}));
    EXPECT_EQ(polished.text, QStringLiteral("Hello there."));
    EXPECT_EQ(polished.reason, QStringLiteral("ok"));
}

TEST_F(DictationEndpoints, HistoryRoundTripsThroughTheService)
{
    DeviceRegisterBody device{QStringLiteral("0b1c2d3e-aaaa-bbbb-cccc-000000000001"), QStringLiteral("mac"),
                              QStringLiteral("box")};
    device.settings = {{QStringLiteral("key"), QStringLiteral("fn")}};
    const auto registered = send(Endpoints::registerDictationDevice<DeviceRegisterResponse>(device));
    EXPECT_EQ(registered.device.installId, device.installId);

    // The lines are placed relative to the real clock because the stats further down are asked for
    // the last days and for today.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    SessionBatchBody batch{QStringLiteral("install")};
    for (int i = 0; i < 3; ++i) {
        HistoryLine line{now - i * 1000, QStringLiteral("inserted"), QStringLiteral("key-%1").arg(i)};
        line.words = 4;
        line.text = QStringLiteral("words %1").arg(i);
        // The flag true lets the text travel with the item; with false it would be left out and
        // the text check below would fail.
        batch.items.append(SessionItem::from(line, true));
    }
    const auto stored = send(Endpoints::syncDictationSessions<SessionBatchResponse>(batch));
    EXPECT_EQ(stored.received, 3);
    EXPECT_EQ(stored.stored, 3);
    // The same client keys arrive again, so nothing new is stored. This is what lets a client
    // resend a batch whose answer it never saw.
    EXPECT_EQ(send(Endpoints::syncDictationSessions<SessionBatchResponse>(batch)).stored, 0) << "a resent batch";

    // The edit marker names its session by client key, not by the id the service gives out.
    send(Endpoints::syncDictationEdits(EditMarkersBody{{QStringLiteral("key-1")}}.toJson()));
    EXPECT_EQ(service->editedKeys(), QStringList{QStringLiteral("key-1")});

    auto sessions = send(Endpoints::dictationSessions<DictationSessions>(2));
    ASSERT_EQ(sessions.items.size(), 2);
    EXPECT_EQ(sessions.items[0].text, QStringLiteral("words 0")) << "newest first";
    // The id is the service's own, 36 characters like a UUID in text form, and not the client key
    // sent with the batch.
    EXPECT_EQ(sessions.items[0].id.size(), 36);
    // The bound is exclusive: asking for sessions before the newest one's start leaves it out and
    // returns the other two, fewer than the limit of 5.
    const auto older = send(Endpoints::dictationSessions<DictationSessions>(5, sessions.items[0].startedAt));
    EXPECT_EQ(older.items.size(), 2);
    EXPECT_EQ(server.requests("GET", QStringLiteral("/v1/dictation/sessions")).last().query.toString(),
              QStringLiteral("limit=5&before=%1").arg(sessions.items[0].startedAt));

    // Removes "words 0". Two sessions of four words stay, hence the totals of 2 and 8 below.
    send(Endpoints::deleteDictationSession(sessions.items[0].id));
    EXPECT_EQ(service->sessions().size(), 2);

    const auto week = send(Endpoints::dictationStats<DictationStats>(QStringLiteral("7d")));
    EXPECT_EQ(week.range, QStringLiteral("7d"));
    EXPECT_EQ(week.totals.sessions, 2);
    EXPECT_EQ(week.totals.words, 8);
    ASSERT_TRUE(week.streak);
    EXPECT_EQ(week.streak->current, 1);
    // Compares two ways to the same number instead of a fixed one: just after midnight UTC the
    // remaining sessions, one and two seconds old, can belong to the previous day.
    EXPECT_EQ(week.wordsToday(QDateTime::currentDateTime()),
              week.wordsByDay().value(DictationStats::isoDay(QDateTime::currentDateTime())));
    EXPECT_EQ(send(Endpoints::dictationStats<DictationStats>(QStringLiteral("year"))).range, QStringLiteral("year"));

    send(Endpoints::deleteAllDictationSessions());
    EXPECT_TRUE(service->sessions().isEmpty());
}

TEST_F(DictationEndpoints, DeleteSendsAnIdAsOneSegment)
{
    service->addSession(1000, QStringLiteral("inserted"), 1);
    // An id with a slash, a query or a fragment mark names one resource only.
    const QString odd = service->addSession(2000, QStringLiteral("inserted"), 1);
    // The service knows no such id, so the call fails, but the request still reaches the server
    // and its path can be checked.
    EXPECT_EQ(failure(Endpoints::deleteDictationSession(QStringLiteral("a/b?c#d"))), APIError::Kind::Server);
    const auto sent = server.requests();
    ASSERT_FALSE(sent.isEmpty());
    // The slash, question mark and hash arrive as %2F, %3F and %23. Left bare, the slash would
    // split the id into two segments, and the rest would turn into a query and a fragment.
    EXPECT_EQ(sent.last().rawPath, QStringLiteral("/v1/dictation/sessions/a%2Fb%3Fc%23d"));
    EXPECT_EQ(service->sessions().size(), 2);
    send(Endpoints::deleteDictationSession(odd));
    EXPECT_EQ(service->sessions().size(), 1);
    // These throw while the endpoint is built, before anything is sent. A ".." segment can be
    // resolved to the parent path, and an empty id would leave only the path in front of it.
    EXPECT_THROW(Endpoints::removeDictionaryTerm(QStringLiteral("..")), std::invalid_argument);
    EXPECT_THROW(Endpoints::deleteDictationSession(QString()), std::invalid_argument);
}

TEST_F(DictationEndpoints, DictionaryUsageAndLearning)
{
    const auto added =
        send(Endpoints::addDictionaryTerm<DictionaryTerm>(QStringLiteral("Lovelace"), QStringLiteral("Ada")));
    EXPECT_EQ(added.term, QStringLiteral("Lovelace"));
    EXPECT_EQ(added.starred, false);
    // The starred key is sent even when it is false.
    EXPECT_EQ(lastBody("POST", QStringLiteral("/v1/dictation/dictionary")),
              (QJsonObject{{QStringLiteral("term"), QStringLiteral("Lovelace")},
                           {QStringLiteral("replacement"), QStringLiteral("Ada")},
                           {QStringLiteral("starred"), false}}));
    // Duplicates are found without regard to case: "lovelace" collides with the stored "Lovelace".
    EXPECT_EQ(failure(Endpoints::addDictionaryTerm<DictionaryTerm>(QStringLiteral("lovelace"))), APIError::Kind::Server)
        << "a duplicate is 409";
    EXPECT_EQ(send(Endpoints::dictionary<DictionaryList>()).items.size(), 1);
    // Removal goes by the id from the answer, not by the term.
    send(Endpoints::removeDictionaryTerm(added.id));
    EXPECT_TRUE(send(Endpoints::dictionary<DictionaryList>()).items.isEmpty());

    // The list was just emptied, so this fills it exactly to maxWords and the next term is the
    // first one over the limit.
    for (int i = 0; i < Standin::DictationService::maxWords; ++i)
        service->addWord(QStringLiteral("w%1").arg(i));
    // Caught by hand because failure() returns only the kind, and here the status code itself
    // matters.
    try {
        runTask(client().send(Endpoints::addDictionaryTerm<DictionaryTerm>(QStringLiteral("one more"))));
        ADD_FAILURE() << "the 201st word was taken";
    } catch (const APIError &e) {
        EXPECT_EQ(httpStatus(e), 400);
    }

    send(Endpoints::reportDictionaryUsage(TermsBody{{QStringLiteral("w1")}}.toJson()));
    send(Endpoints::reportCommandUsage(TermsBody{{QStringLiteral("send")}}.toJson()));
    EXPECT_EQ(lastBody("POST", QStringLiteral("/v1/dictation/commands/usage"))
                  .value(QStringLiteral("terms"))
                  .toArray()
                  .first(),
              QStringLiteral("send"));

    // The rule returns a reason to reject an item, or nothing to accept it. Below, the item kept
    // as "the" is accepted with its hint "pair" as the action, and the one kept as "nope" is
    // rejected as "dismissed".
    service->setLearnRule([](const QJsonObject &item) -> std::optional<QString> {
        if (item.value(QStringLiteral("kept")).toString() == QLatin1String("nope"))
            return QStringLiteral("dismissed");
        return std::nullopt;
    });
    LearnBody learn{QStringLiteral("install"),
                    QStringLiteral("edit"),
                    {LearnItem{QStringLiteral("teh"), QStringLiteral("the"), {}, {}, QStringLiteral("pair")},
                     LearnItem{QStringLiteral("x"), QStringLiteral("nope"), {}, {}, QStringLiteral("word")}}};
    const auto learned = send(Endpoints::learnDictionaryTerms<LearnResponse>(learn));
    ASSERT_EQ(learned.accepted.size(), 1);
    EXPECT_EQ(learned.accepted[0].action, QStringLiteral("pair"));
    ASSERT_EQ(learned.rejected.size(), 1);
    EXPECT_EQ(learned.rejected[0].reason, QStringLiteral("dismissed"));
}

TEST_F(DictationEndpoints, EveryRouteWantsTheToken)
{
    EXPECT_EQ(failure(Endpoints::dictationSettings<DictationSettingsResponse>(), std::nullopt),
              APIError::Kind::Unauthorized);
    EXPECT_EQ(failure(Endpoints::dictionary<DictionaryList>(), QStringLiteral("stale")), APIError::Kind::Unauthorized);
    EXPECT_EQ(failure(Endpoints::deleteDictationSession(QStringLiteral("x")), std::nullopt),
              APIError::Kind::Unauthorized);
    // No recorded request carried the accepted token, so the refusals above answer the tokens
    // given there and not the fixture's default.
    for (const auto &r : server.requests())
        EXPECT_NE(r.header("Authorization"), QByteArray("Bearer tok"));
}

TEST_F(DictationEndpoints, ScriptedAnswersComeFirst)
{
    // A bad body: one element of the wrong shape fails the whole answer.
    server.once("GET", QStringLiteral("/v1/dictation/dictionary"),
                Reply::raw(200, R"({"items":[{"id":"1","term":"a"},{"id":2,"term":"b"}]})"));
    // The second item's id is the number 2 where text is expected. The valid first item is not
    // handed out on its own.
    EXPECT_EQ(failure(Endpoints::dictionary<DictionaryList>()), APIError::Kind::Decoding);
    // A scripted answer serves one request. A silent second try would reach the service and
    // succeed, so the error also shows that the client gives up after the 503.
    server.once("GET", QStringLiteral("/v1/dictation/stats"), Reply::raw(503, R"({"detail":"busy"})"));
    EXPECT_EQ(failure(Endpoints::dictationStats<DictationStats>(QStringLiteral("7d"))), APIError::Kind::Server);
    // The answer is held back for 50 ms, so the call has to wait for it; the text "late" tells it
    // apart from the service's own reply.
    Reply slow = Reply::json(QJsonObject{{QStringLiteral("text"), QStringLiteral("late")}});
    slow.delayMs = 50;
    server.once("POST", QStringLiteral("/v1/operator/dictation-polish"), slow);
    EXPECT_EQ(send(Endpoints::dictationPolish<PolishResponse>(PolishBody{QStringLiteral("x")})).text,
              QStringLiteral("late"));
    // Afterwards the service answers again.
    EXPECT_TRUE(send(Endpoints::dictionary<DictionaryList>()).items.isEmpty());
}
