// Dictations through the whole formatter on the developer surfaces, with
// every mode rule pinned: casing and full stops run before the grammar, and
// spoken punctuation before spoken symbols.

#include "Features/Dictation/Format/DictationFormatter.h"

#include "FormatTestSupport.h"
#include "Support/Utf8.h"

using namespace Velto;
using Velto::Testing::pinnedContext;

namespace {

using Velto::Testing::u8;

struct Rules {
    const char *punctuation;
    const char *textCase;
};

FormatContext context(DictationSurface surface, Rules r)
{
    FormatContext c = pinnedContext();
    ModeRules &m = c.mode.rules;
    m.greeting = false;
    m.signOff = std::nullopt;
    m.fillers = u8("remove");
    m.punctuation = u8(r.punctuation);
    m.textCase = u8(r.textCase);
    m.rewrite = false;
    m.structure = u8("prose");
    m.emoji = false;
    m.maxParagraphs = std::nullopt;
    m.dictionaryWeight = 1;
    m.commands = true;
    c.surface = surface;
    c.codeLike = surface == DictationSurface::terminal || surface == DictationSurface::editorCode;
    c.screenTerms = {u8("getUserName")};
    return c;
}

} // namespace

TEST(DevGrammarPipeline, TypedTextPerSurface)
{
    using S = DictationSurface;
    struct Case {
        S surface;
        Rules rules;
        const char *heard;
        const char *typed;
    };
    const std::vector<Case> cases = {
        // Sentence case and the full stop come first, so the grammar sees them.
        {S::terminal, {"infer", "sentence"}, "git commit dash m fix", "Git commit -m fix."},
        {S::terminal, {"infer", "lower"}, "um git commit dash m fix", "git commit -m fix."},
        // Spoken punctuation writes the parentheses before the symbol step.
        {S::terminal, {"spoken", "lower"}, "foo open paren close paren", "foo ()"},
        {S::terminal, {"spoken", "lower"}, "cd tilde slash projects", "cd ~/projects"},
        {S::editorCode, {"spoken", "lower"}, "camel case user name dot length", "userName.length"},
        {S::editorCode, {"spoken", "lower"}, "const x equals get user name", "const x = getUserName"},
        {S::agentPrompt,
         {"infer", "sentence"},
         "run npm install dash dash save dev then retry",
         "Run `npm install --save-dev` then retry. "},
        {S::agentPrompt,
         {"infer", "sentence"},
         "I literally mean the word choice",
         "I literally mean the word choice. "},
        {S::prMarkdown,
         {"infer", "sentence"},
         "fixes hash forty two on port eighty eighty",
         "Fixes #42 on port 8080. "},
        // The grammar writes the colon; a type word then gives the prefix, and
        // any other opening word is replaced whole by its imperative.
        {S::commit, {"infer", "sentence"}, "fix colon handle expired tokens", "fix: handle expired tokens"},
        {S::commit, {"infer", "sentence"}, "fixed colon the login crash", "fix the login crash"},
        {S::commit,
         {"infer", "sentence"},
         "feat scope auth add token refresh new paragraph the refresh runs before the token expires",
         "feat(auth): add token refresh\n\nthe refresh runs before the token expires. "},
        {S::commit,
         {"infer", "sentence"},
         "Updated the docs. New paragraph. Explain the flags.",
         "update the docs\n\nExplain the flags. "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DictationFormatter::format(u8(c.heard), context(c.surface, c.rules)).text, u8(c.typed))
            << c.heard << " on " << rawValue(c.surface).toStdString();
}
