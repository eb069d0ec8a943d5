// The dictation page store on scripted service calls and a fake clock.

#include "Backend/APIError.h"
#include "Features/Dictation/Records/DictationHistory.h"
#include "Features/Dictation/Records/DictationStore.h"
#include "Platform/Sim/FakeClock.h"
#include "RecordsTestSupport.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QUuid>

#include <deque>

using namespace Velto;
using namespace std::chrono_literals;
using Velto::Testing::runTask;

namespace {

// Drives a DictationStore through its public calls and checks what it sends, shows and keeps.
// ScriptedService plays the backend: `operations()` binds its members into the store, and they all
// pass through `step`, which logs the call, waits on the clock, then returns or throws a queued
// error. The fixture joins clock, service and store, and notes in `forgotten` what the store asks
// to erase locally. Where the answers take no time a test runs the task to its end; where they are
// delayed it spawns the task, looks at the state in flight, then advances the clock.
DictationSession session(const QString &id, qint64 startedAt, qint64 words = 3,
                         const QString &kind = QStringLiteral("inserted"))
{
    return DictationSession{id, startedAt, kind, {}, words, {}};
}

// Rows of the service get ids of this form in the tests, while dictations of this computer get ids
// such as "5000-abcdef", the start time and a suffix.
QString uuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Without a streak the field stays unset, so `week` carries none and `year` carries 2. That
// difference lets the refresh test see which of the two answers the store's streak is taken from.
DictationStats statsFor(const QString &range, qint64 sessions, std::optional<qint64> streak)
{
    DictationStats s;
    s.range = range;
    s.totals.sessions = sessions;
    if (streak)
        s.streak = DictationStats::Streak{*streak, *streak};
    return s;
}

/// The service's calls: each answers after `delay` of the fake clock, or
/// fails with the error queued for its name.
struct ScriptedService {
    // Held by reference, so the clock must outlive the service and any call still waiting on it.
    Platform::Sim::FakeClock &clock;
    std::chrono::milliseconds delay{0};
    QStringList calls;
    // Counts the calls that were called off during their wait; a call that ends with a queued
    // error is not counted.
    int cancelled = 0;
    // Keyed by a whole call such as "stats year" or by its first word such as "delete". An entry
    // is used up by the call that throws it, so the next one succeeds unless more are queued.
    QHash<QString, std::deque<std::exception_ptr>> failures;
    DictationStats week = statsFor(QStringLiteral("7d"), 4, std::nullopt);
    DictationStats year = statsFor(QStringLiteral("year"), 9, 2);
    QList<DictationSession> sessions;
    QList<DictionaryTerm> terms;

