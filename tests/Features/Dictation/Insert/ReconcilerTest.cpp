/*
 * Checks the decision whether a draft already in a field may be corrected to the final text.
 * Reconciler::decide() gives either a Skip with a reason or a TailReplacement, and reason() below
 * turns both into one word for the tables. It looks at the texts, the elapsed time, what the field
 * now contains, and whether the user typed or moved. The tests fix the order of the reasons, the
 * exact limits, and the replacement's boundaries.
 */
#include "Features/Dictation/Insert/Reconciler.h"
#include "Support/Utf8.h"

#include <gtest/gtest.h>

using namespace Velto;

namespace {
using Velto::Testing::u8;
// Any decision that is not a Skip reads as "replace", so the tables need no separate column for
// success.
QString reason(const Reconciler::Decision &d)
{
    if (auto skip = std::get_if<Reconciler::Skip>(&d))
        return skip->reason;
    return QStringLiteral("replace");
}
// The length is in UTF-16 units, as QString counts, not in visible characters.
FieldRead field(const QString &before)
{
    return FieldRead{before, before.size()};
}
} // namespace

// Rows often break several conditions at once to show which is reported first. The "typed" row is
// also too late and in another place; with touched off it becomes "moved", and with same on it
// becomes "expired".
TEST(Reconciler, ReasonsComeInTheirOrder)
{
    // Twelve times "word " is 60 characters, 59 after trimming, and the "!" brings it back to 60.
    const QString draft60 = QString(u8("word ")).repeated(12).trimmed() + u8("!"); // 60 characters
    const QString draft59 = draft60.chopped(1);
    struct Case {
        QString draft;
        QString final;
        qint64 elapsed;
        std::optional<FieldRead> field;
        bool touched;
        bool same;
        const char *reason;
    };
    // Limits come in pairs on either side: 6000 ms still replaces and 6001 does not. A draft of 59
    // characters may shrink to a short final, while one of 60 counts as truncated. The rows of a
    // and b share no character, so the whole draft must be deleted: up to 40 characters without a
    // field read, up to 120 with one.
    const QList<Case> cases = {
        {u8("  \n"), u8("x"), 0, {}, true, false, "no-draft"},
        {u8("a"), u8(" "), 0, {}, true, false, "empty-final"},
        {u8("hello world"), u8("hello  world "), 99999, {}, true, false, "identical"},
        {u8("a b"), u8("a c"), 99999, {}, true, false, "typed"},
        {u8("a b"), u8("a c"), 99999, {}, false, false, "moved"},
        {u8("a b"), u8("a c"), 6001, {}, false, true, "expired"},
        {u8("a b"), u8("a c"), 6000, field(u8("a b")), false, true, "replace"},
        {QString(4001, u'x'), u8("y"), 0, {}, false, true, "too-long"},
        {draft60, QString(17, u'x'), 0, {}, false, true, "truncated"},
        {draft59, u8("hello"), 0, field(draft59), false, true, "replace"},
        {u8("I went their."), u8("I went there."), 0, field(u8("Dear, I went the")), false, true, "changed"},
        {QString(41, u'a'), QString(41, u'b'), 0, {}, false, true, "unverifiable"},
        {QString(40, u'a'), QString(40, u'b'), 0, {}, false, true, "replace"},
        {QString(121, u'a'), QString(121, u'b'), 0, field(QString(121, u'a')), false, true, "too-many-deletes"},
        {QString(120, u'a'), QString(120, u'b'), 0, field(QString(120, u'a')), false, true, "replace"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(reason(Reconciler::decide(c.draft, c.final, c.elapsed, c.field, c.touched, c.same)), u8(c.reason))
            << c.reason << " " << c.draft.left(20).toStdString();
}

TEST(Reconciler, BoundariesMoveToWordEdges)
{
    struct Case {
        const char *draft;
        const char *final;
        const char *field;
        TailReplacement want;
    };
    // In the first row the texts differ only inside the last word, but the replacement widens to
    // all of it: delete 5 characters for "their", put in "there", and leave the 1 character after
    // it. Counts are in visible characters: the emoji counts 1 although it is two UTF-16 units,
    // and "cafe" with a combining accent counts 4.
    const QList<Case> cases = {
        {"I went their.", "I went there.", "Hi. I went their.", {5, 1, u8("there"), true, u8("their")}},
        {"cats", "cat's", "cats ", {4, 0, u8("cat's"), true, u8("cats")}},
        {"see you tomorow", "see you tomorrow", "see you tomorow", {7, 0, u8("tomorrow"), true, u8("tomorow")}},
        {"nice \xf0\x9f\x98\x80",
         "nice \xf0\x9f\x98\x8e",
         "nice \xf0\x9f\x98\x80",
         {1, 0, u8("\xf0\x9f\x98\x8e"), false, u8("\xf0\x9f\x98\x80")}},
        {"cafe\xcc\x81 ok", "cafe ok", "cafe\xcc\x81 ok", {4, 3, u8("cafe"), false, u8("cafe\xcc\x81")}},
    };
    for (const Case &c : cases) {
        const auto d = Reconciler::decide(u8(c.draft), u8(c.final), 100, field(u8(c.field)), false, true);
        ASSERT_TRUE(std::holds_alternative<TailReplacement>(d)) << c.draft << ": " << reason(d).toStdString();
        EXPECT_EQ(std::get<TailReplacement>(d), c.want) << c.draft;
    }
}

TEST(Reconciler, FieldMatchForgivesQuotesSpacesAndATrailingSpace)
{
    const QString draft = u8("it's \"ok\"");
    // Only the end of the field has to match, so the "x " before the draft is no obstacle.
    for (const char *before : {"x it\xe2\x80\x99s \xe2\x80\x9cok\xe2\x80\x9d", "it's \"ok\" ", "it's\xc2\xa0\"ok\""})
        EXPECT_EQ(reason(Reconciler::decide(draft, u8("it is \"ok\""), 0, field(u8(before)), false, true)),
                  u8("replace"))
            << before;
    // The reverse case: the draft has the trailing space and the field does not.
    EXPECT_EQ(reason(Reconciler::decide(u8("ok "), u8("okay "), 0, field(u8("ok")), false, true)), u8("replace"));
}

// Added characters count as changes too, so "ab" to "abcd" gives 2. A precomposed é is plain, but
// e with a combining accent is not.
TEST(Reconciler, ChangedCharsAndPlainCharacters)
{
    EXPECT_EQ(Reconciler::changedChars(u8("same"), u8("same")), 0);
    EXPECT_EQ(Reconciler::changedChars(u8("the cat sat"), u8("the dog sat")), 3);
    EXPECT_EQ(Reconciler::changedChars(u8("ab"), u8("abcd")), 2);
    for (const char *plain : {"a", "\t", "\n", "\xc3\xa9", "\xce\xb1", "\xd0\x96", "\xe2\x80\x94", "\xe2\x82\xac"})
        EXPECT_TRUE(isPlainCharacter(u8(plain))) << plain;
    for (const char *other : {"\xf0\x9f\x98\x80", "e\xcc\x81", "\xe0\xa4\x95", "\xe4\xb8\xad", "\r"})
        EXPECT_FALSE(isPlainCharacter(u8(other))) << other;
}
