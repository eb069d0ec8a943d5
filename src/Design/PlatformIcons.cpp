/*
 * Loads pictures, remembers them and paints them in QML items. A `PlatformPicture` finds the cache
 * lent to its engine and asks it by kind; the cache looks in the map for that kind and turns to
 * its loader only on a first request. The cache has to be lent before the items complete, since an
 * item looks for it only when it completes or when its kind or key changes.
 */
#include "Design/PlatformIcons.h"

#include <QtCore/QFile>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtQml/QQmlEngine>

namespace Velto::Design {

namespace {
const QStringList kResourcePlatforms{QStringLiteral("zoom"),  QStringLiteral("meet"),     QStringLiteral("slack"),
                                     QStringLiteral("teams"), QStringLiteral("whatsapp"), QStringLiteral("webex")};

const char *const kLentIcons = "veltoPlatformIcons";

QString resourcePath(const QString &name)
{
    return QStringLiteral(":/qt/qml/Velto/Design/Platforms/") + name + QStringLiteral(".png");
}

std::optional<QImage> readImage(const QString &path)
{
    // The image is null when the file is missing or cannot be decoded; both count as no picture.
    QImage img(path);
    if (img.isNull())
        return std::nullopt;
    return img;
}
} // namespace

SystemPictureLoader::SystemPictureLoader(std::unique_ptr<Platform::Apps::AppIcons> apps) : m_apps(std::move(apps)) {}

std::optional<QImage> SystemPictureLoader::resource(const QString &name)
{
    // Picture names come from service data too: plain names only.
    if (!Platform::Apps::isSafeAppId(name))
        return std::nullopt;
    return readImage(resourcePath(name));
}

std::optional<QImage> SystemPictureLoader::appIcon(const QString &appId)
{
    return m_apps ? m_apps->icon(appId) : std::nullopt;
}

PlatformIcons::PlatformIcons(std::unique_ptr<PictureLoader> loader) : m_loader(std::move(loader)) {}

void PlatformIcons::lendTo(QQmlEngine &engine, PlatformIcons *icons)
{
    // The pointer travels as `void *` in a dynamic property, so `of` must cast it back to exactly
    // this type. The engine does not take ownership.
    engine.setProperty(kLentIcons, QVariant::fromValue(static_cast<void *>(icons)));
}

PlatformIcons *PlatformIcons::of(const QObject *item)
{
    const QQmlEngine *engine = item ? qmlEngine(item) : nullptr;
    return engine ? static_cast<PlatformIcons *>(engine->property(kLentIcons).value<void *>()) : nullptr;
}

bool PlatformIcons::bundled(const QString &name)
{
    // Tests only that the file exists, without decoding it. The name is checked before it becomes
    // part of a path, as in the loader.
    return Platform::Apps::isSafeAppId(name) && QFile::exists(resourcePath(name));
}

std::optional<QImage> PlatformIcons::image(const QString &platform)
{
    // The lock is held during the load as well, so two threads asking for the same picture load it
    // once; other lookups wait meanwhile.
    QMutexLocker lock(&m_lock);
    if (auto it = m_loaded.constFind(platform); it != m_loaded.constEnd())
        return *it;
    std::optional<QImage> result;
    // A name outside the fixed list never reaches the loader, but its miss is stored like any
    // other.
    if (kResourcePlatforms.contains(platform))
        result = m_loader->resource(platform);
    m_loaded.insert(platform, result);
    return result;
}

std::optional<QImage> PlatformIcons::appIcon(const QString &appId)
{
    QMutexLocker lock(&m_lock);
    if (auto it = m_apps.constFind(appId); it != m_apps.constEnd())
        return *it;
    const auto result = m_loader->appIcon(appId);
    // A miss is kept for the life of the cache: an application that gains an icon later is not
    // looked up again. The separate map keeps an application id apart from a platform or picture
    // of the same name.
    m_apps.insert(appId, result);
    return result;
}

std::optional<QImage> PlatformIcons::file(const QString &name)
{
    QMutexLocker lock(&m_lock);
    if (auto it = m_files.constFind(name); it != m_files.constEnd())
        return *it;
    // Unlike `image`, this is not limited to the list of meeting platforms.
    const auto result = m_loader->resource(name);
    m_files.insert(name, result);
    return result;
}

PlatformPicture::PlatformPicture(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void PlatformPicture::setKind(const QString &kind)
{
    if (m_kind == kind)
        return;
    m_kind = kind;
    reload();
}

void PlatformPicture::setKey(const QString &key)
{
    if (m_key == key)
        return;
    m_key = key;
    reload();
}

void PlatformPicture::setRadius(double radius)
{
    if (m_radius == radius)
        return;
    m_radius = radius;
    emit changed();
    update();
}

void PlatformPicture::reload()
{
    // Without a cache or a key the old picture is dropped, so `available` turns false. Any kind
    // other than "app" and "file" is treated as a platform.
    PlatformIcons *cache = PlatformIcons::of(this);
    if (m_key.isEmpty() || !cache)
        m_image.reset();
    else if (m_kind == u"app")
        m_image = cache->appIcon(m_key);
    else if (m_kind == u"file")
        m_image = cache->file(m_key);
    else
        m_image = cache->image(m_key);
    // This signal notifies for kind, key, available and radius alike, so it is sent even when the
    // picture stays the same.
    emit changed();
    update();
}

void PlatformPicture::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    // Its engine is known for certain once the item is complete.
    reload();
}

void PlatformPicture::paint(QPainter *painter)
{
    if (!m_image)
        return;
    painter->setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
    QPainterPath clip;
    // The clip must be set before drawing, as it is what rounds the corners; a radius of 0 leaves
    // a plain rectangle.
    clip.addRoundedRect(QRectF(0, 0, width(), height()), m_radius, m_radius);
    painter->setClipPath(clip);
    painter->drawImage(QRectF(0, 0, width(), height()), *m_image);
}

} // namespace Velto::Design

#include "moc_PlatformIcons.cpp"
