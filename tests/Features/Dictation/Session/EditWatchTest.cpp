// The edit watch and learning on the doubles: who still owns a field, the
// "edited" mark and the sync it schedules, each learning step with its log
// line, the lessons offered to the account and the stand-in's answer.

#include "SessionTestSupport.h"

#include "Features/Dictation/Format/DictationLearned.h"
#include "Features/Dictation/Foundation/Romanizer.h"
#include "Models/Dictation/OutputRuleStore.h"
#include "Features/Dictation/Records/DictationSync.h"
#include "Platform/UserDefaults.h"

using namespace Velto;
using namespace Velto::Testing;

namespace {

// Builds targets that differ only in process id and element path, so the ownership table below can
// vary one thing at a time. Without a path the element is left unset, which is a case of its own
// there.
FocusTarget fieldOf(qint32 pid, std::optional<QString> path)
{
    FocusTarget t;
    t.app = AppInfo{QStringLiteral("Text Editor"), QStringLiteral("org.example.editor"), pid};
    if (path)
        t.element = AccessibleElement(AccessibleElement::Ref{QStringLiteral(":1.7"), *path});
    return t;
}

// Runs the watch against a scripted field instead of an accessibility bus. A test calls build()
// first, because the helpers below use the controller, then sets `edit`, `field` or `stillThere`
// to steer what the watch finds when it fires.
class EditWatchTest : public SessionFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and its focus then described as a readable field with a
        // fixed element. Since the element stays the same, two dictations in one test land in the
        // same field.
        SessionFixture::SetUp();
        focus.hasField = true;
        focus.readable = true;
        focus.element = AccessibleElement(
            AccessibleElement::Ref{QStringLiteral(":1.7"), QStringLiteral("/org/a11y/atspi/accessible/9")});
    }

    DictationController &build()
    {
        // The counting nudge goes in through the dependencies while the controller is made. The
        // field reader is set right after, before a test has dictated, so no watch starts with
        // another reader.
        auto &c = make([this](DictationController::Deps &deps) { deps.syncNudge = &nudge; });
        // The first coroutine answers whether the field is still there, the second gives its text.
        // The second is reached only after a yes: with `stillThere` false, valueReads stays 0.
        c.editWatch()->setFieldReader({[this](FocusTarget) -> QCoro::Task<bool> {
                                           ++sameAsks;
                                           co_return stillThere;
                                       },
                                       [this](FocusTarget) -> QCoro::Task<std::optional<QString>> {
                                           ++valueReads;
                                           // `edit` wins over `field` and is given the text that
                                           // was really typed, so a test changes one word without
                                           // knowing the spacing or capitals the formatter chose.
                                           // With neither set the read returns nullopt, which
                                           // stands for a field that gives no value.
                                           if (edit && controller->session() && controller->session()->typed)
                                               co_return edit(*controller->session()->typed);
                                           co_return field;
                                       }});
        return c;
    }

    /// Lets the watch's 30 s pass.
    void watchFires()
    {
        // Advancing the clock only makes the watch due. The settle rounds afterwards let the
        // reader's coroutines, and the marking and learning that follow them, run before the test
        // looks at the results.
        clock->advance(std::chrono::milliseconds(DictationEditWatch::editWatchMs));
        for (int i = 0; i < 4; ++i)
            settle();
    }

    int editedLines()
    {
        log->flush();
        QFile f(dir.filePath("Dictation/history.jsonl"));
        // A history file that can't be opened counts as zero edits, so a zero alone does not prove
        // that a dictation was recorded.
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        return int(f.readAll().count("\"kind\":\"edited\""));
    }

    // Picks out the learning steps and the watch's own messages in log order, so a test can
    // compare the whole list and thereby also show that no further step ran. The space before
    // "learn" keeps words that merely end in it from matching.
    QStringList learnLines() const
    {
        QStringList out;
        for (const QString &l : lines())
            if (l.contains(QLatin1String(" learn")) || l.contains(QLatin1String("edit watch")))
                out << l;
        return out;
    }

    void setCache(std::function<void(DictationDictionary::Cache &)> change)
    {
        // Changes a copy and puts it back whole, so settings the test doesn't name keep their
        // values. A change made to the copy alone would never reach the dictionary.
        auto cache = controller->dictionary()->cache();
        change(cache);
        controller->dictionary()->setCache(cache);
    }

    // Makes a session for tests that call learn() directly, without dictating. Give each lesson
    // its own key: learning runs once per key, even when a second record is made for it.
    DictationController::SessionPtr sessionWith(const QString &key, bool verified)
    {
        auto s = std::make_shared<SessionRecord>(1, key, clock->now());
        s->insertVerified = verified;
        return s;
    }

    // What the field reads as when `edit` is not set; nullopt means the read failed, which is
    // different from an empty field.
    std::optional<QString> field;
    /// The field's text made from what was typed, when set.
    std::function<QString(QString)> edit;
    bool stillThere = true;
    int sameAsks = 0;
    int valueReads = 0;
    int syncs = 0;
    /// Counts the nudges in `syncs`.
    struct CountingNudge : SyncNudge {
        // A reference to the fixture's `syncs`, so a test reads the count directly and compares it
        // with the value it had before the watch fired.
        int &count;
        explicit CountingNudge(int &c) : count(c) {}
        void scheduleSync() override { ++count; }
    };
    CountingNudge nudge{syncs};
};

} // namespace

