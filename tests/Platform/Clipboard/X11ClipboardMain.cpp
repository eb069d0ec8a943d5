// The clipboard is only real on an X display: this executable starts its
// own Xvfb before the Qt application, so the app is an X client there.

#include "XvfbTestMain.h"

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>

#include <memory>

namespace Velto::Testing {
/// The display the tests run on; null when Xvfb could not start.
XvfbDisplay *clipboardDisplay = nullptr;
} // namespace Velto::Testing

int main(int argc, char **argv)
{
    return Velto::Testing::runTestsOnPrivateDisplay<QApplication>(argc, argv, &Velto::Testing::clipboardDisplay);
}
