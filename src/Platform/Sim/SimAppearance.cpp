// The meta-object code of SimAppearance.h, which has no source of its own: compiled
// in its target's batch rather than alone, without the precompiled headers.
#include "SimAppearance.h"

#include "moc_SimAppearance.cpp"
