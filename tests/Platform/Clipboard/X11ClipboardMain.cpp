// The clipboard is only real on an X display: this executable starts its
// own Xvfb before the Qt application, so the app is an X client there.

#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>

#include <memory>

namespace Velto::Testing {
/// The display the tests run on; null when Xvfb could not start.
XvfbDisplay *clipboardDisplay = nullptr;
} // namespace Velto::Testing

int main(int argc, char **argv)
{
    qputenv("VELTO_UNDER_TEST", "1");
    ::testing::InitGoogleTest(&argc, argv);
    auto display = std::make_unique<Velto::Testing::XvfbDisplay>();
    if (display->ok()) {
        qputenv("DISPLAY", display->name());
        qputenv("QT_QPA_PLATFORM", "xcb");
        Velto::Testing::clipboardDisplay = display.get();
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
