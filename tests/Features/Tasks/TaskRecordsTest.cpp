// The task records as the service sends them, the bodies as the app writes
// them, and the task endpoints' requests.

#include "Backend/APIClient.h"
#include "Backend/Endpoints.h"
#include "Core/Json/JsonDecode.h"
#include "Models/Tasks.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Velto;

namespace {

// Maps a Json::DecodingError to nullopt, so a test can state failure as a plain value. Another
// kind of exception escapes and fails the running test.
std::optional<TaskList> decodeList(const char *json)
{
    try {
        return Json::decode<TaskList>(QByteArray(json));
    } catch (const Json::DecodingError &) {
        return std::nullopt;
    }
}

// One item inside an otherwise good list of two.
std::optional<TaskList> withItem(const QByteArray &item)
{
    // The item under test goes second, which is why the loop below reads at(1). Its neighbour is
    // known to decode, so when the whole list is refused the cause is the item.
    const QByteArray good = R"({"note_id":"n1","action_item_index":0,"status":"open"})";
    return decodeList(("{\"items\":[" + good + "," + item + "]}").constData());
}

} // namespace

TEST(TaskRecords, DecodingIsStrictAndOneBadItemFailsTheList)
{
    struct Case {
        const char *name;
        QByteArray item;
        // A `{}` in the table leaves the function empty, and its bool value is then the expected
        // outcome of decoding.
        std::function<void(const TaskItem &)> check; // empty: the list fails
    };
    // The first four rows decode, the other eleven are refused. A required key must be there with
    // the right type. An optional one may be missing, but a wrong type such as text 5 still
    // refuses the list instead of being dropped.
    const QList<Case> cases{
        {"only the required keys", R"({"note_id":"abc","action_item_index":3,"status":"open"})",
         [](const TaskItem &t) {
             // The id is built from the note id and the index, so "abc" and 3 give "abc/3".
             EXPECT_EQ(t.id(), "abc/3");
             EXPECT_FALSE(t.text);
             EXPECT_FALSE(t.noteTitle);
         }},
        {"null text and no priority", R"({"note_id":"a","action_item_index":0,"status":"done","text":null})",
         [](const TaskItem &t) {
             EXPECT_FALSE(t.text);
             EXPECT_FALSE(t.priority);
         }},
        {"every key, unknown ones ignored",
         R"({"note_id":"a","note_title":"T","action_item_index":1,"text":"x","assignee":"Ada","due_hint":"soon",
             "due_date":"2025-03-05T09:00:00+01:00","priority":"urgent","status":"blocked",
             "completed_at":"2025-03-05T14:03:07.5Z","note_created_at":"2025-03-01","extra":[1]})",
         [](const TaskItem &t) {
             EXPECT_EQ(t.noteTitle, "T");
             EXPECT_EQ(t.dueDate, "2025-03-05T09:00:00+01:00") << "kept unchanged";
             EXPECT_EQ(t.priority, "urgent") << "other texts are kept";
             EXPECT_EQ(t.status, "blocked");
             EXPECT_EQ(t.completedAt, "2025-03-05T14:03:07.5Z");
             EXPECT_EQ(t.noteCreatedAt, "2025-03-01");
         }},
        {"an integral number written with a point", R"({"note_id":"a","action_item_index":2.0,"status":"open"})",
         [](const TaskItem &t) { EXPECT_EQ(t.index, 2); }},
        {"note id missing", R"({"action_item_index":0,"status":"open"})", {}},
        {"note id null", R"({"note_id":null,"action_item_index":0,"status":"open"})", {}},
        {"note id a number", R"({"note_id":7,"action_item_index":0,"status":"open"})", {}},
        {"index a quoted number", R"({"note_id":"a","action_item_index":"1","status":"open"})", {}},
        {"index not integral", R"({"note_id":"a","action_item_index":1.5,"status":"open"})", {}},
        {"status missing", R"({"note_id":"a","action_item_index":0})", {}},
        {"optional text a number", R"({"note_id":"a","action_item_index":0,"status":"open","text":5})", {}},
        {"optional priority a number", R"({"note_id":"a","action_item_index":0,"status":"open","priority":1})", {}},
        {"optional due day a bool", R"({"note_id":"a","action_item_index":0,"status":"open","due_date":true})", {}},
        {"optional title an object", R"({"note_id":"a","action_item_index":0,"status":"open","note_title":{}})", {}},
        {"an item that is no object", R"("a/0")", {}},
    };
    for (const Case &c : cases) {
        // Puts the case name on failures raised inside the check as well, which does not know it.
        SCOPED_TRACE(c.name);
        const std::optional<TaskList> list = withItem(c.item);
        // Expected and actual outcome must agree before list is dereferenced. Being fatal, a
        // mismatch ends the test here, so later rows do not run.
        ASSERT_EQ(list.has_value(), bool(c.check));
        if (c.check) {
            ASSERT_EQ(list->items.size(), 2);
            c.check(list->items.at(1));
        }
    }
}

TEST(TaskRecords, ListAndCreatedAnswers)
{
    // An empty array is a valid answer, while a missing or null "items" is not. The fatal check
    // comes first because the next line dereferences the result of the same decoding.
    ASSERT_TRUE(decodeList(R"({"items":[]})"));
    EXPECT_TRUE(decodeList(R"({"items":[]})")->items.isEmpty());
    EXPECT_FALSE(decodeList(R"({})")) << "an answer without items";
    EXPECT_FALSE(decodeList(R"({"items":null})"));
    EXPECT_FALSE(decodeList(R"([])"));

    // The answer to a create names its index in camelCase, unlike the snake_case items of the
    // list, and refuses a quoted number just as the list does.
    EXPECT_EQ(Json::decode<CreatedTask>(R"({"actionItemIndex":4})").actionItemIndex, 4);
    EXPECT_THROW(Json::decode<CreatedTask>(R"({"action_item_index":4})"), Json::DecodingError) << "camelCase only";
    EXPECT_THROW(Json::decode<CreatedTask>(R"({"actionItemIndex":"4"})"), Json::DecodingError);
}

