// The meta-object code of TrayHost.h, which has no source of its own: compiled
// in its target's batch rather than alone, without the precompiled headers.
#include "TrayHost.h"

#include "moc_TrayHost.cpp"
