#pragma once

#include <QCoro/QCoroTask>

namespace Velto {

class SelfTestScript;

/// Phases 8 to 10 of the dictation script: pictures in the rich document,
/// the plain document, the step without a focused field, and the end (the
/// result line, through SelfTestScript::finish).
QCoro::Task<> picturePhases(SelfTestScript &script);

} // namespace Velto
