// Undo and "Use my words" (each refusal in its order, the sentences and the
// history lines), the spoken undo of the previous dictation, the usage
// reports and forgetting dictations on this computer, on the session
// doubles and the stand-in over loopback.

#include "SessionTestSupport.h"

#include "Features/Dictation/Records/DictationHistory.h"
#include "Features/Dictation/Records/DictationStore.h"
#include "Features/Dictation/Records/DictationSync.h"
#include "Features/Dictation/Records/DictationTrace.h"
#include "Platform/UserDefaults.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtTest/QSignalSpy>
#include <QtCore/QJsonDocument>

using namespace Velto;
using namespace Velto::Testing;

namespace {

/// The fixture is the scripted field undo and "Use my words" go through.
class TakeBackTest : public SessionFixture, public TypedTail {
protected:
    // Hands the fixture itself to the controller as its typed tail, so field reads and
    // replacements end up in the overrides below.
    DictationController &build()
    {
        return make([this](DictationController::Deps &deps) { deps.typedTail = this; });
    }
    // Ignores the target and answers with whatever the test put in `field`; an empty optional
    // stands for a field that gave nothing.
    QCoro::Task<std::optional<FieldRead>> readField(FocusTarget) override
    {
        const std::optional<FieldRead> now = field; // a copy: the field stays for the next read
        co_return now;
    }
    // Says yes to any target, so a "moved" refusal in these tests comes from `focus` differing
    // from the session's target, or from a scripted `replaceAnswer`.
    QCoro::Task<bool> sameTarget(FocusTarget) override { co_return true; }
    // Records the request and returns the scripted outcome without editing `field`. A test that
    // goes on after a replacement still sees the old text until it sets the field itself.
    QCoro::Task<ReplaceOutcome> replaceTail(TailReplacement r, FocusTarget, InsertMethod) override
    {
        replacements << r;
        co_return replaceAnswer;
    }
    /// A concluded dictation that typed `typed` into the fixture's field.
    DictationController::SessionPtr typedSession(const QString &typed)
    {
        auto s = std::make_shared<SessionRecord>(1, DictationHistory::newClientKey(), clock->now());
        s->typed = typed;
        s->target = target;
        s->landed = InsertMethod::paste;
        return s;
    }
    // Gives an empty string when the widget is not in its error state, so comparing with QString()
    // checks that no error is shown.
    QString errorShown() const
    {
        const auto *e = controller->widget()->state().as<WidgetState::Error>();
        return e ? e->message : QString();
    }
    // Reads the lines from the file itself, after a drain. Pieces that don't decode, such as the
    // empty one after the last newline, are skipped, and a file that can't be opened gives an
    // empty list.
    QList<HistoryLine> history()
    {
        controller->history()->drain();
        QList<HistoryLine> out;
        QFile f(controller->history()->path());
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &raw : f.readAll().split('\n'))
                if (auto line = DictationHistory::decode(raw))
                    out << *line;
        return out;
    }

    // The place the words were typed into. Tests copy it to `focus` and then change the copy, for
    // example the pid from 42 to 43, to act out a move to another app.
    FocusTarget target = [] {
        FocusTarget t;
        t.app = AppInfo{QStringLiteral("Text Editor"), QStringLiteral("com.apple.TextEdit"), 42};
        t.hasField = true;
        t.readable = true;
        return t;
    }();
    std::optional<FieldRead> field;
    QList<TailReplacement> replacements;
    ReplaceOutcome replaceAnswer = ReplaceOutcome::Replaced{InsertMethod::paste, true};
};

} // namespace

