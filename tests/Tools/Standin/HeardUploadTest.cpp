// An uploaded two-channel recording becomes a note with what was said:
// the stand-in keeps the audio, transcribes both channels with the app's
// on-device recogniser and writes the note's summary by its rules.

#include "Hearing.h"
#include "NotesService.h"
#include "RecordingTranscriber.h"
#include "Seed.h"
#include "Support/Spoken.h"
#include "StandinServer.h"
#include "UploadService.h"

#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include <gtest/gtest.h>

using namespace Velto;
using namespace Velto::Testing;
using namespace std::chrono_literals;

namespace {

class HeardUploadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        // Asked for first, so without a recogniser the test leaves before anything is seeded or
        // started.
        hearing = Standin::Hearing::installed(&why);
        if (!hearing)
            VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
        seeded = Standin::seed(server);
        // The same string is the bearer token that call() sends, so the two must change together.
        seeded.accounts->admit(QStringLiteral("standin_tests"));
        ASSERT_NE(server.start(), 0);
        seeded.uploads->readyAfterMs = 200;
        seeded.uploads->hearWith(hearing, dir.filePath("recordings"));
        // The notes service gets the folder the upload service was given above; with different
        // folders it would look for the audio in the wrong place.
        seeded.notesService->setRecordings(dir.filePath("recordings"));
    }

    /// A two-channel recording: `you` on the microphone's channel, `others`
    /// on the other, each starting at its offset in seconds.
    QString recording(const std::vector<float> &you, double youAt, const std::vector<float> &others, double othersAt)
    {
        // The later end of the two sides, plus 16000 samples for a second of silence. With 32000
        // samples at 0.5 s and 24000 at 3.5 s the ends are 40000 and 80000, so length is 96000 and
        // durationMs becomes 6000.
        const size_t length =
            size_t(std::max(youAt * 16000 + double(you.size()), othersAt * 16000 + double(others.size()))) + 16000;
        std::vector<float> left(length, 0.0f), right(length, 0.0f);
        std::copy(you.begin(), you.end(), left.begin() + qsizetype(youAt * 16000));
        std::copy(others.begin(), others.end(), right.begin() + qsizetype(othersAt * 16000));
        // The name is fixed, so a second recording in the same test would take the place of the
        // first.
        const QString path = dir.filePath("recording.m4a");
        {
            // The block ends the writer's life before the path is returned, so the file is no
            // longer being written when upload() reads it.
            auto writer = Platform::FfmpegAudioFiles().create(path, {16000, 2, 96000, false});
            for (size_t at = 0; at < length; at += 1024) {
                // One pointer per channel, the microphone's first. The last block may be short:
                // 96000 samples make 93 blocks of 1024 and one of 768.
                const float *planes[] = {left.data() + at, right.data() + at};
                EXPECT_TRUE(writer->write(planes, int(std::min<size_t>(1024, length - at))));
            }
        }
        durationMs = qint64(length / 16);
        return path;
    }

    // signedIn sets both the bearer header and the content type: JSON for the API, audio/mp4
    // without a bearer for the upload and playback URLs. The body is returned whatever the HTTP
    // status, so a caller that cares has to pass status.
    QByteArray call(const QByteArray &method, const QUrl &url, const QByteArray &body = {}, bool signedIn = true,
                    int *status = nullptr)
    {
        QNetworkRequest request(url);
        if (signedIn)
            request.setRawHeader("Authorization", "Bearer standin_tests");
        request.setHeader(QNetworkRequest::ContentTypeHeader, signedIn ? "application/json" : "audio/mp4");
        std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, method, body));
        EXPECT_TRUE(waitUntil([&] { return reply->isFinished(); }, 20s));
        if (status)
            *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return reply->readAll();
    }
    QJsonObject json(const QByteArray &method, const QString &path, const QJsonObject &body = {})
    {
        // A reply that isn't a JSON object parses to an empty one, so a failed request shows up as
        // missing values in the caller's checks.
        return QJsonDocument::fromJson(call(method, server.baseUrl().resolved(QUrl(path)),
                                            QJsonDocument(body).toJson(QJsonDocument::Compact)))
            .object();
    }

    /// Makes a note (each side on its own channel with `twoSided`), uploads
    /// `path` and marks it uploaded; waits until the note is done and
    /// answers its full note. `statuses`: each one seen.
    QJsonObject upload(const QString &path, QStringList *statuses, bool twoSided = true)
    {
        QJsonObject body{{"durationMs", durationMs}};
        // Only the announced layout changes with twoSided; the file from recording() has two
        // channels either way.
        if (twoSided)
            body.insert("audioLayout", "dual");
        const QJsonObject made = json("POST", "/v1/notes", body);
        id = made["note"]["id"].toString();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        // Kept so that a test can compare the played-back bytes with those sent.
        audio = file.readAll();
        int status = 0;
        call("PUT", QUrl(made["upload"]["url"].toString()), audio, false, &status);
        EXPECT_EQ(status, 200);
        // Comes after the PUT, so the audio is in place by the time the note is marked uploaded.
        call("POST", server.baseUrl().resolved(QUrl("/v1/notes/" + id + "/uploaded")), "{}");
        QJsonObject note;
        EXPECT_TRUE(waitUntil(
            [&] {
                note = json("GET", "/v1/notes/" + id)["note"].toObject();
                const QString s = note["status"].toString();
                // Only changes are noted: polls that see transcribing, transcribing, ready leave
                // two entries. A status that comes and goes between two polls is not seen.
                if (statuses->isEmpty() || statuses->last() != s)
                    *statuses << s;
                // Failure ends the wait too, so a failed note is reported at once and not after
                // the full 120 s.
                return s == "ready" || s == "failed";
            },
            120s))
            << statuses->join(',').toStdString();
        return note;
    }

    QTemporaryDir dir;
    std::shared_ptr<Standin::Hearing> hearing;
    Standin::StandinServer server;
    Standin::Seeded seeded;
    QNetworkAccessManager network;
    qint64 durationMs = 0;
    QString id;
    QByteArray audio;
};

