/*
 * Turns the focused field into a destination and asks the saved rules how its words are written.
 * Rules and settings are read at each pick, so a change applies to the next one.
 */
#include "Features/Dictation/Session/OutputRuleSource.h"

#include "Features/Settings/Store/Settings.h"
#include "Models/Dictation/OutputRuleStore.h"

#include <QtCore/QPointer>

namespace Velto {

namespace {

class SavedOutputRules final : public OutputRuleSource {
public:
    explicit SavedOutputRules(Settings *settings) : m_settings(settings) {}

    std::optional<OutputPick> pick(const FocusTarget &target) const override
    {
        // The QPointer turns null when the settings object is destroyed, which this shared source
        // may outlive.
        if (!m_settings)
            return std::nullopt;
        const Destination destination{target.app.appId, target.app.name, OutputRules::host(target.url)};
        // A missing rule store counts as an empty list, so the settings' defaults still reach the
        // choice.
        const QList<OutputRule> rules = m_settings->rules() ? m_settings->rules()->rules() : QList<OutputRule>();
        const OutputChoice choice =
            OutputRules::choice(destination, rules, m_settings->dictationWriting(),
                                m_settings->dictationOutput() == Settings::DictationOutput::polished);
        // Filled by position in the order of OutputPick's fields; swapping the two bools would
        // still compile.
        return OutputPick{choice.rule, choice.polished, choice.writing, choice.lettersFromRule};
    }

private:
    QPointer<Settings> m_settings;
};

} // namespace

std::shared_ptr<const OutputRuleSource> savedOutputRules(Settings *settings)
{
    return std::make_shared<SavedOutputRules>(settings);
}

} // namespace Velto
