// Each step of the formatter on its own, with English pinned: the user's
// dictionary, fillers, spoken punctuation, emoji, addresses, paragraphs,
// capitals, full stops, the fit to the caret and the learned register.

#include "Features/Dictation/Format/DictationFormatter.h"

#include "FormatTestSupport.h"

#include <cmath>

using namespace Velto;
namespace Fmt = DictationFormatter;

namespace {

// Calls the formatter's steps one at a time and compares each with small tables of input and
// output. The steps that map one string to another go through the table helper. Those that also
// need terms, caret characters or a register have their own row types and loops. The order of the
// tests roughly follows a dictation through the formatter, from the dictionary to the fit at the
// caret, but each step gets its input directly and none relies on an earlier test. Language rules
// come from the pinned English profile.
struct TextCase {
    const char *in;
    const char *out;
};

// The step is passed as a callable taking and returning a QString, so extra arguments are bound in
// a lambda at the call. Each row is traced by its input, and a mismatch doesn't stop the rows
// after it.
template <typename Fn>
void table(std::initializer_list<TextCase> cases, Fn fn)
{
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(fn(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
    }
}

ReplacementPair pair(const char *from, const char *to)
{
    return {QString::fromUtf8(from), QString::fromUtf8(to)};
}

} // namespace

// ---- the user's dictionary ----------------------------------------------------------

TEST(FormatSteps, ReplacementPairs)
{
    // The list mixes usable and unusable pairs. Spaces around " .net " are trimmed, and a pair
    // with a blank side is skipped, so "ignored" is not deleted from the text. Matching ignores
    // case and accents, which lets "cafe" also catch CAFÉ, and covers whole words, which leaves
    // "cafeteria" alone. A word that already equals the replacement apart from its case is
    // corrected too, so "gpt" becomes GPT.
    const QList<ReplacementPair> pairs = {pair("gee pee tee", "GPT"), pair(" .net ", "DOTNET"), pair("cafe", "Café"),
                                          pair("ignored", " \t "), pair("", "nothing")};
    table({{"use gee pee tee and gpt", "use GPT and GPT"},
           {"use .net now", "use DOTNET now"},
           {"the cafe and CAFÉ", "the Café and Café"},
           {"ignored stays", "ignored stays"},
           {"cafeteria", "cafeteria"}},
          [&](const QString &s) { return Fmt::applyPairs(s, pairs); });
}

TEST(FormatSteps, DictionaryWindows)
{
    struct DictCase {
        QStringList terms;
        const char *in;
        const char *out;
        QStringList used;
    };
    // A term replaces a run of words that equals it or comes close. Punctuation around the run is
    // kept, as in "(Kubernetes)!", but a comma or a double space inside it prevents the match.
    // Kubernetas and Kubernetes are equally close to "kubernetis", so the first in the list wins.
    // Short words need more than likeness: "cat" does not become "cap". Nor is "data" completed to
    // "database". Four-word terms are not applied here, and accents may be missing from the heard
    // words.
    const DictCase cases[] = {
        {{"Kubernetes", "Acme Cloud"},
         "deploy to cuber netties on acme cloud.",
         "deploy to cuber netties on Acme Cloud.",
         {"Acme Cloud"}},
        {{"Kubernetes"}, "kubernetis and (kubernetis)!", "Kubernetes and (Kubernetes)!", {"Kubernetes"}},
        {{"Acme Cloud"}, "acme, cloud", "acme, cloud", {}},
        {{"Acme Cloud"}, "acme  cloud", "acme  cloud", {}},
        // A spoken word that is itself a one-word term blocks the fuzzy window.
        {{"Jira", "Jiro Board"}, "jira boart", "Jira boart", {"Jira"}},
        {{"Jiro Board"}, "jira boart", "Jiro Board", {"Jiro Board"}},
        {{"Kubernetas", "Kubernetes"}, "kubernetis", "Kubernetas", {"Kubernetas"}},
        {{"cap"}, "cat", "cat", {}},
        {{"database"}, "data", "data", {}},
        {{"one two three four"}, "one two three four", "one two three four", {}},
        {{"Brontë Müller"}, "bronte muller", "Brontë Müller", {"Brontë Müller"}},
    };
    for (const DictCase &c : cases) {
        SCOPED_TRACE(c.in);
        // Declared inside the loop because the step reports through it; each row has to start with
        // an empty list.
        QStringList used;
        EXPECT_EQ(Fmt::applyDictionary(QString::fromUtf8(c.in), c.terms, used), QString::fromUtf8(c.out));
        EXPECT_EQ(used, c.used);
    }
}

TEST(FormatSteps, TokensRebuildTheText)
{
    const QString text = QStringLiteral("  \u201CHi,\u201D  she said (twice).\n");
    QString rebuilt;
    const QList<Fmt::Token> tokens = Fmt::tokenize(text);
    // Joining the four parts of each token must give back the input exactly, including leading
    // spaces and the final line break. Without this, replacing one token's core could damage the
    // text around it.
    for (const Fmt::Token &t : tokens)
        rebuilt += t.prefix + t.core + t.suffix + t.sep;
    EXPECT_EQ(rebuilt, text);
    // There are four words, so the fifth token is the first one, which holds the leading spaces.
    // That is why "Hi" sits at index 1.
    ASSERT_EQ(tokens.size(), 5);
    EXPECT_EQ(tokens[1], (Fmt::Token{QStringLiteral("\u201C"), QStringLiteral("Hi"), QStringLiteral(",\u201D"), "  "}));
    // A term is brought to the form used for comparing: small letters, single spaces, no outer
    // quotes or marks.
    EXPECT_EQ(Fmt::TermEntry::make(QStringLiteral(" \"Acme\"  Cloud! "))->phrase, QStringLiteral("acme cloud"));
    // Four words are too many for an entry, which agrees with the four-word row in
    // DictionaryWindows. A term made of marks alone gives no entry either.
    EXPECT_FALSE(Fmt::TermEntry::make(QStringLiteral("a b c d")));
    EXPECT_FALSE(Fmt::TermEntry::make(QStringLiteral(" ?! ")));
}

TEST(FormatSteps, JaroWinkler)
{
    struct JW {
        const char *a;
        const char *b;
        double score;
    };
    // For kubernetis and kubernetes, nine of ten letters match in order, so the Jaro part is (0.9
    // + 0.9 + 1) / 3 = 0.9333. The shared beginning counts for at most four letters and adds 4 ×
    // 0.1 × 0.0667, giving 0.96. Two empty strings count as equal, while one empty string scores
    // zero.
    for (const JW &c :
         {JW{"martha", "marhta", 0.9611}, JW{"dixon", "dicksonx", 0.8133}, JW{"kubernetis", "kubernetes", 0.96},
          JW{"", "", 1.0}, JW{"a", "", 0.0}, JW{"ab", "ab", 1.0}, JW{"abc", "xyz", 0.0}, JW{"zoë", "zoë", 1.0}}) {
        SCOPED_TRACE(std::string(c.a) + "/" + c.b);
        // The expected scores are rounded to four decimals, hence the tolerance: martha and marhta
        // really give 0.96111.
        EXPECT_NEAR(Fmt::jaroWinkler(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.score, 0.0001);
    }
}

TEST(FormatSteps, MatchedTerms)
{
    // Terms may overlap: "Acme Cloud" and "Cloud" are both found in the same words. The four-word
    // limit of the dictionary step does not apply here. "cloudy" is not found in "cloud", and the
    // blank term is skipped.
    EXPECT_EQ(Fmt::matchedTerms(QStringLiteral("We use ACME cloud and C++ and one two three four."),
                                {"Acme Cloud", "one two three four", "Cloud", "cloudy", "C++", "  "}),
              (QStringList{"Acme Cloud", "one two three four", "Cloud"}));
    QStringList many;
    QString text;
    // Makes 101 terms, w0 to w100, all present in the text, which is one more than the result may
    // hold.
    for (int i = 0; i <= 100; ++i) {
        many << QStringLiteral("w%1").arg(i);
        text += QStringLiteral("w%1 ").arg(i);
    }
    const QStringList found = Fmt::matchedTerms(text, many);
    EXPECT_EQ(found.size(), 100);
    // Terms are taken in list order, so the one beyond the limit is the last.
    EXPECT_FALSE(found.contains(QStringLiteral("w100")));
}

// ---- fillers, spoken punctuation, emoji -------------------------------------------

TEST(FormatSteps, Fillers)
{
    table({{"um, so I think, uh, we should go", "so I think, we should go"},
           {"um, uh.", ""},
           {"ummm okay  then", "okay then"},
           {"Umbrella and hmm", "Umbrella and"},
           {"you know what I mean", "you know what I mean"},
           {"you know, it works", "it works"},
           {"text  with  double  spaces", "text  with  double  spaces"},
           {"first um\n  second", "first\nsecond"}},
          [](const QString &s) { return Fmt::removeFillers(s, Testing::pinnedEnglish()); });
}

TEST(FormatSteps, SpokenPunctuation)
{
    // A bare "quote" opens and closes in turn and starts again as an opening one on a new line, so
    // one missing close can't turn around the marks of later lines. A dash joins "well-known", but
    // in "ls dash l" the space before it stays and the letter is attached like a flag. Marks take
    // the space before them away, even when they come first, as in "comma then".
    table({{"hello comma how are you question mark", "hello, how are you?"},
           {"he said quote hi quote", "he said \"hi\""},
           {"call me open paren maybe close paren", "call me (maybe)"},
           {"full stop", "."},
           {"comma then", ", then"},
           {"open quote hi there close quote", "\"hi there\""},
           {"quote a\nquote b", "\"a\n\"b"},
           {"well dash known", "well-known"},
           {"dash dash verbose", "--verbose"},
           {"ls dash l", "ls -l"},
           {"dash start", "-start"},
           {"really Question Mark", "really?"},
           {"a comma b\n\n   c period  ", "a, b\n\nc."},
           {"New   York", "New York"}},
          [](const QString &s) { return Fmt::spokenPunctuation(s, false); });
    // With the second argument true, "dash" stays a word while "comma" is still written as a mark.
    // The agent prompt case in the formatter's tests gives the same result for the dash.
    EXPECT_EQ(Fmt::spokenPunctuation(QStringLiteral("well dash known comma"), true),
              QStringLiteral("well dash known,"));
}

TEST(FormatSteps, EmojiStripping)
{
    // Skin tones, flag pairs and variation selectors must go together with their emoji, or stray
    // code points would be left behind. The gap closes up, also in front of "!". Digits, "#", ©
    // and ™ count as emoji in Unicode's tables but are ordinary text here.
    table({{"great 👍🏽 job 🇺🇸 !", "great job!"},
           {"✌️ peace ❤️", "peace"},
           {"#1 and 3 * © ™", "#1 and 3 * © ™"},
           {"keep  double  😀", "keep double"}},
          [](const QString &s) { return Fmt::stripEmoji(s); });
    // Without an emoji to remove, double spaces stay, unlike in the last row above.
    EXPECT_EQ(Fmt::stripEmoji(QStringLiteral("no  emoji  here")), QStringLiteral("no  emoji  here"));
}

// ---- addresses ----------------------------------------------------------------

TEST(FormatSteps, Addresses)
{
    // A number needs digits on both sides of "dot", so "2 dot five" stays. "at" joins in "john dot
    // smith at example" but remains a word in "meet me at example dot com". The endings are
    // matched as whole words: "community" begins with "com" and is still left alone, as is
    // "museum". Addresses and their paths are written in small letters.
    table({{"version 2 dot 5", "version 2.5"},
           {"release 1 dot 2 dot 3", "release 1.2.3"},
           {"2 dot five", "2 dot five"},
           {"mail john dot smith at example dot co dot uk", "mail john.smith@example.co.uk"},
           {"Write to Team At Example Dot Com", "Write to team@example.com"},
           {"meet me at example dot com", "meet me at example.com"},
           {"go to Example dot com slash docs slash api", "go to example.com/docs/api"},
           {"see example dot museum", "see example dot museum"},
           {"see example dot community", "see example dot community"},
           {"my-site dot io slash A slash B", "my-site.io/a/b"}},
          [](const QString &s) { return Fmt::formatAddresses(s); });
}

// ---- paragraphs, capitals, full stops ---------------------------------------------

TEST(FormatSteps, Paragraphs)
{
    // With a limit of two, the first blank line stays and the next break shrinks to a single line
    // break, so no words are lost.
    EXPECT_EQ(Fmt::limitParagraphs(QStringLiteral("a\n\nb\n\nc"), 2), QStringLiteral("a\n\nb\nc"));
    EXPECT_EQ(Fmt::limitParagraphs(QStringLiteral("a\n\nb \n\n c"), 1), QStringLiteral("a\nb\nc"));
    // The limit isn't reached, yet the break is still tidied: several blank lines with spaces or
    // tabs in them count as one.
    EXPECT_EQ(Fmt::limitParagraphs(QStringLiteral("a\n \n\t\nb\nc"), 3), QStringLiteral("a\n\nb\nc"));
}

TEST(FormatSteps, SentenceCase)
{
    // Opening quotes and brackets are skipped to reach the first letter, so "(next" becomes
    // "(Next". A sentence that begins with a digit raises nothing, which keeps "3 apples" as it
    // is, and an address at the start keeps its small letter. The standalone "i" is raised in
    // contractions such as "i'm" too. The capital of ß is two letters, so the text may grow: code
    // here must not assume an unchanged length.
    table({{"so i think we should ship it", "So I think we should ship it"},
           {"he asked \"why?\" then left", "He asked \"why?\" Then left"},
           {"done. (next one) ok", "Done. (Next one) ok"},
           {"3 apples. 4 pears", "3 apples. 4 pears"},
           {"bob@example.com wrote. it works", "bob@example.com wrote. It works"},
           {"first\nsecond", "First\nSecond"},
           // A full stop inside an abbreviation raises nothing.
           {"use it i.e., wi-fi at 10 a.m.", "Use it i.e., wi-fi at 10 a.m."},
           {"like e.g.", "Like e.g."},
           {"i'm sure i'll go and I'd say i", "I'm sure I'll go and I'd say I"},
           {"ßtraße", "SStraße"},
           {"élan vital", "Élan vital"}},
          [](const QString &s) { return Fmt::sentenceCase(s, Testing::pinnedEnglish()); });
    // The flag covers the pronoun alone. The start of the sentence is still raised, as "so" shows.
    LanguageProfile noCapitalI = Testing::pinnedEnglish();
    noCapitalI.capitalisesStandaloneI = false;
    EXPECT_EQ(Fmt::sentenceCase(QStringLiteral("so i go"), noCapitalI), QStringLiteral("So i go"));
}

TEST(FormatSteps, TerminalMarks)
{
    // Each paragraph is judged by itself. Four words are enough for a mark and three are not. Text
    // that already ends in a comma gets none, and neither does text ending in an address, where a
    // full stop could be taken for part of it. Blank space at the end goes first, so the mark
    // touches the last word.
    table({{"So I think we should ship it", "So I think we should ship it."},
           {"thanks", "thanks"},
           {"one two three", "one two three"},
           {"one two three four,", "one two three four,"},
           {"visit our new site example.com", "visit our new site example.com"},
           {"a b c d  \n\nw x y z\t", "a b c d.\n\nw x y z."}},
          [](const QString &s) { return Fmt::terminalPeriods(s, Testing::pinnedEnglish()); });
}

// ---- the fit to the caret and the register -------------------------------------------

TEST(FormatSteps, JoiningAtTheCaret)
{
    struct JoinCase {
        std::optional<QString> before;
        std::optional<QString> after;
        bool fieldEmpty;
        const char *in;
        const char *out;
    };
    const QString t = QStringLiteral("t"), w = QStringLiteral("w"), comma = QStringLiteral(",");
    // After a letter or a comma the words continue a sentence: they get a leading space and a
    // small first letter. After a full stop they get the space and a capital; after a line break
    // or "(" no space. An empty field overrides whatever charBefore says. When a letter or "!"
    // follows, the closing full stop is dropped so that it doesn't split the sentence. A trailing
    // space follows a closing mark, except the CJK full stop, and blank input gives nothing at
    // all.
    const JoinCase cases[] = {
        {t, std::nullopt, false, "Yesterday at noon.", " yesterday at noon. "},
        {std::nullopt, w, false, "Hello.", "Hello "},
        {std::nullopt, QStringLiteral("!"), false, "Hello.", "Hello"},
        {QStringLiteral("x"), std::nullopt, true, "hello there.", "Hello there. "},
        {t, std::nullopt, false, " \t ", ""},
        {t, std::nullopt, false, "3 apples.", " 3 apples. "},
        {t, std::nullopt, false, "I think", " I think"},
        {t, std::nullopt, false, "NASA launched", " NASA launched"},
        {t, std::nullopt, false, "Acme rocks", " Acme rocks"},
        {comma, std::nullopt, false, "Then we left.", " then we left. "},
        {QStringLiteral("."), std::nullopt, false, "then we left.", " Then we left. "},
        {QStringLiteral("\n"), std::nullopt, false, "hello", "Hello"},
        {QStringLiteral("("), std::nullopt, false, "Maybe", "maybe"},
        {std::nullopt, std::nullopt, true, "Wait\u2026", "Wait\u2026 "},
        {std::nullopt, std::nullopt, true, "Done.\u201D", "Done.\u201D "},
        {std::nullopt, std::nullopt, true, "\u6771\u4EAC\u3002", "\u6771\u4EAC\u3002"},
        {std::nullopt, std::nullopt, true, "line\n", "Line\n"},
        {t, std::nullopt, false, "Example.com works.", " Example.com works. "},
        {std::nullopt, QStringLiteral("x"), true, "etc..", "Etc.. "},
    };
    for (const JoinCase &c : cases) {
        SCOPED_TRACE(c.in);
        FormatContext ctx = Testing::pinnedContext();
        ctx.charBefore = c.before;
        ctx.charAfter = c.after;
        ctx.fieldEmpty = c.fieldEmpty;
        // Present in all rows but needed for "Acme rocks": the first word of a term keeps its
        // capital in mid-sentence. "I", "NASA" and "Example.com" keep theirs without being terms.
        ctx.terms = {QStringLiteral("Acme Cloud")};
        EXPECT_EQ(Fmt::join(QString::fromUtf8(c.in), ctx), QString::fromUtf8(c.out));
    }

    // Code: no full stop dropped and no space after, whatever follows; and
    // only the "sentence" case rule adjusts the first letter.
    FormatContext code = Testing::pinnedContext();
    code.codeLike = true;
    code.charAfter = w;
    EXPECT_EQ(Fmt::join(QStringLiteral("Hello."), code), QStringLiteral("Hello."));
    FormatContext asis = Testing::pinnedContext();
    asis.mode.rules.textCase = QStringLiteral("asis");
    EXPECT_EQ(Fmt::join(QStringLiteral("hello."), asis), QStringLiteral("hello. "));
    // On the commit surface the first letter stays as given, although the case rule is still the
    // pinned one.
    FormatContext commit = Testing::pinnedContext();
    commit.surface = DictationSurface::commit;
    EXPECT_EQ(Fmt::join(QStringLiteral("fix it"), commit), QStringLiteral("fix it"));
}

TEST(FormatSteps, Register)
{
    const LanguageProfile en = Testing::pinnedEnglish();
    StyleMemory::Preference drops;
    drops.dropsTrailingPeriod = true;
    StyleMemory::Preference lower;
    lower.startsLowerCase = true;
    StyleMemory::Preference said;
    // Set to false, as opposed to left unset as in the preferences above. Either way the full stop
    // has to stay.
    said.dropsTrailingPeriod = false;
    said.avoidsExclamation = true;

    // The full stop goes but the space behind it stays, since that separates the text from
    // whatever is typed next.
    EXPECT_EQ(Fmt::applyRegister(QStringLiteral("Fine. "), drops, en, false), QStringLiteral("Fine "));
    // Only a single full stop is dropped. Two dots or an ellipsis are part of what was written and
    // stay.
    EXPECT_EQ(Fmt::applyRegister(QStringLiteral("etc.."), drops, en, false), QStringLiteral("etc.."));
    EXPECT_EQ(Fmt::applyRegister(QStringLiteral("Wait\u2026"), drops, en, false), QStringLiteral("Wait\u2026"));
    EXPECT_EQ(Fmt::applyRegister(QStringLiteral("Hello there."), said, en, false), QStringLiteral("Hello there."));
    // The letter is lowered past the leading space, and only when the last argument is true; the
    // next line passes false and keeps its capital.
    EXPECT_EQ(Fmt::applyRegister(QStringLiteral(" Hello"), lower, en, true), QStringLiteral(" hello"));
    EXPECT_EQ(Fmt::applyRegister(QStringLiteral("Hello"), lower, en, false), QStringLiteral("Hello"));
    EXPECT_EQ(Fmt::applyRegister(QStringLiteral("Hello."), {}, en, true), QStringLiteral("Hello."));
}

TEST(FormatSteps, CharacterClasses)
{
    // The heart with its variation selector and the flag made of two regional letters are each
    // several code points that must be judged as one character.
    EXPECT_TRUE(Fmt::isEmoji(QStringLiteral("\u2764\uFE0F")));
    EXPECT_TRUE(Fmt::isEmoji(QStringLiteral("\U0001F1EE\U0001F1F3")));
    EXPECT_FALSE(Fmt::isEmoji(QStringLiteral("#")));
    EXPECT_FALSE(Fmt::isEmoji(QStringLiteral("\u00A9")));
    // The ideographic full stop and the danda end sentences as well, so text in those scripts
    // isn't given a second mark.
    EXPECT_TRUE(Fmt::isSentenceTerminal(QStringLiteral("\u3002")));
    EXPECT_TRUE(Fmt::isSentenceTerminal(QStringLiteral("\u0964")));
    EXPECT_FALSE(Fmt::isSentenceTerminal(QStringLiteral(",")));
    // Hiragana counts as CJK here, not just the ideographs.
    EXPECT_TRUE(Fmt::isCJK(QStringLiteral("\u3042")));
    EXPECT_FALSE(Fmt::isCJK(QStringLiteral("a")));
}