TEST(TaskRecords, BodiesWriteExactlyTheirKeys)
{
    struct Case {
        const char *name;
        // The first toJson() builds the JSON value, the second writes its bytes. Comparing bytes
        // means that key order and spacing count too.
        QByteArray written;
        QByteArray expected;
    };
    // The two bodies treat absence differently. NewTaskBody drops an unset or empty optional, yet
    // writes its text even when that is "". TaskEdit carries a single change, so an unset or empty
    // priority is written as null: with the key left out, the body would not say what to clear.
    const QList<Case> cases{
        {"a new task with its two keys", NewTaskBody{"n1", "Call Bo", {}, {}, {}}.toJson().toJson(),
         R"({"noteId":"n1","text":"Call Bo"})"},
        {"a new task with every key in order",
         NewTaskBody{"n1", "Call Bo", QStringLiteral("Ada"), QStringLiteral("2025-03-05"), QStringLiteral("high")}
             .toJson()
             .toJson(),
         R"({"noteId":"n1","text":"Call Bo","assignee":"Ada","dueDate":"2025-03-05","priority":"high"})"},
        {"empty optionals are left out, never null",
         NewTaskBody{"n1", "", QString(), QString(), QStringLiteral("low")}.toJson().toJson(),
         R"({"noteId":"n1","text":"","priority":"low"})"},
        {"a status", TaskEdit{TaskEdit::Status{"in_review"}}.toJson().toJson(), R"({"status":"in_review"})"},
        {"a priority", TaskEdit{TaskEdit::Priority{QStringLiteral("high")}}.toJson().toJson(),
         R"({"priority":"high"})"},
        {"no priority clears it", TaskEdit{TaskEdit::Priority{}}.toJson().toJson(), R"({"priority":null})"},
        {"an empty priority clears it", TaskEdit{TaskEdit::Priority{QString()}}.toJson().toJson(),
         R"({"priority":null})"},
        {"a due day", TaskEdit{TaskEdit::DueDate{QStringLiteral("2025-03-05")}}.toJson().toJson(),
         R"({"dueDate":"2025-03-05"})"},
        {"no due day clears it", TaskEdit{TaskEdit::DueDate{}}.toJson().toJson(), R"({"dueDate":null})"},
        {"the note page's tick", TaskStatusBody{"done"}.toJson().toJson(), R"({"status":"done"})"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.written, c.expected) << c.name;
}

TEST(TaskRecords, EndpointsAddressOneNoteSegmentAndTheIndex)
{
    const Endpoint<TaskList> list = Endpoints::tasks();
    EXPECT_EQ(list.method, HTTPMethod::Get);
    EXPECT_EQ(list.path, "/v1/tasks");
    EXPECT_EQ(list.query, (QList<QueryItem>{{"status", QStringLiteral("all")}}));
    EXPECT_TRUE(list.sendsToken);

    const auto created = Endpoints::createTask<CreatedTask>(NewTaskBody{"n1", "x", {}, {}, {}});
    EXPECT_EQ(created.method, HTTPMethod::Post);
    EXPECT_EQ(created.path, "/v1/tasks");
    EXPECT_EQ(created.body->toJson(), R"({"noteId":"n1","text":"x"})");

    // A percent sign in the id is escaped too: "..%2F" becomes "..%252F", so decoding once gives
    // the id back and not a slash.
    struct Case {
        QString note;
        int index;
        QString path;
    };
    // A note id from the service stays one segment whatever it holds.
    const QList<Case> cases{{"abc", 0, "/v1/tasks/abc/0"},
                            {"a/b", 2, "/v1/tasks/a%2Fb/2"},
                            {"x?y#z", 1, "/v1/tasks/x%3Fy%23z/1"},
                            {"..%2F", 3, "/v1/tasks/..%252F/3"}};
    for (const Case &c : cases) {
        const Endpoint<Empty> edit = Endpoints::editTask(c.note, c.index, TaskEdit{TaskEdit::Status{"done"}});
        const Endpoint<Empty> remove = Endpoints::deleteTask(c.note, c.index);
        EXPECT_EQ(edit.method, HTTPMethod::Patch);
        EXPECT_EQ(remove.method, HTTPMethod::Delete);
        // Edit and delete share their path and differ in method, so one loop checks both through
        // their common base.
        for (const EndpointBase *e :
             {static_cast<const EndpointBase *>(&edit), static_cast<const EndpointBase *>(&remove)}) {
            EXPECT_EQ(e->path, c.path) << c.note.toStdString();
            EXPECT_TRUE(e->pathEncoded);
            // Guards against encoding twice: were url() to escape the finished path again, "a%2Fb"
            // would come out as "a%252Fb".
            EXPECT_EQ(APIClient().url(*e).path(QUrl::FullyEncoded), c.path);
        }
    }
    // Dots need no escaping, so ".." would pass through encoding unchanged, and "/v1/tasks/../0"
    // resolves to "/v1/0". The endpoint throws instead of building such a request.
    EXPECT_THROW(Endpoints::deleteTask(QStringLiteral(".."), 0), std::invalid_argument) << "would name another path";
}