// The older watch loses its field only when the newer dictation has the same process and the same
// element, or the same process and no element on either side. If just one side names an element,
// the two can't be matched and the older watch stays.
TEST(EditWatchOwnership, ANewerDictationIntoTheSameFieldTakesItOver)
{
    const auto none = std::optional<FocusTarget>();
    const auto a = std::optional(fieldOf(42, QStringLiteral("/a")));
    // A second object with the same content as `a`, so the "same element" row shows that elements
    // are compared by value and not by identity.
    const auto a2 = std::optional(fieldOf(42, QStringLiteral("/a")));
    const auto b = std::optional(fieldOf(42, QStringLiteral("/b")));
    const auto bare = std::optional(fieldOf(42, std::nullopt));
    // Shares the path of `a` but not its process: the same path in process 7 is not the field in
    // process 42.
    const auto other = std::optional(fieldOf(7, QStringLiteral("/a")));
    struct Case {
        const char *name;
        std::optional<FocusTarget> mine, newer;
        bool owns;
    };
    const Case cases[] = {
        {"no target here", none, a, true},
        {"no target there", a, none, true},
        {"other process", a, other, true},
        {"both without element", bare, bare, false},
        {"mine without, newer with", bare, a, true},
        {"mine with, newer without", a, bare, true},
        {"same element", a, a2, false},
        {"other element", a, b, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DictationEditWatch::ownsField(c.mine, c.newer), c.owns) << c.name;
}

TEST_F(EditWatchTest, AnUntouchedFieldRecordsNoEditButStillLearns)
{
    build();
    dictate(QStringLiteral("hello there"));
    // Returns the typed text as it is. Setting it after the dictation is early enough, because the
    // reader looks at `edit` only when the watch fires.
    edit = [](QString typed) { return typed; };
    // Taken after the dictation, so syncs scheduled while the text landed are not mistaken for
    // syncs caused by the watch.
    const int landingSyncs = syncs;
    watchFires();
    EXPECT_EQ(valueReads, 1);
    EXPECT_EQ(editedLines(), 0);
    EXPECT_EQ(syncs, landingSyncs);
    // The exact list shows that both steps ran and said why they did nothing: the texts were
    // equal, and nobody is signed in. A spelling line would make the comparison fail.
    EXPECT_EQ(learnLines(), QStringList({QStringLiteral("session <ck> learn register: nothing (nothingChanged)"),
                                         QStringLiteral("session <ck> learn account: not asked (signed-out)")}))
        << lines().join(u'\n').toStdString();
}

TEST_F(EditWatchTest, AnEditIsMarkedSyncedAndTeachesASpellingHere)
{
    build();
    dictate(QStringLiteral("call catherine now"));
    edit = [](QString typed) { return typed.replace(QStringLiteral("catherine"), QStringLiteral("Kathryn")); };
    const int landingSyncs = syncs;
    watchFires();
    // Waits for the mark and the sync together, as either may come later than watchFires()
    // returns. The sync count must rise by exactly one for the one edit.
    ASSERT_TRUE(waitUntil([&] { return editedLines() == 1 && syncs == landingSyncs + 1; }));
    ASSERT_TRUE(waitUntil([&] { return !learnLines().isEmpty(); }));
    const auto cache = controller->dictionary()->cache();
    ASSERT_EQ(cache.learnedPairs.size(), 1);
    // The lesson is the single word that differs, not the sentence: "call" and "now" are the same
    // on both sides and drop out.
    EXPECT_EQ(cache.learnedPairs[0].from, QStringLiteral("catherine"));
    EXPECT_EQ(cache.learnedPairs[0].to, QStringLiteral("Kathryn"));
    EXPECT_TRUE(learnLines().contains(
        QStringLiteral("session <ck> learn spelling: kept 0 word(s), 1 pair(s) on this computer")))
        << learnLines().join(u'\n').toStdString();
    // Only the learning lines name the words.
    log->flush();
    QFile f(logFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Goes through the whole log and skips the learning lines, which may quote the lesson. In the
    // rest neither the heard nor the corrected word may appear, in any letter case, so a new log
    // line that quotes dictated text fails here.
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.contains(QLatin1String(" learn ")) || line.contains(QLatin1String(" learn:")))
            continue;
        for (const char *word : {"catherine", "Kathryn"})
            EXPECT_FALSE(line.contains(QLatin1String(word), Qt::CaseInsensitive)) << line.toStdString();
    }
}

