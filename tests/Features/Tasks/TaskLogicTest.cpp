// The task rules as tables, each run in two zones at both ends of the same
// local day (so a rule that read the day in UTC, or in the machine's zone,
// lands on the wrong day in one of them).

#include "Features/Tasks/TaskLogic.h"

#include <gtest/gtest.h>

#include <QtCore/QTimeZone>

using namespace Velto;
using namespace Velto::TaskLogic;

namespace {

// Checks the rules for due days, grouping, counting, searching and ownership as tables of input
// and expected result. The TaskLogicZones cases get their Context from a zone and time parameter
// and state their dates around one fixed today, so one table has to hold for each zone and hour.
// The plain TEST cases take no such context. task() builds the inputs, and shape() turns a whole
// grouping into one line of text, so that order, labels and members are compared together.
struct Zone {
    const char *name;
    QTime time; // local time of "now" on 2025-03-05
};

class TaskLogicZones : public ::testing::TestWithParam<Zone> {
protected:
    Context context() const
    {
        const QTimeZone zone(GetParam().name);
        // The C locale fixes the English month names whatever the machine is set to. At 00:30 in
        // Berlin the UTC date is still 4 March, and at 23:30 in Los Angeles it is already the 6th,
        // so a day taken in UTC would be off by one.
        return Context{QLocale::c(), zone, QDateTime(QDate(2025, 3, 5), GetParam().time, zone)};
    }
    /// Today (2025-03-05, local) moved by `days`.
    static QString day(int days) { return QDate(2025, 3, 5).addDays(days).toString(Qt::ISODate); }
};

TaskItem task(const QString &note, int index, std::function<void(TaskItem &)> fill = {})
{
    TaskItem t;
    t.noteId = note;
    t.index = index;
    t.status = QStringLiteral("open");
    if (fill)
        fill(t);
    return t;
}

QStringList ids(const QList<TaskItem> &items)
{
    QStringList out;
    for (const TaskItem &t : items)
        out << t.id();
    return out;
}

// "key:label=id,id|key:label=id" for a whole grouping.
QString shape(const QList<Group> &groups)
{
    QStringList out;
    // One group comes out as, for example, mine:Mine=n1/0,n3/0, with its items in the order the
    // group holds them.
    for (const Group &g : groups)
        out << g.key + u':' + g.label + u'=' + ids(g.items).join(u',');
    return out.join(u'|');
}

User ada()
{
    User u;
    u.id = QStringLiteral("usr_ada");
    u.email = QStringLiteral("ada@example.com");
    u.name = QStringLiteral("Ada Lovelace");
    return u;
}

} // namespace

TEST_P(TaskLogicZones, DueDaysAreReadWrittenAndBucketedByTheLocalDay)
{
    struct Case {
        std::optional<QString> due;
        std::optional<QString> written;
        std::optional<int> days;
        std::optional<Due> bucket;
    };
    // Below 0 days is overdue, 0 is today, 1 to 7 is soon and 8 or more is later; days 7 and 8 pin
    // the edge. The text needs two-digit months and days and a real date, so 2025-3-5 and 30
    // February count as no date. The year is written only when it differs from the current one, as
    // in Jan 2, 2026. From 5 March to 1 April are 27 days, though midnight to midnight is an hour
    // short of that, so cutting elapsed seconds to whole days would give 26.
    const QList<Case> cases{
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {QStringLiteral("next week"), std::nullopt, std::nullopt, std::nullopt},
        {QStringLiteral("2025-3-5"), std::nullopt, std::nullopt, std::nullopt},
        {QStringLiteral("2025-02-30"), std::nullopt, std::nullopt, std::nullopt},
        {QString(), std::nullopt, std::nullopt, std::nullopt},
        {day(-1), QStringLiteral("Mar 4"), -1, Due::overdue},
        {day(-400), QStringLiteral("Jan 30, 2024"), -400, Due::overdue},
        {day(0), QStringLiteral("Mar 5"), 0, Due::today},
        // Only the first ten characters are read: no zone conversion.
        {QStringLiteral("2025-03-05T23:30:00-08:00"), QStringLiteral("Mar 5"), 0, Due::today},
        {QStringLiteral("2025-03-05T00:30:00+09:00"), QStringLiteral("Mar 5"), 0, Due::today},
        {day(1), QStringLiteral("Mar 6"), 1, Due::soon},
        {day(7), QStringLiteral("Mar 12"), 7, Due::soon},
        {day(8), QStringLiteral("Mar 13"), 8, Due::later},
        // Past both zones' change to summer time: still whole calendar days.
        {QStringLiteral("2025-04-01"), QStringLiteral("Apr 1"), 27, Due::later},
        {QStringLiteral("2025-12-31"), QStringLiteral("Dec 31"), 301, Due::later},
        {QStringLiteral("2026-01-02"), QStringLiteral("Jan 2, 2026"), 303, Due::later},
    };
    const Context now = context();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.due.value_or("<none>").toStdString());
        EXPECT_EQ(formatDue(c.due, now), c.written);
        EXPECT_EQ(daysUntil(c.due, now), c.days);
        EXPECT_EQ(dueStatus(c.due, now), c.bucket);
    }
}

