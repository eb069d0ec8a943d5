/*
 * Works out a user's path through the first-run flow from one fixed order and one skip rule.
 * next() finds the current step in that order and walks forward to the first step not skipped for
 * the user; screens() builds the whole path by repeating next() until `ready`, so the two agree.
 * The results depend on the arguments alone, with no state kept between calls.
 */
#include "Features/Onboarding/OnboardingSteps.h"

namespace Velto::OnboardingSteps {

namespace {

using Step = OnboardingStep;

// `test` has no place here, so next() must turn it into `firstNote` before the lookup.
const QList<Step> kOrder{Step::welcomeBack, Step::role,      Step::source, Step::permissions,
                         Step::voice,       Step::firstNote, Step::ready};

// `ready` must never be skipped: the loop in screens() ends only on it.
bool skipped(Step step, const User &user, bool hasNotes)
{
    const bool onboarded = user.onboarded == true;
    switch (step) {
    case Step::role: return onboarded || user.onboardingRole.has_value();
    case Step::source: return onboarded || user.onboardingSource.has_value();
    case Step::firstNote: return hasNotes;
    default: return false;
    }
}

} // namespace

OnboardingStep next(OnboardingStep step, const User &user, bool hasNotes)
{
    if (step == Step::test)
        step = Step::firstNote;
    const qsizetype at = kOrder.indexOf(step);
    if (at < 0)
        return Step::ready;
    for (qsizetype i = at + 1; i < kOrder.size(); ++i)
        if (!skipped(kOrder.at(i), user, hasNotes))
            return kOrder.at(i);
    return Step::ready;
}

QList<OnboardingStep> screens(const User &user, bool hasNotes)
{
    // Each next() lands further along kOrder, so the loop ends. An onboarded user with notes gets
    // welcomeBack, permissions, voice, ready: four screens.
    QList<Step> steps{Step::welcomeBack};
    while (steps.last() != Step::ready)
        steps << next(steps.last(), user, hasNotes);
    return steps;
}

bool asksRole(const User &user)
{
    // The notes flag plays no part in the role case, so false is as good as true.
    return !skipped(Step::role, user, false);
}

QString name(OnboardingStep step)
{
    switch (step) {
    case Step::welcomeBack: return QStringLiteral("welcomeBack");
    case Step::role: return QStringLiteral("role");
    case Step::source: return QStringLiteral("source");
    case Step::permissions: return QStringLiteral("permissions");
    case Step::voice: return QStringLiteral("voice");
    case Step::firstNote: return QStringLiteral("firstNote");
    case Step::test: return QStringLiteral("test");
    case Step::ready: return QStringLiteral("ready");
    }
    return {};
}

QString keyLabel(DictationKey key)
{
    switch (key) {
    case DictationKey::rightAlt: return QStringLiteral("right Alt");
    case DictationKey::rightSuper: return QStringLiteral("right Super");
    case DictationKey::leftAlt: return QStringLiteral("left Alt");
    case DictationKey::leftSuper: return QStringLiteral("left Super");
    case DictationKey::altSpace: return QStringLiteral("Alt Space");
    case DictationKey::rightControl: return QStringLiteral("right Ctrl");
    }
    return {};
}

} // namespace Velto::OnboardingSteps
