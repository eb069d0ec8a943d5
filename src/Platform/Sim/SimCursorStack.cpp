// The meta-object code of SimCursorStack.h, which has no source of its own: compiled
// in its target's batch rather than alone, without the precompiled headers.
#include "SimCursorStack.h"

#include "moc_SimCursorStack.cpp"
