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

QString currentRenderer()
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface))
        return {};
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = name ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    return renderer;
}

} // namespace

QString chooseRenderLoop()
{
    if (qEnvironmentVariableIsSet("QSG_RENDER_LOOP"))
        return {};
    const QString renderer = currentRenderer();
    if (isSoftwareRenderer(renderer))
        qputenv("QSG_RENDER_LOOP", "basic");
    return renderer;
}

} // namespace Velto::Platform