// Each case must add exactly one skip line with its reason, show the same sentence and never reach
// replaceTail().
TEST_F(TakeBackTest, UseMyWordsRefusesForTheFirstReasonThatApplies)
{
    auto &c = build();
    focus = target;
    struct Case {
        const char *reason;
        // The two strings are the arguments later given to putBack(). They are separate from the
        // session's own `typed`, so a case can break an argument and leave the session whole.
        std::function<void(DictationController::SessionPtr &, QString &typed, QString &asSaid)> arrange;
    };
    // Each case also breaks the field's ending (a later reason): the
    // earlier reason is the one named.
    const Case cases[] = {
        {"no-text", [](auto &, QString &typed, QString &) { typed.clear(); }},
        {"empty-final", [](auto &, QString &, QString &asSaid) { asSaid = QStringLiteral("  "); }},
        {"identical", [](auto &, QString &typed, QString &asSaid) { asSaid = typed; }},
        {"typed", [](auto &s, QString &, QString &) { s->touched = true; }},
        {"secure", [this](auto &, QString &, QString &) { focus.secure = true; }},
        {"moved", [this](auto &, QString &, QString &) { focus.app.pid = 43; }},
        {"no_field", [](auto &s, QString &, QString &) { s->target->hasField = false; }},
        {"unreadable", [](auto &s, QString &, QString &) { s->target->readable = false; }},
        {"changed", [](auto &, QString &, QString &) {}},
        {"complex_script",
         [this](auto &s, QString &typed, QString &) {
             // Here the field does end in the typed words, as "changed" would otherwise be the
             // reason named. What remains is an emoji that went in by paste, in a field whose
             // range can't be set.
             typed = QStringLiteral("see you \U0001F600");
             field = FieldRead{QStringLiteral("Note: ") + typed, 0};
             s->target->rangeSettable = false;
         }},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.reason);
        // Cases change the shared `focus` and `field`, so both are set afresh, and the session is
        // new each time too.
        focus = target;
        field = FieldRead{QStringLiteral("Note: something the user typed"), 0};
        auto s = typedSession(QStringLiteral("Let's meet at noon."));
        QString typed = *s->typed;
        QString asSaid = QStringLiteral("lets meet at noon");
        k.arrange(s, typed, asSaid);
        // The log grows from case to case; remembering its length lets the check below look only
        // at what this case added.
        const QStringList before = lines();
        runTask(c.takeBack()->putBack(*s->target, typed, asSaid, s, InsertMethod::paste));
        EXPECT_EQ(lines().mid(before.size()),
                  QStringList{QStringLiteral("session <ck> as-said skip(%1)").arg(k.reason)});
        EXPECT_EQ(errorShown(), "Couldn't put your words back");
        // The list is not cleared between cases, so one stray replacement would fail the later
        // cases as well.
        EXPECT_TRUE(replacements.isEmpty());
    }
    // A refusal changes no text and therefore leaves no history line.
    EXPECT_TRUE(history().isEmpty());

    // By accessibility the emoji are no obstacle.
    field = FieldRead{QStringLiteral("Note: see you \U0001F600"), 0};
    // The same emoji text as in the last case, now with a field that matches and the accessible
    // method instead of paste: the request gets through to replaceTail().
    auto s = typedSession(QStringLiteral("see you \U0001F600"));
    s->landed = InsertMethod::accessible;
    runTask(c.takeBack()->putBack(*s->target, *s->typed, QStringLiteral("see you soon"), s, InsertMethod::accessible));
    ASSERT_EQ(replacements.size(), 1);
    EXPECT_FALSE(replacements[0].plain);
}

