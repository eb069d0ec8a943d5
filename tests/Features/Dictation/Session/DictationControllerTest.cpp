#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/Session/DictationController.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

using namespace Velto;

TEST(DictationController, StartArmsOnceAndMakesTheFolderAndStopDisarms)
{
    QTemporaryDir dir;
    DictationController controller(DictationFiles(Platform::Paths::under(dir.path()), dir.path() + "/Dictation"),
                                   nullptr, nullptr, nullptr);
    QSignalSpy armed(&controller, &DictationController::armedChanged);
    ASSERT_NE(controller.widget(), nullptr);
    EXPECT_TRUE(controller.widget()->isIdle());

    controller.start();
    controller.start();
    EXPECT_TRUE(controller.armed());
    EXPECT_EQ(armed.count(), 1);
    EXPECT_TRUE(QDir(dir.path() + "/Dictation").exists());

    controller.stop();
    EXPECT_FALSE(controller.armed());
    EXPECT_EQ(armed.count(), 2);
}
