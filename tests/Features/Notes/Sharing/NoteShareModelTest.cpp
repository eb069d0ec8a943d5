/*
 * Tests the share model and the endpoint paths against a test sharing service: loading, making,
 * changing and revoking links, inviting and removing people, and how failures are worded. The
 * model's operations are coroutines. runTask runs one to its end and gives its result, while spawn
 * only starts one, so that the test can look at the model midway and then wait with waitUntil. A
 * fault set through sharing->fail meets the next request to that route and is then spent; one with
 * only a delay still succeeds. requests() gives what was sent, so tests can also show that a
 * dropped call sent nothing.
 */
#include "SharingFixture.h"

#include "Backend/Endpoints.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

using namespace Velto;
using namespace Velto::Testing;

namespace {
const QString kLoadFailed = QStringLiteral("Could not load who this note is shared with. Check your connection.");

// Runs an invitation to its end, its answer unread.
QCoro::Task<> invited(QCoro::Task<bool> invitation)
{
    // The task is a parameter, so this coroutine's frame owns it until the answer is in. The
    // wrapper also turns Task<bool> into the Task<> the tests spawn.
    co_await std::move(invitation);
}

QStringList ids(const QList<NoteGrant> &people)
{
    // Keeps the order, so a comparison checks the sequence as well as the members.
    QStringList out;
    for (const NoteGrant &g : people)
        out << g.id;
    return out;
}
} // namespace

TEST_F(SharingTest, LoadSendsBothRequestsBeforeEitherAnswers)
{
    seed();
    // Both answers are held back to leave time to see the model with its requests out and nothing
    // loaded.
    sharing->fail(Route::links, {.delayMs = 400});
    sharing->fail(Route::grants, {.delayMs = 400});
    auto model = makeModel();
    bool done = false;
    // Model and flag are parameters, not captures: the lambda is a temporary that dies after this
    // statement, while parameters live in the coroutine's frame. `done` is held by reference, so
    // the test must wait for it before returning.
    spawn([](std::shared_ptr<NoteShareModel> m, bool &flag) -> QCoro::Task<> {
        co_await m->load();
        flag = true;
    }(model, done));
    ASSERT_TRUE(waitUntil([&] { return requests("GET").size() == 2; }));
    EXPECT_FALSE(done);
    EXPECT_FALSE(model->loaded());
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(model->loaded());
    EXPECT_EQ(model->links().size(), 4);
    EXPECT_EQ(ids(model->people()), (QStringList{"grant_grace", "grant/../odd", "grant_herschel"}));
    // The note id went out as one segment.
    EXPECT_EQ(requests("GET").at(0).rawPath, "/v1/notes/note%201%2Fa/shares");
    ASSERT_TRUE(model->live());
    EXPECT_EQ(model->live()->token, "shr_live_team");
    EXPECT_FALSE(model->audioOn()); // the live link says nothing of audio
    EXPECT_FALSE(model->error());
}

TEST_F(SharingTest, OnlyAFirstLoadThatGetsNothingSaysSo)
{
    seed();
    auto model = makeModel();
    // The two requests fail in different ways, and the service's own sentence is not used: a first
    // load without any answer has one fixed message.
    sharing->fail(Route::links, {.status = 500, .message = QStringLiteral("Sharing is down for a moment.")});
    sharing->fail(Route::grants, {.cut = true});
    runTask(model->load());
    // Loaded means the attempt is over, not that it succeeded.
    EXPECT_TRUE(model->loaded());
    EXPECT_EQ(model->error(), kLoadFailed);
    EXPECT_TRUE(model->links().isEmpty());

    // A partial failure updates the list that answered and says nothing.
    model->setError(std::nullopt);
    sharing->fail(Route::grants, {.status = 503});
    runTask(model->load());
    EXPECT_EQ(model->links().size(), 4);
    EXPECT_TRUE(model->people().isEmpty());
    EXPECT_FALSE(model->error());

    // A later load in which both fail keeps both lists and is quiet.
    runTask(model->load());
    sharing->fail(Route::links, {.status = 404});
    sharing->fail(Route::grants, {.status = 401});
    runTask(model->load());
    EXPECT_EQ(model->links().size(), 4);
    EXPECT_EQ(model->people().size(), 3);
    EXPECT_FALSE(model->error());
}

