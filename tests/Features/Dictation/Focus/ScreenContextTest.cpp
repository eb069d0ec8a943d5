/*
 * Checks which words and pieces of text around the caret are picked out for use with a dictation:
 * terms that look like identifiers, a merged list of key terms, and shortened pieces of the
 * surrounding text. The overloads on plain strings are tested for their limits and odd input;
 * those that take a FocusTarget also refuse secure fields. When nothing is usable the result is an
 * empty list or an absent value, not an empty string.
 */
#include "Features/Dictation/Focus/ScreenContext.h"

#include <gtest/gtest.h>

using namespace Velto;

// An inner capital, an inner underscore, a file ending or a word all in capitals makes an
// identifier. Slashes or a hyphen alone do not, nor does a single leading capital, as in Hello.
TEST(ScreenContext, Identifiers)
{
    for (const char *yes : {"fetchUserData", "JSONValue", "user_id", "config.json", "src/main.rs", "API", "README"})
        EXPECT_TRUE(ScreenContext::isIdentifier(QString::fromLatin1(yes))) << yes;
    for (const char *no : {"hello", "path/to/file", "well-known", "id", "Hello", "123", "_x_"})
        EXPECT_FALSE(ScreenContext::isIdentifier(QString::fromLatin1(no))) << no;
}

TEST(ScreenContext, Terms)
{
    struct Row {
        const char *name;
        std::optional<QString> before;
        std::optional<QString> title;
        qsizetype limit;
        QStringList terms;
    };
    // Terms run backwards from the caret, so the last word of before comes first and the title's
    // words come last; with a limit of 2, main.cpp drops out. Spellings that differ only in case
    // count once. The last row has an inner capital, but its 51 characters are too many.
    const Row rows[] = {
        {"plain commands", QStringLiteral("run make test then npm run build"), std::nullopt, 100, {}},
        {"nearest form wins",
         QStringLiteral("open config.json and Config.json"),
         std::nullopt,
         100,
         {QStringLiteral("Config.json")}},
        {"quotes and stop trimmed",
         QStringLiteral("call \"useState\". then"),
         std::nullopt,
         100,
         {QStringLiteral("useState")}},
        {"nearest first, title last",
         QStringLiteral("fooBar then bazQux"),
         QStringLiteral("main.cpp - Editor"),
         100,
         {QStringLiteral("bazQux"), QStringLiteral("fooBar"), QStringLiteral("main.cpp")}},
        {"limit before title",
         QStringLiteral("fooBar bazQux"),
         QStringLiteral("main.cpp"),
         2,
         {QStringLiteral("bazQux"), QStringLiteral("fooBar")}},
        {"too long", QStringLiteral("a") + QString(50, u'B'), std::nullopt, 100, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ScreenContext::terms(row.before, row.title, row.limit), row.terms);
    }
}

TEST(ScreenContext, Keyterms)
{
    // The first list goes first. Velto is trimmed and makes velto a repeat, since case is ignored.
    // The empty entry is dropped, and so is the one of 51 characters, over the limit of 50.
    EXPECT_EQ(ScreenContext::keyterms({QStringLiteral(" Velto "), QStringLiteral("")},
                                      {QStringLiteral("velto"), QStringLiteral("fooBar"), QString(51, u'x')}, 100, 50),
              (QStringList{QStringLiteral("Velto"), QStringLiteral("fooBar")}));
    EXPECT_EQ(ScreenContext::keyterms({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, {}, 2, 50),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(ScreenContext::keyterms({}, {}, 10, 50).isEmpty());
}

TEST(ScreenContext, SendablePieces)
{
    EXPECT_EQ(ScreenContext::sendableBefore(std::nullopt), std::nullopt);
    // Digits and signs alone count as nothing to send, just like blanks.
    EXPECT_EQ(ScreenContext::sendableBefore(QStringLiteral("12 + 4 = 16.")), std::nullopt);
    EXPECT_EQ(ScreenContext::sendableBefore(QStringLiteral("   \n ")), std::nullopt);
    const QString longBefore = QString(100, u'x') + QString(300, u'y');
    EXPECT_EQ(ScreenContext::sendableBefore(longBefore), QString(300, u'y'));

    QString selection;
    while (selection.size() < 1500)
        selection += QStringLiteral("words ");
    // Spaces stand at 5, 11 and so on; the last one below 1000 is at 995, so the piece ends with a
    // whole word and no space. The 1,200 letters further down have no space to cut at and give
    // nothing.
    const auto cut = ScreenContext::sendablePiece(selection, 1000);
    ASSERT_TRUE(cut);
    EXPECT_EQ(*cut, selection.left(selection.left(1000).lastIndexOf(u' ')));
    EXPECT_EQ(cut->size(), 995);
    EXPECT_EQ(ScreenContext::sendablePiece(QString(1200, u'a'), 1000), std::nullopt);
    const QString shortText = QString(179, u'a') + u'.';
    EXPECT_EQ(ScreenContext::sendablePiece(shortText, 200), shortText);
    // Fewer characters than the limit but as many code units: still cut.
    QString emoji = QStringLiteral("hi ");
    // 103 characters but 203 code units. The last space within the first 200 units is at index 2,
    // which leaves hi.
    for (int i = 0; i < 100; ++i)
        emoji += QStringLiteral("\U0001F600");
    EXPECT_EQ(ScreenContext::sendablePiece(emoji, 200), QStringLiteral("hi"));
}

TEST(ScreenContext, SecureTargetsGiveNothing)
{
    FocusTarget target;
    target.before = QStringLiteral("my pass is Hunter2Secret");
    target.after = QStringLiteral("and more words");
    target.selected = QStringLiteral("chosen words");
    target.windowTitle = QStringLiteral("login.php");
    // The same target gives terms and text while it is not secure, so the empty results below are
    // due to the flag.
    EXPECT_FALSE(ScreenContext::terms(target, 100).isEmpty());
    EXPECT_TRUE(ScreenContext::sendableBefore(target));
    target.secure = true;
    EXPECT_TRUE(ScreenContext::terms(target, 100).isEmpty());
    EXPECT_EQ(ScreenContext::sendableBefore(target), std::nullopt);
    EXPECT_EQ(ScreenContext::sendableAfter(target), std::nullopt);
    EXPECT_EQ(ScreenContext::sendableSelected(target), std::nullopt);
}
