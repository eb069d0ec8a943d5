// The developer grammar, step by step, from tables of spoken lines and the
// text each surface group gets.

#include "Features/Dictation/Format/DevGrammar.h"

#include "FormatTestSupport.h"
#include "Support/Utf8.h"

using namespace Velto;
namespace G = Velto::DevGrammar;

namespace {

using Velto::Testing::u8;

using S = DictationSurface;

struct Case {
    S surface;
    const char *heard;
    const char *written;
};

// Runs `step` over every case, naming the failing one.
template <typename Step>
void runTable(const std::vector<Case> &cases, Step step)
{
    // `step` can be any callable taking the text and the surface. A failed row is reported with
    // its spoken line, and the rows after it still run.
    for (const Case &c : cases)
        EXPECT_EQ(step(u8(c.heard), c.surface), u8(c.written))
            << c.heard << " on " << rawValue(c.surface).toStdString();
}

} // namespace

// A token is what stands before the word, the word and what stands after it, so "(foo)," splits
// into "(", "foo" and "),". Punctuation with no word in it becomes the middle part instead of
// vanishing. The signs that open flags, paths, issue numbers and mentions stay with the word, as
// later steps need them to recognise code. Spaces separate tokens, but a tab doesn't.
TEST(DevGrammarTokens, PeelsEdgePunctuation)
{
    struct T {
        const char *line;
        QList<G::Tok> toks;
    };
    const std::vector<T> cases = {
        {"(foo),", {{u8("("), u8("foo"), u8("),")}}},
        {".", {{u8(""), u8("."), u8("")}}},
        {"  hello   world ", {{u8(""), u8("hello"), u8("")}, {u8(""), u8("world"), u8("")}}},
        {"\u201Cnaïve\u201D", {{u8("\u201C"), u8("naïve"), u8("\u201D")}}},
        {"-rf ~/x_y #1 @me",
         {{u8(""), u8("-rf"), u8("")},
          {u8(""), u8("~/x_y"), u8("")},
          {u8(""), u8("#1"), u8("")},
          {u8(""), u8("@me"), u8("")}}},
        {"tab\there", {{u8(""), u8("tab\there"), u8("")}}},
        {"", {}},
    };
    for (const T &c : cases)
        EXPECT_EQ(G::tokens(u8(c.line)), c.toks) << c.line;
    // Joining puts one space between tokens, so a split and join also removes doubled and outer
    // spaces while the punctuation survives.
    EXPECT_EQ(G::join(G::tokens(u8("  (a),  b. "))), u8("(a), b."));
}

TEST(DevGrammarTokens, PausesLooksLikeCodeAndSymbolKeys)
{
    // A pause comes from the punctuation after the word. Commas, full stops, semicolons,
    // exclamation and question marks count; a colon or a closing bracket doesn't. Phrases
    // elsewhere in the grammar may not run across a pause.
    const std::vector<std::pair<const char *, bool>> pauses = {{"a,", true},  {"a.", true}, {"a;", true},
                                                               {"a!", true},  {"a?", true}, {"a:", false},
                                                               {"a)", false}, {"a", false}};
    for (const auto &[w, p] : pauses)
        EXPECT_EQ(G::tokens(u8(w)).front().pauses(), p) << w;

    // A sign alone isn't enough: "--" and "..." hold no letter or digit and so aren't code.
    const std::vector<std::pair<const char *, bool>> code = {
        {"-v", true},    {"main.py", true}, {"a/b", true},  {"max_retries", true},
        {"~x", true},    {"#12", true},     {"me@x", true}, {"a\\b", true},
        {"word", false}, {"--", false},     {"...", false}, {"done.", false}, // the trail is ignored
        {"(.env", true}};
    for (const auto &[w, c] : code)
        EXPECT_EQ(G::looksLikeCode(G::tokens(u8(w)).front()), c) << w;

    struct K {
        const char *line;
        qsizetype at;
        std::optional<G::SymbolKey> key;
    };
    // The number is how many tokens the symbol takes. "single quote" is one symbol of two words,
    // while "quote me" uses just the first. Keys come back in lower case, and punctuation after
    // the word doesn't prevent a match. An index past the end gives no key, so a caller may look
    // one token ahead without checking the length.
    const std::vector<K> keys = {
        {"open paren x", 0, G::SymbolKey{u8("open paren"), 2}},
        {"Double Equals", 0, G::SymbolKey{u8("double equals"), 2}},
        {"single quote", 0, G::SymbolKey{u8("single quote"), 2}},
        {"quote me", 0, G::SymbolKey{u8("quote"), 1}},
        {"dash,", 0, G::SymbolKey{u8("dash"), 1}},
        {"x minus", 1, G::SymbolKey{u8("minus"), 1}},
        {"open door", 0, std::nullopt},
        {"dot", 3, std::nullopt},
    };
    for (const K &k : keys)
        EXPECT_EQ(G::symbolKey(G::tokens(u8(k.line)), k.at), k.key) << k.line;
}

