// The meta-object code of MediaBackend.h, which has no source of its own: compiled
// in its target's batch rather than alone, without the precompiled headers.
#include "MediaBackend.h"

#include "moc_MediaBackend.cpp"
