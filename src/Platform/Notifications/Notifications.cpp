// The meta-object code of Notifications.h, which has no source of its own: compiled
// in its target's batch rather than alone, without the precompiled headers.
#include "Notifications.h"

#include "moc_Notifications.cpp"
