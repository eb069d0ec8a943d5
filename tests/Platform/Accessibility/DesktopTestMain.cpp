// The main of test executables that type into real applications: they need a
// desktop before the application object exists (the clipboard is an X
// client's), so this starts a private one (Xvfb, session bus, accessibility
// bus) first. Without one the tests run offscreen and say why they can't.

#include "DesktopSession.h"
#include "Platform/Graphics/RenderLoop.h"

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>

#include <memory>

namespace Velto::Testing {
DesktopSession *privateDesktop = nullptr;
}

int main(int argc, char **argv)
{
    qputenv("VELTO_UNDER_TEST", "1");
    ::testing::InitGoogleTest(&argc, argv);
    const bool listing = ::testing::GTEST_FLAG(list_tests);
    std::unique_ptr<Velto::Testing::DesktopSession> session;
    if (!listing) {
        session = std::make_unique<Velto::Testing::DesktopSession>();
        if (session->failure().isEmpty()) {
            session->enter();
            qputenv("QT_QPA_PLATFORM", "xcb");
            qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
            Velto::Testing::privateDesktop = session.get();
        }
    }
    if (!Velto::Testing::privateDesktop)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int result = 0;
    {
        QApplication app(argc, argv);
        if (Velto::Testing::privateDesktop)
            Velto::Platform::chooseRenderLoop(); // as the app does on this desktop
        result = RUN_ALL_TESTS();
    }
    return result;
}
