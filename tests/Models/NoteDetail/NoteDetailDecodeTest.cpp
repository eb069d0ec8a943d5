/*
 * Decodes whole note answers and checks the split between strict keys and lenient parts. A strict
 * key of the wrong type makes NoteDetailResponse::decode throw Json::DecodingError, so no note
 * comes out; a lenient part that can't be read is left without a value and the note still opens.
 * Tables of small JSON texts cover both sides, and the last tests send the seeded answers through
 * the same decoder. Turn ids are made anew at each decoding, so comparing two readings has to
 * leave them out.
 */
#include "NoteTestData.h"

#include "NoteSeed.h"

#include <gtest/gtest.h>

using namespace Velto;
using namespace Velto::Testing;

namespace {
// Turns the decoder's exception into a yes or no for the table below. Any other exception type
// passes through and fails the running test, so it can't be mistaken for a proper refusal.
bool decodes(const QByteArray &body)
{
    try {
        NoteDetailResponse::decode(body);
        return true;
    } catch (const Json::DecodingError &) {
        return false;
    }
}
} // namespace

TEST(NoteDetailDecode, OnlyIdAndStatusLeaveEverythingElseAbsent)
{
    // An empty argument still gives a note with id n1 and status ready, as the next checks show;
    // whatever a test passes in comes on top of that.
    const NoteDetailResponse r = NoteDetailResponse::decode(answerWith({}));
    const NoteDetail &n = r.note;
    EXPECT_EQ(n.id, u"n1");
    EXPECT_EQ(n.status, u"ready");
    EXPECT_FALSE(n.title || n.durationMs || n.abstract || n.summarySkippedReason || n.summaryDegraded || n.failureReason
                 || n.summaryBullets || n.summaryBulletStarts || n.createdAt || n.source || n.meetingPlatform
                 || n.meetingType || n.language || n.audioKey || n.hasVideo || n.access || n.ownerName || n.ownerEmail
                 || n.workspaceVisible);
    // For these parts has() is false both when the key is absent, as here, and when its value
    // could not be read.
    EXPECT_FALSE(n.summarySections.has() || n.actionItems.has() || n.decisions.has() || n.questions.has()
                 || n.transcriptJson.has() || n.tags.has() || n.topics.has() || n.entities.has()
                 || n.activeSummary.has());
    EXPECT_FALSE(r.speakers || r.meetingAttendees);
}

struct StrictCase {
    // Ends up in the generated test name, so it must be unique within its table and hold only
    // letters, digits or underscores, or GoogleTest rejects the suite.
    const char *name;
    const char *answer; // the whole answer; single quotes for double
    bool decodes;
};

class StrictFields : public ::testing::TestWithParam<StrictCase> {};

TEST_P(StrictFields, FailTheWholeAnswerOnAWrongType)
{
    // The swap hits each single quote in the text, so an answer in the table can't contain an
    // apostrophe as data.
    EXPECT_EQ(decodes(QByteArray(GetParam().answer).replace('\'', '"')), GetParam().decodes) << GetParam().answer;
}

