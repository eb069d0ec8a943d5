/*
 * Decides whether Qt Quick keeps OpenGL or draws in software. The checks go from cheap to costly:
 * environment variables, access to device nodes, then a real context whose renderer name is read.
 * chooseRenderLoop() does this in one blocking call, while RenderLoopChoice starts the context on
 * another thread and collects the name in choose(). Unless the user chose, both end in
 * chooseFor(), which sets the graphics API only for software.
 */
#include "Platform/Graphics/RenderLoop.h"

#include <QtCore/QDir>
#include <QtGui/QOffscreenSurface>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFunctions>
#include <QtQuick/QQuickWindow>

#include <unistd.h>

namespace Velto::Platform {

bool isSoftwareRenderer(const QString &renderer)
{
    for (const char *name : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (renderer.contains(QLatin1String(name), Qt::CaseInsensitive))
            return true;
    return false;
}

bool hasGraphicsDevice(const QString &devices)
{
    const auto usable = [](const QString &path) {
        return ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0;
    };
    const QDir dri(devices + QStringLiteral("/dri"));
    // Device nodes are not regular files, so QDir::Files alone would not list them.
    for (const QString &name :
         dri.entryList({QStringLiteral("renderD*"), QStringLiteral("card*")}, QDir::Files | QDir::System))
        if (usable(dri.filePath(name)))
            return true;
    return usable(devices + QStringLiteral("/nvidiactl"));
}

namespace {

bool userChose()
{
    for (const char *name : {"QSG_RENDER_LOOP", "QT_QUICK_BACKEND", "QSG_RHI_BACKEND"})
        if (qEnvironmentVariableIsSet(name))
            return true;
    return false;
}

// GL_RENDERER of a context made current on `surface` (any thread).
QString rendererOn(QOffscreenSurface &surface)
{
    QOpenGLContext context;
    // Any failure gives an empty name, which chooseFor() takes as a reason for software.
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface))
        return {};
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = name ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    return renderer;
}

GraphicsChoice chooseFor(const QString &renderer, bool deviceSeen)
{
    // No context read (none could be made) leaves OpenGL nothing to draw
    // with either.
    GraphicsChoice choice{renderer, !deviceSeen || renderer.isEmpty() || isSoftwareRenderer(renderer)};
    if (choice.software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return choice;
}

} // namespace

GraphicsChoice chooseRenderLoop()
{
    if (userChose())
        return {.userChoice = true};
    if (!hasGraphicsDevice())
        return chooseFor({}, false);
    QOffscreenSurface surface;
    surface.create();
    return chooseFor(rendererOn(surface), true);
}

RenderLoopChoice::RenderLoopChoice()
{
    if (userChose())
        return;
    // Set before the device check, so that choose() still picks software where there is no device.
    m_pending = true;
    if (!hasGraphicsDevice())
        return;
    // The surface is made on the main thread, as Qt asks; the context that
    // reads the renderer lives and ends on the probe's thread.
    m_surface = std::make_unique<QOffscreenSurface>();
    m_surface->create();
    m_renderer = std::async(std::launch::async, [surface = m_surface.get()] { return rendererOn(*surface); });
}

RenderLoopChoice::~RenderLoopChoice()
{
    // The probe uses a bare pointer to m_surface, so it must end before the surface is destroyed.
    if (m_renderer.valid())
        m_renderer.wait();
}

GraphicsChoice RenderLoopChoice::choose()
{
    if (!std::exchange(m_pending, false))
        return {.userChoice = userChose()};
    // The future is valid only if the constructor found a device and started the probe.
    const bool deviceSeen = m_renderer.valid();
    const QString renderer = deviceSeen ? m_renderer.get() : QString();
    // Released only now, after get() has seen the probe end.
    m_surface.reset();
    // Asked again, so a variable set since the constructor ran still wins.
    if (userChose())
        return {.userChoice = true};
    return chooseFor(renderer, deviceSeen);
}

} // namespace Velto::Platform
