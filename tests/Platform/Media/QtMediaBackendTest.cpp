#include "Features/Notes/AudioPlayer.h"
#include "Features/Notes/NotesStore.h"
#include "NotesBook.h"
#include "NotesService.h"
#include "Platform/Audio/PulseTestServer.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Media/MediaBackend.h"
#include "StandinServer.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtTest/QSignalSpy>

using namespace Velto;
using namespace std::chrono_literals;
using Velto::Testing::runTask;
using Velto::Testing::waitUntil;

namespace {
constexpr const char *kOwner = "u1";

// The server, the book and the service are shared by the helpers and the tests. The sound server
// is started only by the tests that play.
class RealPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Chosen before a test makes its player, so that the player's backends are created with
        // it.
        preferGStreamerMedia();
        ASSERT_NE(server.start(), 0);
        // The token `t` belongs to `kOwner`, and `api` sends the same token; if the two differed,
        // the seeded note would not be found.
        service = Standin::installNotes(server, book, Standin::bearerOwner("t", kOwner));
        const QJsonObject item{
            {"id", "rec"}, {"title", "Seeded"}, {"status", "ready"}, {"createdAt", qint64(1700000000000)}};
        book->put(kOwner, item, Standin::NotesService::detailFor(item));
    }
    APIClient api()
    {
        return APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport,
                         []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
    }
    // Makes a fresh request on each call, so the address follows the audio lifetime set at that
    // moment. A failed request gives an empty, invalid URL.
    QUrl signedAddress()
    {
        NotesStore store(api());
        const auto url = runTask(store.audioURL("rec"));
        return url.value_or(QUrl());
    }

    Testing::PulseTestServer pulse;
    Standin::StandinServer server;
    // `api` hands out clients that keep a pointer to this, so it has to outlive them.
    Platform::QtHttpTransport transport;
    std::shared_ptr<Standin::NotesBook> book = std::make_shared<Standin::NotesBook>();
    std::shared_ptr<Standin::NotesService> service;
};

// The caller owns the reply and has to delete it before `net`, which is also its parent; the tests
// do so by declaring `net` first. An empty `range` asks for the whole file.
QNetworkReply *fetch(QNetworkAccessManager &net, const QUrl &url, const QByteArray &range = {})
{
    QNetworkRequest request(url);
    if (!range.isEmpty())
        request.setRawHeader("Range", range);
    QNetworkReply *reply = net.get(request);
    waitUntil([reply] { return reply->isFinished(); });
    return reply;
}
} // namespace

