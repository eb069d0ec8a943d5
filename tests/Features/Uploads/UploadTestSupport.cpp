// The meta-object code of UploadTestSupport.h, which has no source of its own: compiled
// in its target's batch rather than alone, without the precompiled headers.
#include "UploadTestSupport.h"

#include "moc_UploadTestSupport.cpp"
