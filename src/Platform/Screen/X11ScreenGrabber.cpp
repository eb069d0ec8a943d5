/*
 * Takes a picture of part of a screen while this application's overlays are briefly transparent.
 * grab() dims the concealed windows, waits for the compositor to repaint, reads the pixels and
 * then gives each window its opacity back. The pixels come straight from the X root window when
 * its layout matches Qt's 32-bit format, otherwise from Qt's own grab. Because the coroutine
 * suspends during the wait, windows and screens may vanish meanwhile and are held through
 * QPointer.
 */
#include "Platform/Screen/X11ScreenGrabber.h"

#include "Platform/Screen/QtScreens.h"

#include <QtCore/QPointer>
#include <QtGui/QColorSpace>
#include <QtGui/QGuiApplication>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtGui/QWindow>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <utility>

namespace Velto::Platform {

namespace {

// Reads a rectangle of the root window in device pixels. The usual visual
// (32 bits per pixel, 8 bits a channel, least significant byte first) is
// copied as it is; anything else goes through Qt's grab.
QImage rootPixels(QRect native)
{
    auto *c = static_cast<xcb_connection_t *>(QtScreenSource::x11Connection());
    if (!c)
        return {};
    const xcb_setup_t *setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    // Steps to the display's default screen; a number past the last one leaves nothing in the
    // iterator and ends in an empty image.
    for (int i = QtScreenSource::x11ScreenNumber(); i > 0 && it.rem; --i)
        xcb_screen_next(&it);
    if (!it.rem)
        return {};
    xcb_screen_t *root = it.data;
    bool plain = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST
                 && (root->root_depth == 24 || root->root_depth == 32);
    if (plain) {
        // Depth alone does not tell the channel order, so the root's visual is looked up and its
        // masks must match the layout of QImage::Format_RGB32.
        xcb_visualtype_t *visual = nullptr;
        for (auto d = xcb_screen_allowed_depths_iterator(root); d.rem && !visual; xcb_depth_next(&d)) {
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
                if (v.data->visual_id == root->root_visual) {
                    visual = v.data;
                    break;
                }
            }
        }
        plain = visual && visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 && visual->blue_mask == 0xff;
    }
    if (!plain)
        return {};
    auto cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root->root, int16_t(native.x()), int16_t(native.y()),
                                uint16_t(native.width()), uint16_t(native.height()), ~0u);
    // The server refuses a rectangle reaching outside the root window; the reply is then null and
    // the empty image sends grab() to Qt's way.
    xcb_get_image_reply_t *reply = xcb_get_image_reply(c, cookie, nullptr);
    if (!reply)
        return {};
    const int length = xcb_get_image_data_length(reply);
    QImage out;
    // Rejects images packed tighter than four bytes a pixel. A 100 by 50 grab needs 20000 bytes,
    // which gives a stride of 400; at three bytes a pixel it would have 15000 and be refused.
    if (length >= native.width() * native.height() * 4) {
        const int stride = length / native.height();
        // The QImage only borrows the reply's buffer, so the deep copy must be made before the
        // reply is freed.
        out = QImage(xcb_get_image_data(reply), native.width(), native.height(), stride, QImage::Format_RGB32).copy();
    }
    std::free(reply);
    return out;
}

} // namespace

X11ScreenGrabber::X11ScreenGrabber(Clock &clock, WindowList concealed)
    : m_clock(clock), m_concealed(concealed ? std::move(concealed) : WindowList(&X11ScreenGrabber::overlayWindows))
{
}

bool X11ScreenGrabber::preflight() const
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

QList<QWindow *> X11ScreenGrabber::overlayWindows()
{
    QList<QWindow *> out;
    for (QWindow *w : QGuiApplication::topLevelWindows()) {
        if (w->isVisible() && w->flags().testFlag(Qt::WindowDoesNotAcceptFocus))
            out.append(w);
    }
    return out;
}

QCoro::Task<GrabResult> X11ScreenGrabber::grab(int screenId, QRect crop, QSize pixels)
{
    if (!preflight())
        co_return GrabResult{{}, QString::fromUtf8("screen grabs need X11")};
    const auto screens = QGuiApplication::screens();
    if (screenId < 0 || screenId >= screens.size() || crop.isEmpty() || pixels.isEmpty())
        co_return GrabResult{};
    QPointer<QScreen> screen = screens[screenId];

    // Out of the picture: made transparent rather than hidden, so a window
    // that its owner hides meanwhile is not shown again by the restore.
    QList<std::pair<QPointer<QWindow>, qreal>> dimmed;
    for (QWindow *w : m_concealed()) {
        // Windows already fully transparent are left alone; if none had to be dimmed, the wait is
        // skipped altogether.
        if (w->isVisible() && w->opacity() > 0) {
            dimmed.append({QPointer<QWindow>(w), w->opacity()});
            w->setOpacity(0);
        }
    }
    if (!dimmed.isEmpty()) {
        // A round trip: the reply arrives only after the server has handled the earlier requests
        // on this connection, so the opacity changes are in place before the wait starts.
        if (auto *c = static_cast<xcb_connection_t *>(QtScreenSource::x11Connection()))
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        // An exception leaving this wait would skip the loop that restores the opacities.
        try {
            co_await m_clock.sleep(std::chrono::milliseconds(settleMs));
        } catch (...) {
            // A cancelled wait counts as elapsed.
        }
    }

    GrabResult result;
    if (!screen) {
        result.error = QString::fromUtf8("the screen went away");
    } else {
        const qreal dpr = screen->devicePixelRatio();
        const QRect g = screen->geometry();
        // The position is scaled to device pixels, the size is taken as asked. On a screen at 0,0
        // with ratio 1.5, a crop at 100,40 asked at 300 by 150 is read from 150,60.
        const QRect native(int(std::lround((g.x() + crop.x()) * dpr)), int(std::lround((g.y() + crop.y()) * dpr)),
                           pixels.width(), pixels.height());
        QImage image = rootPixels(native);
        if (image.isNull())
            image = screen->grabWindow(0, g.x() + crop.x(), g.y() + crop.y(), crop.width(), crop.height()).toImage();
        if (image.isNull()) {
            result.error = QString::fromUtf8("the X server gave no image");
        } else {
            // Qt's grab may come back in another size than the one asked for.
            if (image.size() != pixels)
                image = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // Only labels the image as sRGB; the pixel values stay as they were.
            image.setColorSpace(QColorSpace::SRgb);
            result.image = image;
        }
    }

    // Reached after a failed grab too. Windows destroyed during the wait have become null and are
    // skipped.
    for (auto &[w, opacity] : dimmed) {
        if (w)
            w->setOpacity(opacity);
    }
    co_return result;
}

} // namespace Velto::Platform
