// The text as a field takes it, and the context a polish is sent with: the
// surface table, markup rendering and the rich-paste choice, the script
// guard's log line, the lone "send" and each limit of the polish context.

#include "SessionTestSupport.h"

#include "Features/Dictation/Session/LandingRules.h"

#include "Models/Dictation/OutputRules.h"
#include "Models/Dictation/DictationLanguages.h"

using namespace Velto;
using namespace Velto::Testing;
using S = DictationSurface;

namespace {

// Sets only what most surface rules look at, the app id and class. Address, title, pane and caret
// text stay unset, so a test adds just the one it is about.
FocusTarget target(const QString &appId, AppClass appClass)
{
    FocusTarget t;
    t.app = AppInfo{QStringLiteral("App"), appId, 7};
    t.appClass = appClass;
    return t;
}

// Calls the field text code directly on a session filled in by hand, with no dictation run.
// `choice` may be changed at any time before a call, because the chooser refers to it instead of
// holding a copy.
class FieldTextTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // The chooser must be handed over here, as dependencies are taken when the controller is
        // made. Tests that need a language choice set `choice` later.
        make([this](DictationController::Deps &deps) { deps.languageChoice = &chooser; });
        // A bare session with no target, surface or terms; each test supplies those it needs. Its
        // key shows as <ck> in the log lines the tests expect.
        s = std::make_shared<DictationController::Session>(1, QStringLiteral("1-abcdef"), clock->now());
    }
    /// Chooses `choice` for every session.
    struct Chooser : LanguageChooser {
        const std::optional<DictationLanguages::Selection> &choice;
        explicit Chooser(const std::optional<DictationLanguages::Selection> &c) : choice(c) {}
        std::optional<DictationLanguages::Selection> choose(const SessionRecord &) const override { return choice; }
    };
    // Empty unless a test sets it, so by default the chooser gives no language choice.
    std::optional<DictationLanguages::Selection> choice;
    Chooser chooser{choice};
    DictationController::SessionPtr s;
};

} // namespace

// Several rows satisfy more than one rule on purpose, and so fix the order. The terminal with a
// slack.com address stays a terminal, and a commit title beats the browser's class. A new rule has
// to be placed so that these rows still hold.
TEST(FieldTextSurface, TheFirstRuleThatAppliesNamesTheSurface)
{
    struct Case {
        const char *name;
        FocusTarget t;
        S expected;
    };
    // Takes the target by value and returns the changed copy, so each row stands alone and can be
    // written in one expression.
    auto with = [](FocusTarget t, auto change) {
        change(t);
        return t;
    };
    // Three rows share this app id and class and differ only in pane, giving code, agent prompt
    // and plain. An unknown pane falls back to plain and is not guessed to be the editor.
    const QString vscode = QStringLiteral("com.microsoft.VSCode");
    const std::vector<Case> cases{
        {"commit title wins over any app",
         with(target("com.apple.Safari", AppClass::webkit),
              [](FocusTarget &t) { t.windowTitle = "COMMIT_EDITMSG — velto"; }),
         S::commit},
        {"commit prompt before the caret",
         with(target("x.y", AppClass::native), [](FocusTarget &t) { t.before = "$ git commit -m \""; }), S::commit},
        {"terminal even with a page address",
         with(target("org.gnome.Terminal", AppClass::terminal),
              [](FocusTarget &t) { t.url = QUrl("https://slack.com/x"); }),
         S::terminal},
        {"by host",
         with(target("com.google.Chrome", AppClass::chromium),
              [](FocusTarget &t) { t.url = QUrl("https://mail.google.com/mail/u/0"); }),
         S::email},
        {"pull request page",
         with(target("com.google.Chrome", AppClass::chromium),
              [](FocusTarget &t) { t.url = QUrl("https://github.com/a/b/pull/3"); }),
         S::prMarkdown},
        {"by bundle", target("com.tinyspeck.slackmacgap", AppClass::electron), S::chatWork},
        {"editor pane", with(target(vscode, AppClass::electron), [](FocusTarget &t) { t.pane = EditorPane::editor; }),
         S::editorCode},
        {"agent chat pane",
         with(target(vscode, AppClass::electron), [](FocusTarget &t) { t.pane = EditorPane::agentChat; }),
         S::agentPrompt},
        {"unknown pane", with(target(vscode, AppClass::electron), [](FocusTarget &t) { t.pane = EditorPane::unknown; }),
         S::plain},
        {"native class", target("x.native", AppClass::native), S::rich},
        {"office class", target("x.office", AppClass::office), S::rich},
        {"mail class", target("x.mail", AppClass::mail), S::email},
        {"messages class", target("x.messages", AppClass::messages), S::chatPersonal},
        {"catalyst class", target("x.catalyst", AppClass::catalyst), S::plain},
        {"unknown class", target("x.unknown", AppClass::unknown), S::plain},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LandingRules::surface(c.t), c.expected) << c.name;
}

