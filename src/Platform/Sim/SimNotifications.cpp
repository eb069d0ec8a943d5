// The meta-object code of SimNotifications.h, which has no source of its own: compiled
// in its target's batch rather than alone, without the precompiled headers.
#include "SimNotifications.h"

#include "moc_SimNotifications.cpp"
