#include "Features/Dictation/Insert/Reconciler.h"

#include <gtest/gtest.h>

using namespace Velto;

namespace {
QString s(const char *utf8) { return QString::fromUtf8(utf8); }
QString reason(const Reconciler::Decision &d)
{
    if (auto skip = std::get_if<Reconciler::Skip>(&d))
        return skip->reason;
    return QStringLiteral("replace");
}
FieldRead field(const QString &before) { return FieldRead{before, before.size()}; }
} // namespace

TEST(Reconciler, ReasonsComeInTheirOrder)
{
    const QString draft60 = QString(s("word ")).repeated(12).trimmed() + s("!");  // 60 characters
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
    const QList<Case> cases = {
        {s("  \n"), s("x"), 0, {}, true, false, "no-draft"},
        {s("a"), s(" "), 0, {}, true, false, "empty-final"},
        {s("hello world"), s("hello  world "), 99999, {}, true, false, "identical"},
        {s("a b"), s("a c"), 99999, {}, true, false, "typed"},
        {s("a b"), s("a c"), 99999, {}, false, false, "moved"},
        {s("a b"), s("a c"), 6001, {}, false, true, "expired"},
        {s("a b"), s("a c"), 6000, field(s("a b")), false, true, "replace"},
        {QString(4001, u'x'), s("y"), 0, {}, false, true, "too-long"},
        {draft60, QString(17, u'x'), 0, {}, false, true, "truncated"},
        {draft59, s("hello"), 0, field(draft59), false, true, "replace"},
        {s("I went their."), s("I went there."), 0, field(s("Dear, I went the")), false, true, "changed"},
        {QString(41, u'a'), QString(41, u'b'), 0, {}, false, true, "unverifiable"},
        {QString(40, u'a'), QString(40, u'b'), 0, {}, false, true, "replace"},
        {QString(121, u'a'), QString(121, u'b'), 0, field(QString(121, u'a')), false, true, "too-many-deletes"},
        {QString(120, u'a'), QString(120, u'b'), 0, field(QString(120, u'a')), false, true, "replace"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(reason(Reconciler::decide(c.draft, c.final, c.elapsed, c.field, c.touched, c.same)), s(c.reason))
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
    const QList<Case> cases = {
        {"I went their.", "I went there.", "Hi. I went their.", {5, 1, s("there"), true, s("their")}},
        {"cats", "cat's", "cats ", {4, 0, s("cat's"), true, s("cats")}},
        {"see you tomorow", "see you tomorrow", "see you tomorow", {7, 0, s("tomorrow"), true, s("tomorow")}},
        {"nice \xf0\x9f\x98\x80", "nice \xf0\x9f\x98\x8e", "nice \xf0\x9f\x98\x80", {1, 0, s("\xf0\x9f\x98\x8e"), false, s("\xf0\x9f\x98\x80")}},
        {"cafe\xcc\x81 ok", "cafe ok", "cafe\xcc\x81 ok", {4, 3, s("cafe"), false, s("cafe\xcc\x81")}},
    };
    for (const Case &c : cases) {
        const auto d = Reconciler::decide(s(c.draft), s(c.final), 100, field(s(c.field)), false, true);
        ASSERT_TRUE(std::holds_alternative<TailReplacement>(d)) << c.draft << ": " << reason(d).toStdString();
        EXPECT_EQ(std::get<TailReplacement>(d), c.want) << c.draft;
    }
}

TEST(Reconciler, FieldMatchForgivesQuotesSpacesAndATrailingSpace)
{
    const QString draft = s("it's \"ok\"");
    for (const char *before : {"x it\xe2\x80\x99s \xe2\x80\x9cok\xe2\x80\x9d", "it's \"ok\" ", "it's\xc2\xa0\"ok\""})
        EXPECT_EQ(reason(Reconciler::decide(draft, s("it is \"ok\""), 0, field(s(before)), false, true)), s("replace"))
            << before;
    EXPECT_EQ(reason(Reconciler::decide(s("ok "), s("okay "), 0, field(s("ok")), false, true)), s("replace"));
}

TEST(Reconciler, ChangedCharsAndPlainCharacters)
{
    EXPECT_EQ(Reconciler::changedChars(s("same"), s("same")), 0);
    EXPECT_EQ(Reconciler::changedChars(s("the cat sat"), s("the dog sat")), 3);
    EXPECT_EQ(Reconciler::changedChars(s("ab"), s("abcd")), 2);
    for (const char *plain : {"a", "\t", "\n", "\xc3\xa9", "\xce\xb1", "\xd0\x96", "\xe2\x80\x94", "\xe2\x82\xac"})
        EXPECT_TRUE(isPlainCharacter(s(plain))) << plain;
    for (const char *other : {"\xf0\x9f\x98\x80", "e\xcc\x81", "\xe0\xa4\x95", "\xe4\xb8\xad", "\r"})
        EXPECT_FALSE(isPlainCharacter(s(other))) << other;
}
