// Key terms put back as written, inline code on the surfaces that take
// markdown, and the entry point's order of steps.

#include "Features/Dictation/Format/DevGrammar.h"

#include "FormatTestSupport.h"
#include "Support/Utf8.h"

using namespace Velto;
namespace G = Velto::DevGrammar;
using S = DictationSurface;

namespace {

using Velto::Testing::u8;
using Velto::Testing::u8List;

} // namespace

// Parts are what a speaker would say, in lower case. A new part starts at an underscore or where a
// capital follows a small letter or a digit, so "OAuth2Client" splits before "Client".
// Neighbouring capitals give no break, which leaves "HTTPServer" in one piece. The rule holds for
// accented letters too.
TEST(DevGrammarTerms, TermParts)
{
    EXPECT_EQ(G::termParts(u8("getUserName")), u8List({"get", "user", "name"}));
    EXPECT_EQ(G::termParts(u8("user_id")), u8List({"user", "id"}));
    EXPECT_EQ(G::termParts(u8("HTTPServer")), u8List({"httpserver"}));
    EXPECT_EQ(G::termParts(u8("OAuth2Client")), u8List({"oauth2", "client"}));
    EXPECT_EQ(G::termParts(u8("ÉtatCivil")), u8List({"état", "civil"}));
    // A term without letters or digits has no parts, so there is nothing for speech to match.
    EXPECT_TRUE(G::termParts(u8("--")).isEmpty());
}

// The heard words may differ slightly from the parts: "names" still finds "name", but "set" isn't
// accepted for "get". The words must also run on without a break. A comma or an opening bracket
// between them stops the match, while a comma after the last one is kept behind the written term.
TEST(DevGrammarTerms, MatchingWithNearMisses)
{
    struct Case {
        QStringList terms;
        const char *heard;
        const char *written;
    };
    // Terms are trimmed before use, as the padded "userId" shows. A one-part term such as "Button"
    // isn't applied, so the ordinary word keeps its small letter.
    const std::vector<Case> cases = {
        {u8List({"getUserName"}), "call get user name now", "call getUserName now"},
        {u8List({"getUserName"}), "call get user names now", "call getUserName now"},
        {u8List({"getUserName"}), "call Get User Name, now", "call getUserName, now"},
        {u8List({"getUserName"}), "call get, user name now", "call get, user name now"},
        {u8List({"getUserName"}), "call get user (name now", "call get user (name now"},
        {u8List({"getUserName"}), "call set user name now", "call set user name now"},
        {u8List({"  userId \n"}), "the user id field", "the userId field"},
        {u8List({"setX", "Button"}), "set x button", "set x button"},
        // Equal scores: more parts win; then the earlier term.
        {u8List({"userName", "userNameField"}), "user name field", "userNameField"},
        {u8List({"maxRetries", "max_retries"}), "max retries", "maxRetries"},
        {u8List({"max_retries", "maxRetries"}), "max retries", "max_retries"},
        {u8List({"userId"}), "userId", "userId"},
        {u8List({}), "get user name", "get user name"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(G::matchTerms(u8(c.heard), c.terms), u8(c.written)) << c.heard;
}

// A command gets backticks once a flag shows it is one: "git commit -m fix now" is wrapped to its
// end, while "git status and then push" stays prose. A comma ends the span and remains outside it,
// as does a full stop after a file name.
TEST(DevGrammarTerms, InlineCode)
{
    struct Case {
        QStringList terms;
        const char *line;
        const char *written;
    };
    // Without a flag, a word needs a known file ending or a place in the key terms.
    // "notes.unknown" has neither, and "README" is wrapped in just the rows that list it. Text
    // already in backticks isn't wrapped a second time.
    const std::vector<Case> cases = {
        {{}, "run git commit -m fix now", "run `git commit -m fix now`"},
        {{}, "git status and then push", "git status and then push"},
        {{}, "run npm install --save-dev, then test", "run `npm install --save-dev`, then test"},
        {{}, "open main.py.", "open `main.py`."},
        {{}, "open .env", "open .env"},
        {{}, "edit src/app.ts and ~/x.json", "edit `src/app.ts` and `~/x.json`"},
        {{}, "see notes.unknown", "see notes.unknown"},
        {{}, "see README", "see README"},
        {u8List({"README"}), "see README!", "see `README`!"},
        {u8List({"README"}), "see `README`", "see `README`"},
        {{}, "run `git push -f` now", "run `git push -f` now"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(G::markdownCode(u8(c.line), c.terms), u8(c.written)) << c.line;
}

TEST(DevGrammarApply, StepsInOrderAndMarkdownOnlyWhereTaken)
{
    struct Case {
        S surface;
        const char *heard;
        const char *written;
    };
    const QStringList terms = u8List({"getUserName"});
    // Backticks appear in the agentPrompt rows alone: the commit row has the same words as one of
    // them and comes out bare. The rich surface gets its text back untouched.
    const std::vector<Case> cases = {
        {S::editorCode, "camel case user name dot length", "userName.length"},
        {S::editorCode, "const x equals get user name open paren close paren", "const x = getUserName()"},
        {S::terminal, "python main dot py dash dash port eight thousand", "python main.py --port 8000"},
        {S::agentPrompt, "open main dot py and fix get user name", "open `main.py` and fix `getUserName`"},
        {S::agentPrompt, "run npm install dash dash save dev then retry", "run `npm install --save-dev` then retry"},
        {S::prMarkdown, "hash hash setup\nrun pie test dash x", "## Setup\nrun pytest -x"},
        {S::commit, "open main dot py and fix get user name", "open main.py and fix getUserName"},
        {S::codeComment, "to do colon call get user name", "TODO: call getUserName"},
        {S::terminal, "git commit dash m quote fixes hash forty two quote", "git commit -m \"Fixes #42\""},
        {S::rich, "main dot py", "main dot py"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(G::apply(u8(c.heard), c.surface, terms), u8(c.written))
            << c.heard << " on " << rawValue(c.surface).toStdString();

    // Blank text must return exactly as given. Splitting it into tokens and joining them again
    // would lose the spaces.
    for (const char *blank : {"", "   ", " \n\t\n "})
        EXPECT_EQ(G::apply(u8(blank), S::terminal, terms), u8(blank));
}
