#include "Features/Dictation/SelfTest/DictationSelfTest.h"

#include "Features/Dictation/Foundation/DictationLog.h"

namespace Velto {

QCoro::Task<> DictationSelfTest::run(QObject *model, DictationLog &log)
{
    Q_UNUSED(model);
    log.append(QStringLiteral("selftest dictation: can't run, this build has no speech recogniser or text inserter"));
    co_return;
}

QCoro::Task<> DictationSelfTest::dumpWindows(DictationLog &log)
{
    log.append(QStringLiteral("selftest windows: can't run, window dumps are not available in this build"));
    co_return;
}

QCoro::Task<> LiveWordsSelfTest::run(QObject *model, DictationLog &log)
{
    Q_UNUSED(model);
    log.append(QStringLiteral("selftest live words: can't run, this build has no recording engine"));
    co_return;
}

} // namespace Velto
