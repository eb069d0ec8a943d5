// The dictation history: a row's texts and its clip, the day list, and the
// section's header, content, paging, copying and deleting over the stand-in.

#include "Backend/APIClient.h"
#include "Backend/Backend.h"
#include "DictationService.h"
#include "Features/Dictation/Page/DictationHistorySection.h"
#include "Features/Dictation/Page/HistoryRow.h"
#include "Features/Dictation/Records/DictationStore.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/SimClipboard.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/UserDefaults.h"
#include "StandinServer.h"
#include "Support/RunTask.h"
#include "PageTestTime.h"

#include <gtest/gtest.h>

#include <QtCore/QTimeZone>
#include <QtTest/QSignalSpy>

using namespace Velto;
using Velto::Testing::runTask;
using Velto::Testing::waitUntil;

using Velto::Testing::now;
using Velto::Testing::us;

namespace {

// The word count is 2 whatever the text is, and appKnown and textKept keep their defaults. The
// expected line "Text Editor · 2 words" in the day list rests on those defaults, so a test about
// an unknown app or a text not kept sets the fields itself.
DictationSession session(const QString &id, const QDateTime &at, const QString &text = QStringLiteral("hello there"))
{
    DictationSession s;
    s.id = id;
    s.startedAt = at.toMSecsSinceEpoch();
    s.kind = QStringLiteral("inserted");
    s.app = QStringLiteral("Text Editor");
    s.text = text;
    s.words = 2;
    return s;
}

// ---- the row

TEST(DictationHistoryRow, TimeCountAndMetaLine)
{
    struct Case {
        QString app;
        // Kept apart from an empty name: an app that is known but has no name leaves the space
        // before the dot blank, and only an unknown one reads "Unknown app".
        bool appKnown;
        bool textKept;
        qint64 words;
        const char *meta;
        const char *notKept;
    };
    // The word count appears in one place only. With the text kept it stands in the meta line;
    // without it the meta line shrinks to the app and the count moves to the line that replaces
    // the text. One word is singular in both, and 2500 is not grouped.
    const Case cases[] = {
        {"Mail", true, true, 12, "Mail · 12 words", ""},
        {"Mail", true, true, 1, "Mail · 1 word", ""},
        {"", false, true, 3, "Unknown app · 3 words", ""},
        {"", true, true, 3, " · 3 words", ""},
        {"Mail", true, false, 1, "Mail", "1 word (text not kept)"},
        {"", false, false, 2500, "Unknown app", "2500 words (text not kept)"},
    };
    for (const Case &c : cases) {
        DictationSession s = session(QStringLiteral("a"), now);
        s.app = c.app;
        s.appKnown = c.appKnown;
        s.textKept = c.textKept;
        s.words = c.words;
        // The expected strings hold a middle dot, which takes more than one byte in UTF-8, so they
        // must be decoded as UTF-8 and not as Latin-1.
        EXPECT_EQ(HistoryRow::meta(s), QString::fromUtf8(c.meta)) << c.meta;
        if (!c.textKept) {
            EXPECT_EQ(HistoryRow::notKept(s, us), QString::fromUtf8(c.notKept));
        }
    }
    // One moment is read in two zones. 15:05 UTC is nine hours later in Tokyo, 00:05 on the next
    // day, and the clock shows the time without a date.
    const DictationSession s =
        session(QStringLiteral("a"), QDateTime(QDate(2026, 3, 5), QTime(15, 5), QTimeZone::utc()));
    EXPECT_EQ(HistoryRow::clock(s, QLocale(QLocale::German, QLocale::Germany), QTimeZone::utc()), "15:05");
    EXPECT_EQ(HistoryRow::clock(s, QLocale(QLocale::German, QLocale::Germany), QTimeZone("Asia/Tokyo")), "00:05");
}

TEST(DictationHistoryRow, FourLinesClipWithAPointOfTolerance)
{
    // `clipped` is the state before the measurement and `after` the state it leads to; `shown` and
    // `full` are the heights of the visible and the whole text.
    struct Case {
        bool clipped, expanded;
        double shown, full;
        bool after;
    };
    // A closed text is clipped when the full height exceeds the shown one by more than a point: 81
    // - 80 = 1 is not enough, 81.5 - 80 = 1.5 is. A shown height of 0 or a full height of -1
    // stands for no measurement and does not clip. While expanded, the old value is returned
    // whichever it was, since an open text no longer shows what four lines would cut off.
    const Case cases[] = {
        {false, false, 80, 81, false},                                // a point taller is not clipped
        {false, false, 80, 81.5, true},                               // more is
        {true, false, 80, 80, false},                                 // a re-measure can unclip
        {false, false, 0, 200, false},                                // not measured yet
        {false, false, 80, -1, false},  {true, true, 200, 200, true}, // open: it keeps what it had
        {false, true, 80, 200, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HistoryRowState::clippedAfter(c.clipped, c.expanded, c.shown, c.full), c.after)
            << c.shown << " " << c.full << " expanded " << c.expanded;
}

TEST(DictationHistoryRow, AClickOpensAndClosesOnlyAClippedText)
{
    HistoryRowState row;
    // Equal heights mean nothing is hidden, so the row has nothing to open and the click below
    // must leave it at four lines.
    row.setShownHeight(60);
    row.setFullHeight(60);
    row.click();
    EXPECT_FALSE(row.expanded()) << "four lines or fewer: the click does nothing";
    EXPECT_FALSE(row.opens());
    EXPECT_EQ(row.toggleText(), "");
    EXPECT_EQ(row.hint(), "");
    EXPECT_EQ(row.lines(), 4);

    // The same row gets a taller text, 200 against 60 shown, and becomes clipped without being
    // built anew.
    row.setFullHeight(200);
    EXPECT_TRUE(row.clipped());
    EXPECT_EQ(row.toggleText(), " · Show all");
    EXPECT_EQ(row.hint(), "Shows all of it");
    row.click();
    EXPECT_TRUE(row.expanded());
    // Only a bound is checked: an open row needs a line limit so large that it cuts nothing off,
    // and its exact value doesn't matter.
    EXPECT_GT(row.lines(), 1000);
    // Opened, the text shows whole; the measure keeps "Show less".
    row.setShownHeight(200);
    EXPECT_EQ(row.toggleText(), " · Show less");
    EXPECT_EQ(row.hint(), "Shows less");
    // Closing happens while both heights are still 200. Judged by those alone the row would not be
    // clipped, so the state has to survive until the closed text is measured.
    row.click();
    EXPECT_FALSE(row.expanded());
    EXPECT_EQ(row.lines(), 4);
    EXPECT_EQ(row.toggleText(), " · Show all") << "closed, it keeps the clip it had";
    // The next measurement decides again (a wider row fits the text).
    row.setShownHeight(60);
    // 60.5 - 60 is half a point, inside the tolerance, so the row stops being clipped and offers
    // no toggle.
    row.setFullHeight(60.5);
    EXPECT_EQ(row.toggleText(), "");
    EXPECT_FALSE(row.opens());
}

// ---- the day list

TEST(DictationHistoryRows, DaysMergeWhereTheyFirstOccurWithSpaceAboveAllButTheFirst)
{
    // With `now` at 15:00 on Thursday 5 March, these are 14:59 today, Wednesday 4 March and Sunday
    // 1 March. That covers the three kinds of label: "Today", "Yesterday" and a written date.
    const QDateTime today = now.addSecs(-60), yesterday = now.addDays(-1), march1 = now.addDays(-4);
    // Deliberately out of order: "c" is from today but comes after yesterday's "b". It must join
    // the first group instead of opening a second "Today".
    const QList<DictationSession> items = {session("a", today), session("b", yesterday), session("c", today),
                                           session("d", march1)};
    // The limit of 30 counts sessions, not entries: the four sessions here become seven entries,
    // since each of the three days adds a header. The flag after it is what lets the rows be
    // deleted.
    const auto entries = DictationHistoryRows::entries(items, 30, true, now, QTimeZone::utc(), us);
    QStringList keys, labels;
    QList<double> tops;
    for (const auto &e : entries) {
        keys << e.key;
        if (e.day) {
            labels << e.label;
            tops << e.top;
        }
    }
    EXPECT_EQ(keys,
              (QStringList{"day:2026-03-05", "row:a", "row:c", "day:2026-03-04", "row:b", "day:2026-03-01", "row:d"}));
    EXPECT_EQ(labels, (QStringList{"Today", "Yesterday", "Sun, Mar 1"}));
    EXPECT_EQ(tops, (QList<double>{0, 18, 18}));
    EXPECT_EQ(entries.at(1).clock, "02:59") << "two-digit hours without AM/PM, as the locale counts them";
    EXPECT_EQ(entries.at(1).meta, "Text Editor · 2 words");
    EXPECT_TRUE(entries.at(1).canDelete);

    // Only the first `shown` items are listed.
    EXPECT_EQ(DictationHistoryRows::entries(items, 2, true, now, QTimeZone::utc(), us).size(), 4);
}

TEST(DictationHistoryRows, ANewListRemovesAndInsertsByKeyKeepingTheRest)
{
    DictationHistoryRows rows;
    const QDateTime today = now.addSecs(-60);
    // Builds the complete list of entries each time and leaves it to apply() to work out the
    // difference from what the model holds, as a refresh of the page would.
    auto apply = [&](const QList<DictationSession> &items) {
        rows.apply(DictationHistoryRows::entries(items, 30, true, now, QTimeZone::utc(), us));
    };
    // Twins: the same text at the same time, told apart by id.
    apply({session("a", today), session("b", today), session("c", today), session("d", now.addDays(-1))});
    // The spies start after the first fill, so they count only what the later lists change.
    QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);

    apply({session("a", today), session("c", today), session("d", now.addDays(-1))});
    ASSERT_EQ(removed.size(), 1);
    // The rows are day, a, b, c, day, d, so "b" sits at index 2. rowsRemoved carries the parent,
    // the first and the last row, and both ends being 2 proves that the twin in the middle went
    // and not a neighbour.
    EXPECT_EQ(removed.at(0).at(1).toInt(), 2);
    EXPECT_EQ(removed.at(0).at(2).toInt(), 2);
    EXPECT_EQ(inserted.size(), 0);
    // Rows that stay must not be reported as changed, or the view would update them for nothing.
    EXPECT_EQ(changed.size(), 0);

    // Today's only rows go: the day after it moves up and loses its space.
    apply({session("e", now.addSecs(-30)), session("d", now.addDays(-1))});
    // Today's header keeps its key while its rows are exchanged, so the model can keep it in
    // place; a reset would throw away every row of the view.
    EXPECT_EQ(reset.size(), 0);
    QStringList keys;
    for (const auto &e : rows.current())
        keys << e.key;
    EXPECT_EQ(keys, (QStringList{"day:2026-03-05", "row:e", "day:2026-03-04", "row:d"}));
    EXPECT_EQ(rows.current().at(2).top, 18);
    EXPECT_EQ(rows.index(0).data(DictationHistoryRows::KeyRole).toString(), "day:2026-03-05");
    EXPECT_EQ(rows.index(1).data(DictationHistoryRows::TextRole).toString(), "hello there");

    // Dropping "e" takes today's header with it. Yesterday's header becomes the first entry, and
    // its space above goes from 18 to 0.
    apply({session("d", now.addDays(-1))});
    EXPECT_EQ(rows.current().at(0).top, 0);
    EXPECT_GE(changed.size(), 1) << "the day's space changed in place";
    EXPECT_EQ(reset.size(), 0);
}

// ---- the section over the stand-in

class DictationHistorySectionTest : public ::testing::Test {
protected:
    // The server has to run before make(), which builds the client from its address. The service
    // accepts the same token, "tok", that make() gives the client, and its clock is set to the
    // fixed `now` so that it agrees with the dates the tests seed.
    void SetUp() override
    {
        ASSERT_NE(server.start(), 0);
        service = Standin::installDictation(server, Standin::bearerToken("tok"));
        service->setNow([] { return now; });
        make();
    }

