// The meta-object code of Appearance.h, which has no source of its own: compiled
// in its target's batch rather than alone, without the precompiled headers.
#include "Appearance.h"

#include "moc_Appearance.cpp"
