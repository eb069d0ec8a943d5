// What the evidence desk lists and how its cards read, as tables: people,
// counts, due labels and badges on a fixed clock, zone and locale; source,
// link, action, task and person looks.

#include "Features/Ask/AskDeskRules.h"

#include <gtest/gtest.h>

#include <QtCore/QTimeZone>

namespace Velto::Testing {
namespace {

using namespace Qt::StringLiterals;

/// 20:00 on 5 March in New York, already 6 March in UTC: a date-only due date
/// read as UTC midnight would land a day early here.
DateLabels::Context newYork()
{
    // New York is five hours behind UTC here; summer time starts on 10 March 2024, after the dates
    // used in these tables.
    return {QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone("America/New_York"),
            QDateTime(QDate(2024, 3, 6), QTime(1, 0), QTimeZone::utc())};
}

// People can be absent or an empty list, and the two read differently: an empty list shows "0
// people", an absent one shows nothing.
AskSource source(const QString &note, std::optional<QStringList> people, std::optional<qint64> index = {})
{
    AskSource s;
    s.noteId = note;
    s.people = std::move(people);
    s.index = index;
    return s;
}

TEST(AskDeskPeople, NamesAreCountedOncePerSourceAndSortedStably)
{
    AskTurn turn;
    // Ada is listed twice in the first source but counts once for it. "bo" and "Bo" are different
    // people.
    turn.sources = {source("a", QStringList{"Ada", "Ada", "", "bo"}), source("b", QStringList{"Grace", "Bo"}),
                    source("c", std::nullopt), source("d", QStringList{"Grace", " ", "Bo"})};
    const QList<AskDesk::Person> people = AskDesk::people(turn);
    QStringList names;
    QList<int> counts;
    for (const auto &p : people) {
        names << p.name;
        counts << int(p.sources.size());
    }
    // Grace and Bo (two sources each) before Ada, bo and " " (one each), each
    // group in the order first met; case and spaces count, empty names don't.
    EXPECT_EQ(names, (QStringList{"Grace", "Bo", "Ada", "bo", " "}));
    EXPECT_EQ(counts, (QList<int>{2, 2, 1, 1, 1}));
    // A person's sources keep the order they have in the turn, so b comes before d.
    EXPECT_EQ(people[0].sources[0].noteId, "b");
    EXPECT_EQ(people[0].sources[1].noteId, "d");
    EXPECT_EQ(AskDesk::personLook(people[0])["line"].toString(), "2 meetings in this answer");
    EXPECT_EQ(AskDesk::personLook(people[2])["line"].toString(), "1 meeting in this answer");
    // A single-word name gives its first two letters, in upper case.
    EXPECT_EQ(AskDesk::personLook(people[2])["initials"].toString(), "AD");
    EXPECT_EQ(AskDesk::personLook({"é", {}})["initials"].toString(), "É");
    // The first character takes two UTF-16 units. Initials must be cut by whole characters: taking
    // two units would lose the X.
    EXPECT_EQ(AskDesk::personLook({"\U0001D49Cx", {}})["initials"].toString(), "\U0001D49CX");
}

TEST(AskDeskCounts, NoTurnHasNoCountsAndATurnAddsItsLists)
{
    // No turn gives an empty map, unlike a turn without people, which has a People entry of 0.
    EXPECT_TRUE(AskDesk::counts(nullptr).isEmpty());
    AskTurn turn;
    turn.links = {AskLink{"gmail", "m1"}, AskLink{"drive", "f1"}};
    turn.tasks = {AskTask{"n1", 0}};
    turn.actions = {AskAction{"a1", "gmail_send", "Send"}, AskAction{"a2", "x", "Other"}};
    const QMap<QString, int> empty = AskDesk::counts(&turn);
    // Sources adds sources and links (0 + 2), and Tasks adds tasks and actions (1 + 2).
    EXPECT_EQ(empty, (QMap<QString, int>{{"Sources", 2}, {"Tasks", 3}, {"People", 0}}));
    turn.sources = {source("a", QStringList{"Ada", "Bo"}), source("b", QStringList{"Ada"})};
    EXPECT_EQ(AskDesk::counts(&turn)["Sources"], 4);
    // Three names are listed, but Ada appears in both sources, so there are two people.
    EXPECT_EQ(AskDesk::counts(&turn)["People"], 2) << "entries, not names listed";
}

TEST(AskDeskDue, DueLabelsReadCalendarDaysInTheUsersZone)
{
    struct Case {
        std::optional<QString> date;
        std::optional<QString> status;
        std::optional<QString> hint;
        // No value means no due label at all, which differs from an empty one.
        std::optional<QString> want;
    };
    // Only the exact status "done" turns an overdue label into a plain due date; "Done" and a
    // missing status stay overdue. Days are compared, not times: 23:00 today reads "Due today",
    // and so does 22:00. A date that can't be read, such as month 13, falls back to the hint, and
    // an empty hint gives no label.
    const QList<Case> cases{
        {"2024-03-05", "open", {}, "Due today"},
        {"2024-03-05", "done", {}, "Due today"},
        {"2024-03-04", "open", {}, "Overdue \u00B7 Mar 4"},
        {"2024-03-04", {}, {}, "Overdue \u00B7 Mar 4"},
        {"2024-03-04", "Done", {}, "Overdue \u00B7 Mar 4"},
        {"2024-03-04", "done", {}, "Due Mar 4"},
        {"2024-03-07", {}, {}, "Due Mar 7"},
        // Times are instants: 22:00 and 23:59 the evening before, in New York.
        {"2024-03-06T03:00:00Z", {}, {}, "Due today"},
        {"2024-03-05T04:59:00.5Z", {}, {}, "Overdue \u00B7 Mar 4"},
        {"2024-03-05T23:00:00-05:00", {}, {}, "Due today"},
        {"2024-13-01", {}, "soon", "soon"},
        {"next week", {}, "", std::nullopt},
        {std::nullopt, {}, "Friday", "Friday"},
        {std::nullopt, {}, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        AskTask task;
        task.dueDate = c.date;
        task.status = c.status;
        task.dueHint = c.hint;
        EXPECT_EQ(AskDesk::due(task, newYork()), c.want) << c.date.value_or("-").toStdString();
    }
    // Another locale writes its own day and month.
    DateLabels::Context german = newYork();
    german.locale = QLocale(QLocale::German, QLocale::Germany);
    AskTask later;
    later.dueDate = "2024-03-07";
    // The expected day and month come from the shared label helper, so the test doesn't depend on
    // how the locale data writes them. The check after it makes sure that this isn't simply the
    // English form.
    EXPECT_EQ(AskDesk::due(later, german),
              QStringLiteral("Due ")
                  + DateLabels::dayAndMonthLabel(QDateTime(QDate(2024, 3, 7), QTime(12, 0)), german));
    EXPECT_NE(AskDesk::due(later, german), "Due Mar 7");
}

TEST(AskDeskBadges, AssigneeDueAndPriorityInOrderWhenTheyApply)
{
    struct Case {
        std::optional<QString> assignee;
        std::optional<QString> date;
        std::optional<QString> priority;
        QStringList want;
    };
    // Badges come in the order assignee, due date, priority, and a missing or empty value gives
    // none. Only the first letter of the priority is raised and the rest is kept, so "HIGH" stays
    // "HIGH", and the accented first letter is raised as well.
    const QList<Case> cases{
        {"Ada", "2024-03-07", "high", {"Ada", "Due Mar 7", "High priority"}},
        {{}, {}, "HIGH", {"HIGH priority"}},
        {"", {}, "", {}},
        {{}, {}, {}, {}},
        {"Bo", {}, "\u00E9lev\u00E9e", {"Bo", "\u00C9lev\u00E9e priority"}},
    };
    for (const Case &c : cases) {
        AskTask task;
        task.assignee = c.assignee;
        task.dueDate = c.date;
        task.priority = c.priority;
        EXPECT_EQ(AskDesk::badges(task, newYork()), c.want);
    }
}

TEST(AskDeskLooks, SourceCardsReadTheirBadgeKindMetaAndMoment)
{
    struct Case {
        std::optional<qint64> index;
        std::optional<QString> kind;
        // The start time is used first and the at time only when there is no start: 65'000 beats
        // 1'000 and gives "1:05".
        std::optional<qint64> start;
        std::optional<qint64> at;
        std::optional<QString> when;
        std::optional<QStringList> people;
        QString badge, kindLabel, chip, tooltip, meta, scrollId;
    };
    // A start of 0 is a real moment and shows "0:00", while no time at all leaves the chip empty
    // and changes the tooltip. 3'725'000 ms is 1 h 2 min 5 s. A negative start is shown as 0:00. A
    // source without a number scrolls to "source--1". Kinds other than "note" read as a meeting,
    // and a date that can't be read is left out of the meta line. 02:00 UTC on 5 March is still 4
    // March in New York.
    const QList<Case> cases{
        {12,
         "note",
         0,
         {},
         "2024-03-05",
         QStringList{"Ada"},
         "12",
         "NOTE",
         "0:00",
         "Open the note at this moment",
         "Mar 5 \u00B7 1 person",
         "source-12"},
        {{},
         {},
         {},
         3'725'000,
         {},
         QStringList{"A", "B", "C"},
         "",
         "MEETING",
         "1:02:05",
         "Open the note at this moment",
         "3 people",
         "source--1"},
        {1, "meeting", 65'000, 1'000, "soon", QStringList{}, "1", "MEETING", "1:05", "Open the note at this moment",
         "0 people", "source-1"},
        {2, "call", {}, {}, "not a date", {}, "2", "MEETING", "", "Open the note", "", "source-2"},
        {3,
         {},
         -5000,
         {},
         "2024-03-05T02:00:00Z",
         {},
         "3",
         "MEETING",
         "0:00",
         "Open the note at this moment",
         "Mar 4",
         "source-3"},
    };
    for (const Case &c : cases) {
        AskSource s;
        s.noteId = "n";
        s.index = c.index;
        s.kind = c.kind;
        s.startMs = c.start;
        s.atMs = c.at;
        s.when = c.when;
        s.people = c.people;
        const QVariantMap look = AskDesk::sourceLook(s, newYork());
        EXPECT_EQ(look["badge"].toString(), c.badge);
        EXPECT_EQ(look["kind"].toString(), c.kindLabel);
        EXPECT_EQ(look["chip"].toString(), c.chip);
        EXPECT_EQ(look["tooltip"].toString(), c.tooltip);
        EXPECT_EQ(look["meta"].toString(), c.meta);
        EXPECT_EQ(look["scrollId"].toString(), c.scrollId);
        // No case sets a title, so each one shows the fallback.
        EXPECT_EQ(look["title"].toString(), "Untitled recording");
    }
    AskSource quoted;
    quoted.snippet = "";
    EXPECT_EQ(AskDesk::sourceLook(quoted)["snippet"].toString(), "");
}

TEST(AskDeskLooks, LinkCardsByKindAndAddress)
{
    // Only the exact kind "gmail" makes an e-mail card, so the "Gmail" link below is shown as a
    // drive file.
    AskLink mail{"gmail", "m1", {}, "Thanks", "https://mail.example.com/1"};
    AskLink file{"drive", "f1", "Deck", {}, {}};
    AskLink other{"Gmail", "x1", "X", {}, "file:///etc/passwd"};
    EXPECT_EQ(AskDesk::linkLook(mail)["symbol"].toString(), "envelope");
    EXPECT_EQ(AskDesk::linkLook(mail)["kind"].toString(), "EMAIL");
    EXPECT_EQ(AskDesk::linkLook(mail)["title"].toString(), "Untitled");
    EXPECT_TRUE(AskDesk::linkLook(mail)["enabled"].toBool());
    EXPECT_EQ(AskDesk::linkLook(file)["kind"].toString(), "DRIVE");
    EXPECT_EQ(AskDesk::linkLook(file)["symbol"].toString(), "doc.text");
    EXPECT_FALSE(AskDesk::linkLook(file)["enabled"].toBool()) << "no address: cannot be clicked";
    EXPECT_EQ(AskDesk::linkLook(other)["kind"].toString(), "DRIVE");
    // A link opens only for http, https and mailto addresses. Links arrive with the answer, so
    // local files, network shares and the app's own citation scheme must not open from a card.
    for (const auto &[address, opens] : QList<std::pair<QString, bool>>{{"https://a.example/x", true},
                                                                        {"http://a.example", true},
                                                                        {"mailto:ada@example.com", true},
                                                                        {"file:///etc/passwd", false},
                                                                        {"smb://host/share", false},
                                                                        {"velto-cite://1", false},
                                                                        {"not an address", false}})
        EXPECT_EQ(AskDesk::opens(address), opens) << address.toStdString();
}

JSONValue object(const QMap<QString, JSONValue> &members)
{
    return JSONValue::object(members);
}
JSONValue str(const QString &s)
{
    return JSONValue::string(s);
}
// Wraps plain strings as a JSON array, the form in which a payload lists several recipients.
JSONValue list(const QStringList &items)
{
    JSONValue::Array a;
    for (const QString &s : items)
        a << str(s);
    return JSONValue::array(a);
}

TEST(AskDeskLooks, ActionCardsPreviewEveryRecipientAndEveryUnknownPayload)
{
    struct Case {
        QString kind;
        JSONValue payload;
        QString preview;
        QMap<QString, QString> want;
    };
    // The number in the middle isn't an address; it has to be skipped without losing the
    // recipients on either side.
    const JSONValue::Array mixed{str("a@x.org"), JSONValue::number(3), str("b@x.org")};
    // Recipients may be a single string or an array, and Bcc is shown so that nobody is mailed
    // unseen. A payload without a usable "to" reads "To nobody yet". Markdown marks are removed
    // from the body, but the lone star in "2 * 3" stays because it formats nothing. A replace edit
    // without the text to find shows empty quotes on the left of the arrow. Values of the wrong
    // type, like the numeric subject, read as empty.
    const QList<Case> cases{
        {"gmail_send",
         object({{"to", str("ada@x.org")}, {"subject", str("Hi")}, {"body", str("One line")}}),
         "email",
         {{"to", "To ada@x.org"}, {"cc", ""}, {"bcc", ""}, {"subject", "Hi"}, {"body", "One line"}}},
        {"gmail_draft",
         object({{"to", JSONValue::array(mixed)},
                 {"cc", list({"c@x.org"})},
                 {"bcc", list({"hidden@x.org"})},
                 {"subject", JSONValue::number(1)},
                 {"body", str("")}}),
         "email",
         {{"to", "To a@x.org, b@x.org"},
          {"cc", "Cc c@x.org"},
          {"bcc", "Bcc hidden@x.org"},
          {"subject", ""},
          {"body", ""}}},
        {"gmail_draft",
         object({{"to", str("ada@x.org")},
                 {"body", str("## Follow-up\n**Decided:** ship _Friday_, see [the board](https://x.org).\n- `cards` "
                              "ready\n2 * 3 stays")}}),
         "email",
         {{"body", "Follow-up\nDecided: ship Friday, see the board.\n- cards ready\n2 * 3 stays"}}},
        {"gmail_send", str("not an object"), "email", {{"to", "To nobody yet"}, {"cc", ""}, {"bcc", ""}}},
        {"gmail_send", object({{"cc", list({})}}), "email", {{"to", "To nobody yet"}, {"cc", ""}}},
        {"google_doc_edit",
         object({{"mode", str("replace")}, {"replace", str("new")}}),
         "document",
         {{"document", "\u201C\u201D \u2192 \u201Cnew\u201D"}}},
        {"google_doc_edit",
         object({{"mode", str("append")}, {"text", str("More text")}}),
         "document",
         {{"document", "More text"}}},
        // An edit that says nothing, or a kind without a preview: the whole
        // payload shows before Confirm.
        {"google_doc_edit",
         object({{"insertText", str("x")}}),
         "payload",
         {{"payloadText", "{\n    \"insertText\": \"x\"\n}"}}},
        {"slack_post",
         object({{"channel", str("#general")}}),
         "payload",
         {{"payloadText", "{\n    \"channel\": \"#general\"\n}"}}},
        {"slack_post", str("hi"), "payload", {{"payloadText", "\"hi\""}}},
    };
    for (const Case &c : cases) {
        AskAction action{"a", c.kind, "Title", {}, c.payload};
        const QVariantMap look = AskDesk::actionLook(action);
        EXPECT_EQ(look["preview"].toString(), c.preview) << c.kind.toStdString();
        // Only the keys a case lists are compared, so a short entry leaves the other fields
        // unchecked.
        for (auto it = c.want.begin(); it != c.want.end(); ++it)
            EXPECT_EQ(look[it.key()].toString(), it.value()) << c.kind.toStdString() << " " << it.key().toStdString();
    }
}

TEST(AskDeskLooks, ActionStatusLines)
{
    // The status isn't set here, so this also checks that a new action starts as pending.
    AskAction action{"a", "gmail_send", "Send"};
    EXPECT_EQ(AskDesk::actionLook(action)["status"].toString(), "pending");
    action.status = AskAction::Status::done;
    // Without a message from the service, the line falls back to "Done"; the message set below
    // replaces it.
    EXPECT_EQ(AskDesk::actionLook(action)["doneText"].toString(), "Done");
    EXPECT_FALSE(AskDesk::actionLook(action)["canOpen"].toBool());
    action.message = "E-mail sent.";
    action.link = "https://mail.example.com/sent/1";
    EXPECT_EQ(AskDesk::actionLook(action)["doneText"].toString(), "E-mail sent.");
    EXPECT_TRUE(AskDesk::actionLook(action)["canOpen"].toBool());
    // Being done and having a link isn't enough: canOpen also refuses a local file and text that
    // isn't an address.
    for (const QString &link : {QStringLiteral("file:///home/ada"), QStringLiteral("::not a url")}) {
        action.link = link;
        EXPECT_FALSE(AskDesk::actionLook(action)["canOpen"].toBool()) << link.toStdString();
    }
    action.status = AskAction::Status::failed;
    // Cleared because the success message is still on the action, and this check is about the
    // default failure line.
    action.message.reset();
    EXPECT_EQ(AskDesk::actionLook(action)["failure"].toString(), "Couldn't complete that.");
    action.status = AskAction::Status::running;
    EXPECT_EQ(AskDesk::actionLook(action)["status"].toString(), "running");
}

TEST(AskDeskLooks, TaskRowsShowDoneOnlyForExactlyDone)
{
    struct Case {
        std::optional<QString> status;
        QString text;
        std::optional<QString> noteTitle;
        bool done;
        QString shownText, tip, noteLink;
    };
    // The tip names what a click would do, so a done task offers "Mark as open". "Done" with a
    // capital counts as open, the same exact match the due labels use. An empty text gets a
    // placeholder, while a missing note title stays empty.
    const QList<Case> cases{
        {"done", "", "Weekly", true, "Untitled task", "Mark as open", "Weekly"},
        {"Done", "Ship it", "", false, "Ship it", "Mark as done", ""},
        {{}, "Call Bo", {}, false, "Call Bo", "Mark as done", ""},
    };
    for (const Case &c : cases) {
        AskTask task;
        task.status = c.status;
        task.text = c.text;
        task.noteTitle = c.noteTitle;
        const QVariantMap look = AskDesk::taskLook(task, newYork());
        EXPECT_EQ(look["done"].toBool(), c.done);
        EXPECT_EQ(look["text"].toString(), c.shownText);
        EXPECT_EQ(look["toggleTip"].toString(), c.tip);
        EXPECT_EQ(look["noteTitle"].toString(), c.noteLink);
        // No assignee, due date or priority is set, and the status alone must not add a badge.
        EXPECT_TRUE(look["badges"].toStringList().isEmpty());
    }
}

} // namespace
} // namespace Velto::Testing
