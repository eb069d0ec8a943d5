#pragma once

#include <QCoro/QCoroTask>

namespace Velto {

class SelfTestScript;

/// Phases 6 and 7 of the dictation script: the typing steps in the rich
/// document, then the direct inserts. False when the run ended there (the
/// result line is then written).
QCoro::Task<bool> typingPhases(SelfTestScript &script);

} // namespace Velto
