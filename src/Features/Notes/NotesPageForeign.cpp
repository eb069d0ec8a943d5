// The meta-object code of NotesPageForeign.h, which has no source of its own: compiled
// in its target's batch rather than alone, without the precompiled headers.
#include "NotesPageForeign.h"

#include "moc_NotesPageForeign.cpp"