TEST_F(EditWatchTest, ASecondDictationIntoTheSameFieldEndsTheFirstWatch)
{
    build();
    // The same words twice: the scripted recogniser keeps its script.
    dictate(QStringLiteral("some words"));
    // Five seconds is well inside the watch's 30, so the first watch is still pending when the
    // second dictation takes over the same element.
    clock->advance(std::chrono::milliseconds(5000));
    dictate(QStringLiteral("some words"));
    field = QStringLiteral("changed entirely");
    // Two full windows pass, enough for both watches to have fired. A single read therefore means
    // the first was ended, not that it was merely late.
    watchFires();
    watchFires();
    // Only the second watch read the field.
    EXPECT_EQ(valueReads, 1);
    EXPECT_TRUE(waitUntil([&] { return editedLines() == 1; }));
}

TEST_F(EditWatchTest, AFieldThatMovedOrWouldNotAnswerRecordsNothing)
{
    build();
    // First half: the field is no longer the same one, so its value is not even asked for and no
    // line is logged. The second half keeps the field but lets the read fail, which does leave a
    // line.
    stillThere = false;
    dictate(QStringLiteral("hello there"));
    field = QStringLiteral("changed");
    watchFires();
    EXPECT_EQ(valueReads, 0);
    EXPECT_EQ(editedLines(), 0);
    EXPECT_TRUE(learnLines().isEmpty());

    stillThere = true;
    // An unset `field` makes the reader return nullopt. The log still holds the first half, so the
    // one-line list expected below also confirms that the first half stayed silent.
    field.reset();
    dictate(QStringLiteral("hello there"));
    watchFires();
    EXPECT_EQ(editedLines(), 0);
    EXPECT_EQ(learnLines(), QStringList(QStringLiteral(
                                "session <ck> edit watch: the field would not give its value, recording nothing")));
}

