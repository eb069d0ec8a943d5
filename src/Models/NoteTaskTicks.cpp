// The meta-object code of NoteTaskTicks.h, which has no source of its own: compiled
// in its target's batch rather than alone, without the precompiled headers.
#include "NoteTaskTicks.h"

#include "moc_NoteTaskTicks.cpp"
