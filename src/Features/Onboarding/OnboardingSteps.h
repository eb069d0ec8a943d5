#pragma once

#include "Features/Dictation/Keys/DictationKey.h"
#include "Models/User.h"

#include <QtCore/QList>
#include <QtCore/QString>

namespace Velto {

/// The signed-in steps of the first-run flow, in declaration order. `test`
/// is entered only from `firstNote` and counts as it for order and progress.
enum class OnboardingStep { welcomeBack, role, source, permissions, voice, firstNote, test, ready };

namespace OnboardingSteps {

/// The step that follows `step` for this user: the role and source
/// questions are skipped when the account is onboarded or already holds
/// that answer, the first note when the user has notes; `ready` is final.
OnboardingStep next(OnboardingStep step, const User &user, bool hasNotes);
/// What this user will see, `welcomeBack` to `ready`: one progress dot each.
QList<OnboardingStep> screens(const User &user, bool hasNotes);
/// Whether the role question is shown to this user at all.
bool asksRole(const User &user);
/// The step's name, as the flow's screens are keyed ("welcomeBack", "test").
QString name(OnboardingStep step);
/// The dictation key as running text names it ("right Alt").
QString keyLabel(DictationKey key);

} // namespace OnboardingSteps
} // namespace Velto
