/*
 * Checks how dictated text reaches a field: what a line break turns into for a given application
 * and pane, how the text is rewritten for each insert strategy, how it is split into key strokes,
 * and which strategies are tried in what order. The LineBreakRule that LineBreakPolicy::rule()
 * picks is the same value that text() and keyStrokes() take, so the tables here cover both ends of
 * that path. The InsertLadder tests stand apart from the rules. A ladder remembers its demotions,
 * so each demotion case starts from a new one.
 */
#include "Features/Dictation/Insert/InsertLadder.h"
#include "Features/Dictation/Insert/InsertStrategies.h"
#include "Features/Dictation/Insert/LineBreakPolicy.h"
#include "Platform/Keys/KeyPoster.h"

#include <gtest/gtest.h>

using namespace Velto;
using InsertStrategies::KeyStroke;
namespace Keysym = Platform::Keys::Keysym;

// The precedence shows in the VS Code rows, which share one bundle. The terminal class wins even
// over an editor pane; with the electron class the same pane gives a plain Return, and only an
// unknown pane falls back to the bundle's rule, a space. The messages and mail rows use made-up
// bundles, so their result comes from the class alone.
TEST(LineBreakPolicy, ChoosesTheRuleTerminalsFirstThenPanesThenBundlesThenClasses)
{
    struct Case {
        AppClass appClass;
        const char *bundle;
        EditorPane pane;
        // The flag is true only in the rows with a terminal class or a terminal pane. Commit and
        // agent chat panes share the space key but not the flag, and the flag is what flattens
        // tabs and pasted text as well.
        LineBreakRule rule;
    };
    const QList<Case> cases = {
        {AppClass::terminal, "com.microsoft.VSCode", EditorPane::editor, {LineBreakKey::space, true}},
        {AppClass::terminal, "org.gnome.Terminal", EditorPane::unknown, {LineBreakKey::space, true}},
        {AppClass::electron, "com.microsoft.VSCode", EditorPane::editor, {LineBreakKey::returnKey, false}},
        {AppClass::electron, "com.microsoft.VSCode", EditorPane::terminal, {LineBreakKey::space, true}},
        {AppClass::electron, "com.microsoft.VSCode", EditorPane::commit, {LineBreakKey::space, false}},
        {AppClass::electron, "com.microsoft.VSCode", EditorPane::agentChat, {LineBreakKey::space, false}},
        {AppClass::electron, "com.microsoft.VSCode", EditorPane::unknown, {LineBreakKey::space, false}},
        {AppClass::electron, "com.tinyspeck.slackmacgap", EditorPane::unknown, {LineBreakKey::shiftReturn, false}},
        {AppClass::electron, "net.whatsapp.WhatsApp", EditorPane::unknown, {LineBreakKey::space, false}},
        {AppClass::native, "dev.zed.Zed", EditorPane::editor, {LineBreakKey::returnKey, false}},
        {AppClass::mail, "org.example.Mail", EditorPane::unknown, {LineBreakKey::returnKey, false}},
        {AppClass::messages, "org.example.Chat", EditorPane::unknown, {LineBreakKey::altReturn, false}},
        {AppClass::jetbrains, "com.jetbrains.pycharm", EditorPane::unknown, {LineBreakKey::space, false}},
        {AppClass::unknown, "x", EditorPane::unknown, {LineBreakKey::shiftReturn, false}},
        {AppClass::native, "x", EditorPane::unknown, {LineBreakKey::returnKey, false}},
        {AppClass::chromium, "x", EditorPane::unknown, {LineBreakKey::shiftReturn, false}},
        {AppClass::office, "x", EditorPane::unknown, {LineBreakKey::returnKey, false}},
        {AppClass::velto, "x", EditorPane::unknown, {LineBreakKey::shiftReturn, false}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LineBreakPolicy::rule(c.appClass, QString::fromLatin1(c.bundle), c.pane), c.rule)
            << c.appClass.rawValue().toStdString() << " " << c.bundle << " " << int(c.pane);
}

// The rule is not symmetric: a break at the end disappears together with the spaces before it,
// while a break at the start leaves one space, so "\nstart" becomes " start".
TEST(LineBreakPolicy, FlattensRunsOfBreaksWithTheirSpacesIntoOneSpace)
{
    struct Case {
        QString in;
        // Without this flag a tab passes through unchanged; with it "a\tb" becomes "a b".
        bool tabsToo;
        QString out;
    };
    // CR LF counts as one break, and U+2028, U+2029 and U+0085 are breaks too. A no-break space is
    // not part of the run: it survives and the break after it still becomes an ordinary space. The
    // last row guards against splitting a combining accent or a surrogate pair from its text.
    const QList<Case> cases = {
        {QStringLiteral("one\n\ntwo"), false, QStringLiteral("one two")},
        {QStringLiteral("one  \n  two"), false, QStringLiteral("one two")},
        {QStringLiteral("end  \n"), false, QStringLiteral("end")},
        {QStringLiteral("\nstart"), false, QStringLiteral(" start")},
        {QStringLiteral("a\tb"), true, QStringLiteral("a b")},
        {QStringLiteral("a\tb"), false, QStringLiteral("a\tb")},
        {QStringLiteral("a\r\nb"), false, QStringLiteral("a b")},
        {QStringLiteral("a\u2028b\u2029c\u0085d"), false, QStringLiteral("a b c d")},
        {QStringLiteral("keep\u00a0\nnbsp"), false, QStringLiteral("keep\u00a0 nbsp")},
        {QStringLiteral("e\u0301\n\U0001F44D"), false, QStringLiteral("e\u0301 \U0001F44D")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LineBreakPolicy::singleLine(c.in, c.tabsToo), c.out) << c.in.toStdString();
}

TEST(LineBreakPolicy, RewritesTheTextForEachStrategy)
{
    // One tab and one break, so each result shows separately what happened to either of them.
    const QString text = QStringLiteral("a\tb\nc");
    const LineBreakRule space{LineBreakKey::space, false};
    const LineBreakRule oneLine{LineBreakKey::space, true};
    const LineBreakRule returnKey{LineBreakKey::returnKey, false};
    // Pasting and accessibility writes can carry a real line break, so a space rule without the
    // flag leaves their text alone.
    EXPECT_EQ(LineBreakPolicy::text(text, InsertStrategy::pasteKeys, space), text);
    EXPECT_EQ(LineBreakPolicy::text(text, InsertStrategy::accessible, space), text);
    // Typing is where the key matters: the break becomes a space but the tab stays, because the
    // flag is off. With returnKey the break stays in the text, and keyStrokes() turns it into a
    // Return press.
    EXPECT_EQ(LineBreakPolicy::text(text, InsertStrategy::keys, space), QStringLiteral("a\tb c"));
    EXPECT_EQ(LineBreakPolicy::text(text, InsertStrategy::keys, returnKey), text);
    // The flag overrides the strategy. Looping over allInsertStrategies() covers a newly listed
    // strategy without a change here.
    for (InsertStrategy s : allInsertStrategies())
        EXPECT_EQ(LineBreakPolicy::text(text, s, oneLine), QStringLiteral("a b c")) << rawValue(s).toStdString();
}

TEST(LineBreakKey, RoundTripsItsRawValues)
{
    // These keys are listed by hand, so a new LineBreakKey has to be added here to be covered. An
    // unknown raw value must give an empty result, not a default key.
    for (LineBreakKey k :
         {LineBreakKey::returnKey, LineBreakKey::shiftReturn, LineBreakKey::altReturn, LineBreakKey::space})
        EXPECT_EQ(lineBreakKeyFromRaw(rawValue(k)), k);
    EXPECT_FALSE(lineBreakKeyFromRaw(QStringLiteral("enter")));
}

// A stroke carries one user-perceived character, not one code unit, so flags, accents and joined
// emoji must come out whole.
TEST(KeyStrokes, BuildsOneStrokePerCharacterByTheRule)
{
    // The optional arguments of KeyStroke::key are Shift and then Alt, as the shiftReturn and
    // altReturn rows below use them.
    const KeyStroke ret = KeyStroke::key(Keysym::returnKey);
    const KeyStroke space = KeyStroke::unicode(QStringLiteral(" "));
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    struct Case {
        QString text;
        LineBreakRule rule;
        QList<KeyStroke> strokes;
    };
    // CR LF must give a single Return, or the field would get two breaks. A tab is pressed as the
    // Tab key under returnKey, but typed as a space once the rule's flag is set.
    const QList<Case> cases = {
        {QString(), {}, {}},
        {QStringLiteral("a\r\nb"),
         {LineBreakKey::returnKey, false},
         {KeyStroke::unicode(QStringLiteral("a")), ret, KeyStroke::unicode(QStringLiteral("b"))}},
        {QStringLiteral("\n"), {LineBreakKey::space, false}, {space}},
        {QStringLiteral("\n"), {LineBreakKey::shiftReturn, false}, {KeyStroke::key(Keysym::returnKey, true)}},
        {QStringLiteral("\n"), {LineBreakKey::altReturn, false}, {KeyStroke::key(Keysym::returnKey, false, true)}},
        {QStringLiteral("\t"), {LineBreakKey::returnKey, false}, {KeyStroke::key(Keysym::tab)}},
        {QStringLiteral("\t"), {LineBreakKey::space, true}, {space}},
        {QStringLiteral("\U0001F1EB\U0001F1F7"), {}, {KeyStroke::unicode(QStringLiteral("\U0001F1EB\U0001F1F7"))}},
        {QStringLiteral("e\u0301"), {}, {KeyStroke::unicode(QStringLiteral("e\u0301"))}},
        {family, {}, {KeyStroke::unicode(family)}},
    };
    // The family is 11 UTF-16 units: four surrogate pairs and three joiners. That is long for one
    // character yet under the limit of 20, so it stays one stroke.
    ASSERT_GT(family.size(), 10);
    for (const Case &c : cases)
        EXPECT_EQ(InsertStrategies::keyStrokes(c.text, c.rule), c.strokes) << c.text.toStdString();
    // A cluster over 20 UTF-16 units goes scalar by scalar.
    const QString longFamily =
        family + QStringLiteral("\u200D\U0001F466\u200D\U0001F466\u200D\U0001F466\u200D\U0001F466");
    // Four more joiner and emoji pairs add 12 units, giving 23. The cluster is then sent as its 15
    // scalars, one stroke for each.
    ASSERT_GT(longFamily.size(), 20);
    EXPECT_EQ(InsertStrategies::keyStrokes(longFamily, {}).size(), longFamily.toUcs4().size());
}

TEST(InsertLadder, StartsWithTheFixedRows)
{
    using S = InsertStrategy;
    const InsertLadder ladder;
    EXPECT_EQ(ladder.active(AppClass::native, true), (QList<S>{S::accessible, S::pasteKeys}));
    EXPECT_EQ(ladder.active(AppClass::webkit, true), (QList<S>{S::accessibleVerified, S::pasteKeys, S::keys}));
    EXPECT_EQ(ladder.active(AppClass::chromium, true), (QList<S>{S::pasteMenu, S::pasteKeys, S::keys}));
    EXPECT_EQ(ladder.active(AppClass::electron, true), (QList<S>{S::pasteKeys, S::pasteMenu, S::keys}));
    EXPECT_EQ(ladder.active(AppClass::jetbrains, true), (QList<S>{S::pasteKeys, S::accessibleVerified, S::keys}));
    EXPECT_EQ(ladder.active(AppClass::office, true), (QList<S>{S::pasteKeys, S::accessibleVerified}));
    // Without a field only typing is left, even for native and office, whose rows with a field do
    // not contain keys at all.
    for (AppClass c : AppClass::allCases())
        EXPECT_EQ(ladder.active(c, false), QList<S>{S::keys}) << c.rawValue().toStdString();
}

// Demotions are kept per class, and the two accessibility strategies count as one: demoting
// accessible for webkit also removes accessibleVerified there. A demotion for native leaves mail
// alone.
TEST(InsertLadder, DemotesByClassAndNeverTheRowsLastWay)
{
    using S = InsertStrategy;
    struct Case {
        QList<std::pair<S, AppClass>> demote;
        AppClass appClass;
        bool hasField;
        QList<S> active;
    };
    // What stays when everything is demoted depends on the row's order, not on the order of
    // demotion. Native has accessible and then pasteKeys; pasteKeys is demoted first here and
    // still remains.
    const QList<Case> cases = {
        {{{S::accessible, AppClass::webkit}}, AppClass::webkit, true, {S::pasteKeys, S::keys}},
        {{{S::accessibleVerified, AppClass::native}}, AppClass::native, true, {S::pasteKeys}},
        {{{S::accessibleVerified, AppClass::native}}, AppClass::mail, true, {S::accessible, S::pasteKeys}},
        {{{S::pasteMenu, AppClass::chromium}}, AppClass::chromium, true, {S::pasteKeys, S::keys}},
        // Every way of the row demoted: the last one stays.
        {{{S::pasteKeys, AppClass::native}, {S::accessible, AppClass::native}}, AppClass::native, true, {S::pasteKeys}},
        {{{S::pasteKeys, AppClass::office}, {S::accessibleVerified, AppClass::office}},
         AppClass::office,
         true,
         {S::accessibleVerified}},
        {{{S::keys, AppClass::terminal}}, AppClass::terminal, false, {S::keys}},
        {{{S::pasteKeys, AppClass::terminal}, {S::keys, AppClass::terminal}}, AppClass::terminal, true, {S::keys}},
    };
    for (const Case &c : cases) {
        // Demotions add up inside a ladder, so sharing one between cases would let earlier rows
        // change later results.
        InsertLadder ladder;
        for (const auto &[s, cls] : c.demote)
            ladder.demote(s, cls);
        EXPECT_EQ(ladder.active(c.appClass, c.hasField), c.active) << c.appClass.rawValue().toStdString();
    }
    // Both accessibility strategies map to the key "webkit:ax", so two demotions leave one entry
    // in the set.
    InsertLadder ladder;
    ladder.demote(S::accessibleVerified, AppClass::webkit);
    ladder.demote(S::accessible, AppClass::webkit);
    EXPECT_EQ(ladder.demoted(), QSet<QString>{QStringLiteral("webkit:ax")});
    EXPECT_EQ(InsertLadder::demotionKey(S::pasteMenu, AppClass::chromium), QStringLiteral("chromium:pasteMenu"));
}