TEST_F(SharingTest, TurningOnUsesTheStagedAudioAndGivesTheAddress)
{
    auto model = makeModel();
    // Nothing is seeded, so the note has no link after loading.
    runTask(model->load());
    EXPECT_FALSE(model->live());

    // Without a link the audio choice is only staged.
    runTask(model->setAudio(true));
    EXPECT_TRUE(model->stagedAudio());
    EXPECT_TRUE(model->audioOn());
    EXPECT_TRUE(requests("POST").isEmpty());

    // A second turn-on while the first runs is dropped.
    sharing->fail(Route::mint, {.delayMs = 200});
    std::optional<QUrl> first;
    // Starts with a value, so an empty result below must have come from turnOn().
    std::optional<QUrl> second = QUrl(QStringLiteral("unset"));
    bool firstDone = false;
    spawn([](std::shared_ptr<NoteShareModel> m, std::optional<QUrl> &out, bool &flag) -> QCoro::Task<> {
        out = co_await m->turnOn();
        flag = true;
    }(model, first, firstDone));
    // The operation runs up to its first wait inside spawn, so working() is already true here and
    // the next call is turned away.
    EXPECT_TRUE(model->working());
    second = runTask(model->turnOn());
    EXPECT_FALSE(second);
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    EXPECT_FALSE(model->working());

    const auto posts = requests("POST");
    ASSERT_EQ(posts.size(), 1);
    // The staged choice travels with the request that makes the link.
    EXPECT_EQ(QJsonDocument::fromJson(posts.at(0).body).object(), (QJsonObject{{"includeAudio", true}}));
    ASSERT_TRUE(first);
    ASSERT_TRUE(model->live()); // reloaded before it returned
    EXPECT_EQ(first->toString(), "https://app.velto.test/base/share/" + model->live()->token);
    EXPECT_TRUE(model->audioOn());
}

TEST_F(SharingTest, TurningOffRevokesOnlyTheFirstLiveLink)
{
    seed();
    auto model = makeModel();
    runTask(model->load());
    runTask(model->turnOff());
    ASSERT_EQ(requests("DELETE").size(), 1);
    EXPECT_EQ(requests("DELETE").at(0).rawPath, "/v1/share/shr_live_team");
    // The second live link is live now, and carries the audio.
    ASSERT_TRUE(model->live());
    // The model picks the first live link among those left, so revoking one can bring up the next.
    EXPECT_EQ(model->live()->token, "shr_live_board");
    EXPECT_TRUE(model->audioOn());

    runTask(model->turnOff());
    // The seed has four links but only two were live; the other two do not move up.
    EXPECT_FALSE(model->live());
    // Nothing live: nothing is sent.
    runTask(model->turnOff());
    EXPECT_EQ(requests("DELETE").size(), 2);
}

TEST_F(SharingTest, ALinkThatExpiresStopsBeingLiveAtTheNextRead)
{
    // The expiry is in milliseconds since the epoch, 60 s ahead on the test clock.
    sharing->addLink(kNote, {{"token", "soon"}, {"expiresAt", clock.now().addSecs(60).toMSecsSinceEpoch()}});
    auto model = makeModel();
    runTask(model->load());
    EXPECT_TRUE(model->live());
    // Exactly at its expiry the link no longer counts. No reload is needed, because live() checks
    // the clock each time it is read.
    clock.advance(std::chrono::seconds(60));
    EXPECT_FALSE(model->live());
}

TEST_F(SharingTest, TheAudioSwitchChangesTheLiveLinkAndIsGuarded)
{
    seed();
    auto model = makeModel();
    runTask(model->load());
    // With a live link the choice goes to the service at once and nothing is staged.
    runTask(model->setAudio(true));
    EXPECT_TRUE(model->audioOn());
    EXPECT_FALSE(model->stagedAudio());
    EXPECT_EQ(QJsonDocument::fromJson(requests("POST").at(0).body).object(), (QJsonObject{{"includeAudio", true}}));

    // While a link request runs, a change is dropped.
    sharing->fail(Route::revokeLink, {.delayMs = 200});
    spawn(model->turnOff());
    runTask(model->setAudio(false));
    EXPECT_EQ(requests("POST").size(), 1);
    // Lets the spawned turn-off finish before the test ends.
    ASSERT_TRUE(waitUntil([&] { return !model->working(); }));
}

