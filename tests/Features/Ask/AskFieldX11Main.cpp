// The question field on a real X display: keys, focus and the clipboard
// are only real on xcb, which has to be chosen before Qt starts, so this
// program starts its own Xvfb first.

#include "XvfbTestMain.h"

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>

#include <memory>

namespace Velto::Testing {
/// The display the tests run on; null when Xvfb could not start.
XvfbDisplay *fieldDisplay = nullptr;
} // namespace Velto::Testing

int main(int argc, char **argv)
{
    return Velto::Testing::runTestsOnPrivateDisplay<QApplication>(argc, argv, &Velto::Testing::fieldDisplay);
}
