// Typing formatted words into real applications needs a desktop before the
// application object exists (the clipboard is an X client's): this
// executable starts a private one (Xvfb, session bus, accessibility bus)
// first.

#include "DesktopSession.h"

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>

#include <memory>

namespace Velto::Testing {
DesktopSession *formatDesktop = nullptr;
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
            Velto::Testing::formatDesktop = session.get();
        }
    }
    if (!Velto::Testing::formatDesktop)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