// The cases come in contrasts worth keeping together. Null is refused for the required id but
// accepted for the optional title and attendees. A duration of 1500 passes, while 1.5 and the text
// '1500' fail, since numbers must be whole and are not converted from text. A list of starts may
// hold null for a bullet without a time, yet one wrong element in a list fails the whole answer. A
// speaker without any keys is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrictFields,
    ::testing::Values(
        StrictCase{"noNote", "{}", false}, StrictCase{"noteNotObject", "{'note': 'x'}", false},
        StrictCase{"statusMissing", "{'note': {'id': 'a'}}", false},
        StrictCase{"idNumber", "{'note': {'id': 5, 'status': 'ready'}}", false},
        StrictCase{"idNull", "{'note': {'id': null, 'status': 'ready'}}", false},
        StrictCase{"durationFraction", "{'note': {'id': 'a', 'status': 'ready', 'durationMs': 1.5}}", false},
        StrictCase{"durationWhole", "{'note': {'id': 'a', 'status': 'ready', 'durationMs': 1500}}", true},
        StrictCase{"durationText", "{'note': {'id': 'a', 'status': 'ready', 'durationMs': '1500'}}", false},
        StrictCase{"hasVideoOne", "{'note': {'id': 'a', 'status': 'ready', 'hasVideo': 1}}", false},
        StrictCase{"titleNumber", "{'note': {'id': 'a', 'status': 'ready', 'title': 7}}", false},
        StrictCase{"titleNull", "{'note': {'id': 'a', 'status': 'ready', 'title': null}}", true},
        StrictCase{"degradedText", "{'note': {'id': 'a', 'status': 'ready', 'summaryDegraded': 'true'}}", false},
        StrictCase{"bulletsWithNumber", "{'note': {'id': 'a', 'status': 'ready', 'summaryBullets': ['x', 1]}}", false},
        StrictCase{"bulletsAsJsonText", "{'note': {'id': 'a', 'status': 'ready', 'summaryBullets': '[]'}}", false},
        StrictCase{"startsWithNull", "{'note': {'id': 'a', 'status': 'ready', 'summaryBulletStarts': [1, null]}}",
                   true},
        StrictCase{"startsWithText", "{'note': {'id': 'a', 'status': 'ready', 'summaryBulletStarts': ['1']}}", false},
        StrictCase{"startsWithFraction", "{'note': {'id': 'a', 'status': 'ready', 'summaryBulletStarts': [1.5]}}",
                   false},
        StrictCase{"accessNumber", "{'note': {'id': 'a', 'status': 'ready', 'access': 1}}", false},
        StrictCase{"visibleText", "{'note': {'id': 'a', 'status': 'ready', 'workspaceVisible': 'yes'}}", false},
        StrictCase{"speakerNameNumber", "{'note': {'id': 'a', 'status': 'ready'}, 'speakers': [{'speakerName': 3}]}",
                   false},
        StrictCase{"speakersNotList", "{'note': {'id': 'a', 'status': 'ready'}, 'speakers': {}}", false},
        StrictCase{"speakersEmptyObject", "{'note': {'id': 'a', 'status': 'ready'}, 'speakers': [{}]}", true},
        StrictCase{"attendeeNumber", "{'note': {'id': 'a', 'status': 'ready'}, 'meetingAttendees': ['a', 1]}", false},
        StrictCase{"attendeesNull", "{'note': {'id': 'a', 'status': 'ready'}, 'meetingAttendees': null}", true},
        StrictCase{"notJson", "{'note': ", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(NoteDetailDecode, CreatedAtIsKeptAsSentAndNeverFailsTheNote)
{
    // The list sends milliseconds; nothing reads the field, so no form of it
    // may keep a note from opening.
    struct Case {
        const char *json;
        std::optional<QJsonValue> expected;
    };
    // Numbers and strings are kept in the JSON form they came in, without being parsed as a date.
    // A boolean, an object, a list or null leaves the field empty, and the note decodes either
    // way.
    const Case cases[] = {
        {"{'createdAt': 1736900000000}", QJsonValue(double(1736900000000))},
        {"{'createdAt': '2025-01-15T00:13:20Z'}", QJsonValue(QStringLiteral("2025-01-15T00:13:20Z"))},
        {"{'createdAt': true}", std::nullopt},
        {"{'createdAt': {'ms': 1}}", std::nullopt},
        {"{'createdAt': [1]}", std::nullopt},
        {"{'createdAt': null}", std::nullopt},
    };
    for (const Case &c : cases) {
        // A decoding error would be thrown here and end the test, so reaching the comparison
        // already shows that the note opened.
        const NoteDetail n = noteWith(c.json);
        EXPECT_EQ(n.createdAt, c.expected) << c.json;
    }
}

struct LenientCase {
    const char *name;
    const char *note; // extra keys of the note
    bool present;     // the part decodes
    qsizetype count;  // elements when it is a list
};

// Runs one lenient part per case. The note must decode whatever the part holds; the part itself is
// either there with the expected number of elements or missing as a whole.
class LenientFields : public ::testing::TestWithParam<LenientCase> {};

TEST_P(LenientFields, NeverFailTheNote)
{
    const LenientCase &c = GetParam();
    const NoteDetail n = noteWith(c.note);
    // The key picks the branch below, so a case should carry exactly one. keys() returns them
    // sorted, so with two the alphabetically first would win, and an empty object has no first key
    // at all.
    const QString key = object(c.note).keys().first();
    bool present = false;
    // Stays at -1 until a branch matches. A new part needs its own branch here, because an
    // unmatched key leaves present false and would look like a part that failed to decode.
    qsizetype count = -1;
    if (key == u"actionItems") {
        present = n.actionItems.has();
        count = n.actionItemList().size();
    } else if (key == u"decisions") {
        present = n.decisions.has();
        count = n.decisionList().size();
    } else if (key == u"summarySections") {
        present = n.summarySections.has();
        count = n.sectionList().size();
    } else if (key == u"questions") {
        present = n.questions.has();
        count = n.questionList().size();
    } else if (key == u"tags") {
        present = n.tags.has();
        count = n.tags.value.value_or(QStringList()).size();
    } else if (key == u"topics") {
        present = n.topics.has();
        count = n.topics.value.value_or(QStringList()).size();
    } else if (key == u"entities") {
        present = n.entities.has();
        // Entities can decode without a list of people, as {} does, and that counts as present
        // with 0 elements.
        count = present && n.entities.value->people ? n.entities.value->people->size() : 0;
    } else if (key == u"transcriptJson") {
        present = n.transcriptJson.has();
        // The transcript may be dereferenced only once has() is true, which is why the count
        // depends on present.
        count = present ? n.transcript()->turns().size() : 0;
    } else if (key == u"activeSummary") {
        present = n.activeSummary.has();
        count = present ? 1 : 0;
    }
    EXPECT_EQ(present, c.present);
    // The count of a missing part isn't compared, so the 0 in those cases is just a filler.
    if (c.present) {
        EXPECT_EQ(count, c.count);
    }
}

// An escaped quote in these texts becomes an escaped double quote, which makes the value a JSON
// string that itself holds JSON. In itemsAsText the string's content is a list with one item, so
// the part is present with count 1. One such layer is unwrapped and no more: in itemsWrappedTwice
// the content is again a string, not a list, and the part is missing. Elements are not dropped one
// by one; a single item without text, as in itemsOneWithoutText, costs the whole list.
INSTANTIATE_TEST_SUITE_P(
    Cases, LenientFields,
    ::testing::Values(
        LenientCase{"itemsInPlace", "{'actionItems': [{'text': 'a'}, {'text': 'b'}]}", true, 2},
        LenientCase{"itemsAsText", "{'actionItems': '[{\\'text\\': \\'a\\'}]'}", true, 1},
        LenientCase{"itemsTextNotJson", "{'actionItems': 'call Bob'}", false, 0},
        LenientCase{"itemsNull", "{'actionItems': null}", false, 0},
        LenientCase{"itemsNumber", "{'actionItems': 3}", false, 0},
        LenientCase{"itemsOneWithoutText", "{'actionItems': [{'text': 'a'}, {'assignee': 'b'}]}", false, 0},
        LenientCase{"itemsTextWithOneBad", "{'actionItems': '[{\\'text\\': \\'a\\'}, {}]'}", false, 0},
        LenientCase{"itemsWrappedTwice", "{'actionItems': '\\'[{\\\\\\'text\\\\\\': \\\\\\'a\\\\\\'}]\\''}", false, 0},
        LenientCase{"itemsObjectAsText", "{'actionItems': '{}'}", false, 0},
        LenientCase{"itemsNullAsText", "{'actionItems': 'null'}", false, 0},
        LenientCase{"itemStartFraction", "{'actionItems': [{'text': 'a', 'start_ms': 1.5}]}", false, 0},
        LenientCase{"decisionsAsText", "{'decisions': '[{\\'text\\': \\'d\\', \\'context\\': \\'c\\'}]'}", true, 1},
        LenientCase{"decisionWithoutText", "{'decisions': [{'context': 'c'}]}", false, 0},
        LenientCase{"sectionWithoutBullets", "{'summarySections': [{'heading': 'h'}]}", false, 0},
        LenientCase{"sectionWithoutHeading", "{'summarySections': [{'bullets': []}]}", false, 0},
        LenientCase{"sectionBadStart", "{'summarySections': [{'heading': 'h', 'bullets': [], 'bullet_starts': ['x']}]}",
                    false, 0},
        LenientCase{"sectionsAsText", "{'summarySections': '[{\\'heading\\': \\'h\\', \\'bullets\\': [\\'b\\']}]'}",
                    true, 1},
        LenientCase{"questionsAsText", "{'questions': '[\\'why\\', \\'when\\']'}", true, 2},
        LenientCase{"questionsWithNumber", "{'questions': ['why', 2]}", false, 0},
        LenientCase{"tagsAsText", "{'tags': '[\\'x\\']'}", true, 1},
        LenientCase{"tagsPlainText", "{'tags': 'x'}", false, 0},
        LenientCase{"topicsInPlace", "{'topics': ['a', '']}", true, 2},
        LenientCase{"entitiesAsText", "{'entities': '{\\'people\\': [{\\'name\\': \\'Ann\\', \\'role\\': \\'PM\\'}]}'}",
                    true, 1},
        LenientCase{"personWithoutName", "{'entities': {'people': [{'name': 'A'}, {'role': 'PM'}]}}", false, 0},
        LenientCase{"entitiesEmpty", "{'entities': {}}", true, 0},
        LenientCase{"transcriptAsText",
                    "{'transcriptJson': '{\\'utterances\\': [{\\'speaker\\': \\'A\\', \\'text\\': \\'hi\\'}]}'}", true,
                    1},
        LenientCase{"transcriptTurnTextNumber", "{'transcriptJson': {'utterances': [{'text': 'ok'}, {'text': 5}]}}",
                    false, 0},
        LenientCase{"transcriptLanguageNumber", "{'transcriptJson': {'language': 1}}", false, 0},
        LenientCase{"summaryInPlace", "{'activeSummary': {'id': 's', 'shape': {}}}", true, 1},
        LenientCase{"summaryAsText", "{'activeSummary': '{\\'id\\': \\'s\\', \\'shape\\': {\\'ref\\': \\'brief\\'}}'}",
                    true, 1},
        LenientCase{"summaryWithoutShape", "{'activeSummary': {'id': 's'}}", false, 0},
        LenientCase{"summaryBadContent", "{'activeSummary': {'id': 's', 'shape': {}, 'content': {'sections': 1}}}",
                    false, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(NoteDetailDecode, SnakeCaseKeysOfTheParts)
{
    // Both spellings are sent with different values, so a decoder that read the camel-case keys
    // would be caught: start_ms 5 has to win over startMs 9, and bullet_starts over bulletStarts.
    const NoteDetail n =
        noteWith("{'actionItems': [{'text': 't', 'assignee': 'me', 'status': 'done', 'due_hint': 'soon',"
                 " 'due_date': '2024-03-15', 'start_ms': 5, 'dueHint': 'ignored', 'startMs': 9}],"
                 " 'decisions': [{'text': 'd', 'context': 'c', 'start_ms': 7, 'startMs': 1}],"
                 " 'summarySections': [{'heading': 'h', 'bullets': ['a', 'b'], 'bullet_starts': [3, null],"
                 " 'bulletStarts': [1, 1]}]}");
    // The values are given by position, in the order text, assignee, due hint, due date, status,
    // start. That is not the order of the JSON above, so a reordered struct would need this line
    // changed too.
    const ActionItem expectedItem{QStringLiteral("t"),          QStringLiteral("me"),   QStringLiteral("soon"),
                                  QStringLiteral("2024-03-15"), QStringLiteral("done"), 5};
    ASSERT_EQ(n.actionItemList().size(), 1);
    EXPECT_EQ(n.actionItemList().first(), expectedItem);
    ASSERT_EQ(n.decisionList().size(), 1);
    EXPECT_EQ(n.decisionList().first(), (Decision{QStringLiteral("d"), QStringLiteral("c"), 7}));
    ASSERT_EQ(n.sectionList().size(), 1);
    // The null start stays in the list as an empty entry. Starts and bullets are matched by index,
    // so dropping it would shift the times that follow.
    const QList<std::optional<qint64>> starts{3, std::nullopt};
    EXPECT_EQ(n.sectionList().first(),
              (SummarySection{QStringLiteral("h"), {QStringLiteral("a"), QStringLiteral("b")}, starts}));
}

// One turn as JSON and what it should decode to. An absent start means the turn has no usable
// time, which differs from a start of 0.
struct TurnCase {
    const char *turn;
    QString speaker;
    QString text;
    std::optional<qint64> start;
};

class TurnFields : public ::testing::TestWithParam<TurnCase> {};

TEST_P(TurnFields, AcceptTheirTolerantForms)
{
    // Wraps the turn in a transcript with a single utterance, so exactly one turn must come out
    // even when its values are unusable.
    const QByteArray note = QByteArray("{'transcriptJson': {'utterances': [") + GetParam().turn + "]}}";
    const NoteDetail n = noteWith(note.constData());
    ASSERT_TRUE(n.transcript()) << GetParam().turn;
    ASSERT_EQ(n.transcript()->turns().size(), 1);
    const Utterance turn = n.transcript()->turns().first();
    // Qt treats a null and an empty string as equal, so this check accepts either for a speaker
    // that can't be read.
    EXPECT_EQ(turn.speaker, GetParam().speaker);
    EXPECT_EQ(turn.text, GetParam().text);
    EXPECT_EQ(turn.start, GetParam().start);
    // The JSON sends no id, so the decoder has to supply one for each turn.
    EXPECT_FALSE(turn.id.isNull());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TurnFields,
    ::testing::Values(TurnCase{"{'speaker': 'B', 'text': 'hi', 'start': 1200}", QStringLiteral("B"),
                               QStringLiteral("hi"), 1200},
                      TurnCase{"{'speaker': 2, 'text': 'x'}", QStringLiteral("2"), QStringLiteral("x"), std::nullopt},
                      TurnCase{"{'speaker': true}", QString(), QString(), std::nullopt},
                      TurnCase{"{'speaker': 1.5}", QString(), QString(), std::nullopt},
                      TurnCase{"{'speaker': null, 'text': null}", QString(), QString(), std::nullopt},
                      TurnCase{"{'start': 1234.9}", QString(), QString(), 1234},
                      TurnCase{"{'start': -3.7}", QString(), QString(), -3},
                      TurnCase{"{'start': '12'}", QString(), QString(), std::nullopt},
                      TurnCase{"{'start': 1e300}", QString(), QString(), std::nullopt},
                      TurnCase{"{'start': false}", QString(), QString(), std::nullopt}));

TEST(NoteDetailDecode, TranscriptAsObjectOrTextReadsAlikeWithFreshTurnIds)
{
    const char *transcript = "{'language': 'en', 'text': 'all', 'utterances': [{'speaker': 'A', 'text': 'one', "
                             "'start': 5}, {'speaker': 1, 'text': 'two'}]}";
    const QJsonObject inPlace = object(transcript);
    // Serialises the same object to text, so the two notes below differ in nothing but the way the
    // transcript is wrapped.
    const QString asText = QString::fromUtf8(QJsonDocument(inPlace).toJson(QJsonDocument::Compact));
    const NoteDetail a = NoteDetailResponse::decode(answerWith({{QStringLiteral("transcriptJson"), inPlace}})).note;
    const NoteDetail b = NoteDetailResponse::decode(answerWith({{QStringLiteral("transcriptJson"), asText}})).note;
    ASSERT_TRUE(a.transcript() && b.transcript());
    EXPECT_EQ(a.transcript()->text, b.transcript()->text);
    EXPECT_EQ(a.transcript()->language, b.transcript()->language);
    const QList<Utterance> ta = a.transcript()->turns();
    const QList<Utterance> tb = b.transcript()->turns();
    ASSERT_EQ(ta.size(), 2);
    ASSERT_EQ(tb.size(), 2);
    // Ids are fresh at each decoding and take part in equality, so turns with the same content
    // still compare unequal. Giving the copy the other's id has to make the two equal, which shows
    // that the id was the sole difference; equal turns must then hash alike, or they would be lost
    // in a QSet or QHash.
    for (qsizetype i = 0; i < ta.size(); ++i) {
        EXPECT_NE(ta[i].id, tb[i].id);
        EXPECT_NE(ta[i], tb[i]);
        Utterance same = tb[i];
        same.id = ta[i].id;
        EXPECT_EQ(ta[i], same);
        EXPECT_EQ(qHash(ta[i]), qHash(same));
    }
}

TEST(NoteDetailDecode, EverySeededNoteDecodes)
{
    const QMap<QString, QJsonObject> seeded = Standin::seededNoteDetails();
    // Without a lower bound, an empty seed would skip the loop and its checks would pass unseen.
    ASSERT_GE(seeded.size(), 20);
    QSet<QString> statuses;
    QSet<QString> reasons;
    for (auto it = seeded.cbegin(); it != seeded.cend(); ++it) {
        const QByteArray body = QJsonDocument(it.value()).toJson();
        NoteDetailResponse first;
        // The assignment sits inside the macro so that a throwing note is reported with its key.
        // ASSERT ends the test there, since the checks below need a decoded answer.
        ASSERT_NO_THROW(first = NoteDetailResponse::decode(body)) << it.key().toStdString();
        // The seed is keyed by note id, and each value is the whole answer around that note.
        EXPECT_EQ(first.note.id, it.key());
        statuses << first.note.status;
        // Tests whether a reason was sent, not whether it has text, so an empty reason is
        // collected as well; the list further down asks for one.
        if (first.note.failureReason)
            reasons << *first.note.failureReason;
        // A second reading gives equal parts but new turn ids.
        const NoteDetailResponse second = NoteDetailResponse::decode(body);
        EXPECT_EQ(first.note.actionItemList(), second.note.actionItemList());
        EXPECT_EQ(first.note.decisionList(), second.note.decisionList());
        EXPECT_EQ(first.note.sectionList(), second.note.sectionList());
        EXPECT_EQ(first.speakers, second.speakers);
        // Some notes may have no transcript or one without turns, and first() needs at least one.
        if (first.note.transcript() && !first.note.transcript()->turns().isEmpty()) {
            EXPECT_NE(first.note.transcript()->turns().first().id, second.note.transcript()->turns().first().id);
        }
    }
    // Keeps the seed broad: removing the last note with one of these statuses fails here, even
    // though the remaining notes still decode.
    for (const char *status : {"uploading", "uploaded", "transcribing", "extracting", "embedding", "relating", "ready",
                               "failed", "archived"})
        EXPECT_TRUE(statuses.contains(QString::fromLatin1(status))) << status;
    for (const char *reason :
         {"upload_incomplete", "no_speech", "transcript_empty", "extraction_degraded", "gpu_timeout", ""})
        EXPECT_TRUE(reasons.contains(QString::fromLatin1(reason))) << reason;
}

TEST(NoteDetailDecode, SeededPartsSentAsTextMatchThoseSentInPlace)
{
    const QMap<QString, QJsonObject> seeded = Standin::seededNoteDetails();
    // QMap::value gives an empty object for an unknown id, and an answer without a note makes
    // decode throw. Renaming this seeded note therefore fails the test at once.
    const NoteDetailResponse ada2 =
        NoteDetailResponse::decode(QJsonDocument(seeded.value(QStringLiteral("note_ada_2"))).toJson());
    const NoteDetail &n = ada2.note;
    EXPECT_EQ(n.sectionList().size(), 1);
    EXPECT_EQ(n.actionItemList().size(), 1);
    EXPECT_EQ(n.decisionList().size(), 1);
    EXPECT_EQ(n.questionList(), QStringList{QStringLiteral("How many cards per hour?")});
    ASSERT_TRUE(n.transcript());
    EXPECT_EQ(n.transcript()->turns().size(), 4);
    EXPECT_EQ(n.transcript()->turns().first().speaker, u"0");
    ASSERT_TRUE(n.entities.has());
    // Reading the first person relies on the has() check just above and on the seed listing at
    // least one person.
    EXPECT_EQ(n.entities.value->people->first(),
              (NoteEntities::Person{QStringLiteral("Charles Babbage"), QStringLiteral("Host")}));
    ASSERT_TRUE(n.activeSummary.has());
    EXPECT_EQ(n.activeSummary.value->shape.ref, u"brief");
    EXPECT_EQ(n.createdAt, QJsonValue(QStringLiteral("2025-01-13T20:26:40Z")));

    const NoteDetail broken =
        NoteDetailResponse::decode(QJsonDocument(seeded.value(QStringLiteral("note_malformed_parts"))).toJson()).note;
    // The note itself decoded, or the line above would have thrown. From here on each lenient part
    // is checked to be missing on its own, so one broken part doesn't hide another.
    EXPECT_FALSE(broken.actionItems.has());
    EXPECT_FALSE(broken.decisions.has()); // wrapped twice: not unwrapped again
    EXPECT_FALSE(broken.questions.has());
    EXPECT_FALSE(broken.transcriptJson.has());
    EXPECT_FALSE(broken.summarySections.has());
    EXPECT_FALSE(broken.tags.has());
    EXPECT_FALSE(broken.topics.has());
    EXPECT_FALSE(broken.entities.has());
    EXPECT_FALSE(broken.activeSummary.has());
}
