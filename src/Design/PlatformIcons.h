#pragma once

#include "Platform/Apps/AppIcons.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtGui/QImage>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

#include <memory>

class QQmlEngine;
#include <optional>

namespace Velto::Design {

/// Where pictures come from: the app's own resource pictures, and the
/// desktop's icons of installed applications.
class PictureLoader {
public:
    virtual ~PictureLoader() = default;
    /// The resource picture "Platforms/<name>.png", if bundled.
    virtual std::optional<QImage> resource(const QString &name) = 0;
    /// The icon of the installed application `appId`, when there is one.
    virtual std::optional<QImage> appIcon(const QString &appId) = 0;
};

/// Resource pictures from the Qt resources; application icons from the
/// platform (on Linux, desktop entries and the icon theme).
class SystemPictureLoader final : public PictureLoader {
public:
    explicit SystemPictureLoader(
        std::unique_ptr<Platform::Apps::AppIcons> apps = std::make_unique<Platform::Apps::DesktopEntryIcons>());
    std::optional<QImage> resource(const QString &name) override;
    std::optional<QImage> appIcon(const QString &appId) override;

private:
    std::unique_ptr<Platform::Apps::AppIcons> m_apps;
};

/// Pictures of meeting services, applications and integrations, each looked
/// up once (misses included) and then served from memory. The app makes one
/// and lends it to its QML engines, whose pictures draw from it.
/// Safe from any thread: one lock guards the maps and every load.
class PlatformIcons {
public:
    explicit PlatformIcons(std::unique_ptr<PictureLoader> loader);

    /// Lends `icons` to every picture `engine` makes (none: they draw
    /// nothing); it must outlive them.
    static void lendTo(QQmlEngine &engine, PlatformIcons *icons);
    /// The cache lent to the engine that made `item`, if any.
    static PlatformIcons *of(const QObject *item);
    /// Whether the resource picture `name` is bundled with the app.
    static bool bundled(const QString &name);

    /// The picture of a meeting platform by its raw name ("zoom", "meet",
    /// ...); none for FaceTime, which no Linux desktop has an application of.
    std::optional<QImage> image(const QString &platform);
    /// The icon of an installed application.
    std::optional<QImage> appIcon(const QString &appId);
    /// A resource picture by name (integration pictures).
    std::optional<QImage> file(const QString &name);

private:
    QMutex m_lock;
    std::unique_ptr<PictureLoader> m_loader;
    QHash<QString, std::optional<QImage>> m_loaded;
    QHash<QString, std::optional<QImage>> m_apps;
    QHash<QString, std::optional<QImage>> m_files;
};

/// Draws a cached picture stretched to the item: `kind` is "platform",
/// "app" or "file" and `key` the platform, application id or picture name.
class PlatformPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY changed)
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY changed)
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)
public:
    explicit PlatformPicture(QQuickItem *parent = nullptr);
    QString kind() const { return m_kind; }
    void setKind(const QString &kind);
    QString key() const { return m_key; }
    void setKey(const QString &key);
    bool available() const { return m_image.has_value(); }
    /// Corner radius of the rounded clip the picture is drawn in.
    double radius() const { return m_radius; }
    void setRadius(double radius);
    void paint(QPainter *painter) override;
    void componentComplete() override;

signals:
    void changed();

private:
    void reload();
    QString m_kind = QStringLiteral("platform");
    QString m_key;
    std::optional<QImage> m_image;
    double m_radius = 0;
};

} // namespace Velto::Design