TEST_F(SharingTest, InvitationsSayWhatTheServiceStored)
{
    seed();
    auto model = makeModel();
    runTask(model->load());
    // Typed with capitals and sent that way; the lower case in the notice comes from the service's
    // answer.
    EXPECT_TRUE(runTask(model->invite(QStringLiteral("Hypatia@Example.org"))));
    EXPECT_EQ(model->notice(), "Shared with hypatia@example.org");
    EXPECT_EQ(model->people().size(), 4); // the people were read again
    const auto post = requests("POST").at(0);
    EXPECT_EQ(post.rawPath, "/v1/notes/note%201%2Fa/grants");
    EXPECT_EQ(post.body, R"({"email":"Hypatia@Example.org","role":"viewer"})");

    // Someone who already has access is a success with other words, not an error.
    EXPECT_TRUE(runTask(model->invite(QStringLiteral("grace@example.com"))));
    EXPECT_EQ(model->notice(), "grace@example.com already has access");

    // One invitation at a time.
    sharing->fail(Route::grant, {.delayMs = 200});
    spawn(invited(model->invite(QStringLiteral("a@b.co"))));
    EXPECT_TRUE(model->sending());
    EXPECT_FALSE(runTask(model->invite(QStringLiteral("c@d.co"))));
    ASSERT_TRUE(waitUntil([&] { return !model->sending(); }));
    EXPECT_EQ(requests("POST").size(), 3);
}

// One failing answer and the words the model should show for it; `name` only labels a failed
// check.
struct FailureCase {
    const char *name;
    Standin::SharingService::Fault fault;
    const char *words;
};

TEST_F(SharingTest, EachFailureIsWordedThroughTheClient)
{
    seed();
    auto model = makeModel();
    runTask(model->load());
    // A sentence from the service is shown as it is, while a one-word code or a bare 500 gives the
    // operation's fallback. 401, 404 and a cut connection have words of their own. "cut" must stay
    // last, because its error is expected again after the loop.
    const QList<FailureCase> cases{
        {"sentence",
         {.status = 422, .message = QStringLiteral("That domain can't receive shared notes.")},
         "That domain can't receive shared notes."},
        {"one_word_code", {.status = 409, .message = QStringLiteral("grant_conflict")}, "Couldn't share this note"},
        {"bare_status", {.status = 500}, "Couldn't share this note"},
        {"bare_404", {.status = 404}, "This needs a newer Velto server. Try again after the next update."},
        {"unauthorized", {.status = 401}, "Your session has ended. Sign in again."},
        {"cut", {.cut = true}, "Can't reach Velto. Check your connection."},
    };
    for (const FailureCase &c : cases) {
        sharing->fail(Route::grant, c.fault);
        EXPECT_FALSE(runTask(model->invite(QStringLiteral("x@y.co")))) << c.name;
        EXPECT_EQ(model->error(), QString::fromUtf8(c.words)) << c.name;
        // A failed invitation must free the flag, or the next one would be refused without sending
        // anything.
        EXPECT_FALSE(model->sending()) << c.name;
    }
    // A success later leaves the earlier error in place. (The cut answer's
    // grant did land on the service: the answer alone was lost.)
    EXPECT_TRUE(runTask(model->invite(QStringLiteral("z@y.co"))));
    EXPECT_EQ(model->notice(), "Shared with z@y.co");
    EXPECT_EQ(model->error(), "Can't reach Velto. Check your connection.");

    // Each operation has its own fallback.
    sharing->fail(Route::mint, {.status = 500});
    auto other = makeModel(QStringLiteral("other"));
    EXPECT_FALSE(runTask(other->turnOn()));
    EXPECT_EQ(other->error(), "Couldn't create link");
    // "nope" is a single word, so it gives way to the fallback like the code above.
    sharing->fail(Route::revokeGrant, {.status = 500, .message = QStringLiteral("nope")});
    runTask(model->remove(model->people().at(0)));
    EXPECT_EQ(model->error(), "Couldn't remove access");
    sharing->fail(Route::revokeLink, {.status = 500});
    // The failed revoke leaves the link live. The audio change below needs that: without a live
    // link it would only be staged and could not fail.
    runTask(model->turnOff());
    EXPECT_EQ(model->error(), "Couldn't revoke link");
    // The same route as turnOn() but other words: the fallback belongs to the operation, not to
    // the route.
    sharing->fail(Route::mint, {.status = 502});
    runTask(model->setAudio(true));
    EXPECT_EQ(model->error(), "Couldn't change the link");
    EXPECT_FALSE(model->working());
}