    // Can be called again inside a test to swap the store. The section goes first because it holds
    // a plain pointer to the store being replaced. Without samples the store lists what the
    // service returns; with them it lists the samples and their rows can't be deleted.
    void make(std::optional<QList<DictationSession>> samples = std::nullopt)
    {
        section.reset();
        const APIClient api =
            APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport, nullptr).withToken(QStringLiteral("tok"));
        store = std::make_unique<DictationStore>(std::move(samples), DictationStore::Operations::fromApi(api));
        section = std::make_unique<DictationHistorySection>(DictationHistorySection::Deps{
            store.get(), &settings, &clipboard, [] { return now; }, us, QTimeZone::utc()});
    }

    /// `n` typed dictations a minute apart, newest first; their ids.
    QStringList seed(int n, const QString &text = QStringLiteral("hello there"))
    {
        // The newest is a minute old and each next one a minute older. Even the 61 that one test
        // asks for reach back only to 13:59, so they all fall on the same day.
        QStringList ids;
        for (int i = 0; i < n; ++i)
            ids << service->addSession(now.addSecs(-60 * (i + 1)).toMSecsSinceEpoch(), QStringLiteral("inserted"), 2,
                                       text, QStringLiteral("Text Editor"));
        return ids;
    }
    // An ASSERT in a helper leaves only the helper. After a failed load the calling test still
    // runs on, with the failure recorded.
    void load()
    {
        runTask(store->refresh());
        ASSERT_TRUE(store->loaded());
    }
    // Leaves out the day headers, so sizes and positions taken from this list count dictations
    // only, in the order shown.
    QStringList rowIds() const
    {
        QStringList ids;
        for (const auto &e : section->rows()->current())
            if (!e.day)
                ids << e.session.id;
        return ids;
    }
    // Counts deletes of one dictation and of the whole history alike, by what reached the server
    // and not by what the section believes it sent.
    int deletesSent() const
    {
        int n = 0;
        for (const auto &r : server.requests())
            n += r.method == "DELETE";
        return n;
    }

