#pragma once

#include <QtCore/QString>

#include <future>
#include <memory>

class QOffscreenSurface;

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

/// The same choice with its question asked on a thread of its own: made
/// right after the application object, it makes the offscreen surface (on
/// this thread, as Qt asks) and then makes and reads an OpenGL context on a
/// thread of its own while the main thread builds what the first window
/// shows; choose() before the first Qt Quick window takes the answer.
class RenderLoopChoice {
public:
    RenderLoopChoice();
    ~RenderLoopChoice();
    RenderLoopChoice(const RenderLoopChoice &) = delete;
    RenderLoopChoice &operator=(const RenderLoopChoice &) = delete;

    /// Waits for the answer and chooses as chooseRenderLoop() does; the
    /// renderer read, empty when none was (or a loop was already chosen).
    /// Once: later calls return empty.
    QString choose();

private:
    std::unique_ptr<QOffscreenSurface> m_surface;
    std::future<QString> m_renderer;
};

} // namespace Velto::Platform