TEST_F(EditWatchTest, KeepTextOffStillMarksTheEditButLearnsNothing)
{
    build();
    // Keep text governs learning only. The edited mark carries no words, so it is still written,
    // while learning stops with one line before its register, spelling and account steps.
    setCache([](auto &c) { c.keepText = false; });
    dictate(QStringLiteral("call catherine now"));
    edit = [](QString typed) { return typed.replace(QStringLiteral("catherine"), QStringLiteral("Kathryn")); };
    watchFires();
    ASSERT_TRUE(waitUntil([&] { return editedLines() == 1 && !learnLines().isEmpty(); }));
    EXPECT_EQ(learnLines(), QStringList(QStringLiteral("session <ck> learn: skipped, keep text is off")));
    EXPECT_TRUE(controller->dictionary()->cache().learnedPairs.isEmpty());
}

TEST_F(EditWatchTest, EachEarlyStopOfLearningHasItsLine)
{
    build();
    // A field counts as secure by its flag or by its role alone. Each has its own target here, so
    // losing either check makes its line disappear.
    FocusTarget secure = focus;
    secure.secure = true;
    FocusTarget secureRole = focus;
    secureRole.role = QStringLiteral("AXSecureTextField");
    const QString typed = QStringLiteral("call catherine now");
    const QString kept = QStringLiteral("call Kathryn now");
    controller->editWatch()->learn(sessionWith(QStringLiteral("k01"), true), typed, kept, secure);
    controller->editWatch()->learn(sessionWith(QStringLiteral("k02"), true), typed, kept, secureRole);
    controller->editWatch()->learn(sessionWith(QStringLiteral("k03"), false), typed, kept, focus);
    // Learning runs once per session.
    controller->editWatch()->learn(sessionWith(QStringLiteral("k03"), true), typed, kept, focus);
    // Four calls leave three lines. The second k03 call passes a new record with a verified insert
    // and still does nothing, so a skipped attempt uses up the key, and a retry under it can't
    // teach.
    EXPECT_EQ(lines(), QStringList({QStringLiteral("session k01 learn: skipped, secure field"),
                                    QStringLiteral("session k02 learn: skipped, secure field"),
                                    QStringLiteral("session k03 learn: skipped, the insert did not verify")}));
    EXPECT_TRUE(controller->dictionary()->cache().learnedPairs.isEmpty());
}

TEST_F(EditWatchTest, StyleLettersRefusedLessonsAndRomanisedSpellings)
{
    build();
    const auto s = sessionWith(QStringLiteral("k0a"), true);
    FocusTarget t = focus;
    t.app.appId = QStringLiteral("org.example.editor");
    t.before.reset();
    // Latin typed, Devanagari kept: a vote for native letters.
    controller->editWatch()->learn(s, QStringLiteral("namaste dost"), QString::fromUtf8("नमस्ते दोस्त"), t);
    EXPECT_TRUE(lines().contains(QStringLiteral("session k0a learn letters: native by hand in app:org.example.editor")))
        << lines().join(u'\n').toStdString();
    // The vote is stored under the app's id with an "app:" prefix, so one correction in this
    // editor counts once for this app and not for others.
    EXPECT_EQ(
        settings->rules()->votes().value(QStringLiteral("app:org.example.editor")).value(QStringLiteral("native")), 1);

    // A lesson the account refused is rejected here.
    setCache([](auto &c) {
        // Refusals are stored as a key built from both words, so refusing catherine to Kathryn
        // leaves other corrections of catherine open.
        c.refusedLessons = {DictationDictionary::lessonKey(QStringLiteral("catherine"), QStringLiteral("Kathryn"))};
    });
    controller->editWatch()->learn(sessionWith(QStringLiteral("k0b"), true), QStringLiteral("call catherine now"),
                                   QStringLiteral("call Kathryn now"), t);
    EXPECT_TRUE(lines().contains(QStringLiteral("session k0b learn spelling: rejected (refused-by-account)")));
    EXPECT_TRUE(controller->dictionary()->cache().learnedPairs.isEmpty());

    // A romanised word retyped teaches its spelling only when it was heard in Devanagari.
    const QString heard = QString::fromUtf8("नमस्ते");
    // The usual spelling is asked of the romaniser instead of being written out, so the test still
    // holds if its tables change. The user's own spelling is that word with one more letter.
    const QString standard = Romanizer::resolve(heard, {}).toLower();
    const QString mine = standard + QStringLiteral("y");
    auto plain = sessionWith(QStringLiteral("k0c"), true);
    // Same typed and kept text as the next session; only the raw draft differs. Here the word was
    // already heard in Latin letters, so there is no Devanagari word to attach a spelling to.
    plain->texts.draftRaw = standard + QStringLiteral(" dost");
    controller->editWatch()->learn(plain, standard + QStringLiteral(" dost"), mine + QStringLiteral(" dost"), t);
    EXPECT_TRUE(controller->learned()->cache().spellings.isEmpty());
    auto hindi = sessionWith(QStringLiteral("k0d"), true);
    hindi->texts.draftRaw = heard + QString::fromUtf8(" दोस्त");
    controller->editWatch()->learn(hindi, standard + QStringLiteral(" dost"), mine + QStringLiteral(" dost"), t);
    // The spelling is stored under the Devanagari word that was heard, in the learned store rather
    // than among the dictionary's pairs.
    EXPECT_EQ(controller->learned()->cache().spellings.value(heard), mine);
    EXPECT_TRUE(lines().contains(QStringLiteral("session k0d learn spelling: ") + mine
                                 + QStringLiteral(" is how you write that one")))
        << lines().join(u'\n').toStdString();
}