    // Members are destroyed from the last to the first. The section must stay below the store, and
    // both below the transport, settings and clipboard they point to, so that nothing outlives
    // what it uses.
    Standin::StandinServer server;
    std::shared_ptr<Standin::DictationService> service;
    Platform::QtHttpTransport transport;
    Platform::UserDefaults defaults;
    Platform::Sim::SimAutostart autostart;
    Settings settings{&defaults, &autostart};
    Platform::Sim::SimClipboard clipboard;
    std::unique_ptr<DictationStore> store;
    std::unique_ptr<DictationHistorySection> section;
};

TEST_F(DictationHistorySectionTest, FetchingThenEmptyWithTheKeyThenTheList)
{
    // Building the section loads nothing, so until load() runs it can't tell an empty history from
    // one not read yet and must not claim that nothing was dictated.
    EXPECT_EQ(section->content(), "fetching");
    EXPECT_FALSE(section->deleteAllShown());
    EXPECT_EQ(section->caption(), "");
    EXPECT_EQ(section->retention(), "Your words are kept for 7 days, then erased. Word counts stay.");

    load();
    EXPECT_EQ(section->content(), "empty");
    EXPECT_EQ(section->emptyTitle(), "Nothing dictated yet.");
    const std::pair<DictationKey, const char *> keys[] = {
        {DictationKey::rightAlt, "right Alt"}, {DictationKey::rightSuper, "right Super"},
        {DictationKey::leftAlt, "left Alt"},   {DictationKey::leftSuper, "left Super"},
        {DictationKey::altSpace, "Alt+Space"}, {DictationKey::rightControl, "right Ctrl"},
    };
    for (const auto &[key, name] : keys) {
        // Read before the key is set. One key in the list can be the one already chosen, and
        // setting it again need not send a signal.
        const bool changes = settings.dictationKey() != key;
        // A new spy in each round, so that a signal from an earlier key can't satisfy the check
        // for this one.
        QSignalSpy changed(section.get(), &DictationHistorySection::changed);
        settings.setDictationKey(key);
        EXPECT_EQ(section->emptyDetail(),
                  QStringLiteral("Hold %1 and say something. The numbers start with your first word.").arg(name));
        if (changes) {
            EXPECT_GE(changed.size(), 1) << "a changed key shows at once";
        }
    }

    seed(2);
    load();
    EXPECT_EQ(section->content(), "list");
    EXPECT_TRUE(section->deleteAllShown());
    EXPECT_TRUE(section->deleteAllEnabled());
    EXPECT_EQ(rowIds().size(), 2);
}

