#include "Features/Dictation/Insert/KeyDownTarget.h"

namespace Velto::KeyDownTarget {

Verdict compare(const FocusTarget &keyDown, const FocusTarget &now)
{
    const AppInfo &meant = keyDown.app;
    const AppInfo &front = now.app;
    if (meant.pid == 0 && meant.appId.isEmpty())
        return Verdict::unknown;
    // Another window of the same program (a second editor or browser
    // window) is not where the words were spoken. A read without a window
    // (Wayland names none; the accessibility bus only tells the
    // application) falls back to the process below.
    if (keyDown.window != 0 && now.window != 0 && keyDown.window != now.window)
        return Verdict::elsewhere;
    // The same window number under another process is a number reused
    // after the meant window closed: the process still has to match.
    if (meant.pid != 0 && front.pid != 0)
        return meant.pid == front.pid ? Verdict::same : Verdict::elsewhere;
    // A desktop that names applications without their processes.
    if (!meant.appId.isEmpty() && meant.appId == front.appId)
        return Verdict::same;
    return Verdict::elsewhere;
}

} // namespace Velto::KeyDownTarget
