// The meta-object code of RemoteKeyboard.h, which has no source of its own: compiled
// in its target's batch rather than alone, without the precompiled headers.
#include "RemoteKeyboard.h"

#include "moc_RemoteKeyboard.cpp"