TEST_F(DictationHistorySectionTest, ShowMoreAddsThirtyAndOnlyANewPageStartsOver)
{
    // 61 is more than two steps of 30 and more than the service's first page, so the two limits
    // can be told apart: the section asks for 60 rows while the store has only 50 to give.
    seed(61);
    load();
    EXPECT_EQ(rowIds().size(), 30);
    EXPECT_TRUE(section->showMoreShown());
    section->showMore();
    EXPECT_EQ(rowIds().size(), 50) << "the service's first page holds 50";
    EXPECT_EQ(section->shown(), 60);
    // The limit of 60 is already past the 50 rows held, so another step would reveal nothing.
    EXPECT_FALSE(section->showMoreShown());

    // Deletes and refreshes keep the pages shown.
    QSignalSpy refreshed(store.get(), &DictationStore::loadingChanged);
    section->deleteRow(rowIds().first());
    // loadingChanged fires when a refresh starts and again when it ends, so two signals mean that
    // the refresh after the delete is over.
    ASSERT_TRUE(waitUntil([&] { return refreshed.size() >= 2; }));
    EXPECT_EQ(service->sessions().size(), 60);
    runTask(store->refresh());
    EXPECT_EQ(section->shown(), 60);
    // Only showing the page anew returns to the first 30; the refresh above left the limit at 60.
    section->pageShown();
    EXPECT_EQ(section->shown(), 30);
    EXPECT_EQ(rowIds().size(), 30);
}

