/*
 * Turns one detected circle into a PNG in the capture folder. capture() drives the whole path: it
 * picks the display, maps the loop's box into that display's top-left points, derives the crop,
 * grabs the pixels with one retry, draws ring and badge, and saves. The geometry and drawing
 * helpers are static and work only from their arguments. Sizes stay in display points throughout;
 * the display's scale enters only in the requested pixel size and the closing log line.
 */
#include "Features/Dictation/Circle/CircleShot.h"

#include "Features/Dictation/Circle/CircleBadge.h"
#include "Features/Dictation/Foundation/DictationLog.h"

#include "Design/Theme.h"
#include "Platform/Files/SaveFile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtGui/QColorSpace>
#include <QtGui/QImageWriter>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace Velto::Circle {

CircleShot::CircleShot(Platform::ScreenSource &screens, Platform::ScreenGrabber &grabber, Platform::Clock &clock,
                       DictationLog &log, QObject *parent)
    : QObject(parent), m_screens(screens), m_grabber(grabber), m_clock(clock), m_log(log)
{
}

void CircleShot::log(const QString &line) const
{
    m_log.append(line);
}

std::optional<CircleShot::Display> CircleShot::display(const Platform::ScreenSource &screens, QPointF p)
{
    const auto list = screens.screens();
    // Has to come before list.first() below, which needs at least one entry.
    if (list.isEmpty())
        return std::nullopt;
    const auto chosen = Platform::ScreenSource::screenAt(list, p, list.first());
    return Display{chosen->id, chosen->frame, chosen->scale};
}

qreal CircleShot::margin(qreal radius)
{
    // A radius of 100 gives 35 points; the floor of 24 applies below a radius of about 69 and the
    // cap of 96 above about 274.
    return std::clamp(0.35 * radius, 24.0, 96.0);
}

QRectF CircleShot::boxOnDisplay(const QRectF &bbox, const Display &display)
{
    // The one place y-up points meet the screen's top-left ones: distances
    // from the display's top edge.
    const QRectF box = bbox.adjusted(-4, -4, 4, 4);
    // In y-up points the box's upper edge is y + height, and that edge becomes the top. On a frame
    // at y 0 with height 1000, a bbox from 704 to 796 grows to 700 to 800 and lands 200 below the
    // top.
    const qreal displayTop = display.frame.y() + display.frame.height();
    return QRectF(box.x() - display.frame.x(), displayTop - (box.y() + box.height()), box.width(), box.height());
}

QRect CircleShot::crop(const QRectF &box, qreal radius, const Display &display)
{
    const qreal m = margin(radius);
    const QRectF grown =
        box.adjusted(-m, -m, m, m).intersected(QRectF(0, 0, display.frame.width(), display.frame.height()));
    // A box wholly off the display leaves no overlap; the null rectangle has zero width, so
    // capture() gives up at its size check.
    if (grown.isEmpty())
        return {};
    // Rounds outwards so no part of the grown box is lost: edges at 10.4 and 50.2 become 10 and
    // 51, a width of 41.
    const int left = int(std::floor(grown.left())), top = int(std::floor(grown.top()));
    const int right = int(std::ceil(grown.left() + grown.width()));
    const int bottom = int(std::ceil(grown.top() + grown.height()));
    return QRect(left, top, right - left, bottom - top);
}

QImage CircleShot::compose(const QImage &image, const QRect &crop, const QRectF &box, int number)
{
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return {};
    out.setColorSpace(QColorSpace::SRgb);
    QPainter painter(&out);
    // A new QImage has undefined contents, so the grabbed pixels must replace them rather than
    // blend with them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRect(QPoint(0, 0), out.size()), image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing);
    // From here on the painter works in crop points, whatever size the grabbed image has: 400
    // pixels for a 200 point crop give a factor of 2, and the 2 point ring is 4 pixels wide. The
    // image itself is drawn before this, in pixels.
    painter.scale(qreal(out.width()) / crop.width(), qreal(out.height()) / crop.height());
    const QRectF local = box.translated(-crop.topLeft());
    painter.save();
    painter.setPen(QPen(Design::Theme::primary(), 2));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the pen width, so the ring's outer edge touches the box.
    painter.drawEllipse(local.adjusted(1, 1, -1, -1));
    painter.restore();
    CircleBadge::drawBadge(painter, QPointF(local.right(), local.top()), number, 22);
    painter.end();
    return out;
}