    // Arguments are taken by value because the coroutine reads them after its caller may have
    // moved on. The call is logged before the first wait, so a test can check what was sent
    // without advancing the clock.
    QCoro::Task<> step(QString call, CancelToken cancel = {})
    {
        calls << call;
        try {
            auto nap = clock.sleep(delay, cancel);
            co_await std::move(nap);
        } catch (const Cancelled &) {
            // Rethrown so that the awaiting member ends as cancelled too. The queue is not reached
            // on this path, so an error meant for this call stays queued.
            ++cancelled;
            throw;
        }
        // A failure queued for the whole call, else for its first word.
        auto *queue = &failures[call];
        // An id made by `uuid()` need not be known to fail its call: "delete <id>" finds nothing
        // under its full text and falls back to "delete". Looking up a missing key inserts an
        // empty queue and may move the others, which is why the pointer is replaced here instead
        // of two being kept.
        if (queue->empty())
            queue = &failures[call.section(u' ', 0, 0)];
        if (!queue->empty()) {
            // The error is copied out and its entry removed before the throw, since nothing after
            // the throw runs and the removal destroys the queued element.
            auto e = queue->front();
            queue->pop_front();
            std::rethrow_exception(e);
        }
    }
    // `week` and `year` are read after the wait, so a test can still change the answer while the
    // request is pending. A range other than "7d" gets the year's figures.
    QCoro::Task<DictationStats> stats(QString range, CancelToken cancel)
    {
        auto stepping = step(QString::fromLatin1("stats ") + range, cancel);
        co_await std::move(stepping);
        co_return range == QLatin1String("7d") ? week : year;
    }
    // `before` is exclusive and the rows keep the order the test gave them; nothing is sorted.
    // With rows at 5002, 4999 and 5000, a limit of 5 and `before` 5002, the page holds 4999 and
    // 5000.
    QCoro::Task<DictationSessions> list(qint64 limit, std::optional<qint64> before, CancelToken cancel)
    {
        // A missing cursor is logged as "-", so the first page of a refresh reads "sessions 50 -".
        const QString call = QString::fromLatin1("sessions %1 %2")
                                 .arg(limit)
                                 .arg(before ? QString::number(*before) : QString::fromLatin1("-"));
        auto stepping = step(call, cancel);
        co_await std::move(stepping);
        DictationSessions page;
        for (const auto &s : sessions)
            if ((!before || s.startedAt < *before) && page.items.size() < limit)
                page.items << s;
        co_return page;
    }
    QCoro::Task<DictionaryList> dictionary(CancelToken cancel)
    {
        auto stepping = step(QString::fromLatin1("dictionary"), cancel);
        co_await std::move(stepping);
        co_return DictionaryList{terms};
    }
    // The row goes only once `step` has returned, so a queued error leaves it in place for the
    // next list. An id that is not there counts as deleted. No cancel token is passed on.
    QCoro::Task<> remove(QString id)
    {
        auto stepping = step(QString::fromLatin1("delete ") + id);
        co_await std::move(stepping);
        sessions.removeIf([&](const DictationSession &s) { return s.id == id; });
    }
    QCoro::Task<> removeAll()
    {
        auto stepping = step(QString::fromLatin1("deleteAll"));
        co_await std::move(stepping);
        sessions.clear();
    }
    // The brackets make stray blanks visible in the log, and "-" tells an absent replacement from
    // an empty one, which would read "[]". The new term joins `terms` after the wait, so a later
    // `dictionary` call returns it and a failed add does not.
    QCoro::Task<DictionaryTerm> add(QString term, std::optional<QString> replacement)
    {
        auto stepping =
            step(QString::fromLatin1("add [%1] [%2]").arg(term, replacement.value_or(QString::fromLatin1("-"))));
        co_await std::move(stepping);
        DictionaryTerm t{uuid(), term, replacement};
        terms << t;
        co_return t;
    }
    QCoro::Task<> removeTerm(QString id)
    {
        auto stepping = step(QString::fromLatin1("removeTerm ") + id);
        co_await std::move(stepping);
    }
    // The lambdas hold `this`, so the service must stay where it is and outlive the store. They
    // are plain functions that hand their arguments to the member coroutine, which keeps them for
    // the length of the call.
    DictationStore::Operations operations()
    {
        DictationStore::Operations ops;
        ops.stats = [this](QString r, CancelToken c) { return stats(std::move(r), c); };
        ops.sessions = [this](qint64 l, std::optional<qint64> b, CancelToken c) { return list(l, b, c); };
        ops.dictionary = [this](CancelToken c) { return dictionary(c); };
        ops.deleteSession = [this](QString id) { return remove(std::move(id)); };
        ops.deleteAll = [this] { return removeAll(); };
        ops.addTerm = [this](QString t, std::optional<QString> r) { return add(std::move(t), std::move(r)); };
        ops.removeTerm = [this](QString id) { return removeTerm(std::move(id)); };
        return ops;
    }
};

class DictationStoreTest : public ::testing::Test {
protected:
    // No samples means the store shows real dictations. A list, even an empty one, puts it in
    // sample mode.
    std::unique_ptr<DictationStore> makeStore(std::optional<QList<DictationSession>> samples = std::nullopt)
    {
        auto store = std::make_unique<DictationStore>(std::move(samples), service.operations());
        DictationForgetting forgetting;
        // Not a coroutine itself: the key is noted during the call, and the task handed back has
        // nothing left to do. The inner lambda is a coroutine without captures, so it does not
        // matter that the lambda object is gone once the call returns.
        forgetting.forget = [this](QString key) -> QCoro::Task<> {
            forgotten << key;
            return []() -> QCoro::Task<> { co_return; }();
        };
        forgetting.forgetAll = [this]() -> QCoro::Task<> {
            // The star marks a request to forget everything, which no id used in these tests can
            // be mistaken for.
            forgotten << QStringLiteral("*");
            return []() -> QCoro::Task<> { co_return; }();
        };
        store->setForgetting(std::move(forgetting));
        return store;
    }
    // Wrapped as a pointer so the error can wait in `failures` and be thrown later inside `step`,
    // where the store meets it as the outcome of its own request.
    static std::exception_ptr server(int status)
    {
        return std::make_exception_ptr(APIError::server(status, std::nullopt));
    }
    static std::exception_ptr offline() { return std::make_exception_ptr(APIError::transport(QStringLiteral("down"))); }

