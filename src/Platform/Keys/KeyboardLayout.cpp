// The meta-object code of KeyboardLayout.h, which has no source of its own: compiled
// in its target's batch rather than alone, without the precompiled headers.
#include "KeyboardLayout.h"

#include "moc_KeyboardLayout.cpp"
