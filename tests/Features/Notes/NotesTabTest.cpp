// The notes tab: which items it shows and in what order, what each row is
// given, and the action items' grouping, ticks, undo, retries and saves,
// over a real notes store talking to the stand-in.

#include "Features/Notes/ActionItemsSection.h"
#include "Features/Notes/NotesBody.h"
#include "NotesTabFixture.h"

#include <QtTest/QSignalSpy>

using namespace Velto;
using namespace Velto::Testing;
using Standin::NotesService;

namespace {

// Reduces the items to their kinds, in order, so one comparison checks which items are there, that
// none is extra and where each one stands.
QStringList kinds(const QList<NotesBody::Item> &items)
{
    QStringList out;
    for (const NotesBody::Item &i : items)
        out << i.kind;
    return out;
}

// Returns the first item of the kind. A missing kind gives an empty item instead of a failure, and
// its data reads as invalid, false or empty. A check that expects false therefore passes for a
// missing item too, so pair it with a check on a value or on the kinds.
NotesBody::Item itemOf(const QList<NotesBody::Item> &items, const QString &kind)
{
    for (const NotesBody::Item &i : items)
        if (i.kind == kind)
            return i;
    return {};
}

// Takes the seeded answer through the same JSON parsing as a service answer. Speakers or attendees
// missing from the answer become empty lists. The stream, the retry flag and the folder flag keep
// their defaults, so a test sets just the one it is about.
NotesBody::Input inputFor(const QString &id)
{
    const NoteDetailResponse r = NoteDetailResponse::fromJson(seededAnswer(id));
    NotesBody::Input in;
    in.note = r.note;
    in.speakers = r.speakers.value_or(QList<NoteSpeaker>());
    in.attendees = r.meetingAttendees.value_or(QStringList());
    return in;
}

// A summary in the middle of being written: the shape "minutes" with one section that has no
// blocks yet. Each call builds an equal value, which the store test below needs to show that
// setting the same stream twice is no change.
ShapesStore::Stream writing()
{
    ShapesStore::Stream s;
    s.shape = ShapeBadge{"minutes", "Minutes", std::nullopt, std::nullopt};
    s.content.sections = {SummarySectionBody{"overview", "Overview", "bullets", {}, false}};
    return s;
}

/// A variant (number) list as the rows read it; null and undefined alike.
QList<std::optional<qint64>> starts(const QVariantList &list)
{
    QList<std::optional<qint64>> out;
    // The null check has to come before the conversion: toLongLong turns a null into 0, which
    // would read as a link to the very start of the recording.
    for (const QVariant &v : list)
        out << (v.isValid() && !v.isNull() ? std::optional<qint64>(v.toLongLong()) : std::nullopt);
    return out;
}

} // namespace

// ---- the items of the tab ----

TEST(NotesBody, ItemsInOrderForEachKindOfNote)
{
    struct Case {
        const char *note;
        bool streaming;
        QStringList kinds;
    };
    const QList<Case> cases{
        // Degraded: the banner, never a shape (its active summary has content),
        // and the note's own sections.
        {"note_degraded_full", false, {"degraded", "actions", "decisions", "questions", "people", "foot"}},
        {"note_degraded_full", true, {"degraded", "actions", "decisions", "questions", "people", "foot"}},
        // A summary being written takes over the own summary...
        {"note_only_abstract", true, {"shape", "foot"}},
        // ...and over an active one.
        {"note_shaped_bare", true, {"shape", "foot"}},
        // The active summary's shape: no sections of the body's own, so no
        // open questions either.
        {"note_shaped", false, {"shape", "people", "foot"}},
        {"note_shaped_no_items", false, {"shape", "foot"}},
        // The own summary.
        {"note_week", false, {"abstract", "takeaways", "actions", "decisions", "questions", "panels", "foot"}},
        {"note_starts_short", false, {"abstract", "takeaways", "topics", "people", "foot"}},
        {"note_only_abstract", false, {"abstract", "foot"}},
        // Open questions (and tags) do not count against the empty-note banner.
        {"note_only_questions", false, {"emptyNote", "questions", "panels", "foot"}},
        {"note_empty", false, {"emptyNote", "foot"}},
    };
    for (const Case &c : cases) {
        // The input is built anew for each case, so a stream set for one case cannot carry over
        // into the next.
        NotesBody::Input in = inputFor(c.note);
        if (c.streaming)
            in.stream = writing();
        EXPECT_EQ(kinds(NotesBody::items(in)), c.kinds) << c.note << (c.streaming ? " streaming" : "");
        // isShaped is asked separately and must agree with the list. For "note_degraded_full" with
        // a stream the first item is "degraded", so it has to answer false although something is
        // being written; for "note_only_abstract" with a stream the first item is "shape", so it
        // has to answer true.
        EXPECT_EQ(NotesBody::isShaped(in.note, c.streaming), c.kinds.first() == "shape") << c.note;
    }
}