TEST_F(EditWatchTest, LearnItemsDropRefusedKnownAndRepeatedLessons)
{
    build();
    const QString typed = QStringLiteral("catherine met catherine and made tea");
    const QString kept = QStringLiteral("Kathryn met Kathryn and Maide tea");
    const auto items = controller->editWatch()->learnItems(typed, kept, QStringLiteral("Text Editor"));
    // Three words changed but two lessons remain, since the repeated catherine to Kathryn is
    // offered once. They keep the order of the text.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].typed, QStringLiteral("catherine"));
    EXPECT_EQ(items[0].kept, QStringLiteral("Kathryn"));
    EXPECT_EQ(items[0].hint, QStringLiteral("pair"));
    EXPECT_EQ(items[0].app, QStringLiteral("Text Editor"));
    EXPECT_EQ(items[1].typed, QStringLiteral("made"));
    EXPECT_EQ(items[1].kept, QStringLiteral("Maide"));
    EXPECT_EQ(items[1].hint, QStringLiteral("word"));

    setCache([](auto &c) {
        // The existing replacement turns the word into "Cat", not "Kathryn", and is in capitals,
        // yet it drops the lesson: a heard word that already has a replacement is not offered
        // again. The key term likewise matches "Maide" whatever its case.
        c.replacements = {ReplacementPair{QStringLiteral("CATHERINE"), QStringLiteral("Cat")}};
        c.keyterms = {QStringLiteral("maide")};
    });
    EXPECT_TRUE(controller->editWatch()->learnItems(typed, kept, std::nullopt).isEmpty());
    setCache([](auto &c) {
        // Both lists are emptied so that only the refusal is at work. Kathryn comes back, which
        // shows that learnItems() keeps no memory of what it returned before.
        c.replacements.clear();
        c.keyterms.clear();
        c.refusedLessons = {DictationDictionary::lessonKey(QStringLiteral("made"), QStringLiteral("Maide"))};
    });
    const auto left = controller->editWatch()->learnItems(typed, kept, std::nullopt);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].kept, QStringLiteral("Kathryn"));
}