TEST_F(RealPlaybackTest, SignedAddressesServeRangesAndRefuseForgeriesAndExpiry)
{
    const QUrl url = signedAddress();
    ASSERT_TRUE(url.isValid());
    QNetworkAccessManager net;
    const QByteArray whole = Standin::NotesService::recording();
    // Makes sure that the range asked for below lies inside the recording and is not the whole of
    // it.
    ASSERT_GT(whole.size(), 1000);

    std::unique_ptr<QNetworkReply> all(fetch(net, url));
    EXPECT_EQ(all->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_EQ(all->readAll(), whole);

    // Both ends of an HTTP byte range count, so 100-199 is 100 bytes, the same as `mid(100, 100)`.
    std::unique_ptr<QNetworkReply> part(fetch(net, url, "bytes=100-199"));
    EXPECT_EQ(part->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 206);
    EXPECT_EQ(part->rawHeader("Content-Range"), "bytes 100-199/" + QByteArray::number(whole.size()));
    EXPECT_EQ(part->readAll(), whole.mid(100, 100));

    QUrl forged = url;
    // Puts one extra digit in front of the signature and leaves the rest of the address as it was,
    // so only the signature can be the cause of the refusal.
    forged.setQuery(url.query().replace(QStringLiteral("signature="), QStringLiteral("signature=0")));
    std::unique_ptr<QNetworkReply> refused(fetch(net, forged));
    EXPECT_EQ(refused->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 403);

    // A negative lifetime gives an address that has already run out when it is issued, so the test
    // need not wait.
    service->setAudioLifetime(-1);
    std::unique_ptr<QNetworkReply> expired(fetch(net, signedAddress()));
    EXPECT_EQ(expired->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 403);
}

TEST_F(RealPlaybackTest, PlaysTheSeededRecordingThroughTheSoundServer)
{
    if (const QString why = pulse.start(); !why.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
    AudioPlayer player(qtMediaBackends());
    QSignalSpy failures(&player, &AudioPlayer::playbackFailed);

    // Starts at 1000 ms with a length hint of 2500 ms. The recording lasts about 3000 ms, so the
    // hint is wrong on purpose and a changed duration shows that the file has loaded.
    player.play("rec", "Seeded", signedAddress(), 1000, 2500);
    ASSERT_TRUE(waitUntil([&] { return player.durationMs() != 2500 || !failures.isEmpty(); }));
    ASSERT_TRUE(failures.isEmpty()) << failures.first().at(1).toString().toStdString();
    EXPECT_NEAR(player.durationMs(), 3000, 60) << "the real length replaces the hint";
    // A position past 1000 shows that the sound moves on from the start point and has not just
    // been set to it.
    ASSERT_TRUE(waitUntil([&] { return player.playing() && player.positionMs() > 1000; }));
    EXPECT_LT(player.positionMs(), 1700) << "the seek asked before loading held";

    player.togglePlay();
    EXPECT_FALSE(player.playing());
    // Seeks while paused, so the position has to settle near 400 without playback carrying it
    // there.
    player.seek(400);
    ASSERT_TRUE(waitUntil([&] { return std::abs(player.positionMs() - 400) <= 50; }));
    // Kept for the next start: setting a speed must not set a paused player going.
    player.setRate(1.5f);
    EXPECT_FALSE(player.playing()) << "a speed while paused is only kept";
    player.togglePlay();
    ASSERT_TRUE(waitUntil([&] { return player.playing(); }));

    // Run to the end: it stops there and holds the end. The wait is for the
    // end itself: on a busy machine the pipeline may report a moment of
    // pause while it starts again after the seek.
    ASSERT_TRUE(waitUntil(
        [&] { return !player.playing() && player.positionMs() >= player.durationMs() - AudioPlayer::restartMarginMs; },
        30s))
        << "at " << player.positionMs() << " of " << player.durationMs() << " ms";
    // The player is within `restartMarginMs` of the end, so this toggle has to go back to the
    // start instead of ending again at once.
    player.togglePlay();
    ASSERT_TRUE(waitUntil([&] { return player.playing(); }));
    EXPECT_LT(player.positionMs(), 800) << "going on from the end starts again";
    EXPECT_TRUE(failures.isEmpty());
    player.close();
}

TEST_F(RealPlaybackTest, PlaysARecordingKeptOnThisComputerFromItsFile)
{
    if (const QString why = pulse.start(); !why.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
    // The recording as the recordings folder keeps it.
    QNetworkAccessManager net;
    // Fetches the audio over HTTP once; from here on the test plays only the copy on disk.
    std::unique_ptr<QNetworkReply> reply(fetch(net, signedAddress()));
    const QByteArray audio = reply->readAll();
    ASSERT_FALSE(audio.isEmpty());
    QTemporaryDir dir;
    const QString folder = dir.filePath("Recordings");
    ASSERT_TRUE(QDir().mkpath(folder + "/r1"));
    QFile file(folder + "/r1/recording.m4a");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(audio);
    file.close();

    AudioPlayer player(qtMediaBackends());
    // Set before `play`, so the player knows the recordings folder when the file address arrives.
    player.setLocalFolder(folder);
    QSignalSpy failures(&player, &AudioPlayer::playbackFailed);
    player.play("rec", "Seeded", QUrl::fromLocalFile(file.fileName()), 0, 2500);
    // Waits for the position to pass 300 ms, since a player that only reports playing might not
    // have moved yet.
    ASSERT_TRUE(waitUntil([&] { return (player.playing() && player.positionMs() > 300) || !failures.isEmpty(); }, 20s));
    ASSERT_TRUE(failures.isEmpty()) << failures.first().at(1).toString().toStdString();
    EXPECT_NEAR(player.durationMs(), 3000, 60);
    player.close();
}

TEST_F(RealPlaybackTest, AnExpiredAddressFails)
{
    if (const QString why = pulse.start(); !why.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
    // Has to come before `signedAddress` below: the lifetime goes into the address when it is
    // issued.
    service->setAudioLifetime(-1);
    AudioPlayer player(qtMediaBackends());
    QSignalSpy failures(&player, &AudioPlayer::playbackFailed);
    player.play("rec", "Seeded", signedAddress(), 0);
    ASSERT_TRUE(waitUntil([&] { return !failures.isEmpty(); }));
    EXPECT_FALSE(player.playing());
}