TEST_F(HeardUploadTest, TheNoteHoldsWhatEachSideSaidInOrder)
{
    const std::vector<float> you = spoken("please send the report by friday");
    const std::vector<float> others = spoken("the budget meeting moved to tuesday");
    ASSERT_FALSE(you.empty()) << "espeak-ng is not installed";
    // The other side starts one second after You stops: 32000 samples from 0.5 s end at 2.5 s,
    // which gives 3.5. The sides never overlap, so the order of the turns is certain.
    const double othersAt = 0.5 + double(you.size()) / 16000 + 1.0;
    QStringList statuses;
    const QJsonObject note = upload(recording(you, 0.5, others, othersAt), &statuses);

    ASSERT_EQ(note["status"], "ready") << statuses.join(',').toStdString();
    EXPECT_TRUE(statuses.contains("transcribing")) << statuses.join(',').toStdString();
    const QJsonArray turns = note["transcriptJson"]["utterances"].toArray();
    ASSERT_EQ(turns.size(), 2) << QJsonDocument(note["transcriptJson"].toObject()).toJson().toStdString();
    EXPECT_EQ(turns[0]["speaker"], "You");
    EXPECT_TRUE(plainWords(turns[0]["text"].toString()).contains("send the report by friday"))
        << turns[0]["text"].toString().toStdString();
    // Starts are in milliseconds. The 400 either way leaves room for where the recogniser places
    // the beginning of speech.
    EXPECT_NEAR(turns[0]["start"].toDouble(), 500, 400);
    EXPECT_EQ(turns[1]["speaker"], Standin::RecordingTranscriber::othersLabel);
    EXPECT_TRUE(plainWords(turns[1]["text"].toString()).contains("budget meeting"))
        << turns[1]["text"].toString().toStdString();
    EXPECT_NEAR(turns[1]["start"].toDouble(), othersAt * 1000, 400);

    const QJsonArray items = note["actionItems"].toArray();
    ASSERT_EQ(items.size(), 1) << QJsonDocument(items).toJson().toStdString();
    EXPECT_TRUE(plainWords(items[0]["text"].toString()).startsWith("send the report by friday"));
    EXPECT_EQ(items[0]["assignee"], "Speaker A") << "asked of the other side";
    EXPECT_EQ(items[0]["status"], "open");
    EXPECT_FALSE(note["abstract"].toString().isEmpty());
    EXPECT_EQ(note["audioKey"], id + ".m4a");

    // The list says what the note says, and the audio plays back as sent.
    const QJsonArray list = json("GET", "/v1/notes")["items"].toArray();
    const auto listed = std::find_if(list.begin(), list.end(), [&](const QJsonValue &v) { return v["id"] == id; });
    ASSERT_NE(listed, list.end());
    EXPECT_EQ(listed->toObject()["openItemsCount"].toInteger(), 1);
    EXPECT_EQ(listed->toObject()["speakerCount"].toInteger(), 2);
    const QUrl signedUrl(json("GET", "/v1/notes/" + id + "/audio")["url"].toString());
    // Fetched without the bearer header, and compared byte for byte with the file that was
    // uploaded.
    EXPECT_EQ(call("GET", signedUrl, {}, false), audio);
}

TEST_F(HeardUploadTest, InARecordingUploadedAsOneTrackNobodyIsYou)
{
    const std::vector<float> you = spoken("please send the report by friday");
    ASSERT_FALSE(you.empty()) << "espeak-ng is not installed";
    QStringList statuses;
    // The speech is on the microphone's channel, which a two-sided note would label "You"; with
    // the layout left out, that label must not appear.
    const QJsonObject note = upload(recording(you, 0.5, quiet(1), 0), &statuses, false);
    ASSERT_EQ(note["status"], "ready") << statuses.join(',').toStdString();
    const QJsonArray turns = note["transcriptJson"]["utterances"].toArray();
    ASSERT_FALSE(turns.isEmpty());
    for (const QJsonValue &turn : turns)
        EXPECT_EQ(turn["speaker"], Standin::RecordingTranscriber::othersLabel)
            << "one track can't say whose words they are";
    EXPECT_FALSE(note["transcriptJson"]["text"].toString().contains("You:"));
}

TEST_F(HeardUploadTest, ARecordingWithNothingSaidFails)
{
    QStringList statuses;
    // Both channels are silent for their whole length, three seconds with the added tail. The file
    // itself is valid, so the failure has to come from the missing speech.
    const QJsonObject note = upload(recording(quiet(2), 0, quiet(2), 0), &statuses);
    EXPECT_EQ(note["status"], "failed");
    EXPECT_EQ(note["failureReason"], "no_speech");
    EXPECT_EQ(note["audioKey"], id + ".m4a") << "the recording still plays";
}

} // namespace