TEST_P(TaskLogicZones, GroupsInEachMode)
{
    const Context now = context();
    const QList<TaskItem> tasks{
        task("n1", 0,
             [&](TaskItem &t) {
                 t.noteTitle = " Weekly sync\t";
                 t.noteCreatedAt = "2025-03-01T10:00:00Z";
                 t.dueDate = day(2);
                 t.priority = "high";
                 t.assignee = "ADA";
             }),
        task("n2", 0,
             [&](TaskItem &t) {
                 t.noteTitle = "   ";
                 t.noteCreatedAt = "2025-03-03T10:00:00Z";
                 t.dueDate = day(-1);
                 t.priority = "urgent";
                 t.assignee = "Grace";
             }),
        task("n1", 1,
             [&](TaskItem &t) {
                 t.noteTitle = "Another title";
                 t.dueDate = day(1) + "T10:00:00Z";
                 t.priority = "low";
             }),
        task("n3", 0,
             [&](TaskItem &t) {
                 t.dueDate = "soon-ish";
                 t.priority = "medium";
                 t.assignee = "lovelace";
             }),
        task("n4", 0, [&](TaskItem &t) { t.dueDate = day(-3); }),
        task("n1", 2, [&](TaskItem &t) { t.dueDate = day(1); }),
        task("n4", 1, [&](TaskItem &t) { t.dueDate = day(1); }),
        task("n5", 0,
             [&](TaskItem &t) {
                 t.dueDate = day(0);
                 t.priority = "high";
             }),
        task("n5", 1, [&](TaskItem &t) { t.dueDate = day(30); }),
    };
    struct Case {
        GroupMode mode;
        QString expected;
    };
    // Meeting puts n2 before n1 because 3 March is later than 1 March; the title of n1/1 is
    // ignored, as n1/0 came first. In the due list n1/2 and n4/1 have the same text 2025-03-06 and
    // keep input order, n1/1 follows with the longer 2025-03-06T10:00:00Z, and n1/0 is a day
    // later. Priority puts the unknown urgent of n2/0 under none.
    const QList<Case> cases{
        // Newest note first by its greatest creation text; the first task's
        // title names the group; no creation text sorts last, in first-seen order.
        {GroupMode::meeting, "n2:Untitled recording=n2/0|n1:Weekly sync=n1/0,n1/1,n1/2|n3:Untitled recording=n3/0|"
                             "n4:Untitled recording=n4/0,n4/1|n5:Untitled recording=n5/0,n5/1"},
        {GroupMode::owner, "mine:Mine=n1/0,n3/0|others:Others=n2/0,n1/1,n4/0,n1/2,n4/1,n5/0,n5/1"},
        // By due text within a bucket, equal texts in input order.
        {GroupMode::due, "overdue:Overdue=n4/0,n2/0|today:Due today=n5/0|soon:This week=n1/2,n4/1,n1/1,n1/0|"
                         "later:Later=n5/1|none:No due date=n3/0"},
        {GroupMode::priority, "high:High=n1/0,n5/0|medium:Medium=n3/0|low:Low=n1/1|"
                              "none:No priority=n2/0,n4/0,n1/2,n4/1,n5/1"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(shape(groups(tasks, c.mode, ada(), now)), c.expected) << rawValue(c.mode).toStdString();
        // No tasks gives no groups at all, not a set of empty ones.
        EXPECT_TRUE(groups({}, c.mode, ada(), now).isEmpty());
    }
    EXPECT_EQ(shape(groups(tasks, GroupMode::owner, std::nullopt, now)),
              "others:Others=n1/0,n2/0,n1/1,n3/0,n4/0,n1/2,n4/1,n5/0,n5/1")
        << "signed out, nothing is mine and the empty group is left out";
    const QList<TaskItem> undated{task("n9", 0)};
    EXPECT_EQ(shape(groups(undated, GroupMode::due, std::nullopt, now)), "none:No due date=n9/0");
}

TEST_P(TaskLogicZones, CountsAndTheirRounding)
{
    const Context now = context();
    const QDateTime at = now.now;
    const auto done = [](std::optional<QString> completedAt, std::optional<QString> due = std::nullopt) {
        return task("d", 0, [&](TaskItem &t) {
            t.status = "done";
            t.completedAt = completedAt;
            t.dueDate = due;
        });
    };
    const auto open = [](const char *status, std::optional<QString> due = std::nullopt) {
        return task("o", 0, [&](TaskItem &t) {
            t.status = status;
            t.dueDate = due;
        });
    };
    // 604,800 seconds are seven days. The limit itself still counts as this week and one second
    // earlier does not; going back in seconds keeps it independent of calendar days.
    const QString weekAgo = at.addSecs(-604'800).toUTC().toString(Qt::ISODate);
    const QString justBefore = at.addSecs(-604'801).toUTC().toString(Qt::ISODate);
    const QString withFraction = at.addDays(-3).toUTC().toString(Qt::ISODateWithMs);
    const QString withOffset = at.addDays(-1).toOffsetFromUtc(3600).toString(Qt::ISODate);
    // Also a day ago, but without a zone the moment is unknown, so it counts as done and not as
    // done this week.
    const QString noZone = at.addDays(-1).toUTC().toString("yyyy-MM-ddTHH:mm:ss");
    struct Case {
        const char *name;
        QList<TaskItem> tasks;
        Counts counts;
        int pct;
    };
    // The four counts are open, done, overdue and done this week. The percentage is done over open
    // plus done: 1 of 4 is 25, 7 of 8 is 87.5 and becomes 88, 1 of 3 becomes 33, and no tasks give
    // 0 instead of a division by zero. In the last case the tasks due yesterday and 30 days ago
    // are overdue; the one due today, the unreadable one and the done one are not.
    const QList<Case> cases{
        {"nothing", {}, {}, 0},
        {"three open, one done",
         {open("open"), open("in_progress"), open("in_review"), done(std::nullopt)},
         {3, 1, 0, 0},
         25},
        {"one open, seven done (87.5 rounds up)",
         {open("open"), done({}), done({}), done({}), done({}), done({}), done({}), done({})},
         {1, 7, 0, 0},
         88},
        {"two open, one done (33.3)", {open("open"), open("open"), done({})}, {2, 1, 0, 0}, 33},
        {"done this week: exactly a week ago, fractions, an offset",
         {done(weekAgo), done(withFraction), done(withOffset)},
         {0, 3, 0, 3},
         100},
        {"done before the week or unreadable: done only",
         {done(justBefore), done(noZone), done(QStringLiteral("yesterday")), done(QString())},
         {0, 4, 0, 0},
         100},
        {"overdue among the open only, an odd status is open",
         {open("open", day(-1)), open("blocked", day(-30)), open("open", day(0)), open("open", "last week"),
          done({}, day(-5))},
         {4, 1, 2, 0},
         20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Counts got = counts(c.tasks, now);
        EXPECT_EQ(got, c.counts) << got.open << " " << got.done << " " << got.overdue << " " << got.doneThisWeek;
        EXPECT_EQ(got.completionPct(), c.pct);
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, TaskLogicZones,
                         ::testing::Values(Zone{"Europe/Berlin", QTime(0, 30)}, Zone{"Europe/Berlin", QTime(23, 30)},
                                           Zone{"America/Los_Angeles", QTime(0, 30)},
                                           Zone{"America/Los_Angeles", QTime(23, 30)}),
                         [](const auto &info) {
                             // Test names may hold only letters, digits and underscores, and must
                             // differ, so the part after the slash is joined with the hour:
                             // Europe/Berlin at 00:30 becomes Berlin_0.
                             return QString::fromLatin1(info.param.name).section(u'/', 1).toStdString() + "_"
                                    + std::to_string(info.param.time.hour());
                         });

TEST(TaskLogic, LanesAndLabels)
{
    QStringList shown;
    for (const Lane &lane : lanes())
        shown << lane.id + u'=' + lane.label;
    EXPECT_EQ(shown, (QStringList{"open=To Do", "in_progress=In Progress", "in_review=In Review", "done=Completed"}));
    EXPECT_EQ(statusLabel("in_review"), "In Review");
    EXPECT_EQ(statusLabel("blocked"), "blocked") << "any other status is its own label";
    for (GroupMode mode : allGroupModes())
        EXPECT_EQ(groupModeFromRaw(rawValue(mode)), mode);
    EXPECT_EQ(rawValue(GroupMode::due), "due");
    EXPECT_FALSE(groupModeFromRaw("Due"));
}

TEST(TaskLogic, MatchesQuery)
{
    struct Case {
        QString query;
        std::optional<QString> a;
        std::optional<QString> b;
        bool matches;
    };
    // The query is trimmed and compared without regard to case, also beyond ASCII, and a blank one
    // matches even when both fields are absent. Each field is searched on its own, so bo li is not
    // found across Bo and Li.
    const QList<Case> cases{
        {" \t ", std::nullopt, std::nullopt, true},
        {"", "anything", std::nullopt, true},
        {"BO", "call bo", std::nullopt, true},
        {"\tcall ", std::nullopt, "Call Bo", true},
        {"bo li", "Bo", "Li", false},
        {"x", std::nullopt, "abc", false},
        {"ZÜRICH", "Café Zürich offsite", std::nullopt, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(matchesQuery(c.query, {c.a, c.b}), c.matches) << c.query.toStdString();
}

TEST(TaskLogic, IsMine)
{
    User noName;
    noName.id = "usr_grace";
    noName.email = "grace@example.com";
    User shortName = ada();
    // The first word here is a single letter. Used the way Ada is, it would claim each assignee
    // with an a in it, such as Ann, so it is dropped from the containment check.
    shortName.name = "A Bo";
    struct Case {
        std::optional<User> user;
        std::optional<QString> assignee;
        bool mine;
    };
    const QList<Case> cases{
        {ada(), "Ada", true},             // the first word of the name
        {ada(), " ADA LOVELACE\t", true}, // the name, any case, trimmed
        {ada(), "Ada L.", true},          // contains the first word
        {ada(), "lovelace", true},        // inside the name
        {ada(), "ada@example.com", true}, // the address
        {ada(), "e", true},               // inside the address: loose on purpose
        {ada(), "Grace", false},
        {ada(), "  ", false},
        {ada(), std::nullopt, false},
        {std::nullopt, "Ada", false},
        {noName, "grace", true},        // the address before "@"
        {noName, "Grace Hopper", true}, // contains it
        {noName, "Hopper", false},
        {shortName, "a", true}, // "a" is dropped, but "a bo" contains it
        {shortName, "Ann", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isMine(c.assignee, c.user), c.mine) << c.assignee.value_or("<none>").toStdString() << " for "
                                                      << (c.user ? c.user->email.toStdString() : "nobody");
}

TEST(TaskLogic, AssigneeOptions)
{
    QList<TaskItem> tasks;
    for (const char *who : {"ada", "Ada", "  Bo Li  ", "", " \t", "émile", "Charlie", "ADA", "bo li"})
        tasks << task("n", int(tasks.size()), [&](TaskItem &t) { t.assignee = QString::fromUtf8(who); });
    tasks << task("n", 99);
    // Spellings that differ only in case are one option, and the first one met, after trimming, is
    // kept: ada stands for Ada and ADA. Blank and absent assignees give none. The order is the
    // locale's, where ada comes before Bo Li although a capital B has the lower code.
    EXPECT_EQ(assigneeOptions(tasks, QLocale(QLocale::English, QLocale::UnitedStates)),
              (QStringList{"ada", "Bo Li", "Charlie", "émile"}));
}

TEST(TaskLogic, CompletionTimes)
{
    struct Case {
        const char *text;
        std::optional<qint64> ms;
    };
    const qint64 base = QDateTime(QDate(2025, 3, 5), QTime(14, 3, 7), QTimeZone::utc()).toMSecsSinceEpoch();
    // The text needs a T and a zone, as Z or as an offset with or without a colon: 06:03:07-0800
    // is 14:03:07 UTC. Digits past milliseconds are cut, so .123456 gives 123. A point without
    // digits, 30 February, hour 24 and text after the zone are refused rather than corrected.
    const QList<Case> cases{
        {"2025-03-05T14:03:07Z", base},
        {"2025-03-05T14:03:07.5Z", base + 500},
        {"2025-03-05T14:03:07.123456Z", base + 123},
        {"2025-03-05T15:03:07+01:00", base},
        {"2025-03-05T06:03:07-0800", base},
        {"2025-03-05T14:03:07", std::nullopt},
        {"2025-03-05 14:03:07Z", std::nullopt},
        {"2025-03-05T14:03:07.Z", std::nullopt},
        {"2025-02-30T14:03:07Z", std::nullopt},
        {"2025-03-05T24:00:00Z", std::nullopt},
        {"2025-03-05T14:03:07Zjunk", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(completedAtMs(QString::fromLatin1(c.text)), c.ms) << c.text;
}