TEST(NotesBody, AnActiveSummaryWithoutContentIsIgnored)
{
    QJsonObject answer = seededAnswer("note_shaped");
    QJsonObject note = answer["note"].toObject();
    // QJsonObject hands out copies of nested objects, so a change has to be written back level by
    // level: the active summary into the note, then the note into the answer. Leave out one step
    // and the parser sees the old content.
    QJsonObject active = note["activeSummary"].toObject();
    active.remove("content");
    note["activeSummary"] = active;
    answer["note"] = note;
    NotesBody::Input in;
    in.note = NoteDetailResponse::fromJson(answer).note;
    // The active summary must still be there after parsing. Otherwise the list below would only
    // show what happens to a note that has no active summary at all.
    ASSERT_TRUE(in.note.activeSummary.value);
    EXPECT_EQ(kinds(NotesBody::items(in)),
              QStringList({"abstract", "takeaways", "actions", "decisions", "questions", "people", "foot"}));
}

TEST(NotesBody, TheBannersAndTheShape)
{
    NotesBody::Input degraded = inputFor("note_degraded_full");
    NotesBody::Item banner = itemOf(NotesBody::items(degraded), "degraded");
    EXPECT_EQ(banner.data["title"], "Velto could not write notes for this one.");
    EXPECT_EQ(banner.data["line"], "The transcript is here. This happens on very short or very noisy calls.");
    EXPECT_FALSE(banner.data["retrying"].toBool());
    // Only the flag changes between the two looks at the banner, so the difference in "retrying"
    // can come from nothing else.
    degraded.resummarizing = true;
    EXPECT_TRUE(itemOf(NotesBody::items(degraded), "degraded").data["retrying"].toBool());

    const NotesBody::Item empty = itemOf(NotesBody::items(inputFor("note_empty")), "emptyNote");
    EXPECT_EQ(empty.data["title"], "Nothing worth noting was said.");
    EXPECT_EQ(empty.data["line"], "No decisions, no action items. The transcript has every word.");

    // The active summary: its shape, markdown and date; the note's decisions
    // for the shape's own "decisions" section.
    const NotesBody::Item shape = itemOf(NotesBody::items(inputFor("note_shaped")), "shape");
    EXPECT_EQ(shape.data["shapeName"], "Launch review");
    EXPECT_FALSE(shape.data["streaming"].toBool());
    EXPECT_TRUE(shape.data["markdown"].toString().startsWith("## Overview\nThe launch is on track;"));
    EXPECT_TRUE(shape.data["header"].toMap()["copyShown"].toBool());
    EXPECT_EQ(shape.data["generatedAt"].toDateTime(), QDateTime(QDate(2026, 3, 5), QTime(14, 7), QTimeZone::utc()));
    QStringList keys;
    for (const QVariant &s : shape.data["sections"].toList())
        keys << s.toMap()["key"].toString();
    EXPECT_EQ(keys, QStringList({"overview", "action_items", "risks", "owners", "budget", "decisions"}));
    // The first block of the first section. The gap before the full stop is left where a marker
    // was taken out of the text, and the start is a value of its own on the block: 140000 ms,
    // which is 2:20 into the recording.
    const QVariantMap overview = shape.data["sections"].toList().at(0).toMap()["blocks"].toList().at(0).toMap();
    EXPECT_EQ(overview["text"], "The launch is on track; pricing was settled .") << "markers are not shown";
    EXPECT_EQ(overview["startMs"].toLongLong(), 140000);
    EXPECT_EQ(shape.data["decisionRows"].toList().size(), 2);

    // A summary being written: its own shape, no markdown, no date.
    NotesBody::Input streaming = inputFor("note_shaped");
    // The same note still has its active summary with markdown and a date. That makes this the
    // stronger case: the stream has to hide them, not merely find them missing.
    streaming.stream = writing();
    const NotesBody::Item written = itemOf(NotesBody::items(streaming), "shape");
    EXPECT_EQ(written.data["shapeName"], "Minutes");
    EXPECT_TRUE(written.data["streaming"].toBool());
    // Looking up a key that is not in a const map gives an invalid variant, so this holds whether
    // the key is left out or carries no value. A view can tell both from an empty text.
    EXPECT_FALSE(written.data["markdown"].isValid());
    EXPECT_FALSE(written.data["generatedAt"].isValid());
    // The hidden copy button goes with copySummary on the page, which does nothing while a summary
    // is being written.
    EXPECT_FALSE(written.data["header"].toMap()["copyShown"].toBool());
    EXPECT_TRUE(written.data["header"].toMap()["progress"].toBool());
}