QString CircleShot::scaleText(qreal scale)
{
    QString text = QString::number(scale, 'g', 15);
    // The 'g' format drops trailing zeros, so 2 comes out as "2" and gains ".0", while 1.5 is left
    // as it is.
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

// The arguments are taken by value because the coroutine is suspended at its waits, when
// references to the caller's objects might no longer hold.
QCoro::Task<std::optional<QString>> CircleShot::capture(CircleHit hit, int number, QString folder)
{
    const QString prefix = QString::fromUtf8("capture ") + QString::number(number) + QString::fromUtf8(": ");
    if (!m_grabber.preflight()) {
        // Access is requested at most once per object; the capture that triggers the request still
        // ends without a picture.
        if (!m_requested) {
            m_requested = true;
            m_grabber.request();
        }
        log(prefix + QString::fromUtf8("no screen access"));
        co_return std::nullopt;
    }
    const auto shown = display(m_screens, hit.center);
    if (!shown) {
        log(prefix + QString::fromUtf8("no display under the hit"));
        co_return std::nullopt;
    }
    const QRectF box = boxOnDisplay(hit.bbox, *shown);
    const QRect cut = crop(box, hit.radius, *shown);
    if (cut.width() < 4 || cut.height() < 4) {
        log(prefix + QString::fromUtf8("crop collapsed"));
        co_return std::nullopt;
    }
    // Rounded to the nearest pixel: 101 points at a scale of 1.5 make 152.
    const QSize pixels(int(std::lround(cut.width() * shown->scale)), int(std::lround(cut.height() * shown->scale)));

    // This object may be destroyed during any wait below, so the pointer is checked after each one
    // before a member is touched.
    QPointer<CircleShot> self(this);
    QImage image;
    // The second attempt runs only when the first brought no usable image, and after a pause of
    // retryMs.
    for (int attempt = 0; attempt < 2 && image.isNull(); ++attempt) {
        if (attempt > 0) {
            try {
                co_await m_clock.sleep(std::chrono::milliseconds(retryMs));
            } catch (...) {
                // A cancelled wait counts as elapsed.
            }
            if (!self)
                co_return std::nullopt;
        }
        Platform::GrabResult grabbed = co_await m_grabber.grab(shown->displayId, cut, pixels);
        if (!self)
            co_return std::nullopt;
        // An error is logged but does not by itself reject the grab; the image alone decides
        // whether the loop ends.
        if (!grabbed.error.isEmpty())
            log(QString::fromUtf8("grab failed: ") + grabbed.error);
        if (!grabbed.image.isNull() && grabbed.image.width() >= 1 && grabbed.image.height() >= 1)
            image = grabbed.image;
    }
    if (image.isNull()) {
        log(prefix + QString::fromUtf8("no pixels"));
        co_return std::nullopt;
    }

    const QImage picture = compose(image, cut, box, number);
    if (picture.isNull()) {
        log(prefix + QString::fromUtf8("compose failed"));
        co_return std::nullopt;
    }

    // The pictures show the user's screen: their folders are the user's alone.
    const QString file = folder + QString::fromUtf8("/capture-") + QString::number(number) + QString::fromUtf8(".png");
    // Stays empty as long as both the folder and the file step succeed.
    QString failure;
    if (!QDir().mkpath(folder)) {
        failure = QString::fromUtf8("could not create the folder");
    } else {
        // Set before the picture is written, and also for a folder that already existed, since
        // mkpath() succeeds for those too.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const auto png = [&picture](QIODevice &out) -> std::optional<QString> {
            QImageWriter writer(&out, "png");
            if (!writer.write(picture))
                return writer.errorString();
            return std::nullopt;
        };
        if (const std::optional<QString> error = Platform::saveFile(file, png))
            failure = *error;
    }
    if (!failure.isEmpty()) {
        log(prefix + QString::fromUtf8("write failed: ") + failure);
        co_return std::nullopt;
    }
    log(prefix + QString::number(cut.width()) + QString::fromUtf8("x") + QString::number(cut.height())
        + QString::fromUtf8(" pt at ") + scaleText(shown->scale) + QString::fromUtf8("x"));
    co_return file;
}

} // namespace Velto::Circle

#include "moc_CircleShot.cpp"
