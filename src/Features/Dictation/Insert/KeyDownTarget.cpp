#include "Features/Dictation/Insert/KeyDownTarget.h"

namespace Velto::KeyDownTarget {

Verdict compare(const AppInfo &keyDown, const AppInfo &now)
{
    if (keyDown.pid == 0 && keyDown.appId.isEmpty())
        return Verdict::unknown;
    if (keyDown.pid != 0 && now.pid != 0)
        return keyDown.pid == now.pid ? Verdict::same : Verdict::elsewhere;
    // A desktop that names applications without their processes.
    if (!keyDown.appId.isEmpty() && keyDown.appId == now.appId)
        return Verdict::same;
    return Verdict::elsewhere;
}

} // namespace Velto::KeyDownTarget