TEST_F(DictationHistorySectionTest, ADeleteRemovesItsOwnRowAmongTwinsOnTheService)
{
    // Start, text and app are all equal, so the id is the only thing that can pick out the right
    // one, both in the list and on the service.
    const QStringList twins = {
        service->addSession(now.addSecs(-60).toMSecsSinceEpoch(), QStringLiteral("inserted"), 2, QStringLiteral("same"),
                            QStringLiteral("Mail")),
        service->addSession(now.addSecs(-60).toMSecsSinceEpoch(), QStringLiteral("inserted"), 2, QStringLiteral("same"),
                            QStringLiteral("Mail")),
    };
    ASSERT_NE(twins.at(0), twins.at(1));
    load();
    // The order of two sessions with the same start is read from the list instead of assumed; the
    // test only needs to know which id it deletes and which one must remain.
    const QStringList before = rowIds();
    ASSERT_EQ(before.size(), 2);
    section->deleteRow(before.at(1));
    // Checked before the event loop runs again, so the row has to leave without waiting for the
    // service's answer.
    EXPECT_EQ(rowIds(), QStringList{before.at(0)}) << "gone at once";
    QSignalSpy refreshed(store.get(), &DictationStore::loadingChanged);
    ASSERT_TRUE(waitUntil([&] { return refreshed.size() >= 2; }));
    ASSERT_EQ(service->sessions().size(), 1);
    EXPECT_EQ(service->sessions().at(0).toObject().value("id").toString(), before.at(0));
    EXPECT_EQ(rowIds(), QStringList{before.at(0)});
    EXPECT_EQ(section->deleteError(), "");
}

