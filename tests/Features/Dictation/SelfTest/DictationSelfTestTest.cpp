#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/SelfTest/DictationSelfTest.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

using namespace Velto;

TEST(DictationSelfTest, EachEntryPointLogsThatItCannotRun)
{
    QTemporaryDir dir;
    const auto paths = Platform::Paths::under(dir.path());
    const DictationFiles files(paths);
    files.ensureRoot();
    DictationLog dictationLog(files.log());

    Testing::runTask(DictationSelfTest::run(nullptr, dictationLog));
    Testing::runTask(LiveWordsSelfTest::run(nullptr, dictationLog));
    Testing::runTask(DictationSelfTest::dumpWindows(dictationLog));
    dictationLog.flush();

    QFile log(dictationLog.file());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith("selftest dictation: can't run, this build has no speech recogniser or text inserter"));
    EXPECT_TRUE(lines[1].contains("selftest live words: can't run"));
    EXPECT_TRUE(lines[2].contains("selftest windows: can't run"));
}
