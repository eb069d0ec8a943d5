// The meta-object code of PermissionProbe.h, which has no source of its own: compiled
// in its target's batch rather than alone, without the precompiled headers.
#include "PermissionProbe.h"

#include "moc_PermissionProbe.cpp"
