// The controller's seams by name, so the app's composition can be checked
// for one left empty. A member added to a deps struct goes into its table.

#include "Features/Dictation/Session/DictationController.h"

namespace Velto {

// Lists each seam under its member's name through VELTO_HOOK. The two widget rows reach into the
// nested struct, so icons and makeTones are listed singly and widget itself is not.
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
        VELTO_HOOK(*this, startupSync),
        VELTO_HOOK(*this, microphone),
        VELTO_HOOK(*this, levels),
        VELTO_HOOK(*this, probe),
        VELTO_HOOK(*this, focus),
        VELTO_HOOK(*this, wake),
        VELTO_HOOK(*this, grabber),
        VELTO_HOOK(*this, languages),
        VELTO_HOOK(*this, widget.icons),
        VELTO_HOOK(*this, widget.makeTones),
        VELTO_HOOK(*this, circles),
        VELTO_HOOK(*this, outputRule),
        VELTO_HOOK(*this, syncNudge),
        VELTO_HOOK(*this, cloud),
        VELTO_HOOK(*this, streams),
        VELTO_HOOK(*this, raceWatcher),
        VELTO_HOOK(*this, learnedWriting),
        VELTO_HOOK(*this, languageChoice),
        VELTO_HOOK(*this, speculation),
        VELTO_HOOK(*this, earlyPolish),
        VELTO_HOOK(*this, typing),
        VELTO_HOOK(*this, takeBackWork),
        VELTO_HOOK(*this, typedTail),
        VELTO_HOOK(*this, frontKeys),
        VELTO_HOOK(*this, cleanUp),
        VELTO_HOOK(*this, landingSteps),
    };
}

// Joins the controller's own table with those its stages return. The prefix keeps equal names
// apart: typing, for one, stands both in the controller's table and in the island's. The stage
// pointers are dereferenced untested, so this may be called only once all of them are built. A
// stage such as the island answers from the deps it holds itself, so the list shows what reached
// the stage. A new stage needs its own line here, or its seams stay out of the list.
Hooks DictationController::hooks() const
{
    Hooks all = prefixed(QStringLiteral("Deps"), m_deps.hooks());
    all += prefixed(QStringLiteral("TakeBack.Deps"), m_takeBack->hooks());
    all += prefixed(QStringLiteral("Island.Deps"), m_island->hooks());
    all += prefixed(QStringLiteral("Pictures.Deps"), m_pictures->hooks());
    all += prefixed(QStringLiteral("AfterInsert.Deps"), m_afterInsert->hooks());
    all += prefixed(QStringLiteral("Polish.Deps"), m_polish->hooks());
    all += prefixed(QStringLiteral("Receipts.Deps"), m_receipts->hooks());
    // The one prefix without the .Deps ending; code that looks names up by prefix has to allow for
    // it.
    all += prefixed(QStringLiteral("EditWatch"), m_editWatch->hooks());
    all += prefixed(QStringLiteral("Forget.Deps"), m_forget->hooks());
    all += prefixed(QStringLiteral("Arming.Deps"), m_arming->hooks());
    all += prefixed(QStringLiteral("Preparing.Deps"), m_preparing->hooks());
    all += prefixed(QStringLiteral("Listening.Deps"), m_listening->hooks());
    all += prefixed(QStringLiteral("Race.Deps"), m_race->hooks());
    all += prefixed(QStringLiteral("CloudStream.Deps"), m_cloudStream->hooks());
    return all;
}

} // namespace Velto
