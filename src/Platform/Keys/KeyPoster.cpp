#include "Platform/Keys/KeyPoster.h"

namespace Velto::Platform::Keys {

bool KeyPoster::tap(PostKey key)
{
    if (!post(key, true))
        return false;
    return post(key, false);
}

bool KeyPoster::chord(const QList<PostKey> &modifiers, PostKey key)
{
    // A modifier left down would change every key the user types next.
    qsizetype down = 0;
    bool ok = true;
    for (; down < modifiers.size() && ok; ++down)
        ok = post(modifiers[down], true);
    if (!ok)
        --down;
    if (ok)
        ok = tap(key);
    while (down > 0)
        ok = post(modifiers[--down], false) && ok;
    return ok;
}

} // namespace Velto::Platform::Keys
