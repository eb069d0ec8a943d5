#pragma once

// The main of a test program whose cases need a real X server: it starts a
// private Xvfb before the application object, so Qt's xcb platform talks to
// it (offscreen when the server can't start; the cases then report that).

#include "Platform/Graphics/RenderLoop.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>

#include <memory>

namespace Velto::Testing {

/// Runs every case; `display` is set to the server's name (empty without one).
inline int runOnXvfb(int argc, char **argv, QByteArray &display)
{
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("VELTO_UNDER_TEST", "1");
    std::unique_ptr<XvfbDisplay> xvfb;
    if (!GTEST_FLAG_GET(list_tests)) {
        xvfb = std::make_unique<XvfbDisplay>(QByteArrayLiteral("1600x1000x24"));
        if (xvfb->ok()) {
            display = xvfb->name();
            qputenv("DISPLAY", display);
            qputenv("QT_QPA_PLATFORM", "xcb");
            qunsetenv("WAYLAND_DISPLAY");
        }
    }
    if (display.isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int rc = 0;
    {
        QApplication app(argc, argv);
        if (!display.isEmpty())
            Velto::Platform::chooseRenderLoop(); // as the app does on this server
        rc = RUN_ALL_TESTS();
    }
    return rc;
}

} // namespace Velto::Testing