TEST_F(TakeBackTest, UseMyWordsPutsTheWordsBackAndLeavesTheirHistoryLine)
{
    signIn();
    auto &c = build();
    focus = target;
    auto s = typedSession(QStringLiteral("Let's meet at noon."));
    s->asSaid = QStringLiteral("lets meet at noon");
    field = FieldRead{QStringLiteral("Hi. Let's meet at noon. "), 0}; // a trailing space the field added
    runTask(c.takeBack()->putBack(*s->target, *s->typed, *s->asSaid, s, InsertMethod::paste));

    ASSERT_EQ(replacements.size(), 1);
    // The typed sentence has 19 characters and the space after it makes 20. The space is removed
    // along with the words, is named in `removed`, and is not put back with the new text.
    EXPECT_EQ(replacements[0].deleteCount, 20);
    EXPECT_EQ(replacements[0].text, "lets meet at noon");
    EXPECT_EQ(replacements[0].removed, "Let's meet at noon. ");
    EXPECT_EQ(lines().last(), "session <ck> as-said used replaced(method: paste, verified: true)");
    EXPECT_FALSE(s->asSaid) << "the offer is used up";
    // The session now holds the words that stand in the field, so a later undo would look for
    // these and not for the replaced sentence.
    EXPECT_EQ(s->typed, "lets meet at noon");
    EXPECT_EQ(s->texts.typed, "lets meet at noon");
    ASSERT_TRUE(c.lastResult());
    EXPECT_EQ(c.lastResult()->text, "lets meet at noon");
    EXPECT_EQ(c.lastResult()->words, 4);
    const auto h = history();
    ASSERT_EQ(h.size(), 1);
    EXPECT_EQ(h[0].kind, "inserted");
    EXPECT_EQ(h[0].source, "as-said");
    EXPECT_EQ(h[0].correction, "as_said");
    EXPECT_EQ(h[0].method, "paste");
    // The expected number comes from the same function the code can use, so this fixes which two
    // texts are compared rather than a literal count.
    EXPECT_EQ(h[0].correctedChars, Reconciler::changedChars("Let's meet at noon.", "lets meet at noon"));

    // The inserter's own refusal shows the same sentence.
    replaceAnswer = ReplaceOutcome::Skipped{QStringLiteral("moved")};
    // The first session has used up its offer, so a new one is needed. `field` still ends in the
    // old sentence, because the double never edits it, and the request gets as far as the
    // inserter.
    auto again = typedSession(QStringLiteral("Let's meet at noon."));
    runTask(
        c.takeBack()->putBack(*again->target, *again->typed, QStringLiteral("lets meet"), again, InsertMethod::paste));
    EXPECT_EQ(lines().last(), "session <ck> as-said used skipped(\"moved\")");
    EXPECT_EQ(errorShown(), "Couldn't put your words back");
    // Only the earlier success has a line; the skipped replacement added none, although the log
    // says "used".
    EXPECT_EQ(history().size(), 1);
}

TEST_F(TakeBackTest, UndoDeletesOnlyItsOwnWords)
{
    auto &c = build();
    focus = target;
    auto s = typedSession(QStringLiteral("Let's meet at noon."));

    // The user typed on after the dictation: nothing is deleted.
    field = FieldRead{QStringLiteral("Let's meet at noon. Or one"), 0};
    // The field ends in " Or one" and not in the typed sentence. Deleting 19 characters from the
    // end would take the user's own words with it.
    runTask(c.takeBack()->undoTyped(*s->typed, *s->target, InsertMethod::paste, s));
    EXPECT_EQ(lines().last(), "session <ck> undo skipped(\"changed\")");
    EXPECT_TRUE(replacements.isEmpty());
    // A refused undo keeps `typed`, and the same session can try again, as it does further down.
    EXPECT_TRUE(s->typed);

    // Moved to another field: the guard refuses, silently.
    focus.app.pid = 7;
    // The text now matches, which leaves the pid, 7 against the target's 42, as the only reason to
    // refuse.
    field = FieldRead{QStringLiteral("Let's meet at noon."), 0};
    runTask(c.takeBack()->undoTyped(*s->typed, *s->target, InsertMethod::paste, s));
    EXPECT_EQ(lines().last(), "session <ck> undo skipped(\"moved\")");
    EXPECT_EQ(errorShown(), QString());
    focus = target;

    // Emoji that went in by paste, in a field whose selection can't be set.
    auto emoji = typedSession(QStringLiteral("ok \U0001F44D"));
    // The field ends in the typed text and the focus is back in place, so neither "changed" nor
    // "moved" can account for this refusal. Unlike those two, it shows a sentence.
    field = FieldRead{QStringLiteral("ok \U0001F44D"), 0};
    runTask(c.takeBack()->undoTyped(*emoji->typed, *emoji->target, InsertMethod::paste, emoji));
    EXPECT_EQ(errorShown(), "Undo isn't available for this text");
    EXPECT_TRUE(replacements.isEmpty());

    field = FieldRead{QStringLiteral("Hello. Let's meet at noon."), 0};
    runTask(c.takeBack()->undoTyped(*s->typed, *s->target, InsertMethod::paste, s));
    ASSERT_EQ(replacements.size(), 1);
    // Deletes the 19 characters of the sentence and inserts nothing; "Hello. " in front of it is
    // not part of the request.
    EXPECT_EQ(replacements[0], (TailReplacement{19, 0, QString(), true, QStringLiteral("Let's meet at noon.")}));
    EXPECT_EQ(lines().last(), "session <ck> undo replaced(method: paste, verified: true)");
    // Clearing `typed` marks the words as taken back, so they can't be deleted twice.
    EXPECT_FALSE(s->typed);
    const auto h = history();
    // One line for four attempts: the three refusals wrote nothing.
    ASSERT_EQ(h.size(), 1);
    EXPECT_EQ(h[0].kind, "cancelled");
    EXPECT_EQ(h[0].correction, "undo");
    EXPECT_EQ(h[0].method, "paste");
    EXPECT_EQ(h[0].text, "Let's meet at noon.");
    EXPECT_EQ(h[0].words, 4);
    EXPECT_EQ(h[0].source, std::nullopt);
}