TEST(NotesBody, WhatEachRowIsGiven)
{
    const QList<NotesBody::Item> items = NotesBody::items(inputFor("note_starts_short"));
    // Four bullets, two starts, the second null: only the first is linked.
    const QVariantList takeaways = itemOf(items, "takeaways").data["rows"].toList();
    // The size is asserted, not just expected, because the at() calls further down would run past
    // the end of a shorter list.
    ASSERT_EQ(takeaways.size(), 4);
    QVariantList takeawayStarts;
    QList<bool> firsts;
    for (const QVariant &row : takeaways) {
        takeawayStarts << row.toMap()["startMs"];
        // Just one row may carry "first". The flag is set per list, so the topics and decisions
        // below each begin again with their own first row.
        firsts << row.toMap()["first"].toBool();
    }
    EXPECT_EQ(starts(takeawayStarts), (QList<std::optional<qint64>>{12000, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(firsts, (QList<bool>{true, false, false, false}));
    EXPECT_EQ(takeaways.at(0).toMap()["lead"], "Search");
    EXPECT_EQ(takeaways.at(0).toMap()["rest"], "the index moves to the new store");

    const QVariantList topics = itemOf(items, "topics").data["rows"].toList();
    ASSERT_EQ(topics.size(), 2);
    EXPECT_TRUE(topics.at(0).toMap()["first"].toBool());
    EXPECT_FALSE(topics.at(1).toMap()["first"].toBool());
    EXPECT_EQ(starts(topics.at(0).toMap()["starts"].toList()),
              (QList<std::optional<qint64>>{60000, std::nullopt, std::nullopt}));
    // Nulls have to hold their place because a start belongs to the point at the same position.
    // Dropping the null here would move 720000 ms, the twelfth minute, from the second point to
    // the first.
    EXPECT_EQ(starts(topics.at(1).toMap()["starts"].toList()), (QList<std::optional<qint64>>{std::nullopt, 720000}));
    EXPECT_TRUE(topics.at(1).toMap()["starts"].toList().at(0).isNull()) << "a null, position kept";

    const QList<NotesBody::Item> week = NotesBody::items(inputFor("note_week"));
    const QVariantList decisions = itemOf(week, "decisions").data["rows"].toList();
    ASSERT_EQ(decisions.size(), 2);
    EXPECT_EQ(decisions.at(0).toMap()["startMs"].toLongLong(), 140000);
    EXPECT_TRUE(decisions.at(0).toMap()["first"].toBool());
    EXPECT_EQ(decisions.at(0).toMap()["context"], "after the press embargo lifts");
    // A decision without a start gives an invalid value, not 0, so the row can tell "no link" from
    // a link to the beginning.
    EXPECT_FALSE(decisions.at(1).toMap()["startMs"].isValid());
    EXPECT_FALSE(decisions.at(1).toMap()["first"].toBool());
    EXPECT_EQ(itemOf(week, "questions").data["rows"].toStringList(), QStringList{"Do we need a second printer?"});
    EXPECT_EQ(itemOf(week, "actions").data["title"], "Action items");
}

TEST(NotesBody, ParticipantsAndTagsOrThePeopleWhoSpoke)
{
    // Speakers, named people and attendees: participants, so no People.
    const NotesBody::Item panels = itemOf(NotesBody::items(inputFor("note_week")), "panels");
    // Collected in list order, so the comparison also fixes the order of the participants and
    // shows that nobody is listed twice.
    QStringList names;
    for (const QVariant &p : panels.data["people"].toList())
        names << p.toMap()["name"].toString();
    EXPECT_EQ(names, QStringList({"Priya Natarajan", "Tom Okafor", "Printing Desk"}));
    EXPECT_EQ(panels.data["people"].toList().at(0).toMap()["role"], "Marketing");
    // A participant without a role has no value here rather than an empty text.
    EXPECT_FALSE(panels.data["people"].toList().at(1).toMap()["role"].isValid());
    EXPECT_EQ(panels.data["tags"].toStringList(), QStringList({"launch", "marketing"}));

    // Tags without participants: the panels with nobody, and the People below.
    NotesBody::Input tagged = inputFor("note_starts_short");
    // One tag is enough to bring in the panels. They do not replace People: that item depends on
    // there being no participants, and a tag does not change that, so both appear.
    tagged.note.tags.value = QStringList{"roadmap"};
    const QList<NotesBody::Item> items = NotesBody::items(tagged);
    EXPECT_EQ(kinds(items), QStringList({"abstract", "takeaways", "topics", "panels", "people", "foot"}));
    EXPECT_TRUE(itemOf(items, "panels").data["people"].toList().isEmpty());
    // Name and number of turns are joined so one comparison covers both and the order: "You/2" is
    // the reader with two turns, ahead of two speakers with one turn each.
    QStringList speaking;
    for (const QVariant &p : itemOf(items, "people").data["people"].toList())
        speaking << p.toMap()["name"].toString() + "/" + p.toMap()["turns"].toString();
    EXPECT_EQ(speaking, QStringList({"You/2", "Speaker A/1", "Speaker B/1"}));
}

TEST(NotesBody, TheFootsLines)
{
    // folder is what the input says, and the other two are what the foot must then show. The
    // folder line follows the input while the "You" line follows the note: "note_week" keeps its
    // "You" line with and without a folder, and "note_empty" has a folder but no "You" line.
    struct Case {
        const char *note;
        bool folder;
        bool folderShown;
        bool youShown;
    };
    for (const Case &c : QList<Case>{{"note_week", true, true, true},
                                     {"note_week", false, false, true},
                                     {"note_ada_2", false, false, false},
                                     {"note_empty", true, true, false}}) {
        NotesBody::Input in = inputFor(c.note);
        in.hasFolder = c.folder;
        const QList<NotesBody::Item> items = NotesBody::items(in);
        // Stops here if the foot is not last, since the checks below would otherwise read some
        // other item's data.
        ASSERT_EQ(items.last().kind, "foot") << c.note;
        const QVariantMap foot = items.last().data;
        EXPECT_EQ(foot["folderShown"].toBool(), c.folderShown) << c.note;
        EXPECT_EQ(foot["youShown"].toBool(), c.youShown) << c.note;
        // The wording is checked only where the line is shown; for a hidden line nothing is asked
        // of its text.
        if (c.folderShown) {
            EXPECT_EQ(foot["folderLine"], "Recorded on this computer. The audio is still here.");
            EXPECT_EQ(foot["folderButton"], "Show in Files");
        }
        if (c.youShown) {
            EXPECT_EQ(foot["youLine"], "Both sides were recorded on their own channel, so \"You\" is exact. Other "
                                       "voices are told apart by sound.");
        }
    }
}

// ---- action items ----

TEST(ActionItems, GroupingCountsAndWhatARowIsGiven)
{
    const NoteDetail week = seededNote("note_week");
    // An item is known by its position in this list. The groups hold positions, and toggle, retry
    // and the task requests use the same numbers, so the order of the list must not change between
    // them.
    const QList<ActionItem> items = week.actionItemList();
    // Items 1 and 4 are done; the rest open (one without a status).
    EXPECT_EQ(ActionItemsSection::group(items, {}), (ActionItemsSection::Groups{{0, 2, 3, 5}, {1, 4}}));
    // Ticked here: kept in the open list at its place.
    EXPECT_EQ(ActionItemsSection::group(items, {4, 0}), (ActionItemsSection::Groups{{0, 2, 3, 4, 5}, {1}}));
    EXPECT_EQ(ActionItemsSection::countText(4), "4 open");
    EXPECT_EQ(ActionItemsSection::countText(0), "all done");

    // What one item's row must say about its due date and owner. The context passed to itemMap
    // supplies the day to count from, so the labels do not depend on when the test runs.
    struct Due {
        int index;
        QVariant label;
        bool today;
        bool mine;
    };
    // The labels go from near to far: "Today" and "Tomorrow", then a weekday, then a month and
    // day. Item 5 has words instead of a date, and they are shown as they are. Only item 0 may be
    // marked as due today.
    for (const Due &d : QList<Due>{{0, "Today", true, true},
                                   {1, "Tomorrow", false, false},
                                   {2, "Thu", false, true},
                                   {3, "Sun", false, false},
                                   {4, "Jun 8", false, false},
                                   {5, "before launch", false, true}}) {
        const QVariantMap m = ActionItemsSection::itemMap(items.at(d.index), seedContext());
        EXPECT_EQ(m["dueLabel"], d.label) << d.index;
        EXPECT_EQ(m["dueIsToday"].toBool(), d.today) << d.index;
        EXPECT_EQ(m["isMine"].toBool(), d.mine) << d.index;
    }
    const QVariantMap first = ActionItemsSection::itemMap(items.at(0), seedContext());
    EXPECT_EQ(first["text"], "Send the press kit");
    EXPECT_EQ(first["assignee"], "you");
    EXPECT_EQ(first["startMs"].toLongLong(), 42000);
    EXPECT_FALSE(ActionItemsSection::itemMap(items.at(1), seedContext())["startMs"].isValid());
    // An item without a status stays without one in its row, although group() above counts it as
    // open. Code that reads the row must therefore treat a missing status as open.
    EXPECT_FALSE(ActionItemsSection::itemMap(items.at(2), seedContext())["status"].isValid());
}

// Drives the section directly against the store, with no page between them, so the test itself
// supplies the date context and the read-only answer.
class ActionItemsFlow : public NotesTabTest {
protected:
    void SetUp() override
    {
        // The base has to be set up first: it provides the store that is handed to the section
        // below.
        NotesTabTest::SetUp();
        seed("note_week");
        section.setDateContext(seedContext);
        // The section gets a question to ask, not a value, so a test can change readOnly at any
        // moment and the next tick sees it.
        section.setReadOnly([this] { return readOnly; });
        section.setStore(store.get());
        section.setNoteId("note_week");
    }
    QList<int> rows(ActionItemRows *model) const { return model->indexes(); }
    // Takes a row of the model, which is not the item's number. With the open items 0, 2, 3 and 5,
    // item 2 is in row 1, so toggle(2) is checked with row 1.
    QVariantMap rowItem(ActionItemRows *model, int row) const
    {
        return model->index(row).data(ActionItemRows::ItemRole).toMap();
    }
    // True when no save is out. A toggle marks its item as pending before it returns, so waiting
    // for this right after a toggle cannot end before the save has begun.
    bool settled() const { return store->pendingTasks().isEmpty(); }

    ActionItemsSection section;
    bool readOnly = false;
};

TEST_F(ActionItemsFlow, TickStaysInPlaceThenUndoThenTheDoneGroup)
{
    EXPECT_EQ(section.count(), "4 open");
    EXPECT_EQ(section.doneCount(), 2);
    EXPECT_EQ(section.doneLabel(), "Done (2)");
    EXPECT_FALSE(section.showDone());
    EXPECT_EQ(rows(section.openRows()), QList<int>({0, 2, 3, 5}));
    EXPECT_TRUE(rows(section.doneRows()).isEmpty()) << "collapsed";

    // Tick: done at once, pending while the save runs, kept in place.
    QSignalSpy removed(section.openRows(), &QAbstractItemModel::rowsRemoved);
    // The spy above is created before this tick so that it sees the whole way through tick, save
    // and undo. One removed row would mean a new delegate and a lost undo offer.
    section.toggle(2);
    EXPECT_EQ(rowItem(section.openRows(), 1)["status"], "done");
    EXPECT_TRUE(section.openRows()->index(1).data(ActionItemRows::PendingRole).toBool());
    EXPECT_EQ(section.count(), "3 open");
    // doneCount counts the rows of the done group, not the items whose status is done. Three items
    // are done now, but item 2 is still listed among the open ones, so the count stays at 2 and no
    // item is counted in both places.
    EXPECT_EQ(section.doneCount(), 2) << "not counted in the done toggle";
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    EXPECT_FALSE(section.openRows()->index(1).data(ActionItemRows::PendingRole).toBool());
    EXPECT_EQ(serviceStatus("note_week", 2), "done");

    // Undo: the same toggle saves it open again.
    section.toggle(2);
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    EXPECT_EQ(serviceStatus("note_week", 2), "open");
    EXPECT_EQ(section.count(), "4 open");
    EXPECT_EQ(removed.count(), 0) << "the row kept its delegate throughout";

    // The done group opens; unticking one moves it to the open list, in the
    // note's order, and it stays there when ticked again.
    section.flipShowDone();
    EXPECT_EQ(rows(section.doneRows()), QList<int>({1, 4}));
    section.toggle(4);
    EXPECT_EQ(rows(section.openRows()), QList<int>({0, 2, 3, 4, 5}));
    EXPECT_EQ(rows(section.doneRows()), QList<int>({1}));
    EXPECT_EQ(section.doneLabel(), "Done (1)");
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    // The wait before this makes it a save of its own. Asked for earlier, it would be queued
    // behind the one still out, which is tested further down.
    section.toggle(4);
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    EXPECT_EQ(rows(section.openRows()), QList<int>({0, 2, 3, 4, 5}));
    EXPECT_EQ(serviceStatus("note_week", 4), "done");

    // Ticking the last open ones: "all done", the ticked ones still listed.
    for (int i : {0, 2, 3, 5})
        section.toggle(i);
    // All six items are done at this point: these four, item 4 from the step before and item 1
    // from the start. Only item 1 was never touched here, so the done group holds one and the open
    // list keeps the other five.
    EXPECT_EQ(section.count(), "all done");
    EXPECT_EQ(rows(section.openRows()), QList<int>({0, 2, 3, 4, 5}));
    EXPECT_EQ(section.doneCount(), 1);
    ASSERT_TRUE(waitUntil([&] { return settled(); }));

    // A new page of the same note starts collapsed with nothing ticked here.
    ActionItemsSection next;
    next.setStore(store.get());
    next.setNoteId("note_week");
    EXPECT_FALSE(next.showDone());
    EXPECT_EQ(next.count(), "all done");
    EXPECT_EQ(next.doneCount(), 6);
    EXPECT_TRUE(rows(next.openRows()).isEmpty());
}

TEST_F(ActionItemsFlow, AFailedSaveShowsItsErrorAndTryAgainRepeatsIt)
{
    // A failure asked for here is used up by one request. The toggle's save meets it, and the
    // retry further down goes through.
    service->fail(NotesService::Route::task, NotesService::Failure::serverMessage);
    section.toggle(0);
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    // The tick showed at once, so a failed save has to take it back. The error is kept on the row,
    // and the count returns to 4 with the status.
    EXPECT_EQ(rowItem(section.openRows(), 0)["status"], "open") << "the old status is back";
    EXPECT_EQ(section.openRows()->index(0).data(ActionItemRows::ErrorRole).toString(),
              QString::fromLatin1(NotesService::serverSentence));
    EXPECT_EQ(section.count(), "4 open");
    EXPECT_EQ(serviceStatus("note_week", 0), "open");

    // "Try again" clears the error and sends the same save; read-only does
    // not hold it back.
    readOnly = true;
    section.retry(0);
    // Checked before waiting: the error goes when the retry starts, not when it succeeds.
    EXPECT_FALSE(section.openRows()->index(0).data(ActionItemRows::ErrorRole).isValid());
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    EXPECT_EQ(serviceStatus("note_week", 0), "done");
    EXPECT_EQ(rowItem(section.openRows(), 0)["status"], "done");
    // The 0 comes from the first toggle, whose failed save did not remove it. That is why the item
    // is still in row 0 of the open list although it is now done.
    EXPECT_EQ(section.tickedHere(), QSet<int>{0}) << "a retry ticks nothing here";
}

TEST_F(ActionItemsFlow, AReadOnlyNoteIgnoresTicks)
{
    readOnly = true;
    // Counted before the ticks so that requests made while setting up do not matter.
    const qsizetype before = server.requests().size();
    section.toggle(0);
    // Item 0 is open and item 1 is done, so both directions are tried. Neither may be remembered
    // as ticked here, or item 1 would move into the open list without having been changed.
    section.toggle(1);
    EXPECT_EQ(server.requests().size(), before);
    EXPECT_TRUE(section.tickedHere().isEmpty());
    EXPECT_EQ(section.count(), "4 open");
}

TEST_F(ActionItemsFlow, TwoItemsWithTheSameTextKeepApart)
{
    QJsonObject answer = seededAnswer("note_week");
    QJsonObject note = answer["note"].toObject();
    // Nothing but the position tells these two apart. Neither has a status, so both are open and
    // the row numbers equal the item numbers. An error looked up by text would show on both rows.
    note["actionItems"] = QJsonArray{QJsonObject{{"text", "Same"}}, QJsonObject{{"text", "Same"}}};
    answer["note"] = note;
    put(answer);
    service->fail(NotesService::Route::task, NotesService::Failure::serverBare);
    section.toggle(1);
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    EXPECT_FALSE(section.openRows()->index(0).data(ActionItemRows::ErrorRole).isValid());
    EXPECT_TRUE(section.openRows()->index(1).data(ActionItemRows::ErrorRole).isValid());
}

// ---- saves of one item, one after another ----

TEST_F(NotesTabTest, ATickAndItsUndoReachTheServiceInOrder)
{
    seed("note_week");
    // Both requests are held on their way; the undo comes right behind the
    // tick.
    service->fail(NotesService::Route::task, NotesService::Failure::late);
    service->fail(NotesService::Route::task, NotesService::Failure::late);
    QSignalSpy pending(store.get(), &NotesStore::pendingTasksChanged);
    // setTask changes the note and starts the save when it is called; the returned task only
    // reports the end. That is why the requests can be watched below before either task is run.
    auto tick = store->setTask("note_week", 0, true);
    auto undo = store->setTask("note_week", 0, false);
    EXPECT_EQ(store->detail("note_week")->actionItemList().at(0).status, "open") << "the screen follows at once";
    const auto sentCount = [&] { return server.requests("PATCH", "/v1/tasks/note_week/0").size(); };
    // Waiting for exactly one request first shows that the two do not go out together. Were they
    // sent side by side, the undo could arrive before the tick and the service would be left with
    // "done".
    ASSERT_TRUE(waitUntil([&] { return sentCount() == 1; }));
    // The undo goes out only once the tick has landed, and the item is
    // pending until the undo ends too.
    ASSERT_TRUE(waitUntil([&] { return sentCount() == 2; }));
    // The second request has been sent but is still held, so the service has the result of the
    // first alone, while the screen already shows "open".
    EXPECT_EQ(serviceStatus("note_week", 0), "done");
    // A pending mark is named by the note's id and the item's position, and so are the errors in
    // taskErrors.
    EXPECT_TRUE(store->pendingTasks().contains("note_week/0"));
    runTask(std::move(tick));
    runTask(std::move(undo));
    EXPECT_TRUE(store->pendingTasks().isEmpty());
    // The mark covers the whole run of saves. Clearing it between the two would make the row
    // flicker and would let a wait for "nothing pending" end before the undo was saved.
    EXPECT_EQ(pending.count(), 2) << "marked once, cleared once";
    const auto sent = server.requests("PATCH", "/v1/tasks/note_week/0");
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].body, QByteArray(R"({"status":"done"})"));
    EXPECT_EQ(sent[1].body, QByteArray(R"({"status":"open"})"));
    EXPECT_EQ(serviceStatus("note_week", 0), "open");
    EXPECT_EQ(store->detail("note_week")->actionItemList().at(0).status, "open");
}

TEST_F(NotesTabTest, SavesAskedWhileOneIsOutSendOnlyTheLatestAndAFailureRestoresWhatTheServiceHolds)
{
    seed("note_week");
    // Tick, undo, tick while the first is out: the second send is the
    // latest wish, "done", and only it.
    service->fail(NotesService::Route::task, NotesService::Failure::late);
    // Three wishes but two requests: "done" goes out, "open" is replaced while it waits, and the
    // last "done" follows. The middle task must still end although nothing is sent for it, or
    // running it below would never return.
    auto a = store->setTask("note_week", 0, true);
    auto b = store->setTask("note_week", 0, false);
    auto c = store->setTask("note_week", 0, true);
    runTask(std::move(a));
    runTask(std::move(b));
    runTask(std::move(c));
    const auto sent = server.requests("PATCH", "/v1/tasks/note_week/0");
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].body, QByteArray(R"({"status":"done"})"));
    EXPECT_EQ(serviceStatus("note_week", 0), "done");

    // The undo's save fails after the tick landed: back to "done", the
    // status before that save, not before the first one.
    service->fail(NotesService::Route::task, NotesService::Failure::late);
    // Failures are used in the order they were asked for: the tick is held and then lands, the
    // undo is refused.
    service->fail(NotesService::Route::task, NotesService::Failure::serverBare);
    // Item 2 has no status to begin with. "done" after the failure can therefore only be what the
    // tick saved, not the value from before both saves.
    auto tick = store->setTask("note_week", 2, true);
    auto undo = store->setTask("note_week", 2, false);
    runTask(std::move(tick));
    runTask(std::move(undo));
    EXPECT_EQ(serviceStatus("note_week", 2), "done");
    EXPECT_EQ(store->detail("note_week")->actionItemList().at(2).status, "done");
    EXPECT_TRUE(store->taskErrors().contains("note_week/2"));
    EXPECT_TRUE(store->pendingTasks().isEmpty());

    // A failed first save that a later one supersedes leaves no error when
    // the later one lands.
    service->fail(NotesService::Route::task, NotesService::Failure::serverBare);
    // Here the refused save comes first. Its error belongs to a wish that has since been replaced,
    // so keeping it would offer "Try again" for something no longer wanted.
    auto failing = store->setTask("note_week", 3, true);
    auto after = store->setTask("note_week", 3, false);
    runTask(std::move(failing));
    runTask(std::move(after));
    EXPECT_FALSE(store->taskErrors().contains("note_week/3"));
    EXPECT_EQ(serviceStatus("note_week", 3), "open");
    EXPECT_EQ(store->detail("note_week")->actionItemList().at(3).status, "open");
}