TEST_F(EditWatchTest, TheAccountsAnswerPromotesOrRemembersTheLesson)
{
    signIn();
    services.defaults->set(DictationSync::installIdKey, QStringLiteral("install-1"));
    build();
    setCache([](auto &c) { c.autoLearn = true; });
    // The rule stands for the account: nullopt accepts a lesson, a string refuses it with that
    // reason. Kathryn is accepted and anything else dismissed.
    service->setLearnRule([](const QJsonObject &item) -> std::optional<QString> {
        if (item.value(QStringLiteral("kept")).toString() == QLatin1String("Kathryn"))
            return std::nullopt;
        return QStringLiteral("dismissed");
    });
    QStringList offered;
    QObject::connect(controller->editWatch(), &DictationEditWatch::learnOffered,
                     [&](const QString &k) { offered << k; });
    const auto s = sessionWith(QStringLiteral("kaa"), true);
    controller->editWatch()->learn(s, QStringLiteral("call catherine now"), QStringLiteral("call Kathryn now"), focus);
    // The cache is read straight after this wait, so learnOffered has to come once the account's
    // answer has been applied, not when the request goes out.
    ASSERT_TRUE(waitUntil([&] { return !offered.isEmpty(); }));
    EXPECT_EQ(service->learnCalls(QStringLiteral("install-1")), 1);
    const auto cache = controller->dictionary()->cache();
    EXPECT_TRUE(std::any_of(cache.replacements.cbegin(), cache.replacements.cend(), [](const ReplacementPair &p) {
        return p.to == QLatin1String("Kathryn");
    })) << "accepted lesson promoted";

    clock->advance(std::chrono::seconds(11));
    controller->editWatch()->learn(sessionWith(QStringLiteral("kab"), true), QStringLiteral("and made tea"),
                                   QStringLiteral("and Maide tea"), focus);
    // `offered` keeps growing over the test, so two entries mean the second lesson was answered as
    // well.
    ASSERT_TRUE(waitUntil([&] { return offered.size() == 2; }));
    // The refusal lands in the same list that learn() and learnItems() check, so this correction
    // is not offered again.
    EXPECT_TRUE(controller->dictionary()->cache().refusedLessons.contains(
        DictationDictionary::lessonKey(QStringLiteral("made"), QStringLiteral("Maide"))));
}

// Words and pairs learned before the learn route was used go up once per
// installation, after which the account's answer is applied here.
TEST_F(EditWatchTest, TheOneTimeBackfillSendsEarlierLessonsOnce)
{
    signIn();
    build();
    setCache([](auto &c) {
        c.autoLearn = true;
        // One lone word and one pair, the two forms an earlier lesson can have. The rule below
        // accepts the word and refuses the pair, so one request gets both kinds of answer.
        c.learnedTerms = {QStringLiteral("Kathryn")};
        c.learnedPairs = {ReplacementPair{QStringLiteral("made"), QStringLiteral("Maide")}};
    });
    service->setLearnRule([](const QJsonObject &item) -> std::optional<QString> {
        if (item.value(QStringLiteral("kept")).toString() == QLatin1String("Kathryn"))
            return std::nullopt;
        return QStringLiteral("dismissed");
    });
    // No id was set beforehand, so it is taken from the controller. The calls are counted under
    // it, and an empty id would make the counts below meaningless.
    const QString id = controller->installId();
    ASSERT_FALSE(id.isEmpty());
    QCoro::waitFor(controller->editWatch()->backfillLessons());
    EXPECT_EQ(service->learnCalls(id), 1) << "two lessons, one chunk";
    EXPECT_TRUE(controller->dictionary()->cache().refusedLessons.contains(
        DictationDictionary::lessonKey(QStringLiteral("made"), QStringLiteral("Maide"))));

    clock->advance(std::chrono::seconds(11));
    // learnCalls() is a running total of requests, so it stays at 1 if the second run sends
    // nothing, even though the clock has moved on and the lessons were still stored at the first
    // run.
    QCoro::waitFor(controller->editWatch()->backfillLessons());
    EXPECT_EQ(service->learnCalls(id), 1) << "done once per installation";
}