TEST_F(DictationHistorySectionTest, ASingleDeleteAnswered404IsDoneAndTheErrorLineLastsUntilTheNextDelete)
{
    // One dictation per case, because each round deletes its own.
    const QStringList ids = seed(4);
    load();
    const QString path = QStringLiteral("/v1/dictation/sessions/");
    struct Case {
        const char *what;
        Standin::Reply reply;
        QString error;
    };
    // Failures and 404s alternate so that each 404 follows a failure and has an error line to
    // clear. A 404 means that the dictation is already gone from the service, which is what the
    // delete wanted, with or without a message in the answer. A 5xx leaves the service's copy in
    // doubt, so the line says it was deleted here only.
    const Case cases[] = {
        {"a 5xx", Standin::problem(503, QStringLiteral("Try later")), DictationStore::deletedHereOnly},
        {"404 without a message", Standin::Reply::raw(404, QByteArray()), QString()},
        {"a failure again", Standin::problem(500, QStringLiteral("Broken")), DictationStore::deletedHereOnly},
        {"404 with a message", Standin::problem(404, QStringLiteral("No such dictation")), QString()},
    };
    int at = 0;
    for (const Case &c : cases) {
        const QString id = ids.at(at++);
        // Scripts a single answer for this method and path; the refresh that follows still gets
        // the service's normal one.
        server.once("DELETE", path + id, c.reply);
        QStringList seen;
        QObject::connect(store.get(), &DictationStore::deleteErrorChanged, section.get(),
                         [&] { seen << section->deleteError(); });
        QSignalSpy refreshed(store.get(), &DictationStore::loadingChanged);
        section->deleteRow(id);
        // The row goes at once whatever the answer will be, even for the rounds that end in an
        // error.
        EXPECT_FALSE(rowIds().contains(id)) << c.what;
        // The delete ends with a refresh.
        ASSERT_TRUE(waitUntil([&] { return refreshed.size() >= 2; })) << c.what;
        EXPECT_EQ(section->deleteError(), c.error) << c.what;
        // `at` has already moved on, so the previous case is at - 2: in the second round at is 2
        // and this reads cases[0]. The first round has no case before it.
        if (at > 1 && !cases[at - 2].error.isEmpty()) {
            EXPECT_EQ(seen.value(0), "") << c.what << ": the last failure's line goes when the delete starts";
        }
        // The lambda refers to this round's `seen`. Left connected, it would write to a list that
        // no longer exists once the next round begins.
        QObject::disconnect(store.get(), &DictationStore::deleteErrorChanged, section.get(), nullptr);
    }
}

TEST_F(DictationHistorySectionTest, DeleteAllAsksFirstAndTheCardClosesBeforeTheRequest)
{
    seed(3);
    load();
    section->askDeleteAll();
    EXPECT_TRUE(section->confirmingDeleteAll());
    section->cancelDeleteAll();
    EXPECT_FALSE(section->confirmingDeleteAll());
    // Asking and cancelling stay inside the section; nothing may reach the service until the
    // delete is confirmed.
    EXPECT_EQ(deletesSent(), 0);
    const QVariantMap ask = section->deleteAllAsk();
    EXPECT_EQ(ask.value("title").toString(), "Delete all dictation history?");
    EXPECT_TRUE(
        ask.value("line").toString().startsWith("Every dictation goes from this computer and your Velto account"));

    // What the section shows when the request reaches the service.
    std::optional<bool> cardUp, enabled, askAgain;
    qsizetype rowsThen = 0;
    // Looks at the section in the middle of the request, when the server has received it and the
    // answer has not been handled yet. The optionals tell "not seen yet" from false, which the
    // wait below depends on.
    QObject::connect(&server, &Standin::StandinServer::requestReceived, section.get(),
                     [&](const Standin::RecordedRequest &r) {
                         // Other requests, such as a refresh, come through the same signal and
                         // would overwrite what was recorded during the delete.
                         if (r.method != "DELETE")
                             return;
                         cardUp = section->confirmingDeleteAll();
                         enabled = section->deleteAllEnabled();
                         // Tries to open the card again while a delete is running; the section has
                         // to refuse, or a second delete could be confirmed on top of the first.
                         section->askDeleteAll();
                         askAgain = section->confirmingDeleteAll();
                         rowsThen = rowIds().size();
                     });
    section->askDeleteAll();
    section->confirmDeleteAll();
    EXPECT_FALSE(section->confirmingDeleteAll());
    ASSERT_TRUE(waitUntil([&] { return cardUp.has_value(); }));
    EXPECT_FALSE(*cardUp);
    EXPECT_FALSE(*enabled) << "disabled while it runs";
    EXPECT_FALSE(*askAgain);
    EXPECT_EQ(rowsThen, 3) << "the list shows until the service agreed";
    // The button becoming enabled again marks the end of the whole operation, so the checks after
    // it see the final state.
    ASSERT_TRUE(waitUntil([&] { return section->deleteAllEnabled(); }));
    EXPECT_EQ(deletesSent(), 1);
    EXPECT_EQ(section->deleteError(), "");
    EXPECT_TRUE(rowIds().isEmpty());
    EXPECT_EQ(section->content(), "empty");
}

