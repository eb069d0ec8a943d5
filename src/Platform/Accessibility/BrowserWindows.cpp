// The meta-object code of BrowserWindows.h, which has no source of its own: compiled
// in its target's batch rather than alone, without the precompiled headers.
#include "BrowserWindows.h"

#include "moc_BrowserWindows.cpp"
