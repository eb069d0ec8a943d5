#include "Features/Dictation/SelfTest/SelfTestTyping.h"

#include "Features/Dictation/SelfTest/SelfTestScript.h"

namespace Velto {

QCoro::Task<bool> typingPhases(SelfTestScript &script)
{
    script.log(QStringLiteral("the typing steps are not in this build"));
    co_return true;
}

} // namespace Velto
