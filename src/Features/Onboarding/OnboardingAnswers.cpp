/*
 * Holds the fixed answer lists for two onboarding questions and maps a role id to a suggested
 * topic for the test recording. The ids in roles() and the strings compared in testPrompt() are
 * matched by hand: an id renamed in one place alone would quietly get the general prompt.
 */
#include "Features/Onboarding/OnboardingAnswers.h"

namespace Velto::OnboardingAnswers {

const QList<Option> &roles()
{
    // Built on the first call and kept until the program ends, so callers can hold on to the
    // returned reference.
    static const QList<Option> table{
        {QStringLiteral("founder"), QStringLiteral("Founder or exec"), QStringLiteral("flag")},
        {QStringLiteral("sales"), QStringLiteral("Sales or customer facing"), QStringLiteral("person.2")},
        {QStringLiteral("consultant"), QStringLiteral("Consultant or agency"), QStringLiteral("briefcase")},
        {QStringLiteral("product"), QStringLiteral("Product or engineering"),
         QStringLiteral("chevron.left.forwardslash.chevron.right")},
        {QStringLiteral("student"), QStringLiteral("Student or researcher"), QStringLiteral("graduationcap")},
        {QStringLiteral("other"), QStringLiteral("Something else"), QStringLiteral("ellipsis")},
    };
    return table;
}

const QList<Option> &sources()
{
    // The id "other" is in this list and in roles(), so an id has a meaning only together with the
    // question it answers.
    static const QList<Option> table{
        {QStringLiteral("search"), QStringLiteral("Search"), QStringLiteral("magnifyingglass")},
        {QStringLiteral("social"), QStringLiteral("X, LinkedIn or Reddit"), QStringLiteral("at")},
        {QStringLiteral("friend"), QStringLiteral("A friend told me"), QStringLiteral("person")},
        {QStringLiteral("work"), QStringLiteral("Someone at work uses it"), QStringLiteral("building.2")},
        {QStringLiteral("ai_tool"), QStringLiteral("ChatGPT or another AI tool"), QStringLiteral("sparkles")},
        {QStringLiteral("newsletter"), QStringLiteral("A newsletter or blog"), QStringLiteral("newspaper")},
        {QStringLiteral("other"), QStringLiteral("Somewhere else"), QStringLiteral("ellipsis")},
    };
    return table;
}

QString testPrompt(const std::optional<QString> &role)
{
    // An empty optional equals no string, so a missing role fails each comparison without a check
    // of its own and reaches the last return.
    if (role == QLatin1String("founder"))
        return QStringLiteral("Talk through a call you have this week: who it is with, and what you want from it.");
    if (role == QLatin1String("sales"))
        return QStringLiteral(
            "Talk through a call you have today: the account, what they need, and what you promised.");
    if (role == QLatin1String("consultant"))
        return QStringLiteral("Talk through a client call: what they asked for, and what you owe them.");
    if (role == QLatin1String("product"))
        return QStringLiteral("Talk through a meeting you have today: what is being decided, and who does what.");
    if (role == QLatin1String("student"))
        return QStringLiteral("Talk through a lecture or an interview: the main points, and what to read next.");
    // The role "other" has no case above and ends here, as would an id that is not in the list,
    // such as "teacher".
    return QStringLiteral("Talk about anything: a meeting you have today, or your plan for the week.");
}

} // namespace Velto::OnboardingAnswers
