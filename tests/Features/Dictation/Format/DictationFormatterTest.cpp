// The whole pipeline with every field of the context pinned: each switch of
// the mode's rules, both passes, letters for Devanagari, and the lists the
// result carries besides the text.

#include "Features/Dictation/Format/DictationFormatter.h"

#include "Features/Dictation/Foundation/Romanizer.h"
#include "FormatTestSupport.h"

using namespace Velto;
using Velto::Testing::pinnedContext;

namespace {

// Sends heard text through DictationFormatter::format with a fully pinned context and checks the
// FormatResult. Each test starts from pinnedContext and changes a few fields, such as mode rules,
// surface, pass, terms, caret or script preference, so a difference in the output can be traced to
// those fields. Expected strings include the trailing space that the fit to the caret adds after a
// closing mark. Besides the text, the tests check the lists and counts that the result carries.
FormatResult run(const char *heard, const FormatContext &context)
{
    return DictationFormatter::format(QString::fromUtf8(heard), context);
}

// Builds a fresh context per call and lets the callback change its rules, so one case's change
// can't leak into the next.
FormatContext withRules(const std::function<void(ModeRules &)> &change)
{
    FormatContext c = pinnedContext();
    change(c.mode.rules);
    return c;
}

} // namespace

TEST(DictationFormatter, TheDefaultModeEndToEnd)
{
    // The shipped English profile is the one the tests pin.
    const LanguageProfile shipped = pinnedContext().profile();
    // These four fields tie the pinned copy to the shipped profile. A change to the shipped
    // fillers, hedges or marks fails here until the pinned profile follows.
    const LanguageProfile pinned = Testing::pinnedEnglish();
    EXPECT_EQ(shipped.fillers, pinned.fillers);
    EXPECT_EQ(shipped.commaHedges, pinned.commaHedges);
    EXPECT_EQ(shipped.sentenceEnders, pinned.sentenceEnders);
    EXPECT_EQ(shipped.terminalMark, pinned.terminalMark);

    // One input crosses most steps: "um," goes, "i" is raised, "2 dot 5" becomes 2.5, the spoken
    // command turns into a blank line, the address is joined and "fire emoji" becomes the
    // character. The second paragraph ends without a mark, so it gets a full stop, placed after
    // the emoji.
    const FormatResult r =
        run("um, so i think we ship version 2 dot 5 today. new paragraph. mail me at team at example dot com "
            "thanks fire emoji",
            pinnedContext());
    EXPECT_EQ(r.text, QStringLiteral("So I think we ship version 2.5 today.\n\nMail me at team@example.com thanks "
                                     "\U0001F525. "));
    EXPECT_EQ(r.usedCommands, QStringList{QStringLiteral("new paragraph")});
    EXPECT_EQ(r.usedEmoji, QStringList{QStringLiteral("\U0001F525")});
    // Words are counted in the finished text: eight in the first paragraph, with 2.5 as one, and
    // six in the second, where the address and the emoji count as one each.
    EXPECT_EQ(r.words, 14);
    EXPECT_TRUE(r.directives.isEmpty());
    EXPECT_TRUE(r.actions.isEmpty());
    EXPECT_FALSE(r.undoAll);
}

