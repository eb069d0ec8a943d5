// The question field on a real X display: keys, focus and the clipboard
// are only real on xcb, which has to be chosen before Qt starts, so this
// program starts its own Xvfb first.

#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>

#include <memory>

namespace Velto::Testing {
/// The display the tests run on; null when Xvfb could not start.
XvfbDisplay *fieldDisplay = nullptr;
} // namespace Velto::Testing

int main(int argc, char **argv)
{
    qputenv("VELTO_UNDER_TEST", "1");
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<Velto::Testing::XvfbDisplay> display;
    if (!GTEST_FLAG_GET(list_tests)) {
        display = std::make_unique<Velto::Testing::XvfbDisplay>();
        if (display->ok()) {
            qputenv("DISPLAY", display->name());
            qputenv("QT_QPA_PLATFORM", "xcb");
            qunsetenv("WAYLAND_DISPLAY");
            Velto::Testing::fieldDisplay = display.get();
        }
    }
    if (!Velto::Testing::fieldDisplay)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
