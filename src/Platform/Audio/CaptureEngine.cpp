// The meta-object code of CaptureEngine.h, which has no source of its own: compiled
// in its target's batch rather than alone, without the precompiled headers.
#include "CaptureEngine.h"

#include "moc_CaptureEngine.cpp"