TEST(DictationFormatter, ModeSwitches)
{
    struct Case {
        const char *name;
        FormatContext context;
        const char *heard;
        const char *text;
    };
    // Read a row as the default mode with the named rule changed. The "spoken" rule turns "period"
    // into a mark but leaves "example dot com" as words, while "none" still joins the address and
    // adds no full stop. With one paragraph allowed, both blank lines become single line breaks.
    // Emoji characters in the heard text are stripped while a spoken emoji name is still written,
    // so stripping has to come before the names are replaced.
    const Case cases[] = {
        {"commands off", withRules([](ModeRules &r) { r.commands = false; }), "hello. scratch that.",
         "Hello. Scratch that. "},
        {"fillers kept", withRules([](ModeRules &r) { r.fillers = QStringLiteral("keep"); }), "um we go now together",
         "Um we go now together. "},
        {"as is", withRules([](ModeRules &r) {
             // This case rule does more than leave capitals alone: the "um" stays as well,
             // although the next row drops it under the same punctuation rule.
             r.textCase = QStringLiteral("asis");
             r.punctuation = QStringLiteral("spoken");
         }),
         "um hello comma see example dot com", "um hello, see example dot com"},
        {"spoken punctuation leaves addresses",
         withRules([](ModeRules &r) { r.punctuation = QStringLiteral("spoken"); }),
         "um mail john at example dot com period", "Mail john at example dot com. "},
        {"no punctuation rule", withRules([](ModeRules &r) { r.punctuation = QStringLiteral("none"); }),
         "see example dot com for all the news", "See example.com for all the news"},
        {"lower case", withRules([](ModeRules &r) { r.textCase = QStringLiteral("lower"); }), "Hello World. NASA",
         "hello world. nasa"},
        {"emoji allowed", withRules([](ModeRules &r) { r.emoji = true; }), "nice \U0001F600 one",
         "Nice \U0001F600 one"},
        {"emoji stripped, name still spoken", pinnedContext(), "great \U0001F600 work fire emoji",
         "Great work \U0001F525. "},
        {"one paragraph", withRules([](ModeRules &r) { r.maxParagraphs = 1; }),
         "one. new paragraph. two. new paragraph. three.", "One.\nTwo.\nThree. "},
        {"no paragraph limit at 0", withRules([](ModeRules &r) { r.maxParagraphs = 0; }), "one. new paragraph. two.",
         "One.\n\nTwo. "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.heard, c.context).text, QString::fromUtf8(c.text));
    }

    // The text alone would not show whether the phrase was still recorded as used, so the list is
    // checked separately.
    const FormatResult off = run("hello. scratch that.", withRules([](ModeRules &r) { r.commands = false; }));
    EXPECT_TRUE(off.usedCommands.isEmpty());
}

TEST(DictationFormatter, Surfaces)
{
    // Here "dash m" becomes "-m", the emoji name stays as words, and the added full stop has no
    // space after it because the field is code-like.
    FormatContext terminal = pinnedContext();
    terminal.surface = DictationSurface::terminal;
    terminal.codeLike = true;
    // Casing and full stops come before developer grammar; emoji names stay
    // words on one-line surfaces, and the grammar writes the flag.
    EXPECT_EQ(run("git commit dash m fire emoji", terminal).text, QStringLiteral("Git commit -m fire emoji."));

    // On this surface with spoken punctuation, "dash" stays a word instead of joining
    // "well-known", but the emoji name is still replaced.
    FormatContext prompt = pinnedContext();
    prompt.surface = DictationSurface::agentPrompt;
    prompt.mode.rules.punctuation = QStringLiteral("spoken");
    EXPECT_EQ(run("a well dash known fire emoji", prompt).text, QStringLiteral("A well dash known \U0001F525"));
}

TEST(DictationFormatter, BothPasses)
{
    // The draft pass writes terms into the text and accepts near spellings, so "kubernetis"
    // becomes Kubernetes. usedTerms follows the order in which terms appear in the text and lists
    // Kubernetes once although it was written twice.
    FormatContext draft = pinnedContext();
    draft.pass = FormatPass::draft;
    draft.terms = {QStringLiteral("Kubernetes"), QStringLiteral("Acme Cloud")};
    const FormatResult d = run("we moved acme cloud to kubernetis and kubernetes", draft);
    EXPECT_EQ(d.text, QStringLiteral("We moved Acme Cloud to Kubernetes and Kubernetes. "));
    EXPECT_EQ(d.usedTerms, (QStringList{QStringLiteral("Acme Cloud"), QStringLiteral("Kubernetes")}));

    // The final pass takes the same terms but leaves the words as heard. It only reports the terms
    // that the text contains, ignoring case, and in the order of the term list, which is why
    // Kubernetes now comes first.
    FormatContext final = draft;
    final.pass = FormatPass::final;
    const FormatResult f = run("we moved acme cloud to kubernetis and kubernetes", final);
    EXPECT_EQ(f.text, QStringLiteral("We moved acme cloud to kubernetis and kubernetes. "));
    EXPECT_EQ(f.usedTerms, (QStringList{QStringLiteral("Kubernetes"), QStringLiteral("Acme Cloud")}));

    // Pairs apply on both passes.
    final.pairs = {ReplacementPair{QStringLiteral("kubernetis"), QStringLiteral("K8s")}};
    EXPECT_EQ(run("deploy to kubernetis now please", final).text, QStringLiteral("Deploy to K8s now please. "));
}

