// A recording begun while the saved session is still being restored at
// launch takes the account the restore ends with, whether it is still
// running or already saved by then; a restore that ends signed out leaves
// it naming nobody, as a folder from before accounts were kept.

#include "CaptureStoreFixture.h"

#include "Features/Capture/RecordingOwner.h"
#include "StandinServer.h"
#include "Support/SessionParts.h"

#include <QtCore/QJsonObject>

using namespace Velto;
using namespace Velto::Testing;
using Velto::Standin::Reply;

namespace {

const QString me = QStringLiteral("/v1/users/me");

struct OwnerCase {
    const char *name;
    /// The recording is stopped and saved before the restore ends.
    bool savedFirst;
    /// The restore's answer: Katherine's record, or the token refused.
    bool refused;
    friend void PrintTo(const OwnerCase &c, std::ostream *os) { *os << c.name; }
};

class RecordingOwnerTest : public StoreFixture, public ::testing::WithParamInterface<OwnerCase> {
protected:
    void SetUp() override
    {
        ASSERT_NE(server.start(), 0);
        parts.keychain.item = "tok";
        session = parts.make(server.baseUrl());
        CaptureStore::Deps d = deps();
        RecordingOwner::fill(d, session.get());
        store = std::make_unique<CaptureStore>(std::move(d));
        RecordingOwner::follow(*session, *store);
    }

    Standin::StandinServer server;
    /// With a clock of its own, so that the session's retry moves no
    /// recording watch.
    SessionParts parts;
    std::unique_ptr<SessionStore> session;
};

} // namespace

TEST_P(RecordingOwnerTest, ARecordingBegunWhileRestoringTakesTheRestoredAccount)
{
    const OwnerCase &c = GetParam();
    const RecordingAccount katherine = *signedIn;

    // The service is away at launch: the session stays restoring and checks
    // again on its clock.
    server.once("GET", me, Reply::json(QJsonObject{}, 503));
    runTask(session->restore());
    ASSERT_EQ(session->state(), SessionStore::State::Restoring);

    start();
    ASSERT_EQ(store->state(), CaptureStore::State::recording);
    ASSERT_TRUE(diskMeta());
    EXPECT_FALSE(diskMeta()->account) << "nobody is known to be signed in yet";
    if (c.savedFirst) {
        audio();
        store->tick(tick(1500));
        stop();
        ASSERT_EQ(saved, QStringList{id});
        // What the upload queue wrote meanwhile stays as it is.
        RecordingMeta waiting = *diskMeta();
        waiting.upload = QJsonObject{{QStringLiteral("state"), QStringLiteral("waiting")}};
        ASSERT_TRUE(RecordingFiles::writeMeta(waiting, folder()));
    }

    server.on("GET", me,
              c.refused ? Reply::json(QJsonObject{}, 401)
                        : Reply::json(QJsonObject{{QStringLiteral("id"), katherine.id},
                                                  {QStringLiteral("email"), katherine.email},
                                                  {QStringLiteral("name"), *katherine.name}}));
    ASSERT_TRUE(waitUntil([&] { return parts.clock.pendingSleeps() == 1; }));
    parts.clock.advance(SessionStore::kFirstRetry);
    ASSERT_TRUE(waitUntil([&] { return session->state() != SessionStore::State::Restoring; }));

    const std::optional<RecordingAccount> expected = c.refused ? std::nullopt : std::optional(katherine);
    ASSERT_TRUE(diskMeta());
    EXPECT_EQ(diskMeta()->account, expected);
    if (c.savedFirst) {
        EXPECT_EQ(diskMeta()->finalFile, QStringLiteral("recording.m4a"));
        EXPECT_TRUE(diskMeta()->upload) << "the queue's state was kept";
    } else {
        EXPECT_EQ(store->meta()->account, expected);
        audio();
        store->tick(tick(1500));
        stop();
        EXPECT_EQ(diskMeta()->account, expected) << "the stop keeps whose it is";
    }

    // Whoever is signed in later changes nothing of it.
    parts.keychain.item = "tok";
    server.on("GET", me,
              Reply::json(QJsonObject{{QStringLiteral("id"), QStringLiteral("usr_grace")},
                                      {QStringLiteral("email"), QStringLiteral("grace@example.com")}}));
    runTask(session->restore());
    ASSERT_EQ(session->state(), SessionStore::State::SignedIn);
    EXPECT_EQ(diskMeta()->account, expected);
}

INSTANTIATE_TEST_SUITE_P(Restores, RecordingOwnerTest,
                         ::testing::Values(OwnerCase{"RunningSignedIn", false, false},
                                           OwnerCase{"SavedSignedIn", true, false},
                                           OwnerCase{"RunningRefused", false, true},
                                           OwnerCase{"SavedRefused", true, true}),
                         [](const auto &info) { return std::string(info.param.name); });