// After a style name, words are collected until a pause, a symbol word, another style name or the
// end of the line. An ordinary "and" doesn't stop them, so "user name and then more" becomes one
// long identifier and a comma is needed to end it sooner.
TEST(DevGrammarIdentifiers, CaseStylesAndWhereTheyEnd)
{
    // With no word to collect, the style name stays as spoken: so it is after "camel case," with
    // its comma, before "dot", and before an opening bracket. In "snake case user camel case name"
    // each style gets one word, and neither shows a change. The last row shows that lines are
    // handled one by one: the empty line remains while the spaces around the words go.
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"camel case user name", "userName"},
        {"pascal case user name", "UserName"},
        {"snake case user name", "user_name"},
        {"kebab case user name", "user-name"},
        {"constant case max retries", "MAX_RETRIES"},
        {"Camel Case User ID", "userId"},
        {"camel case user name, and then", "userName, and then"},
        {"camel case user name and then more", "userNameAndThenMore"},
        {"camel case, user", "camel case, user"},
        {"camel case", "camel case"},
        {"camel case dot x", "camel case dot x"},
        {"snake case user camel case name", "user name"},
        {"set camel case (user", "set camel case (user"},
        {"a\n\n  camel case  b ", "a\n\nb"},
    };
    for (const auto &[heard, want] : cases)
        EXPECT_EQ(G::identifiers(u8(heard)), u8(want)) << heard;
    // An unknown style joins with spaces and leaves the letters as they are.
    EXPECT_EQ(G::cased({u8("a"), u8("B")}, u8("other")), u8("a B"));
    // Upper case can lengthen a word, since "ß" becomes "SS", so the result can't be assumed to
    // match the input in length.
    EXPECT_EQ(G::cased({u8("straße"), u8("groß")}, u8("constant")), u8("STRASSE_GROSS"));
}

// The same sound is read by surface. "a sink" and "sequel" become "async" and "SQL" in code, but
// are ordinary words in prose. "react" and "the api" go the other way: prose gets the proper
// capitals, while code keeps the lower case a package or path may need.
TEST(DevGrammarWords, VocabularyAndAcronymsPerSurfaceGroup)
{
    // A phrase must be unbroken, so "get, hub" and "get (hub" stay. "api" before "slash" is left
    // alone as part of a path, and "utf8" and "json5" aren't treated as the shorter names inside
    // them. "to do" needs the "colon" after it, or "to do list" would change as well.
    runTable(
        {
            {S::terminal, "get hub", "GitHub"},
            {S::agentPrompt, "push to get hub.", "push to GitHub."},
            {S::commit, "jason", "JSON"},
            {S::codeComment, "to do colon fix this", "TODO colon fix this"},
            {S::codeComment, "to do list", "to do list"},
            {S::terminal, "a sink", "async"},
            {S::editorCode, "a sink", "async"},
            {S::agentPrompt, "a sink", "a sink"},
            {S::terminal, "sequel", "SQL"},
            {S::prMarkdown, "sequel", "sequel"},
            {S::prMarkdown, "react", "React"},
            {S::editorCode, "react", "react"},
            {S::prMarkdown, "the api", "the API"},
            {S::terminal, "the api", "the api"},
            {S::prMarkdown, "api slash users", "api slash users"},
            {S::agentPrompt, "get, hub", "get, hub"},
            {S::agentPrompt, "get (hub", "get (hub"},
            {S::agentPrompt, "utf8 json5", "utf8 json5"},
            {S::agentPrompt, "(oauth)", "(OAuth)"},
            {S::plain, "get hub api", "get hub api"},
        },
        [](const QString &t, S s) { return G::words(t, s); });
}

