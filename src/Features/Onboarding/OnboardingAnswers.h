#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace Velto::OnboardingAnswers {

/// One answer tile: `id` is what the service is sent.
struct Option {
    QString id;
    QString label;
    QString symbol;
    bool operator==(const Option &) const = default;
};

/// "Who are you?", in the order shown.
const QList<Option> &roles();
/// "Where did you hear about us?", in the order shown.
const QList<Option> &sources();
/// What the one-minute test recording suggests talking about, for a role id
/// compared exactly; any other id, or none, gets the general prompt.
QString testPrompt(const std::optional<QString> &role);

} // namespace Velto::OnboardingAnswers
