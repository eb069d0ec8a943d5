// The meta-object code of ScriptedNetworkPath.h, which has no source of its own: compiled
// in its target's batch rather than alone, without the precompiled headers.
#include "ScriptedNetworkPath.h"

#include "moc_ScriptedNetworkPath.cpp"