    // Must be declared before `service`, which is built with a reference to it; members are
    // destroyed in reverse order, so the clock also goes last.
    Platform::Sim::FakeClock clock;
    ScriptedService service{clock};
    QStringList forgotten;
};

} // namespace

TEST_F(DictationStoreTest, RefreshSendsAllFourAtOnceAndAppliesThemInOrder)
{
    auto store = makeStore();
    service.sessions = {session(uuid(), 5000), session(uuid(), 4000, 2, QStringLiteral("failed"))};
    service.terms = {DictionaryTerm{uuid(), QStringLiteral("Velto")}};
    // Keeps all four requests pending, so the second refresh below really overlaps the first.
    service.delay = 10ms;
    QStringList applied;
    QObject::connect(store.get(), &DictationStore::statsChanged, [&] { applied << QStringLiteral("stats"); });
    QObject::connect(store.get(), &DictationStore::termsChanged, [&] { applied << QStringLiteral("terms"); });
    spawn(store->refresh());
    EXPECT_TRUE(store->loading());
    spawn(store->refresh()); // returns at once; nothing queued
    EXPECT_EQ(service.calls, (QStringList{QStringLiteral("stats 7d"), QStringLiteral("stats year"),
                                          QStringLiteral("sessions 50 -"), QStringLiteral("dictionary")}));
    // One step of 10 ms finishes all four. Sent one after another they would need 40 ms, and
    // `loading` would still be true here.
    clock.advance(10ms);
    ASSERT_FALSE(store->loading());
    // Checked again after the first refresh is done, when a second one that had merely been put
    // off would have sent its own four calls.
    EXPECT_EQ(service.calls.size(), 4);
    EXPECT_TRUE(store->loaded());
    EXPECT_FALSE(store->error());
    EXPECT_EQ(store->stats()->range, QStringLiteral("7d"));
    EXPECT_EQ(store->year()->range, QStringLiteral("year"));
    // Taken from the year's answer, as the 7d answer has no streak.
    EXPECT_EQ(store->streak(), 2);
    // The raw list keeps the failed dictation; the filter applies only to what `sessions()`
    // returns.
    EXPECT_EQ(store->serviceSessions(), service.sessions);
    EXPECT_EQ(store->terms(), service.terms);
    EXPECT_EQ(applied.last(), QStringLiteral("terms"));
    EXPECT_EQ(store->sessions(), QList<DictationSession>{service.sessions[0]}) << "only inserted ones show";
    EXPECT_TRUE(store->hasAny());
}

