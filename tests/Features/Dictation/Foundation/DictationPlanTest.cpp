/*
 * Checks the values that describe where a dictation will land and what came of it: the focused
 * field, the insert plan and outcome, the formatting context and result, and the record of a
 * landing. Many tests build one value, change a single part and expect inequality, so a comparison
 * that forgets that part fails here. The others pin defaults, raw names and log text. FocusTarget
 * derives its neighbouring characters from the surrounding text, so the tests set that text
 * through setSurroundings().
 */
#include "Core/Json/JsonDecode.h"
#include "Features/Dictation/Foundation/DictationPlan.h"
#include "Features/Dictation/Foundation/SendPolicy.h"

#include <gtest/gtest.h>

using namespace Velto;

namespace {
// Everything but the element is fixed, so two targets from here can differ only through their
// element or a later edit. The flags are set explicitly because a blank target has no field and
// counts as empty.
FocusTarget readFrom(const AccessibleElement &element)
{
    FocusTarget t;
    t.app = AppInfo{QStringLiteral("Text Editor"), QStringLiteral("com.apple.TextEdit"), 900};
    t.appClass = AppClass::native;
    t.element = element;
    t.role = QStringLiteral("text");
    t.hasField = true;
    t.readable = true;
    t.rangeSettable = true;
    t.fieldEmpty = false;
    // Going through the setter keeps the text and the characters beside the caret in step; here
    // the one before the caret is the comma.
    t.setSurroundings(QStringLiteral("Dear Ana,"), QStringLiteral(" thanks"));
    return t;
}
} // namespace

TEST(FocusTarget, EqualityFollowsTheElementNotTheHolder)
{
    // Two reads of one unchanged field each hold their own handle.
    const AccessibleElement::Ref ref{QStringLiteral(":1.42"), QStringLiteral("/org/a11y/atspi/accessible/17")};
    const FocusTarget first = readFrom(AccessibleElement(ref));
    const FocusTarget second = readFrom(AccessibleElement(ref));
    EXPECT_EQ(first, second);

    // The full text is still "Dear Ana, thanks"; only the caret has moved in front of the comma.
    // That alone must make the targets differ.
    FocusTarget moved = second;
    moved.setSurroundings(QStringLiteral("Dear Ana"), QStringLiteral(", thanks"));
    EXPECT_NE(first, moved);

    FocusTarget otherElement =
        readFrom(AccessibleElement({ref.busName, QStringLiteral("/org/a11y/atspi/accessible/18")}));
    EXPECT_NE(first, otherElement);

    // A missing element differs from a present one, yet two targets that both lack one are equal
    // again if the rest agrees.
    FocusTarget noElement = first;
    noElement.element.reset();
    EXPECT_NE(first, noElement);
    FocusTarget alsoNone = first;
    alsoNone.element.reset();
    EXPECT_EQ(noElement, alsoNone);
}

TEST(FocusTarget, DefaultsAndCharactersAreGraphemes)
{
    // A fresh target claims nothing: no field, an unknown class and pane, and fieldEmpty true
    // because no text has been read.
    const FocusTarget blank;
    EXPECT_EQ(blank.appClass, AppClass::unknown);
    EXPECT_TRUE(blank.fieldEmpty);
    EXPECT_FALSE(blank.hasField);
    EXPECT_EQ(blank.pane, EditorPane::unknown);
    EXPECT_FALSE(blank.paneSignals);

    FocusTarget t;
    // The thumb and its skin tone are two code points and four UTF-16 units, but one character to
    // the user. Taking the last or first unit would split it, or part the "e" from its accent.
    t.setSurroundings(QStringLiteral("ok \U0001F44D\U0001F3FD"), QStringLiteral("e\u0301t\u00e9"));
    EXPECT_EQ(t.charBefore, QStringLiteral("\U0001F44D\U0001F3FD"));
    EXPECT_EQ(t.charAfter, QStringLiteral("e\u0301"));
    // An empty text and a missing one both leave no neighbour, and the characters from the
    // previous call must be cleared.
    t.setSurroundings(QString(), std::nullopt);
    EXPECT_FALSE(t.charBefore);
    EXPECT_FALSE(t.charAfter);
}