// The on-device recogniser's text comes cased and punctuated, with digits:
// the draft pass keeps what it wrote and adds only the field's spacing.
TEST(DictationFormatter, AFinishedRecognisersDraftKeepsItsCaseAndPunctuation)
{
    FormatContext draft = pinnedContext();
    draft.pass = FormatPass::draft;
    // The inputs already end in a mark, so no second one may be added. The last row also has "3
    // p.m.?" in the middle, and the capitals of NASA and OK, which have to come through as
    // written.
    const char *cases[][2] = {
        {"Go forward ten meters.", "Go forward ten meters. "},
        {"Please send the quarterly report to the whole team before Friday.",
         "Please send the quarterly report to the whole team before Friday. "},
        {"Can we move the review to Thursday at 3 p.m.? I think NASA said yes, OK.",
         "Can we move the review to Thursday at 3 p.m.? I think NASA said yes, OK. "},
    };
    for (const auto &[heard, text] : cases)
        EXPECT_EQ(run(heard, draft).text, QString::fromUtf8(text)) << heard;
}

TEST(DictationFormatter, TheResultsLists)
{
    // All three sentences are commands, so no text is left and the word count is zero. The
    // directive was spoken twice but appears once, both in directives and in usedCommands.
    const FormatResult list = run("Make that a list. Send it. Make that a list.", pinnedContext());
    EXPECT_EQ(list.text, QString());
    EXPECT_EQ(list.directives, QStringList{QStringLiteral("bullets")});
    EXPECT_EQ(list.actions, QList<VoiceCommandAction>{VoiceCommandAction::send});
    EXPECT_EQ(list.usedCommands, (QStringList{QStringLiteral("make that a list"), QStringLiteral("send it")}));
    EXPECT_EQ(list.words, 0);

    // Empty text also results from other commands, so a caller needs undoAll to tell a request to
    // undo from a dictation that left nothing to type.
    const FormatResult undo = run("Undo that.", pinnedContext());
    EXPECT_TRUE(undo.undoAll);
    EXPECT_EQ(undo.text, QString());

    FormatContext emoji = pinnedContext();
    emoji.mode.rules.emoji = true;
    const FormatResult e = run("rocket emoji and fire emoji then rocket emoji", emoji);
    // Unlike terms and commands, emoji are listed once per use, so the rocket appears twice.
    EXPECT_EQ(e.usedEmoji,
              (QStringList{QStringLiteral("\U0001F680"), QStringLiteral("\U0001F525"), QStringLiteral("\U0001F680")}));

    // Empty input must give a default-constructed result in all its compared fields, not just an
    // empty text.
    EXPECT_EQ(DictationFormatter::format(QString(), pinnedContext()), FormatResult{});
}

