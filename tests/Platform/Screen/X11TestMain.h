#pragma once

#include <QtCore/QByteArray>

namespace Velto::Testing {

/// What the program's main set up before Qt started.
struct X11TestSetup {
    QByteArray display;      ///< empty when Xvfb did not start
    bool compositor = false; ///< xcompmgr was started
    QByteArray failure;      ///< why not
};

const X11TestSetup &x11Setup();

} // namespace Velto::Testing
