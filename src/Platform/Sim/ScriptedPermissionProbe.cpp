// The meta-object code of ScriptedPermissionProbe.h, which has no source of its own: compiled
// in its target's batch rather than alone, without the precompiled headers.
#include "ScriptedPermissionProbe.h"

#include "moc_ScriptedPermissionProbe.cpp"