TEST(DictationFormatter, CaretAndRegister)
{
    // The caret stands between "t" and "w", in running text. The words therefore get a space on
    // both sides and a small first letter, and three words are too few for an added full stop.
    FormatContext c = pinnedContext();
    c.fieldEmpty = false;
    c.charBefore = QStringLiteral("t");
    c.charAfter = QStringLiteral("w");
    EXPECT_EQ(run("Yesterday at noon", c).text, QStringLiteral(" yesterday at noon "));
    // Any other case rule still gets sentence casing, but only "sentence"
    // lets the caret change the first letter.
    c.mode.rules.textCase = QStringLiteral("title");
    EXPECT_EQ(run("yesterday at noon", c).text, QStringLiteral(" Yesterday at noon "));

    // Five words would normally get a capital and a full stop. The learned register undoes both
    // but keeps the space after the text.
    FormatContext learned = pinnedContext();
    learned.register_.dropsTrailingPeriod = true;
    learned.register_.startsLowerCase = true;
    EXPECT_EQ(run("we should ship this today", learned).text, QStringLiteral("we should ship this today "));
}

TEST(DictationFormatter, DevanagariUnderBothLetterPreferences)
{
    const char *heard = "\u092E\u0948\u0902 \u0918\u0930 \u091C\u093E \u0930\u0939\u093E \u0939\u0942\u0901";
    FormatContext c = pinnedContext();
    // Hindi is the selected language while the context language says English, so the Devanagari
    // handling below can't depend on the context language being "hi".
    c.selection = DictationLanguages::Selection{{QStringLiteral("hi")}, {}};
    c.language = QStringLiteral("en");

    c.preferences.byCode = {{QStringLiteral("hi"), ScriptGuard::Preference::native}};
    const FormatResult native = run(heard, c);
    // The closing mark follows the script: a danda is added here, not a Latin full stop.
    EXPECT_EQ(native.text, QString::fromUtf8(heard) + QStringLiteral("\u0964 "));
    EXPECT_EQ(native.words, 5);

    c.preferences.byCode = {{QStringLiteral("hi"), ScriptGuard::Preference::latin}};
    // The user's own spelling for the second word. It is deliberately not a plain transliteration,
    // so finding "ghar-e" in the result shows that the table was used.
    c.spellings = {{QStringLiteral("\u0918\u0930"), QStringLiteral("ghar-e")}};
    const FormatResult latin = run(heard, c);
    // Written in Latin letters after the casing step, so only the fit to the
    // caret raises its first letter.
    QString expected = Romanizer::toLatin(QString::fromUtf8(heard) + QStringLiteral("\u0964"), c.spellings);
    // The next line writes to the first character, which must exist.
    ASSERT_FALSE(expected.isEmpty());
    expected[0] = expected[0].toUpper();
    expected += u' ';
    EXPECT_TRUE(expected.contains(QStringLiteral("ghar-e")));
    EXPECT_EQ(latin.text, expected);
    // This is the first letter of the second word; finding it would mean that the word had not
    // been converted.
    EXPECT_FALSE(latin.text.contains(QChar(0x0918)));

    // No preference for the code, or an empty table: Devanagari stays.
    c.preferences.byCode = {{QStringLiteral("en"), ScriptGuard::Preference::latin}};
    // The context language is "en" and "en" prefers Latin letters, yet the text stays in
    // Devanagari: a preference for one code must not spill over to text in another script.
    EXPECT_EQ(run(heard, c).text, native.text);
}

TEST(DictationFormatter, AccentedTermsMatchAsWords)
{
    // Terms and pairs carry accents, and the words are heard in small letters, so matching has to
    // ignore case beyond ASCII too.
    FormatContext c = pinnedContext();
    c.terms = {QStringLiteral("\u00C9lan Vital"), QStringLiteral("Caf\u00E9 Noir")};
    c.pairs = {ReplacementPair{QStringLiteral("\u00FCber app"), QStringLiteral("\u00DCberApp")}};
    // A decomposed accent from the recogniser equals the composed one.
    const FormatResult r = run("the \u00E9lan vital of cafe\u0301 noir and u\u0308ber app", c);
    // Terms are reported in the spelling and order of the list, not as they were heard.
    EXPECT_EQ(r.usedTerms, (QStringList{QStringLiteral("\u00C9lan Vital"), QStringLiteral("Caf\u00E9 Noir")}));
    EXPECT_TRUE(r.text.contains(QStringLiteral("\u00DCberApp")));
}
