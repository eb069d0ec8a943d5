// The meta-object code of ApplicationHost.h, which has no source of its own: compiled
// in its target's batch rather than alone, without the precompiled headers.
#include "ApplicationHost.h"

#include "moc_ApplicationHost.cpp"
