// Starts a private Xvfb display and a compositing manager on it, then Qt on
// that display (xcb), then the tests.

#include "X11TestMain.h"
#include "Platform/Graphics/RenderLoop.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtGui/QGuiApplication>

#include <memory>

namespace Velto::Testing {

namespace {
X11TestSetup g_setup;
}

const X11TestSetup &x11Setup()
{
    return g_setup;
}

} // namespace Velto::Testing

int main(int argc, char **argv)
{
    using namespace Velto::Testing;
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("VELTO_UNDER_TEST", "1");
    std::unique_ptr<XvfbDisplay> xvfb;
    QProcess compositor;
    if (!GTEST_FLAG_GET(list_tests)) {
        xvfb = std::make_unique<XvfbDisplay>();
        if (!xvfb->ok()) {
            g_setup.failure = "Xvfb did not start";
        } else {
            g_setup.display = xvfb->name();
            qputenv("DISPLAY", xvfb->name());
            qputenv("QT_QPA_PLATFORM", "xcb");
            qunsetenv("WAYLAND_DISPLAY");
            const QString xcompmgr = QStandardPaths::findExecutable(QStringLiteral("xcompmgr"));
            if (xcompmgr.isEmpty()) {
                g_setup.failure = "xcompmgr is not installed";
            } else {
                // -n: plain compositing, no shadows that would tint the pictures.
                compositor.start(xcompmgr,
                                 {QStringLiteral("-n"), QStringLiteral("-d"), QString::fromLatin1(xvfb->name())});
                g_setup.compositor = compositor.waitForStarted(5000);
                if (!g_setup.compositor)
                    g_setup.failure = "xcompmgr did not start";
            }
        }
    }
    // Listing the tests, or no display: Qt still starts, offscreen.
    if (g_setup.display.isEmpty() && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int rc = 0;
    {
        QGuiApplication app(argc, argv);
        if (!g_setup.display.isEmpty())
            Velto::Platform::chooseRenderLoop(); // as the app does on this server
        rc = RUN_ALL_TESTS();
    }
    if (compositor.state() != QProcess::NotRunning) {
        compositor.kill();
        compositor.waitForFinished(5000);
    }
    return rc;
}
