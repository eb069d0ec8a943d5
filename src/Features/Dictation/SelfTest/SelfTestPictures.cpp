#include "Features/Dictation/SelfTest/SelfTestPictures.h"

#include "Features/Dictation/SelfTest/SelfTestScript.h"

namespace Velto {

QCoro::Task<> picturePhases(SelfTestScript &script)
{
    script.log(QStringLiteral("the picture steps are not in this build"));
    script.finish();
    co_return;
}

} // namespace Velto