// ---- the page ----

class NotesTabPage : public NotesTabTest {
protected:
    void SetUp() override
    {
        NotesTabTest::SetUp();
        // Created after the base set-up because the page is given the host made there.
        page = std::make_unique<NoteDetailPage>();
        page->setHost(host.get());
        page->setWidth(1000);
    }
    QStringList pageKinds() const { return page->rows()->kinds(); }
    std::unique_ptr<NoteDetailPage> page;
};

TEST_F(NotesTabPage, TheTabsItemsAreRowsOfThePagesList)
{
    seed("note_week");
    page->setNoteId("note_week");
    EXPECT_EQ(pageKinds(), QStringList({"header", "player", "tabs", "abstract", "takeaways", "actions", "decisions",
                                        "questions", "panels", "foot"}));
    // Three rows of the page come before the tab's own items, so the fourth item of the tab, the
    // decisions, is row 6.
    const QModelIndex decisions = page->rows()->index(6);
    EXPECT_EQ(decisions.data(NotePageRows::BodyRole).toMap()["rows"].toList().size(), 2);
    // Only what follows the "tabs" row changes with the tab; the header, player and tabs rows
    // stay.
    page->setTab("Transcript");
    EXPECT_EQ(pageKinds().mid(0, 4), QStringList({"header", "player", "tabs", "turn"}));
    page->setTab("Anything else");
    EXPECT_EQ(pageKinds().at(3), "abstract") << "any other value shows the notes";

    // A summary starts being written: the shape takes over; it ends: back.
    QSignalSpy inserted(page->rows(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(page->rows(), &QAbstractItemModel::rowsRemoved);
    // Insertions and removals are added up because it does not matter here how the list gets from
    // one state to the next, only whether rows came or went.
    const auto reshaped = [&] { return inserted.count() + removed.count(); };
    shapes->setStream("note_week", writing());
    // The participants and tags stay beside the shape, while the note's own sections, actions
    // included, give way to it.
    EXPECT_EQ(pageKinds(), QStringList({"header", "player", "tabs", "shape", "panels", "foot"}));
    shapes->setStream("note_week", std::nullopt);
    EXPECT_EQ(pageKinds().at(3), "abstract");
    // Taken as the baseline for the tick below. At least two changes must have been seen, one for
    // the shape coming and one for it going; otherwise the spies would prove nothing.
    const int changes = reshaped();
    EXPECT_GE(changes, 2);

    // A save's pending mark does not rebuild the rows: the action rows keep
    // their delegates.
    page->actionItems()->toggle(0);
    // The tick reaches the screen through the action items' own model, as the new count shows, and
    // leaves the page's list alone.
    EXPECT_EQ(reshaped(), changes);
    EXPECT_EQ(page->actionItems()->count(), "3 open");
    ASSERT_TRUE(waitUntil([&] { return store->pendingTasks().isEmpty(); }));
}

TEST_F(NotesTabPage, TheBannerButtonsTheFolderAndTheCopyNotice)
{
    seed("note_degraded_full");
    recordingOf("rec1", "note_degraded_full");
    page->setNoteId("note_degraded_full");
    ASSERT_EQ(pageKinds().at(3), "degraded");
    // The foot is found as the last row, so this does not depend on how many items come before it.
    const QVariantMap foot = page->rows()->index(page->rows()->rowCount() - 1).data(NotePageRows::BodyRole).toMap();
    EXPECT_TRUE(foot["folderShown"].toBool());
    page->notesTabAction("reveal");
    ASSERT_EQ(reveal.revealed.size(), 1);
    EXPECT_TRUE(reveal.revealed.first().endsWith("/rec1"));

    // "Try again": loading while the request runs, then the note is being
    // written again.
    service->fail(NotesService::Route::resummarize, NotesService::Failure::slow);
    page->notesTabAction("retry");
    EXPECT_TRUE(page->rows()->index(3).data(NotePageRows::BodyRole).toMap()["retrying"].toBool());
    ASSERT_TRUE(waitUntil([&] { return store->resummarizing().isEmpty(); }));
    EXPECT_EQ(store->detail("note_degraded_full")->status, "extracting");

    // Not shaped: nothing to copy.
    page->copySummary();
    // The clipboard has not been written at all, which is different from an empty text having been
    // put there.
    EXPECT_FALSE(clipboard.text.has_value());
}

TEST_F(NotesTabPage, CopyingTheShapesSummary)
{
    seed("note_shaped");
    page->setNoteId("note_shaped");
    // Read from the store rather than written out here, so the comparison is with exactly what the
    // page had to copy.
    const QString markdown = *store->detail("note_shaped")->activeSummary.value->markdown;
    // Puts two formats on the clipboard first. If copying only replaced the plain text, the old
    // HTML would stay and a paste into a rich text field would give the wrong content.
    clipboard.foreignWrite({{"text/html", "<b>other</b>"}, {"text/plain", "other"}});
    page->copySummary();
    EXPECT_EQ(clipboard.text, markdown) << "the Markdown as it came, nothing rebuilt";
    EXPECT_EQ(clipboard.snapshot().flavors, QList<Platform::ClipboardFlavor>({{"text/plain", markdown.toUtf8()}}))
        << "the other formats are gone";
    EXPECT_EQ(store->notice(), "Copied the summary");

    // A summary being written offers no copy: nothing happens.
    store->setNotice(std::nullopt);
    clipboard.text = QString("kept");
    ShapesStore::Stream stream = writing();
    shapes->setStream("note_shaped", stream);
    page->copySummary();
    EXPECT_EQ(clipboard.text, "kept");
    EXPECT_FALSE(store->notice());
}

TEST_F(NotesTabPage, AReadOnlyPageShowsItemsButIgnoresTicks)
{
    QJsonObject answer = seededAnswer("note_week");
    QJsonObject note = answer["note"].toObject();
    // Only the answer is changed; read-only is worked out by the page from the note's access and
    // passed to its action items.
    note["access"] = "shared";
    note["ownerName"] = "Priya";
    answer["note"] = note;
    put(answer);
    page->setNoteId("note_week");
    ASSERT_TRUE(page->readOnly());
    EXPECT_TRUE(pageKinds().contains("actions"));
    page->actionItems()->toggle(0);
    // Pending marks are set as soon as a save is asked for, so an empty set right after the toggle
    // shows that none was started.
    EXPECT_TRUE(store->pendingTasks().isEmpty());
    EXPECT_EQ(page->actionItems()->count(), "4 open");
}

TEST_F(NotesTabTest, ASummaryBeingWrittenIsKeptPerNoteUntilItEnds)
{
    QSignalSpy changed(shapes.get(), &ShapesStore::streamsChanged);
    // The store keeps a stream under any id, so "a" and "b" need no notes behind them.
    shapes->setStream("a", writing());
    shapes->setStream("a", writing());
    EXPECT_EQ(changed.count(), 1) << "the same stream again tells nobody";
    ShapesStore::Stream grown = writing();
    grown.content.sections << SummarySectionBody{"risks", "Risks", "bullets", {}, false};
    shapes->setStream("a", grown);
    EXPECT_EQ(shapes->stream("a"), grown);
    EXPECT_EQ(shapes->streams().size(), 1);
    shapes->setStream("b", writing());
    shapes->reset();
    EXPECT_TRUE(shapes->streams().isEmpty());
    // Four signals: the first stream for "a", the grown one, the one for "b", and the reset. The
    // reset clears two streams but tells its listeners once.
    EXPECT_EQ(changed.count(), 4);
}

TEST_F(NotesTabPage, AShapesActionItemsSectionWithoutItemsReadsAllDone)
{
    seed("note_shaped_no_items");
    page->setNoteId("note_shaped_no_items");
    // The shape is row 1 here and not row 3 as in the week's note, because no player and tabs rows
    // come before it.
    ASSERT_EQ(pageKinds().at(1), "shape");
    // The count looks only at how many items are open, so a note with no items reads the same as
    // one with all of them ticked.
    EXPECT_EQ(page->actionItems()->count(), "all done");
    EXPECT_TRUE(page->actionItems()->openRows()->indexes().isEmpty());
    EXPECT_EQ(page->actionItems()->doneCount(), 0) << "no done toggle";
}

TEST_F(NotesTabPage, ActiveShapeFollowsTheShapesStore)
{
    seed("note_shaped");
    // The second note is needed twice: its stream must not affect the first note's page, and the
    // page turns to it at the end.
    seed("note_week");
    page->setNoteId("note_shaped");
    // Looks the tool up by its key, since its title is the very thing that changes. An empty text
    // means there is no such tool, which fails the comparison.
    const auto shapeTool = [&] {
        for (const NotePage::Item &tool : page->header()->toolList())
            if (tool.key == "shapes")
                return tool.title;
        return QString();
    };
    // One change of a stream and the shape the header must name after it. The steps build on each
    // other: a stream started in one goes on in the next, so their order matters.
    struct Step {
        const char *note; ///< whose stream changes; none: ends this note's
        bool writes;
        const char *ref, *name;
    } steps[] = {
        {nullptr, false, "launch", "Launch review"}, // the active summary's shape
        {"note_shaped", true, "minutes", "Minutes"}, // the shape being written wins
        {"note_week", false, "minutes", "Minutes"},  // another note's stream is not this one's
        {"note_week", true, "minutes", "Minutes"},   {"note_shaped", false, "launch", "Launch review"},
    };
    QSignalSpy changed(page.get(), &NoteDetailPage::changed);
    for (const Step &s : steps) {
        // The count is taken before each step because the signals add up over the loop. It is
        // compared only for this note's own stream; for the other note nothing is asked about
        // signals.
        const auto before = changed.count();
        if (s.note)
            shapes->setStream(s.note, s.writes ? std::optional(writing()) : std::nullopt);
        EXPECT_EQ(page->header()->activeShapeRef(), s.ref) << (s.note ? s.note : "-") << s.writes;
        EXPECT_EQ(page->header()->activeShapeName(), s.name) << (s.note ? s.note : "-") << s.writes;
        EXPECT_EQ(shapeTool(), s.name) << "the toolbar's shape tool names it";
        if (s.note && QString(s.note) == "note_shaped") {
            EXPECT_GT(changed.count(), before) << "the page tells its view";
        }
    }

    // A note without an active summary falls back to the brief, and takes
    // the stream as soon as one starts.
    page->setNoteId("note_week");
    EXPECT_EQ(page->header()->activeShapeRef(), "minutes");
    // With the stream gone and no active summary to return to, only the fallback is left. The
    // "note_shaped" steps ended differently: there the active summary's own shape came back.
    shapes->setStream("note_week", std::nullopt);
    EXPECT_EQ(page->header()->activeShapeRef(), "brief");
    EXPECT_EQ(page->header()->activeShapeName(), "Brief");
}
