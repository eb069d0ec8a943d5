// Commit messages: type and scope, the imperative opening word, a subject
// without a full stop, and a body wrapped at 72 characters.

#include "Features/Dictation/Format/CommitText.h"

#include "FormatTestSupport.h"
#include "Support/Utf8.h"

using namespace Velto;

namespace {
using Velto::Testing::u8;
} // namespace

// The rows fix how `format` treats the opening word. "Fixed" and "Fixes" both become "fix", and
// "Update" loses its capital, but "API" keeps its own. A type word gets its colon once more text
// follows, so "feat scope auth" alone ends as "feat(auth)". A scope of bare punctuation, "!!",
// leaves no parentheses. With no subject before the break the result is empty, even when a body
// was spoken.
TEST(CommitText, Messages)
{
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"Fixed the login crash.", "fix the login crash"},
        {"fix: handle expired tokens", "fix: handle expired tokens"},
        {"feat scope auth add token refresh", "feat(auth): add token refresh"},
        {"Feat scope (auth), add token refresh", "feat(auth): add token refresh"},
        {"FIX crash", "fix: crash"},
        {"feat scope !! add x", "feat: add x"},
        {"docs", "docs"},
        {"feat scope auth", "feat(auth)"},
        {"Update readme", "update readme"},
        {"API cleanup", "API cleanup"},
        {"I did it", "i did it"},
        {"Fixes typo", "fix typo"},
        {"chore Bumped deps . . ", "chore: bump deps"},
        {"add caching new paragraph The cache keeps the last ten answers.",
         "add caching\n\nThe cache keeps the last ten answers."},
        // The spoken break is looked for first; only the first break counts.
        {"add caching\r\n\r\nBody one\nbody two new paragraph three", "add caching Body one body two\n\nthree"},
        {"add caching\r\n\r\nBody one\n\nbody two", "add caching\n\nBody one body two"},
        {"new paragraph more text", ""},
        {"", ""},
        {"  \n ", ""},
    };
    for (const auto &[heard, want] : cases)
        EXPECT_EQ(CommitText::format(u8(heard)), u8(want)) << heard;
}

TEST(CommitText, SubjectStaysWholeAndBodyWraps)
{
    // 4 + 116 gives 120 characters, far past the 72 of the body, and the subject must still come
    // back unchanged.
    const QString subject = QString(u8("add ")) + QString(116, u'x');
    EXPECT_EQ(CommitText::format(subject), subject);

    QString body;
    // The phrase has 26 characters, so the loop stops at 208. Two lines of 72 can't hold that, so
    // the body needs at least three, which with the subject and the blank line makes the five
    // asserted below.
    while (body.size() < 200)
        body += u8("wrapped words of the body ");
    const QString message = CommitText::format(u8("add caching\n\n") + body);
    const QStringList lines = message.split(u'\n');
    // Fatal on purpose, as the checks after it index into `lines`.
    ASSERT_GT(lines.size(), 4);
    EXPECT_EQ(lines[0], u8("add caching"));
    EXPECT_EQ(lines[1], QString());
    QStringList rejoined;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), 72) << lines[i].toStdString();
        EXPECT_FALSE(lines[i].startsWith(u' ') || lines[i].endsWith(u' '));
        // Greedy: the next line's first word would not have fitted.
        if (i + 1 < lines.size()) {
            // Line, one space and the next line's first word must pass 72 together; at 72 or less
            // that word belonged on this line.
            EXPECT_GT(lines[i].size() + 1 + lines[i + 1].section(u' ', 0, 0).size(), 72);
        }
        rejoined << lines[i];
    }
    // Wrapping may only turn spaces into line breaks: joined again, the lines must equal the
    // cleaned body, so no word is lost or doubled.
    EXPECT_EQ(rejoined.join(u' '), CommitText::clean(body));

    // A word longer than the limit is never cut. The 80 letters keep a line to themselves and "b"
    // moves to the next.
    EXPECT_EQ(CommitText::wrap(u8("a\n\n") + QString(80, u'y') + u8(" b"), 72),
              u8("a\n\n") + QString(80, u'y') + u8("\nb"));
    // Five characters but nine bytes in UTF-8, so the width has to be counted in characters for
    // this to stay on one line.
    EXPECT_EQ(CommitText::wrap(u8("ää ää"), 5), u8("ää ää"));
}

TEST(CommitText, Helpers)
{
    EXPECT_EQ(CommitText::bare(u8("Fixed:")), u8("fixed"));
    EXPECT_EQ(CommitText::bare(u8("(Ünïcode)")), u8("ünïcode"));
    EXPECT_EQ(CommitText::openingWord(u8("Fixed: the bug")), u8("fix the bug"));
    EXPECT_EQ(CommitText::openingWord(u8("GitHub sync")), u8("GitHub sync"));
    // The break is found in either case, and the second one stays in the body as plain words.
    EXPECT_EQ(CommitText::split(u8("a NEW PARAGRAPH b new paragraph c")),
              (CommitText::Parts{u8("a"), u8("b new paragraph c")}));
    // Pins the size of the table, so adding or removing a verb means changing this number too.
    EXPECT_EQ(CommitText::imperative().size(), 24);
    EXPECT_EQ(CommitText::imperative().value(u8("updated")), u8("update"));
    EXPECT_EQ(CommitText::imperative().value(u8("fixes")), u8("fix"));
}
