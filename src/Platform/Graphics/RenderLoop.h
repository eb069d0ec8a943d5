#pragma once

#include <QtCore/QString>

namespace Velto::Platform {

/// Whether an OpenGL renderer string (GL_RENDERER) names a software
/// rasteriser: Mesa's llvmpipe, softpipe or its classic swrast.
bool isSoftwareRenderer(const QString &renderer);

/// Chooses Qt Quick's render loop; call it after the application object is
/// made and before the first Qt Quick window. On a software rasteriser (a
/// machine or virtual machine without a graphics driver, Xvfb) every window
/// renders on the main thread: Mesa's software driver crashes when two
/// windows swap their frames at once, each on its own render thread. With
/// a graphics driver the threaded loop stays, and a loop the user chose
/// (QSG_RENDER_LOOP) is left alone. Returns the renderer it read, empty
/// when it read none.
QString chooseRenderLoop();

} // namespace Velto::Platform
