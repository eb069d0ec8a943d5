// Runs GoogleTest inside a Qt application, so tests can use the event loop,
// QML and widgets. Offscreen unless the caller chose a platform.

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Files a test does not point elsewhere stay out of the user's own folders.
    qputenv("VELTO_UNDER_TEST", "1");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    const int failed = RUN_ALL_TESTS();
    // CTest runs a suite as one test: when every case skipped (a system
    // service that can't start here), say so with 77, its skip status.
    const ::testing::UnitTest &unit = *::testing::UnitTest::GetInstance();
    if (failed == 0 && unit.successful_test_count() == 0 && unit.skipped_test_count() > 0)
        return 77;
    return failed;
}
