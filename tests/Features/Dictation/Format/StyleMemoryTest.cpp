// Style memory: what an edit teaches, what is refused, aging, the cap, the
// winners, and its JSON member.

#include "Features/Dictation/Format/StyleMemory.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>

using namespace Velto;
using namespace Velto::StyleMemory;
using O = Velto::StyleMemory::Observation;

namespace {

// Null, not just empty, is what the refusal test passes for a missing app, so this id stands for
// the ordinary case of a named one.
const QString kApp = QStringLiteral("org.gnome.Evolution");
// A fixed instant in UTC. Ages and stamps in these tests are offsets from it, not from the system
// clock, so no result depends on when or where the suite runs.
const QDateTime kNow(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

TEST(StyleMemory, ObserveReadsOneStyleChange)
{
    struct Case {
        const char *inserted;
        const char *kept;
        QList<O> observations;
        bool rewritten;
    };
    // The lists are compared in order, so "Sounds good." must report the dropped period before the
    // lowered letter. "Hiking" shows that a greeting has to be a whole word, and "Well..." that an
    // ellipsis is not a trailing period. Space around the text is ignored, while an empty
    // insertion counts as a rewrite because there is nothing to compare with.
    const Case cases[] = {
        {"See you tomorrow.", "See you tomorrow", {O::droppedTrailingPeriod}, false},
        {"See you tomorrow", "See you tomorrow.", {O::addedTrailingPeriod}, false},
        {"Sounds good.", "sounds good", {O::droppedTrailingPeriod, O::loweredFirstCharacter}, false},
        {"Hi there, thanks for the update", "thanks for the update", {O::removedGreeting}, false},
        {"Hey Team, the build is green", "the build is green", {O::removedGreeting}, false},
        {"the build is green", "Hello, the build is green", {O::addedGreeting}, false},
        {"Hiking is fun", "hiking is fun", {O::loweredFirstCharacter}, false},
        {"I don't know", "I do not know", {O::expanded}, false},
        {"I do not know", "I don\u2019t know", {O::contracted}, false},
        {"Don't go", "Do not go", {O::expanded}, false},
        {"Thanks!", "Thanks for that!", {}, true},
        {"Great news!", "Great news", {O::removedExclamation}, false},
        {"Well...", "Well", {}, true},
        {"same text", "  same text \n", {}, false},
        {"", "something", {}, true},
    };
    for (const Case &c : cases) {
        // The typographic apostrophe in the contraction row takes several bytes in the narrow
        // literal, so both texts are decoded as UTF-8.
        const Reading r = observe(kApp, QString::fromUtf8(c.inserted), QString::fromUtf8(c.kept));
        EXPECT_EQ(r.observations, c.observations) << c.inserted << " -> " << c.kept;
        EXPECT_EQ(r.rewritten, c.rewritten) << c.inserted << " -> " << c.kept;
    }
}

TEST(StyleMemory, GreetingsAndWordsHelpers)
{
    // The flag tells whether a greeting was removed. A greeting with nothing after it stays and
    // gives false.
    EXPECT_EQ(greetingStripped(QStringLiteral("Hello")), std::make_pair(QStringLiteral("Hello"), false));
    // The mark decides how much goes. Here the colon directly follows the greeting, so "Anna"
    // stays; in "Dear Anna; see below" the name stands before the mark and goes too. Without a
    // mark, as in "Hi Bob is here", just the greeting word is dropped.
    EXPECT_EQ(greetingStripped(QStringLiteral("Good morning: Anna - see below")),
              std::make_pair(QStringLiteral("Anna - see below"), true));
    EXPECT_EQ(greetingStripped(QStringLiteral("Dear Anna; see below")),
              std::make_pair(QStringLiteral("see below"), true));
    EXPECT_EQ(greetingStripped(QStringLiteral("Hi Bob is here")), std::make_pair(QStringLiteral("Bob is here"), true));
    // Matching ignores case, and the capital of "It's" carries over to "It is". An apostrophe
    // right after the word, or a letter right before it as in "bit's", means that it is not a
    // whole word.
    EXPECT_EQ(replaceWords(QStringLiteral("it's"), QStringLiteral("it is"),
                           QStringLiteral("It's fine, it's' nope, bit's")),
              QStringLiteral("It is fine, it's' nope, bit's"));
}

TEST(StyleMemory, RecordRefusesWhatTeachesNothing)
{
    struct Case {
        Reading reading;
        bool verified;
        std::optional<Refusal> refusal;
    };
    // Each of the first five rows differs from the accepted last one in a single respect, so its
    // refusal can have just one cause. The fifth shows that two observations in one edit are
    // already too many.
    const Case cases[] = {
        {{kApp, {O::droppedTrailingPeriod}, false}, false, Refusal::unverified},
        {{QString(), {O::droppedTrailingPeriod}, false}, true, Refusal::noApp},
        {{kApp, {O::droppedTrailingPeriod}, true}, true, Refusal::rewritten},
        {{kApp, {}, false}, true, Refusal::nothingChanged},
        {{kApp, {O::droppedTrailingPeriod, O::loweredFirstCharacter}, false}, true, Refusal::tooManyChanges},
        {{kApp, {O::droppedTrailingPeriod}, false}, true, std::nullopt},
    };
    // One memory serves all rows, so a refused reading that was stored anyway would show up in the
    // final list.
    Memory memory;
    for (const Case &c : cases)
        EXPECT_EQ(memory.record(c.reading, c.verified, kNow), c.refusal);
    EXPECT_EQ(memory.apps.value(kApp), (QList<Entry>{{O::droppedTrailingPeriod, kNow}}));
}

TEST(StyleMemory, CapAndSixtyDayAging)
{
    Memory memory;
    // Entries are one second apart and the first has another observation. The cap counts an app's
    // entries together: 241 go in, 240 remain, and the oldest then dates from second 1.
    for (int i = 0; i < 241; ++i)
        memory.record({kApp, {i == 0 ? O::addedGreeting : O::droppedTrailingPeriod}, false}, true, kNow.addSecs(i));
    ASSERT_EQ(memory.apps.value(kApp).size(), 240);
    EXPECT_EQ(memory.apps.value(kApp).first().at, kNow.addSecs(1));

    Memory aging;
    // The entry of 61 days goes. One aged exactly maxAgeSeconds is still kept, and so is one dated
    // in the future, which leaves two.
    aging.apps[kApp] = {{O::droppedTrailingPeriod, kNow.addDays(-61)},
                        {O::droppedTrailingPeriod, kNow.addSecs(-maxAgeSeconds)},
                        {O::droppedTrailingPeriod, kNow.addDays(1)}};
    // When an app's last entry ages out its key must go as well, not stay behind with an empty
    // list.
    aging.apps[QStringLiteral("old.app")] = {{O::expanded, kNow.addDays(-90)}};
    aging.prune(kNow);
    EXPECT_EQ(aging.apps.keys(), QStringList{kApp});
    EXPECT_EQ(aging.apps.value(kApp).size(), 2);
}

TEST(StyleMemory, WinnersMakeThePreference)
{
    // Turns counts into entries of one common age: {dropped, 3} and {added, 1} give four entries
    // dated a day before kNow. With equal dates, only the counts can decide a winner.
    auto entries = [](std::initializer_list<std::pair<O, int>> counts, int daysAgo = 1) {
        QList<Entry> out;
        for (const auto &[o, n] : counts)
            for (int i = 0; i < n; ++i)
                out.append({o, kNow.addDays(-daysAgo)});
        return out;
    };
    struct Case {
        QList<Entry> entries;
        Preference preference;
    };
    // Three against one wins, three against two does not, and two alone are too few. True stands
    // for dropped, lowered or removed, in the order period, first letter, exclamation, and no
    // value means no winner. The five removed greetings leave no mark on the preference.
    const Case cases[] = {
        {entries({{O::droppedTrailingPeriod, 3}, {O::addedTrailingPeriod, 1}}), {true, std::nullopt, std::nullopt}},
        {entries({{O::droppedTrailingPeriod, 3}, {O::addedTrailingPeriod, 2}}), {}},
        {entries({{O::droppedTrailingPeriod, 2}}), {}},
        {entries({{O::addedTrailingPeriod, 4},
                  {O::loweredFirstCharacter, 3},
                  {O::addedExclamation, 3},
                  {O::removedGreeting, 5}}),
         {false, true, false}},
        {entries({{O::raisedFirstCharacter, 3}, {O::removedExclamation, 3}}), {std::nullopt, false, true}},
        {entries({{O::droppedTrailingPeriod, 5}}, 61), {}},
    };
    for (const Case &c : cases) {
        Memory memory;
        memory.apps[kApp] = c.entries;
        // Entries past the age limit are left out of the count but not pruned. The 61-day row
        // gives an empty preference while its five entries stay stored.
        EXPECT_EQ(memory.preference(kApp, kNow), c.preference);
        EXPECT_EQ(memory.apps[kApp], c.entries); // asking changes nothing stored
    }
    EXPECT_EQ(Memory{}.preference(kApp, kNow), Preference{});
    // The greeting has no field in Preference, so its winner is asked for directly.
    EXPECT_EQ(winner(Kind::greeting, entries({{O::removedGreeting, 3}})), O::removedGreeting);
}

TEST(StyleMemory, JsonMemberRoundTripsAndRefusesUnknownObservations)
{
    Memory memory;
    // Taking every observation checks that each name survives the trip. The 7 milliseconds would
    // be lost if times were written in whole seconds.
    for (O o : allObservations())
        memory.apps[kApp].append({o, kNow.addMSecs(7)});
    memory.apps[QStringLiteral("b")] = {{O::expanded, kNow}};
    const QJsonObject json = memory.toJson();
    EXPECT_EQ(json.value(QStringLiteral("apps"))
                  .toObject()
                  .value(kApp)
                  .toArray()
                  .first()
                  .toObject()
                  .value(QStringLiteral("observation")),
              QStringLiteral("droppedTrailingPeriod"));
    EXPECT_EQ(Memory::fromJson(json), memory);

    QJsonObject unknown = json;
    QJsonObject apps = unknown.value(QStringLiteral("apps")).toObject();
    // The time is well formed, so the unknown name is the one reason to refuse. It fails the whole
    // member, although the other apps in it are valid.
    apps.insert(QStringLiteral("c"),
                QJsonArray{QJsonObject{{QStringLiteral("observation"), QStringLiteral("shouted")},
                                       {QStringLiteral("at"), QStringLiteral("2026-03-01T12:00:00.000Z")}}});
    unknown.insert(QStringLiteral("apps"), apps);
    EXPECT_EQ(Memory::fromJson(unknown), std::nullopt);
    // A missing "apps" is an error, whereas an empty one is a valid empty memory.
    EXPECT_EQ(Memory::fromJson(QJsonObject{}), std::nullopt);
    EXPECT_EQ(Memory::fromJson(QJsonObject{{QStringLiteral("apps"), QJsonObject{}}}), Memory{});
}

} // namespace