TEST_F(DictationStoreTest, AFailedFirstLoadShowsItsSentenceALaterOneShowsNothing)
{
    auto store = makeStore();
    service.delay = 10ms;
    // Second in the order of application, so there is one answer before it to be kept and two
    // after it to be dropped.
    service.failures[QStringLiteral("stats year")] = {offline()};
    spawn(store->refresh());
    clock.advance(10ms);
    ASSERT_FALSE(store->loading());
    EXPECT_TRUE(store->stats()) << "7d came in before the failure";
    EXPECT_FALSE(store->year());
    EXPECT_TRUE(store->serviceSessions().isEmpty());
    EXPECT_FALSE(store->loaded());
    EXPECT_EQ(store->error(), APIError::transport(QStringLiteral("down")).description());
    // All four waits are due at the same 10 ms, so a count of 2 means the failure called off the
    // later two before they were woken.
    EXPECT_EQ(service.cancelled, 2) << "the sessions and dictionary requests are called off";

    service.sessions = {session(uuid(), 5000)};
    // The queued error was used up by the first attempt, so this refresh completes and clears the
    // sentence.
    spawn(store->refresh());
    clock.advance(10ms);
    EXPECT_TRUE(store->loaded());
    EXPECT_FALSE(store->error());

    service.failures[QStringLiteral("stats year")] = {server(500)};
    // Emptied so that the size of 1 below can only come from the earlier refresh; had this answer
    // been applied, the list would be empty.
    service.sessions.clear();
    spawn(store->refresh());
    clock.advance(10ms);
    EXPECT_FALSE(store->error()) << "after a complete refresh a failure shows nothing";
    EXPECT_EQ(store->serviceSessions().size(), 1) << "earlier values stay";
    EXPECT_TRUE(store->loaded());
}

TEST_F(DictationStoreTest, PickPrefersSamplesThenThisComputerThenTheService)
{
    const QList<DictationSession> samples{session(QStringLiteral("sample-1"), 1)};
    const QList<DictationSession> local{session(QStringLiteral("1-abc"), 2)};
    const QList<DictationSession> remote{session(uuid(), 3), session(uuid(), 4, 1, QStringLiteral("cancelled"))};
    EXPECT_EQ(DictationStore::pick(samples, local, remote), samples);
    EXPECT_EQ(DictationStore::pick(std::nullopt, local, remote), local);
    EXPECT_EQ(DictationStore::pick(std::nullopt, {}, remote), QList<DictationSession>{remote[0]});
    // An empty sample list still wins over both other sources: it is the presence of samples that
    // counts, not their number.
    EXPECT_EQ(DictationStore::pick(QList<DictationSession>{}, local, remote), QList<DictationSession>{});
}

TEST_F(DictationStoreTest, LocalHistoryComesFromTheFileUnlessSamplesAreShown)
{
    Testing::RecordsFolder folder;
    DictationHistory history(folder.files);
    HistoryLine typed{1000, QStringLiteral("inserted"), QStringLiteral("1000-aaaaaa")};
    typed.app = QStringLiteral("Kate");
    typed.words = 2;
    typed.text = QStringLiteral("two words");
    runTask(history.append(typed));
    // Written to the file like the first line but left out of `local()`, because its outcome is
    // not "inserted".
    runTask(history.append(HistoryLine{2000, QStringLiteral("failed"), QStringLiteral("2000-bbbbbb")}));

    auto store = makeStore();
    runTask(store->loadLocal(history));
    EXPECT_EQ(store->local(),
              (QList<DictationSession>{DictationSession{QStringLiteral("1000-aaaaaa"), 1000, QStringLiteral("inserted"),
                                                        QStringLiteral("Kate"), 2, QStringLiteral("two words")}}));
    EXPECT_EQ(store->sessions(), store->local());

    const QList<DictationSession> samples{session(QStringLiteral("sample-1"), 1)};
    auto withSamples = makeStore(samples);
    runTask(withSamples->loadLocal(history));
    EXPECT_TRUE(withSamples->local().isEmpty());
    // With samples shown, neither delete changes the list, so the check after them still finds the
    // sample row.
    runTask(withSamples->deleteSession(samples[0]));
    runTask(withSamples->deleteAll());
    EXPECT_EQ(withSamples->sessions(), samples);
}

