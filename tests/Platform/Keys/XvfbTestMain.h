#pragma once

// The main of a test program whose Qt runs on a private X display: xcb has
// to be chosen, and the display started, before Qt starts.

#include "Platform/Graphics/RenderLoop.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <memory>

namespace Velto::Testing {

/// Starts Xvfb with one screen of `screen` (not when the tests are only
/// listed), points Qt's xcb platform at it and runs the tests in an `App`
/// (QApplication or QGuiApplication). Without a display Qt starts offscreen
/// and `*display` stays null, so each test can say the display is missing.
template <typename App>
int runTestsOnPrivateDisplay(int argc, char **argv, XvfbDisplay **display,
                             const QByteArray &screen = QByteArrayLiteral("640x480x24"))
{
    qputenv("VELTO_UNDER_TEST", "1");
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<XvfbDisplay> xvfb;
    *display = nullptr;
    if (!GTEST_FLAG_GET(list_tests)) {
        xvfb = std::make_unique<XvfbDisplay>(screen);
        if (xvfb->ok()) {
            qputenv("DISPLAY", xvfb->name());
            qputenv("QT_QPA_PLATFORM", "xcb");
            qunsetenv("WAYLAND_DISPLAY");
            *display = xvfb.get();
        }
    }
    if (!*display)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int result = 0;
    {
        App app(argc, argv);
        if (*display)
            Velto::Platform::chooseRenderLoop(); // as the app does on this server
        result = RUN_ALL_TESTS();
    }
    *display = nullptr;
    return result;
}

} // namespace Velto::Testing