// Issue numbers accept digits or a value: "one two three" gives 123 and "one hundred" gives 100.
// The verb before them is capitalised, but just when a number follows, so "fix hash foo" stays. In
// a version, a "point" with no number after it remains a word.
TEST(DevGrammarWritten, WrittenFormsOnEverySurface)
{
    // A file ending joins the word before it unless that is a word like "the" or ends in a comma.
    // Known dot files such as ".env" need no name in front. Ports are written as figures in prose
    // too, where "port eighty eighty" is read in pairs as 8080, but a bare "sleep five" becomes
    // "5" on code surfaces and keeps its word in markdown.
    runTable(
        {
            {S::commit, "fixes hash one two three", "Fixes #123"},
            {S::commit, "closes hash forty two", "Closes #42"},
            {S::prMarkdown, "refs hash one hundred", "Refs #100"},
            {S::commit, "resolve hash twenty five", "Resolves #25"},
            {S::commit, "fixes hash one two three.", "Fixes #123."},
            {S::commit, "fix hash", "fix hash"},
            {S::commit, "fix hash foo", "fix hash foo"},
            {S::agentPrompt, "v one point two point three", "v1.2.3"},
            {S::agentPrompt, "v twelve", "v12"},
            {S::agentPrompt, "v two point forty two", "v2.42"},
            {S::agentPrompt, "v one point", "v1 point"},
            {S::agentPrompt, "(v two", "(v two"},
            {S::agentPrompt, "dot env", ".env"},
            {S::agentPrompt, "dot git ignore", ".gitignore"},
            {S::agentPrompt, "dot zsh rc", ".zshrc"},
            {S::agentPrompt, "dot py", ".py"},
            {S::agentPrompt, "the dot env", "the .env"},
            {S::agentPrompt, "main dot py", "main.py"},
            {S::agentPrompt, "Main dot Py", "main.py"},
            {S::agentPrompt, "index dot jason", "index.json"},
            {S::agentPrompt, "app dot pie", "app.py"},
            {S::agentPrompt, "the dot py", "the dot py"},
            {S::agentPrompt, "main, dot py", "main, .py"},
            {S::agentPrompt, "node modules", "node_modules"},
            {S::terminal, "port eight thousand eighty", "port 8080"},
            {S::terminal, "port eighty eighty", "port 8080"},
            {S::agentPrompt, "port three thousand", "port 3000"},
            {S::agentPrompt, "port fifty four thirty two", "port 5432"},
            {S::agentPrompt, "port eight zero eight zero", "port 8080"},
            {S::terminal, "sleep five", "sleep 5"},
            {S::terminal, "one hundred twenty", "120"},
            {S::terminal, "twenty five", "25"},
            {S::terminal, "chmod seven five five file", "chmod 755 file"},
            {S::terminal, "x equals five, y", "x equals 5, y"},
            {S::editorCode, "retry three times", "retry 3 times"},
            {S::prMarkdown, "sleep five", "sleep five"},
            {S::prMarkdown, "one hundred twenty", "one hundred twenty"},
            {S::rich, "main dot py", "main dot py"},
        },
        [](const QString &t, S s) { return G::written(t, s); });
}

// These functions read the same kind of words in different ways: as one value, as single digits,
// or as pairs set side by side. Each returns nothing when a word doesn't fit its reading, which
// leaves the caller free to try another.
TEST(DevGrammarWritten, NumberFunctions)
{
    auto w = [](const char *s) { return u8(s).split(u' ', Qt::SkipEmptyParts); };
    EXPECT_EQ(G::numberValue(w("one hundred twenty three")), 123);
    // A scale word with nothing before it counts as one of its kind.
    EXPECT_EQ(G::numberValue(w("hundred")), 100);
    EXPECT_EQ(G::numberValue(w("two thousand twenty five")), 2025);
    EXPECT_EQ(G::numberValue(w("forty two")), 42);
    // Scales add up from the largest: 1 × 1,000,000, then 2 × 100 × 1,000, makes 1,200,000.
    EXPECT_EQ(G::numberValue(w("one million two hundred thousand")), 1200000);
    EXPECT_EQ(G::numberValue({}), std::nullopt);
    EXPECT_EQ(G::numberValue(w("one oh")), std::nullopt);
    // Scale words in a long run overflow 64 bits: no value rather than a wrong one.
    EXPECT_EQ(G::numberValue(w("hundred hundred hundred hundred hundred hundred hundred hundred hundred")),
              qint64(1000000000000000000));
    // Nine hundreds multiply to 10^18, which still fits in a qint64. The tenth would make 10^20,
    // past the limit of about 9.2 × 10^18.
    EXPECT_EQ(G::numberValue(w("hundred hundred hundred hundred hundred hundred hundred hundred hundred hundred")),
              std::nullopt);

    EXPECT_EQ(G::digitRun(w("one two three")), u8("123"));
    // Each word must be a single digit, so tens, teens and "oh" all refuse the run.
    EXPECT_EQ(G::digitRun(w("forty two")), std::nullopt);
    EXPECT_EQ(G::digitRun(w("twelve")), std::nullopt);
    EXPECT_EQ(G::digitRun(w("four oh four")), std::nullopt);
    EXPECT_EQ(G::digitRun({}), std::nullopt);

    EXPECT_EQ(G::pairRun(w("eighty eighty")), u8("8080"));
    // Read as 20 and 25 and set side by side, this gives 2025. "ninety nine" below is just one
    // pair, 99, and one pair isn't a run.
    EXPECT_EQ(G::pairRun(w("twenty twenty five")), u8("2025"));
    EXPECT_EQ(G::pairRun(w("fifteen oh")), std::nullopt);
    EXPECT_EQ(G::pairRun(w("ninety nine")), std::nullopt);

    const QList<G::Tok> toks = G::tokens(u8("x one two, three (four"));
    // The run includes "two," and stops after it because of the comma. Started at "three" it ends
    // before the opening bracket, and started on the bracketed word itself it is empty.
    EXPECT_EQ(G::numberRun(toks, 1), w("one two"));
    EXPECT_EQ(G::numberRun(toks, 3), w("three"));
    EXPECT_TRUE(G::numberRun(toks, 4).isEmpty());
}
