/*
 * Builds the named list of the services and stage seams that dictation is given. It only reads the
 * struct and fills in nothing, so defaults for empty seams have to come from the stages.
 */
#include "Features/Dictation/Session/DictationDeps.h"

namespace Velto {

// The seams by name, so the app's composition can be checked for one left
// empty. A member added to DictationDeps goes into this table.
Hooks DictationDeps::hooks() const
{
    // The two widget entries are members of the nested widget struct and are listed one by one,
    // since the struct itself is a value and cannot be empty. Plain values such as files,
    // legacyDraft and capabilitiesLine have no entry.
    return {
        VELTO_HOOK(*this, clock),          VELTO_HOOK(*this, keys),           VELTO_HOOK(*this, defaults),
        VELTO_HOOK(*this, draft),          VELTO_HOOK(*this, permissions),    VELTO_HOOK(*this, mic),
        VELTO_HOOK(*this, opener),         VELTO_HOOK(*this, warmth),         VELTO_HOOK(*this, startupSync),
        VELTO_HOOK(*this, microphone),     VELTO_HOOK(*this, levels),         VELTO_HOOK(*this, probe),
        VELTO_HOOK(*this, focus),          VELTO_HOOK(*this, wake),           VELTO_HOOK(*this, grabber),
        VELTO_HOOK(*this, languages),      VELTO_HOOK(*this, widget.icons),   VELTO_HOOK(*this, widget.makeTones),
        VELTO_HOOK(*this, circles),        VELTO_HOOK(*this, outputRule),     VELTO_HOOK(*this, syncNudge),
        VELTO_HOOK(*this, cloud),          VELTO_HOOK(*this, streams),        VELTO_HOOK(*this, raceWatcher),
        VELTO_HOOK(*this, learnedWriting), VELTO_HOOK(*this, languageChoice), VELTO_HOOK(*this, speculation),
        VELTO_HOOK(*this, earlyPolish),    VELTO_HOOK(*this, typing),         VELTO_HOOK(*this, takeBackWork),
        VELTO_HOOK(*this, typedTail),      VELTO_HOOK(*this, frontKeys),      VELTO_HOOK(*this, cleanUp),
        VELTO_HOOK(*this, landingSteps),
    };
}

} // namespace Velto
