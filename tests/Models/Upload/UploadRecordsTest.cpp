/*
 * Checks the upload state as it is stored in and restored from JSON, and the bodies and answers
 * exchanged when a note is created and its upload address is handed out. The two kinds of record
 * treat bad input in opposite ways. Restoring an upload state doesn't fail: a field that is
 * unknown, of the wrong type or out of range keeps its default while the others are still read.
 * The answers are decoded strictly, and a missing or mistyped required key throws.
 */
#include "Models/Upload/UploadRecords.h"

#include "Core/Json/JsonDecode.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>

using namespace Velto;
using State = UploadInfo::State;
using Wait = UploadInfo::Wait;

namespace {
// Text that isn't valid JSON gives an empty object here, not an error, so a typo in a case's text
// reads like "{}".
QJsonObject uploadObject(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

QDateTime utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// Starts from a default record, so a case names just the fields that should differ and relies on
// the defaults for the rest.
UploadInfo with(std::function<void(UploadInfo &)> change)
{
    UploadInfo info;
    change(info);
    return info;
}
} // namespace

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct ReadingCase {
    const char *name;
    const char *json;
    UploadInfo expected;
};

class UploadInfoReading : public ::testing::TestWithParam<ReadingCase> {};

// Whole records are compared, so a case also checks that a bad field didn't disturb its
// neighbours.
TEST_P(UploadInfoReading, EachFieldFallsBackOnItsOwn)
{
    EXPECT_EQ(UploadInfo::fromJson(uploadObject(GetParam().json)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UploadInfoReading,
    ::testing::Values(
        ReadingCase{"empty", "{}", UploadInfo{}},
        ReadingCase{"onlyStateAndAttempts", R"({"state":"uploading","attempts":2})", with([](UploadInfo &i) {
                        // The two members present are taken and the absent ones keep their
                        // defaults; no member has to be there.
                        i.state = State::uploading;
                        i.attempts = 2;
                    })},
        ReadingCase{"unknownState", R"({"state":"paused","noteId":"n1"})",
                    with([](UploadInfo &i) { i.noteId = QStringLiteral("n1"); })},
        ReadingCase{"unknownWaitAndFailure", R"({"state":"failed","waitingFor":"wifi","failure":"gone"})",
                    with([](UploadInfo &i) { i.state = State::failed; })},
        ReadingCase{"countAsText", R"({"bytesSent":"12","bytesTotal":40,"putDone":true})", with([](UploadInfo &i) {
                        // bytesSent came as the text "12", which isn't converted, so it stays 0.
                        // The fraction 1.5 and the negative counts in the next cases are dropped
                        // in the same way, not rounded or clamped to something near.
                        i.bytesTotal = 40;
                        i.putDone = true;
                    })},
        ReadingCase{"fractionalCount", R"({"attempts":1.5,"bytesTotal":7})",
                    with([](UploadInfo &i) { i.bytesTotal = 7; })},
        ReadingCase{"negativeCounts", R"({"bytesSent":-753,"bytesTotal":100,"attempts":-1})",
                    with([](UploadInfo &i) { i.bytesTotal = 100; })},
        ReadingCase{"nulls", R"({"state":null,"noteId":null,"putDone":null,"lastError":null})", UploadInfo{}},
        ReadingCase{"wrongTypes", R"({"noteId":5,"putDone":"yes","lastError":["x"],"failure":true})", UploadInfo{}},
        ReadingCase{"badDates", R"({"uploadedAt":"yesterday","creatingSince":"2026-03-04T10:11:12.5Z"})", UploadInfo{}},
        ReadingCase{"zonelessDate", R"({"uploadedAt":"2026-03-04T10:11:12"})", UploadInfo{}},
        ReadingCase{"goodDates", R"({"uploadedAt":"2026-03-04T10:11:12Z","creatingSince":"2026-03-04T09:00:00Z"})",
                    with([](UploadInfo &i) {
                        // Both dates are whole seconds ending in Z. As the cases above show, half
                        // a second or a missing zone leaves the field unset, which is stricter
                        // than the dates of a share link.
                        i.uploadedAt = utc(2026, 3, 4, 10, 11, 12);
                        i.creatingSince = utc(2026, 3, 4, 9, 0, 0);
                    })},
        ReadingCase{"everything",
                    R"({"state":"waiting","noteId":"n","putDone":true,"bytesSent":1,"bytesTotal":2,"attempts":3,
                        "lastError":"e","failure":"error","waitingFor":"signIn","extra":{"x":1}})",
                    with([](UploadInfo &i) {
                        // The state isn't set because "waiting" is already the default.
                        i.noteId = QStringLiteral("n");
                        i.putDone = true;
                        i.bytesSent = 1;
                        i.bytesTotal = 2;
                        i.attempts = 3;
                        i.lastError = QStringLiteral("e");
                        // A waiting upload keeps its failure too: the reading doesn't check one
                        // field against another.
                        i.failure = UploadInfo::Failure::error;
                        i.waitingFor = Wait::signIn;
                    })}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(UploadInfo, AFreshValueIsWrittenAsFiveMembersAndEveryValueReadsBack)
{
    // QJsonObject keeps its keys sorted, so the exact text can be compared. Fields without a value
    // are left out, not written as null.
    EXPECT_EQ(QJsonDocument(UploadInfo{}.toJson()).toJson(QJsonDocument::Compact),
              R"({"attempts":0,"bytesSent":0,"bytesTotal":0,"putDone":false,"state":"waiting"})");

    // Each field gets a value other than its default, so one lost on the way out or back would
    // show in the final comparison.
    const UploadInfo full = with([](UploadInfo &i) {
        i.state = State::failed;
        i.noteId = QStringLiteral("note/1");
        i.putDone = true;
        // Both sizes are above 4,294,967,295, so a 32-bit count anywhere on the way would break
        // the round trip.
        i.bytesSent = 5'000'000'000;
        i.bytesTotal = 6'000'000'000;
        i.attempts = 4;
        i.lastError = QStringLiteral("The server answered 404.");
        i.failure = UploadInfo::Failure::error;
        i.waitingFor = Wait::server;
        i.uploadedAt = utc(2026, 1, 2, 3, 4, 5);
        i.creatingSince = utc(2026, 1, 2, 3, 0, 0);
    });
    const QJsonObject json = full.toJson();
    // Dates are written in the same form the reading accepts, whole seconds with a Z.
    EXPECT_EQ(json.value(QStringLiteral("uploadedAt")).toString(), QStringLiteral("2026-01-02T03:04:05Z"));
    EXPECT_EQ(json.value(QStringLiteral("waitingFor")).toString(), QStringLiteral("server"));
    EXPECT_EQ(UploadInfo::fromJson(json), full);
}

TEST(UploadWireRecords, BodiesAndAnswers)
{
    // The outer parentheses keep the macro from splitting its arguments at the commas inside the
    // braces. Absent fields are left out, and the rest keep the order title, durationMs,
    // audioLayout, unlike the sorted keys of an upload state.
    EXPECT_EQ((CreateNoteBody{std::nullopt, 1500, std::nullopt}.toJson().toJson()), R"({"durationMs":1500})");
    EXPECT_EQ((CreateNoteBody{QStringLiteral("Standup"), 7'200'000, QStringLiteral("dual")}.toJson().toJson()),
              R"({"title":"Standup","durationMs":7200000,"audioLayout":"dual"})");

    const CreatedNote created =
        Json::decode<CreatedNote>(R"({"note":{"id":"n1"},"upload":{"url":"https://u/1"},"more":1})");
    EXPECT_EQ(created.note.id, QStringLiteral("n1"));
    EXPECT_EQ(created.upload.url, QStringLiteral("https://u/1"));
    EXPECT_FALSE(created.note.status);
    EXPECT_FALSE(created.upload.expiresIn);
    // One bad part fails the whole answer: no upload at all, a note without its id, or a url that
    // is a number.
    for (const char *bad : {R"({"note":{"id":"n1"}})", R"({"note":{},"upload":{"url":"u"}})",
                            R"({"note":{"id":"n"},"upload":{"url":3}})"})
        EXPECT_THROW(Json::decode<CreatedNote>(QByteArray(bad)), Json::DecodingError) << bad;

    EXPECT_EQ(Json::decode<PresignedUpload>(R"({"uploadUrl":"https://u/2"})").uploadUrl, QStringLiteral("https://u/2"));
    EXPECT_EQ(Json::decode<PresignedUpload>(R"({"uploadUrl":"u","expiresAt":9})").expiresAt, 9);
    EXPECT_THROW(Json::decode<PresignedUpload>(R"({"expiresAt":9})"), Json::DecodingError);
}