TEST_F(TakeBackTest, TheSpokenUndoTakesBackThePreviousDictation)
{
    auto &c = build();
    focus = target;
    // Goes through the controller's own prepare() and conclude(), not typedSession(), because the
    // controller has to remember this session as the previous one.
    c.prepare();
    auto first = c.session();
    ASSERT_TRUE(first);
    first->typed = QStringLiteral("Ship it today.");
    first->target = target;
    first->landed = InsertMethod::accessible;
    c.conclude(first, true);
    settle();

    // The new session must exist before the undo: it is what makes `first` the previous dictation
    // and not the current one.
    c.prepare(); // the dictation that hears "undo that"
    ASSERT_NE(c.session(), first);
    EXPECT_EQ(c.takeBack()->previousSession(), first);
    field = FieldRead{QStringLiteral("Ship it today."), 0};
    // Unlike undoTyped(), this call is not run as a task here, so the test settles and then waits
    // for the replacement to arrive.
    c.takeBack()->undoPrevious();
    settle();
    ASSERT_TRUE(waitUntil([&] { return !replacements.isEmpty(); }));
    // "Ship it today." has 14 characters.
    EXPECT_EQ(replacements[0].deleteCount, 14);
    EXPECT_FALSE(first->typed);
    EXPECT_EQ(history().last().kind, "cancelled");
    // The line carries the key of the dictation taken back, not of the one in which the undo was
    // spoken.
    EXPECT_EQ(history().last().clientKey, first->clientKey);

    // A second "undo that" finds nothing left to take back.
    c.takeBack()->undoPrevious();
    settle();
    EXPECT_EQ(replacements.size(), 1);
}

TEST_F(TakeBackTest, UsageIsReportedOnlyWhileTheCloudIsAllowed)
{
    auto &c = build();
    c.usage().reportTerms({QStringLiteral("Velto")});
    // A check that nothing was sent means little until pending work has had its chance to run,
    // hence the settle() before it.
    settle();
    EXPECT_TRUE(server.requests("POST", "/v1/dictation/dictionary/usage").isEmpty()) << "signed out";

    signIn();
    // An empty list must send nothing: the wait below expects exactly one dictionary request
    // although reportTerms() is called twice after signing in.
    c.usage().reportTerms({});
    c.usage().reportTerms({QStringLiteral("Velto"), QStringLiteral("Kubernetes")});
    c.usage().reportCommands({QStringLiteral("new line")});
    ASSERT_TRUE(waitUntil([&] {
        return server.requests("POST", "/v1/dictation/dictionary/usage").size() == 1
               && server.requests("POST", "/v1/dictation/commands/usage").size() == 1;
    }));
    EXPECT_EQ(QJsonDocument::fromJson(server.requests("POST", "/v1/dictation/dictionary/usage")[0].body).object(),
              (QJsonObject{{"terms", QJsonArray{"Velto", "Kubernetes"}}}));
    // Commands travel under the key "terms" too, and only the path tells the two reports apart.
    EXPECT_EQ(QJsonDocument::fromJson(server.requests("POST", "/v1/dictation/commands/usage")[0].body).object(),
              (QJsonObject{{"terms", QJsonArray{"new line"}}}));

    auto cache = c.dictionary()->cache();
    cache.onDeviceOnly = true;
    c.dictionary()->setCache(cache);
    c.usage().reportTerms({QStringLiteral("Velto")});
    settle();
    EXPECT_EQ(server.requests("POST", "/v1/dictation/dictionary/usage").size(), 1) << "on-device only";

    // A failing report leaves no line in the log.
    cache.onDeviceOnly = false;
    c.dictionary()->setCache(cache);
    // Fails the next commands report only, with a 500.
    server.once("POST", QStringLiteral("/v1/dictation/commands/usage"), Standin::Reply::json(QJsonObject{}, 500));
    // The log is flushed before it is read, here and at the end; otherwise buffered lines could
    // turn up late and look like new ones.
    const QString logBefore = [&] {
        log->flush();
        QFile f(logFile);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }();
    c.usage().reportCommands({QStringLiteral("send it")});
    ASSERT_TRUE(waitUntil([&] { return server.requests("POST", "/v1/dictation/commands/usage").size() == 2; }));
    // The request has arrived, but its failing answer may still be on the way. Comparing the log
    // before settling could miss a line written on that answer.
    settle();
    log->flush();
    QFile f(logFile);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(QString::fromUtf8(f.readAll()), logBefore);
}

