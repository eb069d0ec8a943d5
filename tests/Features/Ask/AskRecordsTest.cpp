/*
 * Checks the chat records without a network, in both directions: request bodies are written out
 * and compared as exact JSON, and JSON from the service is decoded into frames, threads and
 * attachments or refused with a DecodingError. The remaining tests cover what the records rest on:
 * JSONValue round trips, equality and hashing, the string list taken from a JSON value, and the
 * date used for a message without one. The larger tests walk a table of named cases through one
 * loop, so a new case is a new row, and the name printed on failure tells which row broke.
 */
#include "Models/Chat/ChatRecords.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QTimeZone>

using namespace Velto;

namespace {
QJsonObject object(const char *json)
{
    // Malformed text gives a null document, whose object() is empty, so a typo in a literal shows
    // up as missing fields rather than as a parse error.
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Turns the outcome of a decode into a bool, so that instantiations for different record types
// share one function pointer type and fit in one table. Only a DecodingError counts as a refusal;
// any other exception escapes into the test.
template <typename T>
bool decodes(const char *json)
{
    try {
        (void)Json::decode<T>(QByteArray(json));
        return true;
    } catch (const Json::DecodingError &) {
        return false;
    }
}
} // namespace

TEST(AskRecords, BodiesWriteTheirKeysInOrderAndLeaveAbsentOnesOut)
{
    struct Case {
        const char *name;
        Json::OrderedObject body;
        // Compared byte for byte, so the order of the keys and the lack of spaces are part of the
        // expectation.
        QByteArray json;
    };
    // The fields are positional: message, threadId, noteId, tz, attachmentIds.
    AskBody bare{QStringLiteral("Hi"), std::nullopt, std::nullopt, QStringLiteral("Europe/Paris"), std::nullopt};
    AskBody full{QStringLiteral("Hi"), QStringLiteral("thr_1"), QStringLiteral("n1"), QStringLiteral("UTC"),
                 QStringList{QStringLiteral("a1"), QStringLiteral("a2")}};
    // The payload names "to" before "n", yet the expected text has "n" first: keys inside a
    // JSONValue object come out sorted here, while a body's own keys keep the order in which it
    // writes them.
    AskActionBody action{QStringLiteral("gmail_send"),
                         JSONValue::object({{QStringLiteral("to"), JSONValue::array({JSONValue::string("x@y.z")})},
                                            {QStringLiteral("n"), JSONValue::number(3)}})};
    const Case cases[] = {
        {"question alone", bare.toJson(), R"({"message":"Hi","tz":"Europe/Paris"})"},
        {"every field", full.toJson(),
         R"({"message":"Hi","threadId":"thr_1","noteId":"n1","tz":"UTC","attachmentIds":["a1","a2"]})"},
        {"assistant without context",
         SpotterBody{QStringLiteral("Q"), std::nullopt, QStringLiteral("UTC"), true}.toJson(),
         R"({"message":"Q","tz":"UTC","ephemeral":true})"},
        {"assistant with context",
         SpotterBody{QStringLiteral("Q"), QStringLiteral("C"), QStringLiteral("UTC"), false}.toJson(),
         R"({"message":"Q","context":"C","tz":"UTC","ephemeral":false})"},
        {"attachment", AttachmentCreateBody{QStringLiteral("a.pdf"), QStringLiteral("application/pdf"), 12}.toJson(),
         R"({"filename":"a.pdf","contentType":"application/pdf","sizeBytes":12})"},
        {"action", action.toJson(), R"({"kind":"gmail_send","payload":{"n":3,"to":["x@y.z"]}})"},
        {"rename", RenameThreadBody{QStringLiteral("T")}.toJson(), R"({"title":"T"})"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.body.toJson(), c.json) << c.name;
}

TEST(AskRecords, RequiredFieldsFailTheRecordAndOptionalOnesMayBeMissing)
{
    struct Case {
        const char *name;
        bool (*decode)(const char *);
        const char *json;
        bool ok;
    };
    // An optional field may be missing, but once present it needs the right type: {} is a valid
    // tool call, while a label of 3 fails the whole record.
    const Case cases[] = {
        {"tool call from {}", decodes<AskToolFrame>, "{}", true},
        {"tool call with a number label", decodes<AskToolFrame>, R"({"label":3})", false},
        {"action with null payload", decodes<AskActionFrame>, R"({"id":"a","kind":"k","title":"t","payload":null})",
         true},
        {"action without title", decodes<AskActionFrame>, R"({"id":"a","kind":"k"})", false},
        {"thread frame without id", decodes<AskThreadFrame>, R"({"title":"t"})", false},
        {"tool result without id", decodes<AskToolResultFrame>, R"({"summary":"s"})", false},
        {"source with a fractional index", decodes<AskSource>, R"({"noteId":"n","index":1.5})", false},
        {"source with people", decodes<AskSource>, R"({"noteId":"n","people":["A","B"],"when":"2024-03-05"})", true},
        {"link without id", decodes<AskLink>, R"({"kind":"gmail"})", false},
        {"task without text", decodes<AskTask>, R"({"noteId":"n","actionItemIndex":0})", false},
        {"card of another type", decodes<AskCard>, R"({"type":"people"})", true},
        {"detail without attachments", decodes<ChatThreadDetail>, R"({"id":"t","messages":[]})", true},
        {"detail without messages", decodes<ChatThreadDetail>, R"({"id":"t"})", false},
        {"summary without updatedAt", decodes<ChatThreadSummary>, R"({"id":"t","title":"T","createdAt":1})", false},
        {"created attachment without url", decodes<CreatedAttachment>, R"({"id":"a","contentType":"c","upload":{}})",
         false},
        {"action result of nothing", decodes<AskActionResult>, "{}", true},
        {"assistant access without allowed", decodes<SpotterAccess>, "{}", false},
        {"attachment with a text size", decodes<AskAttachment>,
         R"({"id":"a","filename":"f","contentType":"c","sizeBytes":"1","status":"ready"})", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.decode(c.json), c.ok) << c.name;

    // The row above shows only that a null payload is accepted; this shows that it reads as absent
    // rather than as a JSON null.
    const auto frame = AskActionFrame::fromJson(object(R"({"id":"a","kind":"k","title":"t","payload":null})"));
    EXPECT_FALSE(frame.payload.has_value());
    // The address is lifted out of the nested "upload" object, which is why an empty one made its
    // row fail.
    const auto created =
        CreatedAttachment::fromJson(object(R"({"id":"a","contentType":"c","upload":{"url":"https://u"}})"));
    EXPECT_EQ(created.uploadUrl, QStringLiteral("https://u"));
}

TEST(AskRecords, AnyJsonReadsEachCaseAndWritesItBack)
{
    struct Case {
        const char *json;
        JSONValue value;
    };
    const Case cases[] = {
        {"true", JSONValue::boolean(true)},
        {"1", JSONValue::number(1.0)},
        {"\"1\"", JSONValue::string(QStringLiteral("1"))},
        {"[]", JSONValue::array({})},
        {"{}", JSONValue::object({})},
        {"null", JSONValue::null()},
        {R"({"a":[1,"b",{"c":null}]})",
         JSONValue::object({{QStringLiteral("a"),
                             JSONValue::array({JSONValue::number(1), JSONValue::string(QStringLiteral("b")),
                                               JSONValue::object({{QStringLiteral("c"), JSONValue::null()}})})}})},
    };
    for (const Case &c : cases) {
        // The literal is wrapped in an array because a JSON document is read here as an array or
        // object at its top level: 1 is parsed as [1] and taken out again with at(0).
        const JSONValue read =
            JSONValue::fromJson(QJsonDocument::fromJson(QByteArray("[") + c.json + "]").array().at(0));
        EXPECT_EQ(read, c.value) << c.json;
        // A kind of value lost on writing, such as a null, would break the equality or the hash
        // after this second pass.
        const JSONValue again = JSONValue::fromJson(read.toJson());
        EXPECT_EQ(again, read) << c.json;
        EXPECT_EQ(qHash(again), qHash(read)) << c.json;
    }
    EXPECT_NE(JSONValue::string(QStringLiteral("1")), JSONValue::number(1));
    // Unequal values may share a hash in general; this pins that the kind of value takes part in
    // it.
    EXPECT_NE(qHash(JSONValue::boolean(false)), qHash(JSONValue::null()));
}

TEST(AskRecords, StringsTakeOnlyTheStringElements)
{
    // Only direct string elements count: the 2 is skipped and the nested ["x"] is not flattened,
    // which leaves a and b in their order.
    const JSONValue mixed = JSONValue::array({JSONValue::string(QStringLiteral("a")), JSONValue::number(2),
                                              JSONValue::array({JSONValue::string(QStringLiteral("x"))}),
                                              JSONValue::string(QStringLiteral("b"))});
    EXPECT_EQ(mixed.strings(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // A lone string reads as a list of one, while an object gives an empty list even when its
    // values are strings.
    EXPECT_EQ(JSONValue::string(QStringLiteral("s")).strings(), QStringList{QStringLiteral("s")});
    EXPECT_TRUE(JSONValue::object({{QStringLiteral("k"), JSONValue::string(QStringLiteral("v"))}}).strings().isEmpty());
}

TEST(AskRecords, AMessageWithoutATimeIsDatedWhenRead)
{
    // A fixed time is passed in instead of the clock, so the fallback can be compared exactly.
    const QDateTime now(QDate(2026, 3, 5), QTime(9, 0), QTimeZone::utc());
    ChatMessage undated{QStringLiteral("user"), QStringLiteral("q"), {}, {}, std::nullopt};
    EXPECT_EQ(undated.date(now), now);
    ChatMessage dated = undated;
    // Milliseconds since the epoch, held as a double; this value is far below 2^53, so it converts
    // to an integer without loss.
    dated.createdAt = 1700000000000.0;
    EXPECT_EQ(dated.date(now).toMSecsSinceEpoch(), 1700000000000);
}

TEST(AskRecords, EqualRecordsHashAlikeAndAbsentDiffersFromEmpty)
{
    AskSource a{QStringLiteral("n")};
    AskSource b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // Assigning even a null QString fills the optional, so the title is now present but empty.
    // That has to differ from the missing title in a, in equality and in hash alike.
    b.title = QString();
    EXPECT_NE(a, b);
    EXPECT_NE(qHash(a), qHash(b));
}
