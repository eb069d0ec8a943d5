// The conversations sheet's rules as tables: date groups by calendar days
// in the user's zone, the search filter, what the list shows, how a row reads.

#include "Features/Ask/AskThreadRules.h"

#include <gtest/gtest.h>

namespace Velto::Testing {
namespace {

// Checks the conversation list's rules by passing hand-built summaries to AskThreads and comparing
// the results with tables of expected values. thread() builds the summaries, with the update time
// as a double of milliseconds since the epoch, and labels() reduces groups to their names. The
// current time and the zone are arguments to group(), so the date cases give the same result
// whatever the day or machine. The filter, content and row tests do not depend on the date, so
// they stamp their summaries with the present time.
ChatThreadSummary thread(const QString &id, const QDateTime &updated, const QString &title = {})
{
    ChatThreadSummary t;
    t.id = id;
    t.title = title.isEmpty() ? id : title;
    t.updatedAt = double(updated.toMSecsSinceEpoch());
    return t;
}

QStringList labels(const QList<AskThreads::Group> &groups)
{
    QStringList out;
    for (const auto &g : groups)
        out << g.label;
    return out;
}

TEST(AskThreadGroups, EachLabelEndsAtAStartOfDayInTheUsersCalendar)
{
    struct Case {
        const char *zone;
        QDateTime now;     // local time in the zone
        QDateTime updated; // local time in the zone
        QString label;
    };
    const QTimeZone ny("America/New_York");
    const QTimeZone berlin("Europe/Berlin");
    auto at = [](const QTimeZone &z, int y, int m, int d, int h, int min) {
        return QDateTime(QDate(y, m, d), QTime(h, min), z);
    };
    const QDateTime nyNow = at(ny, 2024, 3, 20, 12, 0);
    // Berlin's clocks go forward on 31 March 2024: that day has 23 hours.
    const QDateTime berlinNow = at(berlin, 2024, 4, 1, 0, 30);
    // Today counts as the first day of both ranges. From 20 March, the 7-day range goes back six
    // dates to 14 March 00:00, and the 30-day range 29 dates to 20 February 00:00. A time later
    // than now on the same date, 13:00 against 12:00, still reads Today.
    const QList<Case> cases{
        {"America/New_York", nyNow, at(ny, 2024, 3, 20, 13, 0), "Today"},
        {"America/New_York", nyNow, at(ny, 2024, 3, 20, 0, 1), "Today"},
        {"America/New_York", nyNow, at(ny, 2024, 3, 19, 23, 59), "Yesterday"},
        {"America/New_York", nyNow, at(ny, 2024, 3, 19, 0, 0), "Yesterday"},
        {"America/New_York", nyNow, at(ny, 2024, 3, 18, 23, 59), "Previous 7 days"},
        {"America/New_York", nyNow, at(ny, 2024, 3, 14, 0, 0), "Previous 7 days"},
        {"America/New_York", nyNow, at(ny, 2024, 3, 13, 23, 59), "Previous 30 days"},
        {"America/New_York", nyNow, at(ny, 2024, 2, 20, 0, 0), "Previous 30 days"},
        {"America/New_York", nyNow, at(ny, 2024, 2, 19, 23, 59), "Older"},
        {"Europe/Berlin", berlinNow, at(berlin, 2024, 3, 31, 0, 10), "Yesterday"},
        {"Europe/Berlin", berlinNow, at(berlin, 2024, 3, 30, 23, 50), "Previous 7 days"},
        {"Europe/Berlin", berlinNow, at(berlin, 2024, 3, 26, 0, 0), "Previous 7 days"},
        {"Europe/Berlin", berlinNow, at(berlin, 2024, 3, 25, 23, 59), "Previous 30 days"},
    };
    for (const Case &c : cases) {
        const auto groups = AskThreads::group({thread("t", c.updated)}, c.now, QTimeZone(c.zone));
        // Must stop the test on a wrong count, because groups[0] on an empty list is out of range.
        ASSERT_EQ(groups.size(), 1);
        EXPECT_EQ(groups[0].label, c.label) << c.zone << " " << c.updated.toString(Qt::ISODate).toStdString();
    }
    EXPECT_TRUE(AskThreads::group({}, nyNow, ny).isEmpty());
}

TEST(AskThreadGroups, GroupsComeInFixedOrderNewestFirstWithTiesInInputOrder)
{
    const QTimeZone ny("America/New_York");
    const QDateTime now(QDate(2024, 3, 20), QTime(12, 0), ny);
    // The oldest thread comes first in the input, so input order cannot explain the group order.
    // Threads a and b share one timestamp, and only a stable sort is sure to keep a before b.
    const QList<ChatThreadSummary> threads{thread("old", now.addDays(-40)), thread("a", now.addSecs(-60)),
                                           thread("y", now.addDays(-1)), thread("b", now.addSecs(-60)),
                                           thread("c", now.addSecs(-30))};
    const auto groups = AskThreads::group(threads, now, ny);
    // No thread falls in the 7-day or 30-day range, and a range without threads gives no group at
    // all.
    EXPECT_EQ(labels(groups), (QStringList{"Today", "Yesterday", "Older"}));
    QStringList today;
    for (const auto &t : groups[0].threads)
        today << t.id;
    EXPECT_EQ(today, (QStringList{"c", "a", "b"}));
}

TEST(AskThreadFilter, MatchesTitleNoteAndEntityInAnyCase)
{
    ChatThreadSummary roadmap = thread("1", QDateTime::currentDateTimeUtc(), "Roadmap review");
    roadmap.noteTitle = "Weekly sync";
    ChatThreadSummary hiring = thread("2", QDateTime::currentDateTimeUtc(), "Hiring plan");
    hiring.entityLabel = "Acme Corp";
    const QList<ChatThreadSummary> all{roadmap, hiring};
    struct Case {
        QString query;
        QStringList ids;
    };
    // Title, note and entity are matched as one text joined by spaces, so "review weekly" spans a
    // title and its note. The hiring thread has no note, which leaves two spaces before its
    // entity: "plan  acme" matches and "plan acme" does not. Spaces and tabs around the query are
    // trimmed, but a newline is kept and so finds nothing.
    const QList<Case> cases{
        {"", {"1", "2"}},         {"   \t", {"1", "2"}}, {"  ROADMAP ", {"1"}}, {"weekly", {"1"}}, {"acme", {"2"}},
        {"review weekly", {"1"}}, {"plan  acme", {"2"}}, {"plan acme", {}},     {"\nroadmap", {}}, {"zebra", {}},
    };
    for (const Case &c : cases) {
        QStringList ids;
        for (const auto &t : AskThreads::shown(all, c.query))
            ids << t.id;
        EXPECT_EQ(ids, c.ids) << c.query.toStdString();
    }
}

TEST(AskThreadContent, TheListsPlaceIsTakenByTheFirstRuleThatApplies)
{
    using Kind = AskThreadsState::Kind;
    const QList<ChatThreadSummary> one{thread("1", QDateTime::currentDateTimeUtc())};
    struct Case {
        AskThreadsState state;
        QList<ChatThreadSummary> threads, shown;
        QString query;
        AskThreads::Content want;
    };
    // Threads already held win over loading and failure, so a refresh never blanks the list, but
    // idle shows the skeleton even when there are some. With no threads, a query still gives
    // "empty" and not "noMatch". The noMatch text quotes the query as typed, outer spaces
    // included.
    const QList<Case> cases{
        {{Kind::idle}, one, one, "", {"skeleton", ""}},
        {{Kind::loading}, {}, {}, "", {"skeleton", ""}},
        {{Kind::loading}, one, one, "", {"groups", ""}},
        {AskThreadsState::failed("Could not load."), {}, {}, "", {"failure", "Could not load."}},
        {AskThreadsState::failed("Could not load."), one, one, "", {"groups", ""}},
        {{Kind::loaded}, {}, {}, "x", {"empty", "No conversations yet. Ask your first question to start one."}},
        {{Kind::loaded}, one, {}, " zebra ", {"noMatch", "Nothing matches \u201C zebra \u201D."}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AskThreads::content(c.state, c.threads, c.shown, c.query), c.want) << c.want.kind.toStdString();
}

TEST(AskThreadRows, IconAndSecondLineFollowNoteThenEntity)
{
    struct Case {
        std::optional<QString> noteId, noteTitle, entityId, entityLabel;
        QString icon, second;
    };
    // The ids pick the icon, and a note wins over an entity when both are set. A note without a
    // title falls back to "Note" rather than to the entity's label.
    const QList<Case> cases{
        {"n", {}, "e", "Acme", "doc.text", "Note"},
        {"n", "Weekly", {}, {}, "doc.text", "Weekly"},
        {{}, {}, "e", {}, "point.3.connected.trianglepath.dotted", ""},
        {{}, {}, "e", "Acme", "point.3.connected.trianglepath.dotted", "Acme"},
        {{}, {}, {}, {}, "bubble.left", ""},
    };
    for (const Case &c : cases) {
        ChatThreadSummary t = thread("1", QDateTime::currentDateTimeUtc());
        t.noteId = c.noteId;
        t.noteTitle = c.noteTitle;
        t.entityId = c.entityId;
        t.entityLabel = c.entityLabel;
        const QVariantMap look = AskThreads::rowLook(t, true);
        EXPECT_EQ(look["icon"].toString(), c.icon);
        EXPECT_EQ(look["second"].toString(), c.second);
    }
}

} // namespace
} // namespace Velto::Testing
