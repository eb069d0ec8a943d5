/*
 * Builds a Turn from an id and a text for the speakers `you`, `mine` and `other`, the last
 * labelled Ada. The `const char *` forms convert both arguments and call the QString forms, so
 * each speaker is defined once.
 */
#pragma once

// Short forms the Spotter tests write conversations in.

#include "Features/Capture/Turn.h"
#include "Support/Utf8.h"

namespace Velto::Testing {

inline Turn me(const QString &id, const QString &text)
{
    return Turn{id, Turn::Who::you, {}, 0, text};
}
inline Turn mine(const QString &id, const QString &text)
{
    return Turn{id, Turn::Who::mine, {}, 0, text};
}
inline Turn them(const QString &id, const QString &text)
{
    return Turn{id, Turn::Who::other, u8("Ada"), 0, text};
}
inline Turn me(const char *id, const char *text)
{
    return me(u8(id), u8(text));
}
inline Turn mine(const char *id, const char *text)
{
    return mine(u8(id), u8(text));
}
inline Turn them(const char *id, const char *text)
{
    return them(u8(id), u8(text));
}

} // namespace Velto::Testing
