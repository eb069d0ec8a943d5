#pragma once

// The past dictation as the service lists it lives with the wire records.
#include "Models/Dictation/DictationSession.h"