TEST_F(TakeBackTest, ForgettingOneDictationKeepsTheUploadOffsetRightAndAllStartsOver)
{
    signIn();
    auto &c = build();
    auto line = [&](const QString &key, const QString &text) {
        HistoryLine l;
        l.ts = clock->now().toMSecsSinceEpoch();
        l.kind = "inserted";
        l.clientKey = key;
        l.text = text;
        return l;
    };
    // `a` and `b` are uploaded before anything is forgotten, while `k` is added afterwards and
    // lies beyond the offset.
    const QString a = "1700000000000-aaaaaa", b = "1700000000001-bbbbbb", k = "1700000000002-cccccc";
    runTask(c.history()->append(line(a, "first")));
    runTask(c.history()->append(line(b, "second")));
    runTask(c.sync()->drain());
    // The offset counts bytes of the history file, so after a full drain it equals the file's
    // size.
    const qint64 uploaded = c.sync()->offset();
    ASSERT_EQ(uploaded, QFileInfo(c.history()->path()).size());
    runTask(c.history()->append(line(k, "third, not sent yet")));
    // Gives `b` a trace line and a captures folder as well, so that forgetting it has to reach
    // three places: history, trace and captures.
    TraceLine t;
    t.clientKey = b;
    t.ts = 1;
    runTask(c.trace()->append(t, true));
    const QString captures = c.files().root() + "/Captures";
    for (const QString &name : {QStringLiteral("1700000000001-bbbbbb"), QStringLiteral("1700000000000-aaaaaa")})
        ASSERT_TRUE(QDir().mkpath(captures + '/' + name));

    runTask(c.forgetStage()->forget(QString()));
    EXPECT_EQ(history().size(), 3) << "an empty key forgets nothing";

    runTask(c.forgetStage()->forget(b));
    QStringList keys;
    for (const auto &l : history())
        keys << l.clientKey;
    EXPECT_EQ(keys, (QStringList{a, k}));
    EXPECT_TRUE(runTask(c.trace()->lines()).isEmpty());
    EXPECT_EQ(QDir(captures).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"1700000000000-aaaaaa"});
    // The offset still stands just before the line not yet sent.
    QFile file(c.history()->path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // With `b` gone only the line of `a` lies before the offset, so it must point just past the
    // first newline. Left at its old value it would point beyond the start of the third line, and
    // that line would not be sent whole.
    EXPECT_EQ(c.sync()->offset(), bytes.indexOf('\n') + 1);
    // The stored copy has to move with the one in memory, or the next start would resume from a
    // stale position.
    EXPECT_EQ(services.defaults->integerValue(DictationSync::offsetKey), c.sync()->offset());
    // Forgets the requests of the first drain, so the count below belongs to the second one alone.
    server.clearRequests();
    runTask(c.sync()->drain());
    const auto sent = server.requests("POST", "/v1/dictation/sessions");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(sent[0].body).object().value("items").toArray().size(), 1) << "only the third";

    runTask(c.forgetStage()->forgetAll());
    EXPECT_TRUE(history().isEmpty());
    EXPECT_EQ(c.sync()->offset(), 0);
    EXPECT_EQ(services.defaults->integerValue(DictationSync::offsetKey), 0);
    EXPECT_FALSE(QFileInfo::exists(captures));
    EXPECT_FALSE(c.lastResult());
    // This line starts at byte 0 of an emptied history. It is uploaded only if the offset went
    // back to 0 together with the file.
    runTask(c.history()->append(line("1700000000003-dddddd", "after")));
    server.clearRequests();
    runTask(c.sync()->drain());
    EXPECT_EQ(server.requests("POST", "/v1/dictation/sessions").size(), 1) << "the upload starts over at 0";
}

