#include "Platform/Graphics/RenderLoop.h"

#include <QtGui/QOffscreenSurface>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFunctions>

namespace Velto::Platform {

bool isSoftwareRenderer(const QString &renderer)
{
    for (const char *name : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (renderer.contains(QLatin1String(name), Qt::CaseInsensitive))
            return true;
    return false;
}

namespace {

// GL_RENDERER of a context made current on `surface` (any thread).
QString rendererOn(QOffscreenSurface &surface)
{
    QOpenGLContext context;
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface))
        return {};
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = name ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    return renderer;
}

void chooseFor(const QString &renderer)
{
    if (isSoftwareRenderer(renderer))
        qputenv("QSG_RENDER_LOOP", "basic");
}

} // namespace

QString chooseRenderLoop()
{
    if (qEnvironmentVariableIsSet("QSG_RENDER_LOOP"))
        return {};
    QOffscreenSurface surface;
    surface.create();
    const QString renderer = rendererOn(surface);
    chooseFor(renderer);
    return renderer;
}

RenderLoopChoice::RenderLoopChoice()
{
    if (qEnvironmentVariableIsSet("QSG_RENDER_LOOP"))
        return;
    // The surface is made on the main thread, as Qt asks; the context that
    // reads the renderer lives and ends on the probe's thread.
    m_surface = std::make_unique<QOffscreenSurface>();
    m_surface->create();
    m_renderer = std::async(std::launch::async, [surface = m_surface.get()] { return rendererOn(*surface); });
}

RenderLoopChoice::~RenderLoopChoice()
{
    if (m_renderer.valid())
        m_renderer.wait();
}

QString RenderLoopChoice::choose()
{
    if (!m_renderer.valid())
        return {};
    const QString renderer = m_renderer.get();
    m_surface.reset();
    if (!qEnvironmentVariableIsSet("QSG_RENDER_LOOP"))
        chooseFor(renderer);
    return renderer;
}

} // namespace Velto::Platform