TEST(FocusTargets, LogsNameTheApplicationByItsDesktopEntry)
{
    FocusTarget t;
    t.app = AppInfo{QStringLiteral("XTerm"), QStringLiteral("com.apple.Terminal"), 7};
    // Without a desktop entry the application id serves for both the log and the shown name.
    EXPECT_EQ(t.logApp(), QStringLiteral("bundle=com.apple.Terminal"));
    EXPECT_EQ(t.shownApp(), QStringLiteral("com.apple.Terminal"));
    t.entry = QStringLiteral("xterm");
    EXPECT_EQ(t.logApp(), QStringLiteral("app=xterm bundle=com.apple.Terminal"));
    EXPECT_EQ(t.shownApp(), QStringLiteral("xterm"));
    // Once entry and id agree, the "app=" part is left out of the log. The JSON below writes appId
    // under the key "bundleId" and doesn't contain the entry.
    t.app.appId = QStringLiteral("xterm");
    EXPECT_EQ(t.logApp(), QStringLiteral("bundle=xterm")) << "one name said once";
    // The JSON form of the application stays as the service knows it.
    EXPECT_EQ(t.app.toJson().toJson(), QByteArray(R"({"name":"XTerm","bundleId":"xterm","pid":7})"));
}

TEST(InsertTypes, RawValuesAndCases)
{
    EXPECT_EQ(insertMethodFromRaw(QStringLiteral("keys")), InsertMethod::keys);
    EXPECT_EQ(insertMethodFromRaw(QStringLiteral("Keys")), std::nullopt);
    // The raw name is "ax", not the enumerator's name, so stored or sent values must go through
    // rawValue().
    EXPECT_EQ(rawValue(InsertMethod::accessible), QStringLiteral("ax"));
    EXPECT_EQ(Json::decode<InsertMethod>(R"("paste")"), InsertMethod::paste);
    // Decoding from JSON throws on a wrong spelling, where the plain lookup above returns nullopt.
    EXPECT_THROW(Json::decode<InsertMethod>(R"("Paste")"), Json::DecodingError);
    EXPECT_EQ(Json::decode<AppClass>(R"("terminal")"), AppClass::terminal);

    // Wrapping both sides in the outcome type makes the comparison go through its cases, which
    // must check the held fields as well as the kind.
    EXPECT_NE(InsertOutcome(InsertOutcome::Landed{InsertMethod::accessible, false}),
              InsertOutcome(InsertOutcome::Landed{InsertMethod::accessible, true}));
    EXPECT_NE(InsertOutcome(InsertOutcome::NotTyped{NotTypedReason::refused}),
              InsertOutcome(InsertOutcome::NotTyped{NotTypedReason::needsPermission}));
    EXPECT_EQ(InsertOutcome(InsertOutcome::Failed{QStringLiteral("empty")}),
              InsertOutcome(InsertOutcome::Failed{QStringLiteral("empty")}));
    EXPECT_NE(ReplaceOutcome(ReplaceOutcome::Skipped{QStringLiteral("empty")}),
              ReplaceOutcome(ReplaceOutcome::Replaced{InsertMethod::paste, true}));

    FocusTarget target;
    // Two refusals with the same reason and target still differ by their detail text,
    // "own-no-field" against "no-field".
    const InsertPlan refused = InsertPlan::NotTyped{NotTypedReason::refused, QStringLiteral("own-no-field"), target};
    EXPECT_EQ(refused,
              InsertPlan(InsertPlan::NotTyped{NotTypedReason::refused, QStringLiteral("own-no-field"), target}));
    EXPECT_NE(refused, InsertPlan(InsertPlan::NotTyped{NotTypedReason::refused, QStringLiteral("no-field"), target}));
    // Both plans hold the same target, so the kind of plan alone must tell them apart.
    EXPECT_NE(InsertPlan(InsertPlan::Type{target}), InsertPlan(InsertPlan::RefuseSecure{target}));

    // The last field tells "no value" from "an empty string": nullopt and a held QString() are not
    // equal.
    const InsertResult result{InsertOutcome::RefusedSecure{}, target, std::nullopt};
    EXPECT_NE(result, (InsertResult{InsertOutcome::RefusedSecure{}, target, QString()}));
}