TEST_F(TakeBackTest, TheSettingsKeepTextReachesTheSyncBeforeItsFirstDrain)
{
    // The account keeps no words and the registration fails: the first
    // drain still uploads none.
    signIn();
    service->setKeepText(false);
    server.once("POST", QStringLiteral("/v1/dictation/devices"), Standin::Reply::json(QJsonObject{}, 500));
    auto &c = build();
    HistoryLine l;
    l.ts = clock->now().toMSecsSinceEpoch();
    l.kind = "inserted";
    l.clientKey = "1700000000000-aaaaaa";
    l.text = "private words";
    runTask(c.history()->append(l));
    // The sync begins with keeping text switched on, so it is start() that must bring the
    // account's setting over before the first upload.
    ASSERT_TRUE(c.sync()->keepText());
    // The spy is in place before start(). The signal may already have fired when start() returns,
    // so the count is looked at first and wait() is used only if it is still zero.
    QSignalSpy done(&c, &DictationController::startupSyncDone);
    c.start();
    ASSERT_TRUE(done.count() || done.wait(5000));
    const auto sent = server.requests("POST", "/v1/dictation/sessions");
    ASSERT_EQ(sent.size(), 1);
    const auto item = QJsonDocument::fromJson(sent[0].body).object().value("items").toArray().first().toObject();
    // Only the words are held back; the item itself is still uploaded under its client key.
    EXPECT_FALSE(item.contains("text"));
    EXPECT_EQ(item.value("clientKey").toString(), "1700000000000-aaaaaa");
    EXPECT_FALSE(c.sync()->keepText());
    // An install id exists even though the registration failed, and the controller and the sync
    // agree on it.
    EXPECT_FALSE(c.installId().isEmpty());
    EXPECT_EQ(c.installId(), c.sync()->installId());
}

TEST_F(TakeBackTest, ADeletedDictationIsGoneFromThisComputerAndTheService)
{
    signIn();
    auto &c = build();
    HistoryLine l;
    l.ts = clock->now().toMSecsSinceEpoch();
    l.kind = "inserted";
    l.clientKey = "1700000000000-aaaaaa";
    l.text = "gone soon";
    l.words = 2;
    runTask(c.history()->append(l));
    // Uploads the line first, so that the service has a copy to delete as well.
    runTask(c.sync()->drain());
    ASSERT_EQ(server.requests("POST", "/v1/dictation/sessions").size(), 1);

    DictationStore store(std::nullopt,
                         DictationStore::Operations::fromApi(APIClient(Backend::BaseUrls::at(server.baseUrl()),
                                                                       services.http.get(), services.keychain.get())));
    // Links this separately built store to the controller's forget stage, so that deleteSession()
    // can also clear what the controller keeps on this computer.
    store.setForgetting(c.forgetStage()->forgetting());
    runTask(store.loadLocal(*c.history()));
    ASSERT_EQ(store.local().size(), 1);
    runTask(store.deleteSession(store.local().first()));
    EXPECT_EQ(store.deleteError(), std::nullopt);
    EXPECT_TRUE(history().isEmpty());
    // Counts DELETE requests on any path: one deletion must reach the service exactly once.
    int deletes = 0;
    for (const auto &r : server.requests())
        deletes += r.method == "DELETE" ? 1 : 0;
    EXPECT_EQ(deletes, 1);
    // Asks the service again, so the empty list reflects its answer and not just what the store
    // removed by itself.
    runTask(store.refresh());
    EXPECT_TRUE(store.serviceSessions().isEmpty());
}
