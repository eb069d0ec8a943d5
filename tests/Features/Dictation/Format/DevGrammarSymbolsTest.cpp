// Spoken symbols: every symbol word on code surfaces, and only those the
// words around them show to be code on prose surfaces.

#include "Features/Dictation/Format/DevGrammar.h"

#include "FormatTestSupport.h"
#include "Support/Utf8.h"

using namespace Velto;
namespace G = Velto::DevGrammar;
using S = DictationSurface;
using Velto::Testing::u8;

namespace {

struct SymbolCase {
    S surface;
    const char *heard;
    const char *written;
};

// Runs the symbol step alone. Number words, vocabulary and key terms belong to other steps, which
// is why a row such as "max_retries equals five" still ends in "five". EXPECT_EQ lets the
// remaining rows run after a failure.
void runSymbols(const std::vector<SymbolCase> &cases)
{
    for (const SymbolCase &c : cases)
        EXPECT_EQ(G::symbols(u8(c.heard), c.surface), u8(c.written))
            << c.heard << " on " << rawValue(c.surface).toStdString();
}

} // namespace

// Spacing depends on the neighbours. A bracket hugs a name, as in "foo()" and "items[i]", but
// stands apart after a keyword, as in "if (x)" and "return [x]". Operators such as "=" and "&&"
// keep a space on both sides, while a dot joins its two sides and drops a comma heard after it.
// Quotes work in pairs: the first hugs the word after it, the second the word before it.
TEST(DevGrammarSymbols, CodeSurfacesTakeEverySymbolWord)
{
    // In the dash rows, single letters gather into one flag, "l a" giving "-la", and phrases such
    // as "dry run" or "force with lease" become one long flag. A full stop after the flag is
    // dropped.
    runSymbols({
        {S::terminal, "foo open paren close paren", "foo()"},
        {S::terminal, "if open paren x close paren", "if (x)"},
        {S::terminal, "a equals b", "a = b"},
        {S::terminal, "a double equals b", "a == b"},
        {S::terminal, "a triple equals b", "a === b"},
        {S::terminal, "x ampersand ampersand y", "x && y"},
        {S::terminal, "a pipe pipe b", "a || b"},
        {S::terminal, "say quote hello quote", "say \"hello\""},
        {S::terminal, "say single quote hi single quote", "say 'hi'"},
        {S::terminal, "cd tilde slash projects", "cd ~/projects"},
        {S::terminal, "x dot, y", "x.y"},
        {S::terminal, "items open bracket i close bracket", "items[i]"},
        {S::terminal, "return open bracket x close bracket", "return [x]"},
        {S::editorCode, "x fat arrow y", "x => y"},
        {S::editorCode, "user at sign host", "user@host"},
        {S::terminal, "echo dollar home", "echo $home"},
        {S::terminal, "minus 5", "-5"},
        {S::terminal, "foo dash bar", "foo-bar"},
        {S::terminal, "ls dash l a", "ls -la"},
        {S::terminal, "npm install dash dash save dev", "npm install --save-dev"},
        {S::terminal, "git push dash dash no dash verify", "git push --no-verify"},
        {S::terminal, "dash dash dry run", "--dry-run"},
        {S::terminal, "git push dash dash force with lease", "git push --force-with-lease"},
        {S::terminal, "dash dash verbose.", "--verbose"},
        {S::terminal, "x backslash n", "x\\n"},
    });
}

