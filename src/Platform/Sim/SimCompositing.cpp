// The meta-object code of SimCompositing.h, which has no source of its own: compiled
// in its target's batch rather than alone, without the precompiled headers.
#include "SimCompositing.h"

#include "moc_SimCompositing.cpp"