// Both conditions are needed: the send action, and text that is empty or only white space. " \n"
// with send is alone, "ok" with send is not, and empty text without the action is just an empty
// result.
TEST(FieldTextSendAlone, OnlyTheSendCommandWithNoTextIsALoneSend)
{
    struct Case {
        QString text;
        QList<VoiceCommandAction> actions;
        bool alone;
    };
    const std::vector<Case> cases{{"", {VoiceCommandAction::send}, true},
                                  {" \n", {VoiceCommandAction::send}, true},
                                  {"ok", {VoiceCommandAction::send}, false},
                                  {"", {}, false}};
    for (const Case &c : cases) {
        FormatResult r;
        r.text = c.text;
        r.actions = c.actions;
        EXPECT_EQ(LandingRules::isSendAlone(r), c.alone) << c.text.toStdString();
    }
}

TEST(FieldTextLogTag, DecisionsAreLoggedByCountsNeverWords)
{
    // The insert is logged by its length in characters: "héllo" gives 5, although it takes 6 bytes
    // in UTF-8.
    EXPECT_EQ(LandingRules::logTag(TailReplacement{3, 0, QStringLiteral("héllo")}), "replace(delete=3 insert=5)");
    // The skip reason is logged word for word, so it has to be a fixed code such as "moved" and
    // never text from the field.
    EXPECT_EQ(LandingRules::logTag(Reconciler::Skip{QStringLiteral("moved")}), "skip(moved)");
}

TEST_F(FieldTextTest, MarkupIsRenderedForTheSurfaceAndRichPasteOnlyWhereTheFieldTakesIt)
{
    struct Case {
        const char *name;
        bool markup;
        // Without a value the session's own markup setting applies and its rich paste is worked
        // out anew. With a value the caller decides about markup and the stored rich paste is not
        // touched.
        std::optional<bool> argument;
        S surface;
        QString text;
        QString typed;
        bool rich;
    };
    const std::vector<Case> cases{
        {"bold in a rich field", true, std::nullopt, S::rich, "say **hi** now", "say hi now", true},
        {"bold in a markdown field", true, std::nullopt, S::markdown, "say **hi** now", "say **hi** now", false},
        {"one plain paragraph", true, std::nullopt, S::rich, "say hi now", "say hi now", false},
        {"markup off", false, std::nullopt, S::rich, "say **hi** now", "say **hi** now", false},
        {"list in a plain field", true, std::nullopt, S::plain, "- one\n- two", "\u2022 one\n\u2022 two", false},
    };
    for (const Case &c : cases) {
        s->markup = c.markup;
        s->surface = c.surface;
        // Each row starts with a leftover rich paste, so the rows that expect none show that it is
        // cleared and not just never set. Otherwise one text's formatting could be pasted with the
        // next.
        s->rich = RichPaste{QStringLiteral("stale"), std::nullopt};
        // In the rich field the asterisks leave the typed text and the bold goes into the HTML.
        // The markdown field keeps them, since there they are the formatting, and text without
        // markup needs no rich paste at all.
        EXPECT_EQ(controller->fieldText()->forTheField(c.text, *s, c.argument), c.typed) << c.name;
        EXPECT_EQ(s->rich.has_value(), c.rich) << c.name;
        if (c.rich) {
            // Either tag will do, as both show bold; the test does not depend on which one the
            // renderer writes.
            EXPECT_TRUE(s->rich->html.contains(QLatin1String("<b>"))
                        || s->rich->html.contains(QLatin1String("<strong>")))
                << s->rich->html.toStdString();
        }
    }
    // With a markup argument the session's rich paste is left alone.
    s->rich = RichPaste{QStringLiteral("kept"), std::nullopt};
    s->surface = S::rich;
    // The same bold text on a rich surface would replace the paste if no argument were given, so
    // finding "kept" afterwards is down to the argument.
    controller->fieldText()->forTheField(QStringLiteral("say **hi**"), *s, true);
    ASSERT_TRUE(s->rich);
    EXPECT_EQ(s->rich->html, "kept");
}