// On prose surfaces a symbol word stays a word until its neighbours speak for code. "dash m" after
// "git commit" is a flag, while "a dash of salt" is left alone. A command elsewhere in the line
// isn't enough: "git status and a plus b" keeps its "plus".
TEST(DevGrammarSymbols, ProseSurfacesNeedEvidence)
{
    // The later rows turn on the start of the line. In a code comment "hash note" opens a comment,
    // but "hash one" stays as spoken. In markdown two hashes give a heading and capitalise its
    // first word. "dash buy milk" becomes a list item with a space, whereas the single letter in
    // "dash x" makes it a flag without one.
    runSymbols({
        {S::agentPrompt, "use the arrow keys", "use the arrow keys"},
        {S::agentPrompt, "a dash of salt", "a dash of salt"},
        {S::agentPrompt, "git commit dash m fix", "git commit -m fix"},
        {S::agentPrompt, "ls dash l", "ls -l"},
        {S::agentPrompt, "run it with dash dash verbose", "run it with --verbose"},
        {S::agentPrompt, "rename max_retries equals five", "rename max_retries = five"},
        {S::agentPrompt, "open config dot yaml slash", "open config.yaml/"},
        {S::agentPrompt, "git status and a plus b", "git status and a plus b"},
        {S::commit, "fix colon handle null", "fix: handle null"},
        {S::commit, "colon first", "colon first"},
        {S::commit, "note colon colon", "note::"},
        {S::commit, "we fixed the colon today", "we fixed the colon today"},
        {S::codeComment, "slash slash later", "// later"},
        {S::codeComment, "hash note", "# note"},
        {S::codeComment, "hash one", "hash one"},
        {S::prMarkdown, "hash hash setup", "## Setup"},
        {S::prMarkdown, "hash hash", "##"},
        {S::prMarkdown, "dash buy milk", "- buy milk"},
        {S::prMarkdown, "dash x", "-x"},
    });
}

// "the word" and "literally" vanish when a symbol word follows, and that symbol word is then kept
// as text. Other symbols in the line still convert: "x equals the word dash" gives "x = dash".
// With nothing or an ordinary word after them, the escape words are speech and must stay.
TEST(DevGrammarSymbols, LiteralEscapesOnlyBeforeSymbolWords)
{
    runSymbols({
        {S::terminal, "the word dot", "dot"},
        {S::terminal, "literally slash", "slash"},
        {S::agentPrompt, "literally slash", "slash"},
        {S::terminal, "a literally dot b", "a dot b"},
        {S::editorCode, "x equals the word dash", "x = dash"},
        {S::agentPrompt, "the word", "the word"},
        // Ordinary prose keeps every word: no symbol word follows.
        {S::agentPrompt, "I literally mean it", "I literally mean it"},
        {S::prMarkdown, "I like the word choice here", "I like the word choice here"},
        {S::commit, "literally", "literally"},
        {S::codeComment, "this is literally the word we want", "this is literally the word we want"},
    });
}

TEST(DevGrammarSymbols, DashShapes)
{
    const auto toks = [](const char *s) { return G::tokens(u8(s)); };
    // The last number counts the tokens used up, the dash words included: two dashes plus "save
    // dev" make 4, and "x" is left for the caller.
    EXPECT_EQ(G::dash(toks("dash dash save dev x"), 0, false), (G::Dash{u8("--save-dev"), false, false, 4}));
    EXPECT_EQ(G::dash(toks("dash l a b"), 0, false), (G::Dash{u8("-lab"), false, false, 4}));
    // The comma after "a" ends the run before that letter is taken, so just "dash l" is used, 2
    // tokens, against 4 in the row above.
    EXPECT_EQ(G::dash(toks("dash l a, b"), 0, false), (G::Dash{u8("-l"), false, false, 2}));
    // The last argument of the call changes the first flag of the result for "bar", but not when a
    // symbol word such as "dot" comes next.
    EXPECT_EQ(G::dash(toks("dash bar"), 0, true), (G::Dash{u8("-"), true, true, 1}));
    EXPECT_EQ(G::dash(toks("dash bar"), 0, false), (G::Dash{u8("-"), false, true, 1}));
    EXPECT_EQ(G::dash(toks("dash dot"), 0, true), (G::Dash{u8("-"), false, true, 1}));

    // The count covers the three hash words and not the title, which the caller still has to
    // write.
    EXPECT_EQ(G::lineMarker(toks("hash hash hash title"), 0, u8("hash"), S::prMarkdown),
              (G::Marker{u8("###"), 3, true}));
    // No marker results when a symbol word comes right after the hash, when the word isn't the
    // first of the line (index 1 below), or for a dash in the terminal, though the same "dash buy
    // milk" is a list item in markdown.
    EXPECT_EQ(G::lineMarker(toks("hash dot"), 0, u8("hash"), S::prMarkdown), std::nullopt);
    EXPECT_EQ(G::lineMarker(toks("slash slash"), 0, u8("slash"), S::editorCode), std::nullopt);
    EXPECT_EQ(G::lineMarker(toks("x hash y"), 1, u8("hash"), S::editorCode), std::nullopt);
    EXPECT_EQ(G::lineMarker(toks("dash buy milk"), 0, u8("dash"), S::terminal), std::nullopt);
}
