// The meta-object code of SimTrayHost.h, which has no source of its own: compiled
// in its target's batch rather than alone, without the precompiled headers.
#include "SimTrayHost.h"

#include "moc_SimTrayHost.cpp"