TEST(FormatContext, ProfileFallsBackToEnglish)
{
    const std::pair<const char *, const char *> rows[] = {
        {"", "en"},         {"klingon", "en"},      {"xx-yy", "en"}, {"de", "de"},    {"Hindi", "hi"},
        {" hi_IN\n", "hi"}, {"hi-Latn", "hi-latn"}, {"pt-BR", "pt"}, {"Norsk", "no"}, {"日本語", "ja"},
    };
    // One context serves all rows. The profile must therefore follow the current language on each
    // call; one remembered from the first row would fail at "de".
    FormatContext context;
    EXPECT_EQ(context.mode.key, QStringLiteral("default"));
    for (const auto &[language, code] : rows) {
        context.language = QString::fromUtf8(language);
        EXPECT_EQ(context.profile().code, QLatin1String(code)) << language;
    }
    context.language = QStringLiteral("Japanese");
    EXPECT_EQ(context.profile().script, ScriptFamily::cjk);
    EXPECT_FALSE(context.profile().usesSpaces);
}

TEST(FormatContext, EqualityComparesEveryField)
{
    FormatContext a;
    // The starting value holds a spelling, so the first equality also covers a non-empty map.
    // Copying a back into b before each change leaves a single difference per check.
    a.spellings.insert(QStringLiteral("ठीक"), QStringLiteral("thik"));
    FormatContext b = a;
    EXPECT_EQ(a, b);
    b.register_.startsLowerCase = true;
    EXPECT_NE(a, b);
    b = a;
    b.preferences.byCode.insert(QStringLiteral("hi"), ScriptGuard::Preference::latin);
    EXPECT_NE(a, b);
    b = a;
    b.selection = DictationLanguages::Selection{{QStringLiteral("en")}, {}};
    EXPECT_NE(a, b);
    b = a;
    b.pass = FormatPass::draft;
    EXPECT_NE(a, b);

    FormatResult r{
        QStringLiteral("Hi."), {QStringLiteral("bullets")}, {VoiceCommandAction::send}, false, {}, {}, {}, 1};
    FormatResult s = r;
    EXPECT_EQ(r, s);
    // Adding a second action must be noticed although text and rules stay the same.
    s.actions.push_back(VoiceCommandAction::selectAll);
    EXPECT_NE(r, s);
}

TEST(SendPolicy, LandingsCompareEveryField)
{
    // The fractions .25 and .5 are exact in binary, so these comparisons don't depend on rounding.
    const SendPolicy::Landing landing{311, QStringLiteral("com.tinyspeck.slackmacgap"), 800'000'000.25};
    EXPECT_EQ(landing, (SendPolicy::Landing{311, QStringLiteral("com.tinyspeck.slackmacgap"), 800'000'000.25}));
    EXPECT_NE(landing, (SendPolicy::Landing{311, QStringLiteral("com.tinyspeck.slackmacgap"), 800'000'000.5}));
    EXPECT_NE(landing, (SendPolicy::Landing{312, QStringLiteral("com.tinyspeck.slackmacgap"), 800'000'000.25}));
    // Seconds since 2001-01-01 UTC: well past 2024-01-01 (725,846,400).
    EXPECT_GT(SendPolicy::Landing::now(), 725'846'400.0);
}
