// The meta-object code of FakeMediaBackend.h, which has no source of its own: compiled
// in its target's batch rather than alone, without the precompiled headers.
#include "FakeMediaBackend.h"

#include "moc_FakeMediaBackend.cpp"