TEST_F(DictationStoreTest, DaysGroupInOrderOfFirstAppearanceWithHeadingsInTheLocaleAndZone)
{
    const QTimeZone berlin("Europe/Berlin");
    const QDateTime now(QDate(2026, 1, 15), QTime(12, 0), berlin);
    auto at = [&](QDate d, QTime t) { return QDateTime(d, t, berlin).toMSecsSinceEpoch(); };
    // Days are calendar days in the given zone, not spans of 24 hours: "a" at 00:01 and "b" at
    // 23:59 are two minutes apart yet fall under different headings, and "b" is only about twelve
    // hours before `now` but reads "Yesterday".
    const QList<DictationSession> list{
        session(QStringLiteral("a"), at(QDate(2026, 1, 15), QTime(0, 1))),
        session(QStringLiteral("b"), at(QDate(2026, 1, 14), QTime(23, 59))),
        session(QStringLiteral("c"), at(QDate(2026, 1, 12), QTime(9, 0))),
        session(QStringLiteral("d"), at(QDate(2026, 1, 15), QTime(8, 0))), // apart from its day: joins it
        session(QStringLiteral("e"), at(QDate(2025, 1, 15), QTime(9, 0))),
    };
    const auto days = DictationStore::group(list, now, berlin, QLocale(QStringLiteral("en_US")));
    // Five rows make four days, since "a" and "d" share January 15. "e" has the same day and month
    // but another year, so it stays apart.
    ASSERT_EQ(days.size(), 4);
    EXPECT_EQ(days[0].id, QStringLiteral("2026-01-15"));
    EXPECT_EQ(days[0].label, QStringLiteral("Today"));
    EXPECT_EQ(days[0].items, (QList<DictationSession>{list[0], list[3]}));
    EXPECT_EQ(days[1].label, QStringLiteral("Yesterday"));
    EXPECT_EQ(days[2].label, QStringLiteral("Mon, Jan 12"));
    EXPECT_EQ(days[3].id, QStringLiteral("2025-01-15"));
    EXPECT_EQ(days[3].label, QStringLiteral("Wed, Jan 15, 2025")) << "another year carries its year";

    // Grouped after midnight, yesterday's "Today" reads "Yesterday".
    EXPECT_EQ(DictationStore::group(list, now.addDays(1), berlin, QLocale(QStringLiteral("en_US")))[0].label,
              QStringLiteral("Yesterday"));

    // Each locale's own order, in the given zone (09:00 Tokyo is midnight UTC).
    const QDateTime moment = QDateTime(QDate(2026, 1, 15), QTime(0, 0), Qt::UTC);
    // Far enough from `moment` that neither "Today" nor "Yesterday" applies, but in the same year,
    // so the label leaves the year out; `nextYear` brings it in.
    const QDateTime later = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    const QDateTime nextYear = QDateTime(QDate(2027, 3, 1), QTime(12, 0), Qt::UTC);
    const QTimeZone tokyo("Asia/Tokyo");
    // Midnight UTC is 19:00 the evening before in New York, so the same moment is labelled
    // Wednesday the 14th there and Thursday the 15th in Tokyo.
    const QTimeZone newYork("America/New_York");
    struct Case {
        const char *locale;
        QTimeZone zone;
        QDateTime now;
        QString label;
    } cases[] = {
        {"en_US", tokyo, later, QStringLiteral("Thu, Jan 15")},
        {"en_US", newYork, later, QStringLiteral("Wed, Jan 14")},
        {"en_GB", tokyo, later, QStringLiteral("Thu, 15 Jan")},
        {"de_DE", tokyo, later, QStringLiteral("Do., 15. Jan.")},
        {"fr_FR", tokyo, nextYear, QStringLiteral("jeu. 15 janv. 2026")},
        {"ja_JP", tokyo, later, QStringLiteral("1月15日(木)")},
        {"ja_JP", tokyo, nextYear, QStringLiteral("2026年1月15日(木)")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DictationStore::dayLabel(moment, c.now, c.zone, QLocale(QString::fromLatin1(c.locale))), c.label)
            << c.locale << " " << c.zone.id().constData();
}

TEST_F(DictationStoreTest, DeletingADictationOfThisComputerFindsTheServiceCopy)
{
    auto store = makeStore();
    const DictationSession mine = session(QStringLiteral("5000-abcdef"), 5000, 3);
    const QString near = uuid();
    // Only the middle row may match. The first is 2 ms late, and the exclusive cursor of 5002
    // already keeps it out of the lookup; the last has the exact time but 4 words instead of 3. A
    // start time may differ by 1 ms, hence a cursor of 5000 + 2.
    service.sessions = {session(uuid(), 5002, 3), session(near, 4999, 3), session(uuid(), 5000, 4)};
    runTask(store->deleteSession(mine));
    EXPECT_EQ(forgotten, QStringList{mine.id});
    EXPECT_TRUE(service.calls.contains(QStringLiteral("sessions 5 5002")));
    EXPECT_TRUE(service.calls.contains(QStringLiteral("delete ") + near)) << "1 ms away, same words and kind";
    EXPECT_FALSE(store->deleteError());
    EXPECT_TRUE(service.calls.contains(QStringLiteral("stats 7d"))) << "then a refresh";

    // No match (2 ms away, other words): only this computer's copy goes, silently.
    service.calls.clear();
    // The row at 4998 does come back from the lookup, as only the upper end is cut by the cursor,
    // so the store itself must reject it for being 2 ms away.
    service.sessions = {session(uuid(), 4998, 3), session(uuid(), 5000, 2)};
    runTask(store->deleteSession(mine));
    EXPECT_FALSE(std::any_of(service.calls.cbegin(), service.calls.cend(),
                             [](const QString &c) { return c.startsWith(QStringLiteral("delete ")); }));
    EXPECT_FALSE(store->deleteError());

    // The lookup fails: say so, the service may still hold the words.
    service.failures[QStringLiteral("sessions 5 5002")] = {offline()};
    // The error is queued under the full text of the lookup, so the "sessions 50 -" of a refresh
    // cannot use it up.
    runTask(store->deleteSession(mine));
    EXPECT_EQ(store->deleteError(), DictationStore::deletedHereOnly);
    EXPECT_EQ(*store->deleteError(),
              QStringLiteral("Deleted on this computer. Couldn't reach Velto to delete it there."));
}

TEST_F(DictationStoreTest, DeletingADictationOfTheServiceAndItsSentences)
{
    auto store = makeStore();
    const DictationSession theirs = session(uuid(), 5000);
    const DictationSession other = session(uuid(), 4000);
    service.sessions = {theirs, other};
    runTask(store->refresh());
    int changes = 0;
    QObject::connect(store.get(), &DictationStore::sessionsChanged, [&] { ++changes; });

    // The service's list changes before the delete, so the refresh that follows agrees with the
    // row having gone.
    service.sessions = {other}; // someone deleted it already
    service.failures[QStringLiteral("delete")] = {server(404)};
    service.delay = 10ms;
    spawn(store->deleteSession(theirs));
    EXPECT_EQ(store->serviceSessions(), QList<DictationSession>{other}) << "the row leaves at once";
    EXPECT_GE(changes, 1);
    EXPECT_TRUE(forgotten.isEmpty()) << "nothing on this computer";
    // The first step ends the delete request, the second the refresh that is sent after it. With a
    // single step the refresh would still be pending.
    clock.advance(10ms);
    clock.advance(10ms);
    EXPECT_FALSE(store->deleteError()) << "404: already gone";
    EXPECT_EQ(store->serviceSessions(), QList<DictationSession>{other});
    service.delay = 0ms;

    // Unlike 404, a 500 does not show that the row is gone, so the sentence appears. The scripted
    // row survives, because the error is thrown before it is removed.
    service.failures[QStringLiteral("delete")] = {server(500)};
    runTask(store->deleteSession(other));
    EXPECT_EQ(store->deleteError(), DictationStore::deletedHereOnly);
    runTask(store->refresh());
    EXPECT_EQ(store->deleteError(), DictationStore::deletedHereOnly) << "until the next delete";
    // The queued error is spent, so this delete goes through and the old sentence is cleared.
    runTask(store->deleteSession(other));
    EXPECT_FALSE(store->deleteError());
}

TEST_F(DictationStoreTest, DeleteAllAsksTheServiceFirst)
{
    auto store = makeStore();
    service.sessions = {session(uuid(), 5000)};
    runTask(store->refresh());
    service.delay = 10ms;
    service.failures[QStringLiteral("deleteAll")] = {offline()};
    spawn(store->deleteAll());
    EXPECT_TRUE(store->deletingAll());
    // The first call is still waiting on the clock, so this one must end without sending anything;
    // the count of 1 below checks it.
    spawn(store->deleteAll()); // does nothing
    clock.advance(10ms);
    EXPECT_EQ(service.calls.count(QStringLiteral("deleteAll")), 1);
    EXPECT_FALSE(store->deletingAll());
    EXPECT_EQ(store->deleteError(), QStringLiteral("Couldn't reach Velto, nothing was deleted. Try again."));
    // Local copies are erased only after the service has agreed, so a failed request leaves both
    // sides whole. Forgetting first would lose them here while the sentence says nothing was
    // deleted.
    EXPECT_TRUE(forgotten.isEmpty());
    EXPECT_EQ(store->serviceSessions().size(), 1);

    service.delay = 0ms;
    runTask(store->deleteAll());
    EXPECT_EQ(forgotten, QStringList{QStringLiteral("*")});
    EXPECT_TRUE(store->serviceSessions().isEmpty());
    EXPECT_FALSE(store->deleteError());
    EXPECT_TRUE(store->loaded()) << "a delete-all does not reset it";
}

TEST_F(DictationStoreTest, AddingAndRemovingWords)
{
    auto store = makeStore();
    // The term is trimmed before it is judged empty, and the em space counts as blank along with
    // the ASCII ones.
    EXPECT_FALSE(runTask(store->add(QStringLiteral(" \n\t\u2003"))));
    EXPECT_TRUE(service.calls.isEmpty()) << "nothing left to send";

    // Trims both values, including the no-break space and the line break, so the log shows bare
    // words inside the brackets.
    EXPECT_TRUE(runTask(store->add(QStringLiteral("\n Velto\u00a0\r\n"), QStringLiteral("  VELTO\t"))));
    EXPECT_EQ(service.calls.first(), QStringLiteral("add [Velto] [VELTO]"));
    EXPECT_EQ(store->terms().size(), 1) << "refreshed";
    EXPECT_TRUE(runTask(store->add(QStringLiteral("Ada"), QStringLiteral("   "))));
    EXPECT_TRUE(service.calls.contains(QStringLiteral("add [Ada] [-]"))) << "a blank replacement is not sent";

    // Refusals with status 400 and 409 get sentences of their own, while a transport error shows
    // its own description.
    struct Case {
        std::exception_ptr error;
        QString sentence;
    } cases[] = {
        {server(400), QStringLiteral("The list is full (200 words). Remove one first.")},
        {server(409), QStringLiteral("Velto already knows that word.")},
        {offline(), APIError::transport(QStringLiteral("down")).description()},
    };
    for (const Case &c : cases) {
        // Queued under the first word, so it meets "add [Lovelace] [-]" whatever the term is. One
        // entry per round is enough, as each round makes one add.
        service.failures[QStringLiteral("add")] = {c.error};
        EXPECT_FALSE(runTask(store->add(QStringLiteral("Lovelace"))));
        EXPECT_EQ(store->addError(), c.sentence);
    }
    EXPECT_FALSE(runTask(store->add(QStringLiteral("  "))));
    EXPECT_TRUE(store->addError()) << "an empty term leaves it";
    // A term that is really sent and accepted clears the sentence left by the last failed case.
    EXPECT_TRUE(runTask(store->add(QStringLiteral("Babbage"))));
    EXPECT_FALSE(store->addError());

    // A copy, because the store drops the term from its own list as soon as the removal starts and
    // the later checks still need it.
    const DictionaryTerm first = store->terms().first();
    service.failures[QStringLiteral("removeTerm")] = {server(500)};
    service.delay = 10ms;
    spawn(store->removeTerm(first));
    EXPECT_FALSE(store->terms().contains(first)) << "gone at once";
    // Two steps again: the first lets the removal fail, the second completes the refresh, which is
    // therefore sent after a failure too.
    clock.advance(10ms);
    clock.advance(10ms);
    EXPECT_TRUE(store->terms().contains(first)) << "the refresh brings it back";
}
