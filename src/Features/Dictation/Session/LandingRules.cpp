/*
 * Small stateless helpers that classify a focused field, spot a lone send and put a correction
 * decision in log form.
 */
#include "Features/Dictation/Session/LandingRules.h"

#include "Features/Dictation/Focus/SurfaceChoice.h"
#include "Features/Dictation/Insert/FormatDoc.h"

namespace Velto {

DictationSurface LandingRules::surface(const FocusTarget &target)
{
    return Surfaces::surfaceOf(target);
}

bool LandingRules::isSendAlone(const FormatResult &result)
{
    // Whitespace counts as no text, so a lone line break beside the send action still passes.
    return result.text.trimmed().isEmpty() && result.actions.contains(VoiceCommandAction::send);
}

QString LandingRules::logTag(const Reconciler::Decision &decision)
{
    if (const auto *skip = std::get_if<Reconciler::Skip>(&decision))
        return QStringLiteral("skip(%1)").arg(skip->reason);
    const auto &replace = std::get<TailReplacement>(decision);
    // Only counts are logged: deleting 4 and typing "hello" gives replace(delete=4 insert=5).
    return QStringLiteral("replace(delete=%1 insert=%2)").arg(replace.deleteCount).arg(graphemes(replace.text).size());
}

} // namespace Velto