TEST_F(FieldTextTest, DevanagariUnderALatinPreferenceIsRomanisedAndTheGuardLogsFamiliesOnly)
{
    // Set after the controller was built and still seen by it, through the chooser's reference. It
    // asks for Latin writing, which the Devanagari text below goes against.
    choice = DictationLanguages::automatic(DictationLanguages::Writing::latin, true, std::nullopt,
                                           DictationLanguages::Letters::native);
    const QString typed = controller->fieldText()->forTheField(QStringLiteral("नमस्ते दोस्त"), *s, std::nullopt);
    EXPECT_FALSE(OutputRules::hasDevanagari(typed)) << typed.toStdString();
    // Needed beside the check above, because an empty result would also contain no Devanagari.
    EXPECT_FALSE(typed.trimmed().isEmpty());
    EXPECT_EQ(lines(), QStringList{"session <ck> script guard romanized=[devanagari] unexpected=[]"});

    // Plain English leaves no line.
    controller->fieldText()->forTheField(QStringLiteral("hello"), *s, std::nullopt);
    // The count is still the one line from before, so text that needs no change adds nothing to
    // the log.
    EXPECT_EQ(lines().size(), 1);
}

TEST_F(FieldTextTest, ThePolishContextKeepsEachPieceToItsLimit)
{
    FocusTarget t = target(QStringLiteral("x.native"), AppClass::native);
    // Name and title are longer than their limits of 80 and 200, so the checks below see the cut
    // itself and not a text that happened to fit.
    t.app.name = QString(100, u'a');
    t.windowTitle = QString(300, u't');
    t.after = QStringLiteral("after the caret");
    t.selected = QStringLiteral("selected words");
    s->target = t;
    for (int i = 0; i < 150; ++i)
        s->screenTerms << QStringLiteral("term%1").arg(i);
    // Put at index 3, well within the first 100, so its absence is due to its length and not to
    // the cap on the number of terms.
    s->screenTerms.insert(3, QString(60, u'x'));

    auto c = controller->fieldText()->context(*s, QStringLiteral("text before"), true);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->app, QString(80, u'a'));
    EXPECT_EQ(c->windowTitle, QString(200, u't'));
    EXPECT_EQ(c->before, "text before");
    ASSERT_TRUE(c->terms);
    // 151 terms go in. The overlong one is left out and the other 150 are cut to 100, beginning
    // with term0.
    EXPECT_EQ(c->terms->size(), 100);
    EXPECT_FALSE(c->terms->contains(QString(60, u'x'))) << "a 60-character term is left out";
    EXPECT_EQ(c->terms->first(), "term0");
    EXPECT_EQ(c->after, "after the caret");
    EXPECT_EQ(c->selected, "selected words");

    // The last argument decides whether the text after the caret and the selection go along. The
    // target still has both, so false alone keeps them out.
    c = controller->fieldText()->context(*s, std::nullopt, false);
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->after);
    EXPECT_FALSE(c->selected);
    EXPECT_FALSE(c->before);
}

TEST_F(FieldTextTest, APolishContextWithOnlyTermsIsSentAndOneWithNothingIsAbsent)
{
    FocusTarget t;
    s->target = t;
    // A target with no details and no terms gives no context at all, rather than an empty one. A
    // single term is enough to change that.
    EXPECT_FALSE(controller->fieldText()->context(*s, std::nullopt, true)) << "nothing at all";
    s->screenTerms = {QStringLiteral("Velto")};
    auto c = controller->fieldText()->context(*s, std::nullopt, true);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->terms, QStringList{"Velto"});
    EXPECT_FALSE(c->app);
    EXPECT_FALSE(c->windowTitle);

    // An empty window title alone still sends a context, with no piece.
    s->screenTerms.clear();
    // Sets the title to an empty string, which is not the same as leaving it unset: the context
    // then exists, but its title is absent.
    t.windowTitle = QString();
    // The session holds its own copy of the target, so a change to `t` counts only once it is
    // assigned again.
    s->target = t;
    c = controller->fieldText()->context(*s, std::nullopt, false);
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->windowTitle);

    // A secure field, or no target, sends nothing.
    t.role = QStringLiteral("AXSecureTextField");
    t.app.name = QStringLiteral("Keys");
    s->target = t;
    EXPECT_FALSE(controller->fieldText()->context(*s, QStringLiteral("before"), true));
    s->target.reset();
    // Text before the caret is passed here too: without a target it is not sent.
    EXPECT_FALSE(controller->fieldText()->context(*s, QStringLiteral("before"), true));
}
