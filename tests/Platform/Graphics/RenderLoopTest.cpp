// Which render loop Qt Quick gets: on a software rasteriser every window
// renders on the main thread; with a graphics driver, or when the user chose
// a loop, nothing changes.

#include "DesktopSession.h"
#include "Platform/Graphics/RenderLoop.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QThread>
#include <QtQuick/QQuickWindow>

using namespace Velto;

namespace Velto::Testing {
extern DesktopSession *privateDesktop;
}

TEST(RenderLoop, SoftwareRasterisersAreToldFromGraphicsDrivers)
{
    const struct {
        const char *renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa DRI swrast", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce GTX 1650/PCIe/SSE2", false},
        {"virgl (Intel(R) UHD Graphics)", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Platform::isSoftwareRenderer(QString::fromLatin1(c.renderer)), c.software) << c.renderer;
}

// The private X server draws with Mesa's software rasteriser: the loop
// becomes the basic one, and a window then renders on the main thread.
TEST(RenderLoop, OnXvfbEveryWindowRendersOnTheMainThread)
{
    if (!Testing::privateDesktop)
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("no private desktop (Xvfb, session bus)");
    qunsetenv("QSG_RENDER_LOOP");
    const QString renderer = Platform::chooseRenderLoop();
    ASSERT_TRUE(Platform::isSoftwareRenderer(renderer)) << renderer.toStdString();
    EXPECT_EQ(qgetenv("QSG_RENDER_LOOP"), "basic");

    QQuickWindow window;
    window.resize(120, 80);
    QThread *renderedOn = nullptr;
    QObject::connect(
        &window, &QQuickWindow::afterRendering, &window, [&] { renderedOn = QThread::currentThread(); },
        Qt::DirectConnection);
    window.show();
    ASSERT_TRUE(Testing::waitUntil([&] { return renderedOn != nullptr; }, std::chrono::seconds(10)));
    EXPECT_EQ(renderedOn, window.thread());
}

// Asked on a thread of its own, as the app asks, the answer is the same.
TEST(RenderLoop, AskedOnAThreadOfItsOwnTheChoiceIsTheSame)
{
    if (!Testing::privateDesktop)
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("no private desktop (Xvfb, session bus)");
    qunsetenv("QSG_RENDER_LOOP");
    Platform::RenderLoopChoice choice;
    const QString renderer = choice.choose();
    ASSERT_TRUE(Platform::isSoftwareRenderer(renderer)) << renderer.toStdString();
    EXPECT_EQ(qgetenv("QSG_RENDER_LOOP"), "basic");
    EXPECT_TRUE(choice.choose().isEmpty());

    qputenv("QSG_RENDER_LOOP", "threaded");
    EXPECT_TRUE(Platform::RenderLoopChoice().choose().isEmpty());
    EXPECT_EQ(qgetenv("QSG_RENDER_LOOP"), "threaded");
}

TEST(RenderLoop, ALoopTheUserChoseStays)
{
    qputenv("QSG_RENDER_LOOP", "threaded");
    EXPECT_TRUE(Platform::chooseRenderLoop().isEmpty());
    EXPECT_EQ(qgetenv("QSG_RENDER_LOOP"), "threaded");
}