TEST_F(DictationHistorySectionTest, AFailedDeleteAllKeepsEveryRowAndSaysSo)
{
    const QStringList ids = seed(3);
    load();
    // The path has no id at the end, so this answers the delete of everything and not that of a
    // single row.
    server.once("DELETE", QStringLiteral("/v1/dictation/sessions"), Standin::problem(503, QStringLiteral("Down")));
    section->askDeleteAll();
    section->confirmDeleteAll();
    // Both conditions are needed: the request has arrived, and the store has finished handling its
    // answer. Either one alone could hold while the other is still open.
    ASSERT_TRUE(waitUntil([&] { return !store->deletingAll() && deletesSent() == 1; }));
    EXPECT_EQ(section->deleteError(), "Couldn't reach Velto, nothing was deleted. Try again.");
    // seed() returns its ids newest first, the order of the rows, so this one comparison shows
    // that no row is missing and none has moved.
    EXPECT_EQ(rowIds(), ids);
    EXPECT_EQ(service->sessions().size(), 3);
    EXPECT_TRUE(section->deleteAllEnabled());
}

TEST_F(DictationHistorySectionTest, SampleRowsShowTheCaptionAndCannotBeDeleted)
{
    // Replaces the store SetUp built. The samples are there without a request, which is why the
    // list shows although load() is never called.
    make(QList<DictationSession>{session("sample-1", now.addSecs(-360)), session("sample-2", now.addDays(-1))});
    EXPECT_EQ(section->content(), "list") << "samples list before any load";
    EXPECT_EQ(section->caption(), "Sample data");
    EXPECT_FALSE(section->deleteAllShown());
    section->askDeleteAll();
    EXPECT_FALSE(section->confirmingDeleteAll());
    for (const auto &e : section->rows()->current())
        EXPECT_FALSE(e.canDelete) << e.key.toStdString();
    // Called directly, past the missing button: the section itself has to ignore a delete for a
    // sample, and no request may go out.
    section->deleteRow(QStringLiteral("sample-1"));
    EXPECT_EQ(rowIds(), (QStringList{"sample-1", "sample-2"}));
    EXPECT_EQ(deletesSent(), 0);
    EXPECT_FALSE(section->retention().isEmpty());
}

TEST_F(DictationHistorySectionTest, CopyReplacesEverythingWithTheTextAlone)
{
    // The tags are part of the dictated text. They must reach the clipboard as plain characters
    // and must not turn into an HTML flavor.
    DictationSession kept = session("kept", now.addSecs(-60), QStringLiteral("Meet at <b>noon</b>"));
    DictationSession gone = session("gone", now.addSecs(-120), QString());
    // Set by hand because the flag, and not the empty text, is what marks a dictation whose words
    // were erased.
    gone.textKept = false;
    make(QList<DictationSession>{kept, gone});
    // Fills the clipboard with two flavors, as another application would. If copying replaced only
    // the plain text, the old HTML would remain and a rich editor could paste "earlier".
    clipboard.foreignWrite(
        {{QStringLiteral("text/html"), "<i>earlier</i>"}, {QStringLiteral("text/plain"), "earlier"}});

    section->copyRow(QStringLiteral("gone"));
    // The counter is still 0 after foreignWrite(), so it counts Velto's own writes and shows that
    // the refused copy left the clipboard alone.
    EXPECT_EQ(clipboard.writes, 0) << "a text not kept has nothing to copy";
    section->copyRow(QStringLiteral("kept"));
    // Compares the whole list of flavors, so a leftover or additional one fails as surely as a
    // wrong text.
    EXPECT_EQ(clipboard.snapshot().flavors,
              (QList<Platform::ClipboardFlavor>{{QStringLiteral("text/plain"), QByteArray("Meet at <b>noon</b>")}}));
}

} // namespace