TEST_F(SharingTest, RemovingKeepsTheOthersInOrder)
{
    seed();
    auto model = makeModel();
    runTask(model->load());
    // A copy, since the model's list changes while the removal runs. The middle person is taken so
    // that a change in the order of the others would show.
    const NoteGrant odd = model->people().at(1);
    ASSERT_EQ(odd.id, "grant/../odd");

    sharing->fail(Route::revokeGrant, {.delayMs = 200});
    spawn(model->remove(odd));
    // The id is marked as soon as the removal starts, before the service has answered.
    EXPECT_TRUE(model->removing().contains(odd.id));
    ASSERT_TRUE(waitUntil([&] { return model->removing().isEmpty(); }));
    EXPECT_EQ(ids(model->people()), (QStringList{"grant_grace", "grant_herschel"}));
    EXPECT_EQ(model->notice(), "Access removed");
    // The id stayed one segment, "/" and ".." included.
    EXPECT_EQ(requests("DELETE").at(0).rawPath, "/v1/notes/note%201%2Fa/grants/grant%2F..%2Fodd");
    EXPECT_EQ(sharing->grants(kNote).size(), 2);

    // A failed removal keeps the person and frees the id.
    sharing->fail(Route::revokeGrant, {.status = 500});
    runTask(model->remove(model->people().at(0)));
    EXPECT_EQ(model->people().size(), 2);
    EXPECT_TRUE(model->removing().isEmpty());
    EXPECT_EQ(model->error(), "Couldn't remove access");
}

TEST_F(SharingTest, WorkKeepsTheModelAliveAfterItsOwnerLetsGo)
{
    seed();
    auto model = makeModel();
    runTask(model->load());
    std::weak_ptr<NoteShareModel> weak = model;
    sharing->fail(Route::grant, {.delayMs = 150});
    spawn(invited(model->invite(QStringLiteral("late@example.org"))));
    // The running invitation is now the model's only owner; the model goes when that work ends.
    model.reset();
    EXPECT_FALSE(weak.expired());
    ASSERT_TRUE(waitUntil([&] { return weak.expired(); }));
    // Three seeded grants and the late one, so the invitation was carried out in full.
    EXPECT_EQ(sharing->grants(kNote).size(), 4);
}

TEST(ShareEndpoints, IdsAndTokensAreOneSegmentEach)
{
    // Unescaped, "?" would start a query and "#" a fragment, and the token would be cut short.
    EXPECT_EQ(Endpoints::revokeShare(QStringLiteral("a/b?c#d")).path, "/v1/share/a%2Fb%3Fc%23d");
    EXPECT_EQ(Endpoints::revokeGrant(QStringLiteral("n/1"), QStringLiteral("g 2")).path,
              "/v1/notes/n%2F1/grants/g%202");
    // A segment that is just ".." has nothing to escape and would mean the parent path, so it is
    // refused with an exception.
    EXPECT_THROW(Endpoints::revokeGrant(QStringLiteral("n"), QStringLiteral("..")), std::invalid_argument);
    EXPECT_EQ(Endpoints::noteShares<ShareLinks>(QStringLiteral("n?x")).path, "/v1/notes/n%3Fx/shares");
    EXPECT_EQ(Endpoints::noteGrants<NoteGrants>(QStringLiteral("n")).path, "/v1/notes/n/grants");
}

TEST_F(SharingTest, TheLinkAddressKeepsTheTokenOneSegment)
{
    auto model = makeModel();
    EXPECT_EQ(model->address(QStringLiteral("abc")).toString(), "https://app.velto.test/base/share/abc");
    // FullyEncoded shows the escapes as they go out. The ".." is harmless here because the escaped
    // slashes keep it inside a longer segment.
    EXPECT_EQ(model->address(QStringLiteral("a/../b?c")).toString(QUrl::FullyEncoded),
              "https://app.velto.test/base/share/a%2F..%2Fb%3Fc");
    // Here a bare ".." gives an invalid address instead of the exception the endpoint throws, so
    // the result has to be checked with isValid().
    EXPECT_FALSE(model->address(QStringLiteral("..")).isValid());
}
