#pragma once

#include <QtCore/QString>

#include <future>
#include <memory>

class QOffscreenSurface;

namespace Velto::Platform {

/// Whether an OpenGL renderer string (GL_RENDERER) names a software
/// rasteriser: Mesa's llvmpipe, softpipe or its classic swrast.
bool isSoftwareRenderer(const QString &renderer);

/// Whether this process may open a graphics device under `devices` (a
/// direct rendering node or card, or NVIDIA's device): without one OpenGL
/// can only be Mesa's software rasteriser.
bool hasGraphicsDevice(const QString &devices = QStringLiteral("/dev"));

/// How Qt Quick draws here, as chosen.
struct GraphicsChoice {
    /// The OpenGL renderer read; empty when none was.
    QString renderer;
    /// Qt Quick draws with its own software renderer, not OpenGL.
    bool software = false;
    /// The user's environment chose (QSG_RENDER_LOOP, QT_QUICK_BACKEND or
    /// QSG_RHI_BACKEND); nothing was changed.
    bool userChoice = false;
};

/// Chooses how Qt Quick draws; call it after the application object is
/// made and before the first Qt Quick window. Where OpenGL would be a
/// software rasteriser (no graphics device, a virtual machine, Xvfb) Qt
/// Quick draws with its own software renderer: it redraws only what
/// changed, with no shader compiler (Mesa's llvmpipe keeps LLVM and a
/// compiled program per material, tens of megabytes, and its driver takes
/// a tenth of a second to load), and each window keeps a backing store of
/// its own, so floating windows can be translucent. Without a graphics
/// device nothing of OpenGL is loaded to ask. With a graphics driver
/// OpenGL and its threaded loop stay. A renderer or loop the user chose
/// (QT_QUICK_BACKEND, QSG_RHI_BACKEND, QSG_RENDER_LOOP) is left alone.
GraphicsChoice chooseRenderLoop();

/// The same choice with its question asked on a thread of its own: made
/// right after the application object, where there is a graphics device it
/// makes the offscreen surface (on this thread, as Qt asks) and then makes
/// and reads an OpenGL context on a thread of its own while the main thread
/// builds what the first window shows; choose() before the first Qt Quick
/// window takes the answer.
class RenderLoopChoice {
public:
    RenderLoopChoice();
    ~RenderLoopChoice();
    RenderLoopChoice(const RenderLoopChoice &) = delete;
    RenderLoopChoice &operator=(const RenderLoopChoice &) = delete;

    /// Waits for the answer and chooses as chooseRenderLoop() does. Once:
    /// later calls (and a choice the user made) return an empty choice.
    GraphicsChoice choose();

private:
    bool m_pending = false;
    std::unique_ptr<QOffscreenSurface> m_surface;
    std::future<QString> m_renderer;
};

} // namespace Velto::Platform
