// The meta-object code of SimApplicationHost.h, which has no source of its own: compiled
// in its target's batch rather than alone, without the precompiled headers.
#include "SimApplicationHost.h"

#include "moc_SimApplicationHost.cpp"
