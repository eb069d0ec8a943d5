#pragma once

#include "Features/Dictation/Focus/FocusReading.h"

#include <QCoro/QCoroTask>

namespace Velto {

/// Where a dictation reads the focused field when it is pressed. The focus
/// probe reads the desktop's accessibility tree when none is given; tests
/// hand in a scripted focus.
class FocusReader {
public:
    virtual ~FocusReader() = default;
    /// The focused field now; never fails (what can't be read stays empty).
    virtual QCoro::Task<FocusTarget> read() = 0;
};

} // namespace Velto
