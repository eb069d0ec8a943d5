// Which first-run steps a user sees, in which order, and the key's name.

#include "Features/Onboarding/OnboardingAnswers.h"
#include "Features/Onboarding/OnboardingSteps.h"

#include <gtest/gtest.h>

using namespace Velto;
using Step = OnboardingStep;

namespace {

// Builds an account with only the fields the step rules read. An argument left out stays unset,
// which differs from false: the tables cover both an unknown and a false onboarded value.
User user(std::optional<bool> onboarded, std::optional<QString> role = {}, std::optional<QString> source = {})
{
    User u;
    u.id = QStringLiteral("u");
    u.email = QStringLiteral("u@example.com");
    u.onboarded = onboarded;
    u.onboardingRole = std::move(role);
    u.onboardingSource = std::move(source);
    return u;
}

// Joins the step names with spaces, so a whole road is compared as one string and a failure prints
// both orders in full.
QString names(const QList<Step> &steps)
{
    QStringList out;
    for (Step s : steps)
        out << OnboardingSteps::name(s);
    return out.join(' ');
}

} // namespace

TEST(OnboardingSteps, ScreensFollowTheSkipRules)
{
    // The rows pin three rules. A question is dropped once it is answered or the account is
    // onboarded, the firstNote step is dropped when there are notes, and the other steps stay. An
    // unset onboarded value counts as not onboarded. The test step appears in no list, as it is
    // entered only by choice.
    const struct {
        const char *what;
        User user;
        bool hasNotes;
        const char *screens;
    } rows[] = {
        {"new, no record of onboarding", user(std::nullopt), false,
         "welcomeBack role source permissions voice firstNote ready"},
        {"new, not onboarded", user(false), false, "welcomeBack role source permissions voice firstNote ready"},
        {"new with notes", user(false), true, "welcomeBack role source permissions voice ready"},
        {"role answered", user(false, "sales"), false, "welcomeBack source permissions voice firstNote ready"},
        {"source answered", user(std::nullopt, {}, "friend"), false,
         "welcomeBack role permissions voice firstNote ready"},
        {"both answered, not onboarded", user(false, "sales", "friend"), false,
         "welcomeBack permissions voice firstNote ready"},
        {"onboarded, no notes", user(true), false, "welcomeBack permissions voice firstNote ready"},
        {"onboarded with notes", user(true), true, "welcomeBack permissions voice ready"},
        {"onboarded, answers kept", user(true, "sales", "friend"), true, "welcomeBack permissions voice ready"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(names(OnboardingSteps::screens(row.user, row.hasNotes)), QString::fromLatin1(row.screens))
            << row.what;
}

// Checks single moves for an account that gets every question. Notes matter after voice: without
// them the next step is firstNote, with them ready. The test step is not in the list of screens,
// yet it must still lead to ready, and ready leads to itself, so calling next() there is harmless.
TEST(OnboardingSteps, TheTestCountsAsTheFirstNoteAndReadyIsFinal)
{
    const User fresh = user(false);
    const struct {
        Step after;
        bool hasNotes;
        Step next;
    } rows[] = {
        {Step::welcomeBack, false, Step::role},   {Step::role, false, Step::source},
        {Step::source, false, Step::permissions}, {Step::permissions, false, Step::voice},
        {Step::voice, false, Step::firstNote},    {Step::voice, true, Step::ready},
        {Step::firstNote, false, Step::ready},    {Step::test, false, Step::ready},
        {Step::ready, false, Step::ready},        {Step::ready, true, Step::ready},
    };
    for (const auto &row : rows)
        EXPECT_EQ(OnboardingSteps::next(row.after, fresh, row.hasNotes), row.next)
            << OnboardingSteps::name(row.after).toStdString() << " notes " << row.hasNotes;
    // Only the role's own answer or a finished onboarding hides the role question; an answered
    // source does not.
    EXPECT_TRUE(OnboardingSteps::asksRole(user(false, {}, "friend")));
    EXPECT_FALSE(OnboardingSteps::asksRole(user(false, "sales")));
    EXPECT_FALSE(OnboardingSteps::asksRole(user(true)));
}

TEST(OnboardingSteps, KeyLabelsUseTheDesktopsKeyNames)
{
    const struct {
        DictationKey key;
        const char *label;
    } rows[] = {
        {DictationKey::rightAlt, "right Alt"}, {DictationKey::rightSuper, "right Super"},
        {DictationKey::leftAlt, "left Alt"},   {DictationKey::leftSuper, "left Super"},
        {DictationKey::altSpace, "Alt Space"}, {DictationKey::rightControl, "right Ctrl"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(OnboardingSteps::keyLabel(row.key), QString::fromLatin1(row.label));
    // Compares the table with the full set of keys, so adding a key without adding its label here
    // fails the test.
    EXPECT_EQ(DictationKeys::allCases().size(), std::size(rows)) << "every key has a label";
}

TEST(OnboardingAnswers, TestPromptFollowsTheRoleExactly)
{
    const QString general = QStringLiteral("Talk about anything: a meeting you have today, or your plan for the week.");
    // Compares two truth values: the prompt is the general one exactly when the id is "other".
    // This catches both a role that has fallen back to the general text and an "other" that has
    // gained its own.
    for (const auto &option : OnboardingAnswers::roles())
        EXPECT_EQ(OnboardingAnswers::testPrompt(option.id) == general, option.id == QLatin1String("other"))
            << option.id.toStdString();
    // No answer and an unknown id both fall back to the general prompt, so a skipped role question
    // still gives the user something to talk about.
    EXPECT_EQ(OnboardingAnswers::testPrompt(std::nullopt), general);
    EXPECT_EQ(OnboardingAnswers::testPrompt(QStringLiteral("Sales")), general) << "ids compare case-sensitively";
    EXPECT_EQ(OnboardingAnswers::testPrompt(QStringLiteral("sales")),
              QStringLiteral(
                  "Talk through a call you have today: the account, what they need, and what you promised."));
    // The counts make adding or removing an option a deliberate change here too.
    EXPECT_EQ(OnboardingAnswers::roles().size(), 6);
    EXPECT_EQ(OnboardingAnswers::sources().size(), 7);
}
