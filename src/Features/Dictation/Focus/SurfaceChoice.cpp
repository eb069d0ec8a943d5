#include "Features/Dictation/Focus/SurfaceChoice.h"

namespace Velto {

DictationSurface Surfaces::surfaceOf(const FocusTarget &target)
{
    using S = DictationSurface;
    if (target.windowTitle && target.windowTitle->contains(QLatin1String("COMMIT_EDITMSG")))
        return S::commit;
    if (isCommitPrompt(target.before))
        return S::commit;
    if (target.appClass == AppClass::terminal)
        return S::terminal;
    if (target.url && !target.url->host().isEmpty())
        if (auto surface = byHost(target.url->host(), target.url->path()))
            return *surface;
    if (auto it = byAppId().constFind(target.app.appId); it != byAppId().constEnd())
        return *it;
    if (AppClass::codeEditors().contains(target.app.appId)) {
        switch (target.pane) {
        case EditorPane::editor: return S::editorCode;
        case EditorPane::terminal: return S::terminal;
        case EditorPane::commit: return S::commit;
        case EditorPane::agentChat: return S::agentPrompt;
        case EditorPane::unknown: return S::plain;
        }
    }
    switch (target.appClass.value) {
    case AppClass::native:
    case AppClass::office: return S::rich;
    case AppClass::mail: return S::email;
    case AppClass::messages: return S::chatPersonal;
    default: return S::plain;
    }
}

} // namespace Velto
