// The controller's seams by name, so the app's composition can be checked
// for one left empty. A member added to a deps struct goes into its table.

#include "Models/Dictation/OutputRuleStore.h"
#include "Features/Dictation/Session/DictationController.h"
#include "Features/Settings/Store/Settings.h"

namespace Velto {

Hooks DictationController::Deps::hooks() const
{
    return {
        VELTO_HOOK(*this, clock),
        VELTO_HOOK(*this, keys),
        VELTO_HOOK(*this, defaults),
        VELTO_HOOK(*this, draft),
        VELTO_HOOK(*this, permissions),
        VELTO_HOOK(*this, mic),
        VELTO_HOOK(*this, opener),
        VELTO_HOOK(*this, warmth),
        VELTO_HOOK(*this, drainHistory),
        VELTO_HOOK(*this, backfillLearned),
        VELTO_HOOK(*this, microphone),
        VELTO_HOOK(*this, levelStream),
        VELTO_HOOK(*this, probe),
        VELTO_HOOK(*this, readFocus),
        VELTO_HOOK(*this, wake),
        VELTO_HOOK(*this, grabber),
        VELTO_HOOK(*this, languages),
        VELTO_HOOK(*this, widget.icons),
        VELTO_HOOK(*this, widget.makeTones),
        VELTO_HOOK(*this, startTrail),
        VELTO_HOOK(*this, stopTrail),
        VELTO_HOOK(*this, captureCircle),
        VELTO_HOOK(*this, capabilitiesLine),
        VELTO_HOOK(*this, outputRule),
        VELTO_HOOK(*this, matchCommand),
        VELTO_HOOK(*this, scheduleSync),
        VELTO_HOOK(*this, cloud),
        VELTO_HOOK(*this, streams),
        VELTO_HOOK(*this, raceWatcher),
        VELTO_HOOK(*this, spellings),
        VELTO_HOOK(*this, style),
        VELTO_HOOK(*this, languageChoice),
        VELTO_HOOK(*this, speculation.polish),
        VELTO_HOOK(*this, speculation.hasCorrectionCue),
        VELTO_HOOK(*this, speculation.isBulleted),
        VELTO_HOOK(*this, speculation.wanted),
        VELTO_HOOK(*this, speculation.isSendAlone),
        VELTO_HOOK(*this, speculation.tail),
        VELTO_HOOK(*this, earlyPolish),
        VELTO_HOOK(*this, insert),
        VELTO_HOOK(*this, pressReturn),
        VELTO_HOOK(*this, deliverPictures),
        VELTO_HOOK(*this, copyOnly),
        VELTO_HOOK(*this, reportCommands),
        VELTO_HOOK(*this, undo),
        VELTO_HOOK(*this, typedTail),
        VELTO_HOOK(*this, frontKeys),
        VELTO_HOOK(*this, cleanUp),
    };
}

Hooks DictationController::LaterStages::hooks() const
{
    return {
        VELTO_HOOK(*this, polishIfWanted),
        VELTO_HOOK(*this, afterInsert),
        VELTO_HOOK(*this, receipt),
        VELTO_HOOK(*this, offerAsSaid),
        VELTO_HOOK(*this, offerLetters),
        VELTO_HOOK(*this, scheduleEditWatch),
        VELTO_HOOK(*this, reportTerms),
        VELTO_HOOK(*this, readField),
        VELTO_HOOK(*this, sameTarget),
        VELTO_HOOK(*this, replaceTail),
    };
}

Hooks DictationController::hooks() const
{
    Hooks all = prefixed(QStringLiteral("Deps"), m_deps.hooks());
    all += prefixed(QStringLiteral("LaterStages"), m_later.hooks());
    all += prefixed(QStringLiteral("TakeBack.Deps"), m_takeBack->hooks());
    all += prefixed(QStringLiteral("AfterInsert.Deps"), m_afterInsert->hooks());
    all += prefixed(QStringLiteral("Polish.Deps"), m_polish->hooks());
    all += prefixed(QStringLiteral("Receipts.Deps"), m_receipts->hooks());
    all += prefixed(QStringLiteral("EditWatch"), m_editWatch->hooks());
    all += prefixed(QStringLiteral("Forget.Deps"), m_forget->hooks());
    all += prefixed(QStringLiteral("Arming.Deps"), m_arming->hooks());
    all += prefixed(QStringLiteral("Race.Deps"), m_race->hooks());
    all += prefixed(QStringLiteral("CloudStream.Deps"), m_cloudStream->hooks());
    return all;
}

std::function<std::optional<OutputPick>(const FocusTarget &)> DictationController::savedOutputRules(Settings *settings)
{
    return [settings = QPointer<Settings>(settings)](const FocusTarget &target) -> std::optional<OutputPick> {
        if (!settings)
            return std::nullopt;
        const Destination destination{target.app.bundleId, target.app.name, OutputRules::host(target.url)};
        const QList<OutputRule> rules = settings->rules() ? settings->rules()->rules() : QList<OutputRule>();
        const OutputChoice choice =
            OutputRules::choice(destination, rules, settings->dictationWriting(),
                                settings->dictationOutput() == Settings::DictationOutput::polished);
        return OutputPick{choice.rule, choice.polished, choice.writing, choice.lettersFromRule};
    };
}

} // namespace Velto
